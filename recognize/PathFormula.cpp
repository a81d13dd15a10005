// See recognize/PathFormula.h. The order in which R's variables are made
// and its clauses added is part of what the checks find: the solver core
// breaks ties between variables by that order, and so the counterexamples
// (and with them the samples of the next round) depend on it.
#include "recognize/PathFormula.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quodrel {
namespace recognition {

Recognizer::PathFormula::PathFormula(Recognizer& r) : r(r), n(r.n), m(r.m), L(r.L) {
    s.verbosity = 0;
    xBase = 0, oBase = m;
    for (int i = 0; i < m + n; i++) s.newVar();
    const Var falseVar = s.newVar();
    F = makeLit(falseVar, false);
    addClause(s, {~F});
}

// Adds an R clause: kept without F and repeated literals, and without the
// clauses that always hold, so that `small` answers for a clause's real
// content. (False when R became unsatisfiable.)
bool Recognizer::PathFormula::addR(const std::vector<Lit>& lits) {
    norm.clear();
    for (Lit l : lits)
        if (l != F) norm.push_back(l);
    std::sort(norm.begin(), norm.end());
    norm.erase(std::unique(norm.begin(), norm.end()), norm.end());
    for (size_t i = 0; i < norm.size(); i++)
        if (norm[i] == ~F || (i + 1 < norm.size() && norm[i + 1] == ~norm[i])) return true;
    if (norm.size() <= 3) small.insert(smallClause(norm));
    return addClause(s, norm);
}

bool Recognizer::PathFormula::build() {
    addPositions();
    // All-pairs mode: "v is the source", exactly one, at position 0.
    zBase = s.nVars();
    for (int v = 0; r.ap && v < n; v++) s.newVar();
    bool ok = r.ap ? addSources() : add({O(r.src)}) && add({O(r.tgt)}) && add({~G(r.src, 1)});
    ok = ok && addVertices();
    return ok && addArcs();
}

// An arc that a path may take: none into the source, out of the target, a
// self-loop, or dead.
bool Recognizer::PathFormula::allowed(int a) const {
    const int u = r.from[static_cast<size_t>(a)], v = r.to[static_cast<size_t>(a)];
    return !(v == r.src || u == r.tgt || u == v || r.deadArc[static_cast<size_t>(a)]);
}

// Into d: the distances from `start` over the allowed arcs, forward or
// backward (d starts at L + 1 everywhere).
void Recognizer::PathFormula::distances(int start, bool forward, std::vector<int>& d, std::vector<int>& queue) const {
    d[static_cast<size_t>(start)] = 0;
    queue.assign(1, start);
    for (size_t h = 0; h < queue.size(); h++) {
        const int u = queue[h];
        for (int a : forward ? r.outArcs[static_cast<size_t>(u)] : r.inArcs[static_cast<size_t>(u)]) {
            const int w = forward ? r.to[static_cast<size_t>(a)] : r.from[static_cast<size_t>(a)];
            if (!allowed(a) || d[static_cast<size_t>(w)] <= d[static_cast<size_t>(u)] + 1) continue;
            d[static_cast<size_t>(w)] = d[static_cast<size_t>(u)] + 1;
            queue.push_back(w);
        }
    }
}

// Each vertex's range of positions on a path, [lo, hi] (all pairs: [0, L]);
// true when the arcs a path may take make a bipartite graph.
bool Recognizer::PathFormula::positionRanges(std::vector<int>& lo, std::vector<int>& hi) const {
    if (r.ap) return false;
    const int far = L + 1;  // past every path's length
    std::vector<int> ds(static_cast<size_t>(n), far), dt(static_cast<size_t>(n), far), queue;
    distances(r.src, true, ds, queue);
    distances(r.tgt, false, dt, queue);
    bool parity = true;
    for (int a = 0; a < m && parity; a++) {
        const int u = r.from[static_cast<size_t>(a)], v = r.to[static_cast<size_t>(a)];
        if (allowed(a) && ds[static_cast<size_t>(u)] < far && ds[static_cast<size_t>(v)] < far)
            parity = (ds[static_cast<size_t>(u)] + ds[static_cast<size_t>(v)]) % 2 == 1;
    }
    for (int v = 0; v < n; v++) {
        lo[static_cast<size_t>(v)] = ds[static_cast<size_t>(v)];
        hi[static_cast<size_t>(v)] = v == r.src ? 0 : L - dt[static_cast<size_t>(v)];
    }
    return parity;
}

// G(v, k): position 0 or later is being on the path, past L nothing is;
// below a vertex's range it is "on the path", above it false, and at the
// other parity G(v, k + 1).
void Recognizer::PathFormula::addPositions() {
    std::vector<int> lo(static_cast<size_t>(n), 0), hi(static_cast<size_t>(n), L);
    const bool parity = positionRanges(lo, hi);
    gLit.assign(static_cast<size_t>(n) * static_cast<size_t>(L + 2), F);
    gFirst = s.nVars();
    for (int v = 0; v < n; v++) {
        Lit* g = &gLit[static_cast<size_t>(v) * static_cast<size_t>(L + 2)];
        const int vlo = lo[static_cast<size_t>(v)], vhi = hi[static_cast<size_t>(v)];
        // The variables in the order of their positions (the solver core
        // breaks ties between variables by that order); then from the top
        // down, G(v, k) past the range is F and at the wrong parity
        // G(v, k + 1).
        auto own = [&](int k) { return k > vlo && k <= vhi && !(parity && (k - vlo) % 2 == 1); };
        for (int k = 1; k <= L; k++)
            if (own(k)) g[k] = makeLit(s.newVar(), false);
        for (int k = L; k >= 1; k--) {
            if (own(k)) continue;
            g[k] = k > vhi ? F : k <= vlo ? O(v) : g[k + 1];
        }
        g[0] = O(v);
    }
    gEnd = s.nVars();
}

// All-pairs mode: exactly one source (a sequential counter for at most
// one), none that no model starts at, and the source on P at position 0.
bool Recognizer::PathFormula::addSources() {
    c.clear();
    for (int v = 0; v < n; v++) c.push_back(Z(v));
    bool ok = addR(c);
    Lit prev = LitUndef;
    for (int v = 0; v < n && ok; v++) {
        if (r.deadSource[static_cast<size_t>(v)]) ok = add({~Z(v)});
        const Lit cur = makeLit(s.newVar(), false);
        ok = ok && add({~Z(v), cur});
        if (prev != LitUndef) ok = ok && add({~prev, cur}) && add({~prev, ~Z(v)});
        prev = cur;
        ok = ok && add({~Z(v), O(v)}) && add({~Z(v), ~G(v, 1)}) && add({~O(v), Z(v), G(v, 1)});
    }
    return ok;
}

// Per vertex: its positions ordered, on P from position 1 on (but the
// source), flow, and at most one arc in and one out.
bool Recognizer::PathFormula::addVertices() {
    bool ok = true;
    for (int v = 0; v < n && ok; v++) {
        ok = add({~G(v, 1), O(v)});
        if (v != r.src && !r.ap) ok = ok && add({~O(v), G(v, 1)});
        for (int k = 2; k <= L && ok; k++) ok = add({~G(v, k), G(v, k - 1)});
        for (int side = 0; side < 2 && ok; side++) {
            const std::vector<int>& arcs = side == 0 ? r.inArcs[static_cast<size_t>(v)] : r.outArcs[static_cast<size_t>(v)];
            // Flow: a vertex on the path other than the source has an arc
            // in, other than the target an arc out.
            // (All pairs: the source needs none in, and a path ends anywhere.)
            if (r.ap ? side == 0 : side == 0 ? v != r.src : v != r.tgt) {
                c.assign(1, ~O(v));
                if (r.ap) c.push_back(Z(v));
                for (int a : arcs) c.push_back(X(a));
                ok = addR(c);
            }
            ok = ok && atMostOneArc(arcs);
        }
    }
    return ok;
}

// Pairwise up to eight arcs, beyond as a sequential counter.
bool Recognizer::PathFormula::atMostOneArc(const std::vector<int>& arcs) {
    bool ok = true;
    if (arcs.size() <= 8) {
        for (size_t i = 0; i < arcs.size() && ok; i++)
            for (size_t j = i + 1; j < arcs.size() && ok; j++) ok = add({~X(arcs[i]), ~X(arcs[j])});
    } else {
        Lit prev = LitUndef;
        for (size_t i = 0; i < arcs.size() && ok; i++) {
            Lit cur = makeLit(s.newVar(), false);
            ok = add({~X(arcs[i]), cur});
            if (prev != LitUndef) ok = ok && add({~prev, cur}) && add({~prev, ~X(arcs[i])});
            prev = cur;
        }
    }
    return ok;
}

// Per arc: false where no path takes it; else both ends on P, its tail
// before L, and the step: position(v) = position(u) + 1.
bool Recognizer::PathFormula::addArcs() {
    bool ok = true;
    for (int a = 0; a < m && ok; a++) {
        const int u = r.from[static_cast<size_t>(a)], v = r.to[static_cast<size_t>(a)];
        if (v == r.src || u == r.tgt || u == v || r.deadArc[static_cast<size_t>(a)]) {
            ok = add({~X(a)});
            continue;
        }
        ok = add({~X(a), O(u)}) && add({~X(a), O(v)}) && add({~X(a), ~G(u, L)});
        if (r.ap) ok = ok && add({~X(a), ~Z(v)});
        // Where a level's clause holds already (a position past the range is
        // F) or follows from "a -> u and v on P" (a position before the range
        // is "on P"), R does without it.
        for (int k = 1; k <= L && ok; k++) {
            const Lit gu = G(u, k - 1), gv = G(v, k);
            if (gu != F && gv != O(v)) ok = add({~X(a), ~gu, gv});
            if (ok && gv != F && gu != O(u)) ok = add({~X(a), gu, ~gv});
        }
    }
    return ok;
}

// "v is on P at position k", defined once.
Lit Recognizer::PathFormula::eq(int v, int k) {
    long long key = (static_cast<long long>(v) * (L + 2) + k) * 2;
    auto it = defined.find(key);
    if (it != defined.end()) return it->second;
    // No path has v at a position outside its range or at the other parity:
    // there G(v, k) is G(v, k + 1), and "exactly k" is F (which propagation
    // would not see through a definition).
    if (G(v, k) == G(v, k + 1)) return F;
    Lit e = makeLit(s.newVar(), false);
    add({~e, G(v, k)});
    add({~e, ~G(v, k + 1)});
    add({e, ~G(v, k), G(v, k + 1)});
    defined.emplace(key, e);
    return e;
}

void Recognizer::PathFormula::defineMeanings() {
    auxLit.assign(r.auxVars.size(), LitUndef);
    building.assign(r.auxVars.size(), 0);
    for (size_t k = 0; k < r.auxVars.size(); k++) literalOf(k);
}

// Auxiliary k's meaning as a literal of R, with a definition where it
// takes one (an "any" defines the auxiliaries that imply it first).
Lit Recognizer::PathFormula::literalOf(size_t k) {
    if (auxLit[k] != LitUndef) return auxLit[k];
    if (building[k]) {  // an "any" that follows from itself
        circular = true;
        return F;
    }
    building[k] = 1;
    const Meaning& mn = r.meaning[k];
    Lit l = F;
    switch (mn.kind) {
        case Kind::Any: {
            std::vector<Lit> parts;
            for (int y : r.sumsOf[k]) parts.push_back(literalOf(static_cast<size_t>(y)));
            l = makeLit(s.newVar(), false);
            std::vector<Lit> some{~l};
            for (Lit q : parts) {
                some.push_back(q);
                add({l, ~q});
            }
            addR(some);
            break;
        }
        case Kind::Const: l = F; break;
        case Kind::Arc: l = X(mn.a); break;
        case Kind::On: l = O(mn.a); break;
        case Kind::Ge: l = G(mn.a, mn.b); break;
        case Kind::Eq: l = eq(mn.a, mn.b); break;
        case Kind::Le:
            l = makeLit(s.newVar(), false);
            add({~l, O(mn.a)});
            add({~l, ~G(mn.a, mn.b + 1)});
            add({l, ~O(mn.a), G(mn.a, mn.b + 1)});
            break;
        case Kind::ArcAt: {
            const Lit e = eq(r.from[static_cast<size_t>(mn.a)], mn.b);
            l = makeLit(s.newVar(), false);
            add({~l, X(mn.a)});
            add({~l, e});
            add({l, ~X(mn.a), ~e});
            break;
        }
        case Kind::OrSet: {
            l = makeLit(s.newVar(), false);
            std::vector<Lit> some{~l};
            const bool asEquivalences = r.faults.arcBitsAsEquivalences && r.bitsAsArcs && r.arcBit[k];
            for (int a : r.orSet[k]) {
                some.push_back(X(a));
                add({l, ~X(a)});
                if (asEquivalences) add({~l, X(a)});
            }
            for (size_t i = 0; mn.b == 1 && i < r.sourceSet[k].size(); i++) {
                const Lit z = Z(r.sourceSet[k][i]);
                some.push_back(z);
                add({l, ~z});
                if (r.faults.sourceSetsAsEquivalences) add({~l, z});
            }
            addR(some);
            break;
        }
    }
    return auxLit[k] = mn.negated ? ~l : l;
}

// "Arc a is step k" (the tail at position k) makes "at most one step k" a
// clause of the formula, which holds on every path because no two vertices
// share a position; R has that as a fact, one at-most-one over the vertices
// per position, so that such a clause's check is a propagation instead of a
// proof about every path.
void Recognizer::PathFormula::addOneVertexPerPosition() {
    bool steps = false;
    for (const Meaning& mn : r.meaning) steps = steps || mn.kind == Kind::ArcAt;
    for (int k = 0; steps && k <= L; k++) {
        Lit prev = LitUndef;
        for (int v = 0; v < n; v++) {
            const Lit e = eq(v, k);
            if (e == F) continue;  // no path has v at k
            const Lit cur = makeLit(s.newVar(), false);
            add({~e, cur});
            if (prev != LitUndef) add({~prev, cur}), add({~prev, ~e});
            prev = cur;
        }
    }
}

// Only the paths that keep the side constraints need to be models. Those
// through auxiliaries of their own enter R as they stand, with "v is on P"
// for a tied auxiliary and fresh variables for their own ones.
void Recognizer::PathFormula::keepSideConstraints() {
    const std::vector<std::vector<Lit>>& clauses = r.clauses;
    std::vector<char>& isSide = r.isSide;
    for (size_t i = 0; i < clauses.size(); i++)
        if (r.counterClause[i]) isSide[i] = 3;  // the bound or a table, or true of every path
    std::vector<Lit> ownLit(r.auxVars.size(), LitUndef);
    for (size_t i = 0; i < clauses.size(); i++) {
        if (!r.tableClause[i]) continue;
        isSide[i] = 2;
        c.clear();
        for (Lit p : clauses[i]) {
            const size_t k = static_cast<size_t>(r.auxOfVar[static_cast<size_t>(var(p))]);
            Lit q = auxLit[k];
            if (r.ownAux[k]) {
                if (ownLit[k] == LitUndef) ownLit[k] = makeLit(s.newVar(), false);
                q = ownLit[k];
            }
            c.push_back(sign(p) ? ~q : q);
        }
        addR(c);
    }
    for (size_t i = 0; i < clauses.size(); i++)
        if (!isSide[i] && r.arcSide[i]) isSide[i] = 4, addArcClause(clauses[i]);
    for (size_t i = 0; i < clauses.size(); i++) {
        if (isSide[i] || !r.sideClause(clauses[i])) continue;
        isSide[i] = 1;
        c.clear();
        bool satisfied = false;
        for (Lit p : clauses[i]) {
            const Meaning& mn = r.meaning[static_cast<size_t>(r.auxOfVar[static_cast<size_t>(var(p))])];
            if (mn.kind == Kind::Const) satisfied = satisfied || !mn.negated;  // "not false" holds
            else c.push_back(~O(mn.a));
        }
        if (!satisfied) addR(c);
    }
}

// A clause of the formula over arcs alone, in R's literals.
void Recognizer::PathFormula::addArcClause(const std::vector<Lit>& clause) {
    c.clear();
    for (Lit p : clause) c.push_back(sign(p) ? ~X(r.arcOfVar[static_cast<size_t>(var(p))]) : X(r.arcOfVar[static_cast<size_t>(var(p))]));
    addR(c);
}

Recognizer::Negations Recognizer::PathFormula::negations() const {
    Negations neg;
    for (size_t ci = 0; ci < r.clauses.size(); ci++) {
        neg.start.push_back(neg.lits.size());
        if (r.isSide[ci]) continue;
        for (Lit p : r.clauses[ci]) {
            const int x = var(p);
            const int a = r.arcOfVar[static_cast<size_t>(x)], sv = r.sourceOfVar[static_cast<size_t>(x)];
            const Lit q = a >= 0 ? X(a) : sv >= 0 ? Z(sv) : auxLit[static_cast<size_t>(r.auxOfVar[static_cast<size_t>(x)])];
            neg.lits.push_back(sign(p) ? q : ~q);
        }
    }
    neg.start.push_back(neg.lits.size());
    return neg;
}

// A counterexample is mostly a path near a sample, which the search then
// finds with few conflicts; a refutation does not depend on where it starts.
void Recognizer::PathFormula::startFromNearestSample(const std::vector<Lit>& lits) {
    onSample.resize(static_cast<size_t>(m), -1);
    samplePos.resize(static_cast<size_t>(n));
    size_t best = 0;
    int bestScore = -1;
    for (size_t j = 0; j < r.samplePaths.size(); j++) {
        for (int a : r.samplePaths[j]) onSample[static_cast<size_t>(a)] = static_cast<int>(j);
        int score = 0;
        for (Lit l : lits) {
            const int x = var(l);
            if (x >= xBase && x < xBase + m)
                score += (onSample[static_cast<size_t>(x - xBase)] == static_cast<int>(j)) != sign(l);
            else if (r.ap && x >= zBase && x < zBase + n) score += (r.sampleSource[j] == x - zBase) != sign(l);
        }
        if (score > bestScore) best = j, bestScore = score;
    }
    if (bestScore < 0) return;
    const std::vector<int>& path = r.samplePaths[best];
    std::fill(samplePos.begin(), samplePos.end(), -1);
    samplePos[static_cast<size_t>(r.sampleSource[best])] = 0;
    for (int a = 0; a < m; a++) s.savedPhase[xBase + a] = 1;  // 1: false first
    for (size_t i = 0; i < path.size(); i++) {
        s.savedPhase[xBase + path[i]] = 0;
        samplePos[static_cast<size_t>(r.to[static_cast<size_t>(path[i])])] = static_cast<int>(i) + 1;
    }
    for (int v = 0; v < n; v++) {
        const int p = samplePos[static_cast<size_t>(v)];
        s.savedPhase[var(O(v))] = p < 0;
        if (r.ap) s.savedPhase[zBase + v] = p != 0;
        for (int k = 1; k <= L; k++) {
            const Var g = var(G(v, k));
            if (g >= gFirst && g < gEnd) s.savedPhase[g] = p < k;
        }
    }
}

// The model's arcs: a path from the source, checked to be simple, to end at
// the target (all pairs: where its arcs end) and to keep the bound (R allows
// nothing else).
const char* Recognizer::PathFormula::counterexample(Path& out) const {
    std::vector<int> path;
    std::vector<char> visited(static_cast<size_t>(n), 0);
    int start = r.src, trueArcs = 0;
    for (int v = 0; r.ap && v < n; v++)
        if (s.model[zBase + v] == LTrue) start = v;
    if (start < 0) return "a counterexample without a source";
    int v = start;
    for (int a = 0; a < m; a++) trueArcs += s.model[xBase + a] == LTrue;
    visited[static_cast<size_t>(start)] = 1;
    while (v != r.tgt && static_cast<int>(path.size()) <= L) {
        int next = -1;
        for (int a : r.outArcs[static_cast<size_t>(v)])
            if (s.model[xBase + a] == LTrue) next = a;
        if (next < 0 || visited[static_cast<size_t>(r.to[static_cast<size_t>(next)])]) break;
        path.push_back(next);
        v = r.to[static_cast<size_t>(next)];
        visited[static_cast<size_t>(v)] = 1;
    }
    if ((!r.ap && v != r.tgt) || static_cast<int>(path.size()) > L || static_cast<int>(path.size()) != trueArcs)
        return "a counterexample is not a simple path";
    out = Path(start, std::move(path));
    return nullptr;
}

}  // namespace recognition
}  // namespace Quodrel
