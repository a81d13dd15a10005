// The clause checks: R, the meanings as its literals, one refutation per
// clause, and the side constraints over vertices as clauses over arcs
// (recognize/Recognizer.h).
#include "recognize/Recognizer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quodrel {
namespace recognition {

// Builds R with the meanings and looks, clause by clause, for a path that
// falsifies a clause; such paths go to `counterexamples`.
bool Recognizer::checkClauses(std::vector<Path>& counterexamples) {
    isSide.assign(clauses.size(), 0);
    Solver s;
    s.verbosity = 0;
    const int xBase = 0, oBase = m;
    for (int i = 0; i < m + n; i++) s.newVar();
    const Var falseVar = s.newVar();
    const Lit F = makeLit(falseVar, false);
    std::vector<Lit> c, norm;
    // R's clauses of up to three literals, for the checks: a clause of the
    // formula that holds one of them holds on every path. Kept without F
    // and repeated literals, and without the clauses that always hold, so
    // that the set answers for the clause's real content.
    SmallClauses small;
    auto addR = [&](const std::vector<Lit>& lits) {
        norm.clear();
        for (Lit l : lits)
            if (l != F) norm.push_back(l);
        std::sort(norm.begin(), norm.end());
        norm.erase(std::unique(norm.begin(), norm.end()), norm.end());
        for (size_t i = 0; i < norm.size(); i++)
            if (norm[i] == ~F || (i + 1 < norm.size() && norm[i + 1] == ~norm[i])) return true;
        if (norm.size() <= 3) small.insert(smallClause(norm));
        return addClause(s, norm);
    };
    auto add = [&](std::initializer_list<Lit> lits) {
        c.assign(lits);
        return addR(c);
    };
    addClause(s, {~F});
    auto X = [&](int a) { return makeLit(xBase + a, false); };
    auto O = [&](int v) { return makeLit(oBase + v, false); };
    // "v is on the path at position k or later" (G(v, k)); position 0 or
    // later is being on the path, past L nothing is. Every path R offers
    // has v, if at all, at a position from v's distance from the source to
    // L less its distance to the target, and where the arcs R allows make a
    // bipartite graph, at the parity of the first: the positions outside
    // are no variables of R (G(v, k) is "on the path" below the range,
    // false above it, and G(v, k + 1) at the other parity). These are facts
    // of every path, so R's paths and every meaning's value on them stay
    // the same; R only has fewer variables and clauses.
    std::vector<Lit> gLit;
    int gFirst = 0;
    {
        auto allowed = [&](int a) {
            const int u = from[static_cast<size_t>(a)], v = to[static_cast<size_t>(a)];
            return !(v == src || u == tgt || u == v || deadArc[static_cast<size_t>(a)]);
        };
        const int far = L + 1;  // past every path's length
        std::vector<int> ds(static_cast<size_t>(n), far), dt(static_cast<size_t>(n), far), queue;
        auto bfs = [&](int start, std::vector<int>& d, bool forward) {
            d[static_cast<size_t>(start)] = 0;
            queue.assign(1, start);
            for (size_t h = 0; h < queue.size(); h++) {
                const int u = queue[h];
                for (int a : forward ? outArcs[static_cast<size_t>(u)] : inArcs[static_cast<size_t>(u)]) {
                    const int w = forward ? to[static_cast<size_t>(a)] : from[static_cast<size_t>(a)];
                    if (!allowed(a) || d[static_cast<size_t>(w)] <= d[static_cast<size_t>(u)] + 1) continue;
                    d[static_cast<size_t>(w)] = d[static_cast<size_t>(u)] + 1;
                    queue.push_back(w);
                }
            }
        };
        std::vector<int> lo(static_cast<size_t>(n), 0), hi(static_cast<size_t>(n), L);
        bool parity = false;
        if (!ap) {
            bfs(src, ds, true);
            bfs(tgt, dt, false);
            parity = true;
            for (int a = 0; a < m && parity; a++) {
                const int u = from[static_cast<size_t>(a)], v = to[static_cast<size_t>(a)];
                if (allowed(a) && ds[static_cast<size_t>(u)] < far && ds[static_cast<size_t>(v)] < far)
                    parity = (ds[static_cast<size_t>(u)] + ds[static_cast<size_t>(v)]) % 2 == 1;
            }
            for (int v = 0; v < n; v++) {
                lo[static_cast<size_t>(v)] = ds[static_cast<size_t>(v)];
                hi[static_cast<size_t>(v)] = v == src ? 0 : L - dt[static_cast<size_t>(v)];
            }
        }
        gLit.assign(static_cast<size_t>(n) * static_cast<size_t>(L + 2), F);
        gFirst = s.nVars();
        for (int v = 0; v < n; v++) {
            Lit* g = &gLit[static_cast<size_t>(v) * static_cast<size_t>(L + 2)];
            const int vlo = lo[static_cast<size_t>(v)], vhi = hi[static_cast<size_t>(v)];
            // The variables in the order of their positions (the solver
            // core breaks ties between variables by that order); then from
            // the top down, G(v, k) past the range is F and at the wrong
            // parity G(v, k + 1).
            auto own = [&](int k) { return k > vlo && k <= vhi && !(parity && (k - vlo) % 2 == 1); };
            for (int k = 1; k <= L; k++)
                if (own(k)) g[k] = makeLit(s.newVar(), false);
            for (int k = L; k >= 1; k--) {
                if (own(k)) continue;
                g[k] = k > vhi ? F : k <= vlo ? O(v) : g[k + 1];
            }
            g[0] = O(v);
        }
    }
    const int gEnd = s.nVars();  // R's own position variables: [gFirst, gEnd)
    auto G = [&](int v, int k) {
        return k <= 0 ? O(v) : k > L ? F : gLit[static_cast<size_t>(v) * static_cast<size_t>(L + 2) + static_cast<size_t>(k)];
    };
    // All-pairs mode: "v is the source", exactly one, at position 0.
    const int zBase = s.nVars();
    for (int v = 0; ap && v < n; v++) s.newVar();
    auto Z = [&](int v) { return makeLit(zBase + v, false); };
    bool ok = true;
    if (ap) {
        c.clear();
        for (int v = 0; v < n; v++) c.push_back(Z(v));
        ok = addR(c);
        Lit prev = LitUndef;  // at most one, as a sequential counter
        for (int v = 0; v < n && ok; v++) {
            if (deadSource[static_cast<size_t>(v)]) ok = add({~Z(v)});
            const Lit cur = makeLit(s.newVar(), false);
            ok = ok && add({~Z(v), cur});
            if (prev != LitUndef) ok = ok && add({~prev, cur}) && add({~prev, ~Z(v)});
            prev = cur;
            ok = ok && add({~Z(v), O(v)}) && add({~Z(v), ~G(v, 1)}) && add({~O(v), Z(v), G(v, 1)});
        }
    } else {
        ok = add({O(src)}) && add({O(tgt)}) && add({~G(src, 1)});
    }
    for (int v = 0; v < n && ok; v++) {
        ok = add({~G(v, 1), O(v)});
        if (v != src && !ap) ok = ok && add({~O(v), G(v, 1)});
        for (int k = 2; k <= L && ok; k++) ok = add({~G(v, k), G(v, k - 1)});
        for (int side = 0; side < 2 && ok; side++) {
            const std::vector<int>& arcs = side == 0 ? inArcs[static_cast<size_t>(v)] : outArcs[static_cast<size_t>(v)];
            // Flow: a vertex on the path other than the source has an arc
            // in, other than the target an arc out.
            // (All pairs: the source needs none in, and a path ends anywhere.)
            if (ap ? side == 0 : side == 0 ? v != src : v != tgt) {
                c.assign(1, ~O(v));
                if (ap) c.push_back(Z(v));
                for (int a : arcs) c.push_back(X(a));
                ok = addR(c);
            }
            // At most one arc in and one out.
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
        }
    }
    for (int a = 0; a < m && ok; a++) {
        const int u = from[static_cast<size_t>(a)], v = to[static_cast<size_t>(a)];
        if (v == src || u == tgt || u == v || deadArc[static_cast<size_t>(a)]) {
            ok = add({~X(a)});
            continue;
        }
        ok = add({~X(a), O(u)}) && add({~X(a), O(v)}) && add({~X(a), ~G(u, L)});
        if (ap) ok = ok && add({~X(a), ~Z(v)});
        // The step: position(v) = position(u) + 1. Where a level's clause
        // holds already (a position past the range is F) or follows from
        // "a -> u and v on P" (a position before the range is "on P"), R
        // does without it.
        for (int k = 1; k <= L && ok; k++) {
            const Lit gu = G(u, k - 1), gv = G(v, k);
            if (gu != F && gv != O(v)) ok = add({~X(a), ~gu, gv});
            if (ok && gv != F && gu != O(u)) ok = add({~X(a), gu, ~gv});
        }
    }
    if (!ok) return true;  // no path at all: nothing can falsify a clause
    // The meanings as literals of R, with definitions where they take one.
    std::unordered_map<long long, Lit> defined;
    auto eq = [&](int v, int k) {
        long long key = (static_cast<long long>(v) * (L + 2) + k) * 2;
        auto it = defined.find(key);
        if (it != defined.end()) return it->second;
        // No path has v at a position outside its range or at the other
        // parity: there G(v, k) is G(v, k + 1), and "exactly k" is F
        // (which propagation would not see through a definition).
        if (G(v, k) == G(v, k + 1)) return F;
        Lit e = makeLit(s.newVar(), false);
        add({~e, G(v, k)});
        add({~e, ~G(v, k + 1)});
        add({e, ~G(v, k), G(v, k + 1)});
        defined.emplace(key, e);
        return e;
    };
    std::vector<Lit> auxLit(auxVars.size(), LitUndef);
    std::vector<char> building(auxVars.size(), 0);
    bool circular = false;
    std::function<Lit(size_t)> litOf = [&](size_t k) -> Lit {
        if (auxLit[k] != LitUndef) return auxLit[k];
        if (building[k]) {  // an "any" that follows from itself
            circular = true;
            return F;
        }
        building[k] = 1;
        const Meaning& mn = meaning[k];
        Lit l = F;
        switch (mn.kind) {
            case Kind::Any: {
                std::vector<Lit> parts;
                for (int y : sumsOf[k]) parts.push_back(litOf(static_cast<size_t>(y)));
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
                const Lit e = eq(from[static_cast<size_t>(mn.a)], mn.b);
                l = makeLit(s.newVar(), false);
                add({~l, X(mn.a)});
                add({~l, e});
                add({l, ~X(mn.a), ~e});
                break;
            }
            case Kind::OrSet: {
                l = makeLit(s.newVar(), false);
                std::vector<Lit> some{~l};
                for (int a : orSet[k]) {
                    some.push_back(X(a));
                    add({l, ~X(a)});
                }
                addR(some);
                break;
            }
        }
        return auxLit[k] = mn.negated ? ~l : l;
    };
    for (size_t k = 0; k < auxVars.size(); k++) litOf(k);
    if (circular) return fail("an auxiliary's meaning follows from itself");
    // "Arc a is step k" (the tail at position k) makes "at most one step
    // k" a clause of the formula, which holds on every path because no two
    // vertices share a position; R has that as a fact, one at-most-one over
    // the vertices per position, so that such a clause's check is a
    // propagation instead of a proof about every path.
    bool steps = false;
    for (const Meaning& mn : meaning) steps = steps || mn.kind == Kind::ArcAt;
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
    // Only the paths that keep the side constraints need to be models. Those
    // through auxiliaries of their own enter R as they stand, with "v is on
    // P" for a tied auxiliary and fresh variables for their own ones.
    for (size_t i = 0; i < clauses.size(); i++)
        if (counterClause[i]) isSide[i] = 3;  // the bound or a table, or true of every path
    std::vector<Lit> ownLit(auxVars.size(), LitUndef);
    for (size_t i = 0; i < clauses.size(); i++) {
        if (!tableClause[i]) continue;
        isSide[i] = 2;
        c.clear();
        for (Lit p : clauses[i]) {
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))]);
            Lit q = auxLit[k];
            if (ownAux[k]) {
                if (ownLit[k] == LitUndef) ownLit[k] = makeLit(s.newVar(), false);
                q = ownLit[k];
            }
            c.push_back(sign(p) ? ~q : q);
        }
        addR(c);
    }
    for (size_t i = 0; i < clauses.size(); i++) {
        if (isSide[i] || !sideClause(clauses[i])) continue;
        isSide[i] = 1;
        c.clear();
        bool satisfied = false;
        for (Lit p : clauses[i]) {
            const Meaning& mn = meaning[static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))])];
            if (mn.kind == Kind::Const) satisfied = satisfied || !mn.negated;  // "not false" holds
            else c.push_back(~O(mn.a));
        }
        if (!satisfied) addR(c);
    }
    if (s.propagate() != CRefUndef || !s.okay()) return true;
    // Each clause's negation in R's literals, once for every check below.
    Negations neg;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        neg.start.push_back(neg.lits.size());
        if (isSide[ci]) continue;
        for (Lit p : clauses[ci]) {
            const int x = var(p);
            const int a = arcOfVar[static_cast<size_t>(x)], sv = sourceOfVar[static_cast<size_t>(x)];
            const Lit q = a >= 0 ? X(a) : sv >= 0 ? Z(sv) : auxLit[static_cast<size_t>(auxOfVar[static_cast<size_t>(x)])];
            neg.lits.push_back(sign(p) ? q : ~q);
        }
    }
    neg.start.push_back(neg.lits.size());
    std::vector<char> shown(clauses.size(), 0);
    if (!refuteByPropagation(s, neg, small, shown)) return false;
    std::vector<Lit> negation;
    size_t undecided = 0;
    // The solver core's search starts from a sample path: the one that
    // takes most of the negation's arc literals (and source, in all-pairs
    // mode). A counterexample is mostly a path near one, which the search
    // then finds with few conflicts; a refutation does not depend on it.
    std::vector<int> onSample(static_cast<size_t>(m), -1), samplePos(static_cast<size_t>(n));
    auto startFrom = [&](const std::vector<Lit>& lits) {
        size_t best = 0;
        int bestScore = -1;
        for (size_t j = 0; j < samplePaths.size(); j++) {
            for (int a : samplePaths[j]) onSample[static_cast<size_t>(a)] = static_cast<int>(j);
            int score = 0;
            for (Lit l : lits) {
                const int x = var(l);
                if (x >= xBase && x < xBase + m)
                    score += (onSample[static_cast<size_t>(x - xBase)] == static_cast<int>(j)) != sign(l);
                else if (ap && x >= zBase && x < zBase + n) score += (sampleSource[j] == x - zBase) != sign(l);
            }
            if (score > bestScore) best = j, bestScore = score;
        }
        if (bestScore < 0) return;
        const std::vector<int>& path = samplePaths[best];
        std::fill(samplePos.begin(), samplePos.end(), -1);
        samplePos[static_cast<size_t>(sampleSource[best])] = 0;
        for (int a = 0; a < m; a++) s.savedPhase[xBase + a] = 1;  // 1: false first
        for (size_t i = 0; i < path.size(); i++) {
            s.savedPhase[xBase + path[i]] = 0;
            samplePos[static_cast<size_t>(to[static_cast<size_t>(path[i])])] = static_cast<int>(i) + 1;
        }
        for (int v = 0; v < n; v++) {
            const int p = samplePos[static_cast<size_t>(v)];
            s.savedPhase[var(O(v))] = p < 0;
            if (ap) s.savedPhase[zBase + v] = p != 0;
            for (int k = 1; k <= L; k++) {
                const Var g = var(G(v, k));
                if (g >= gFirst && g < gEnd) s.savedPhase[g] = p < k;
            }
        }
    };
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] || shown[ci]) continue;
        negation.assign(neg.begin(ci), neg.end(ci));
        // Not refuted by propagation (refuteByPropagation tried): the
        // solver core decides.
        startFrom(negation);
        const lbool r = solve(s, negation);
        if (r == LFalse) continue;
        const bool sat = r == LTrue;
        unknown = r == LUndef;
        if (overBudget(s)) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        // Undecided within its budget: the clause counts as not shown, and
        // other clauses' counterexamples may change the meanings.
        if (unknown) undecided++;
        if (undecided > kUndecidedPerRound) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        if (!sat) continue;
        // The model's arcs: a path from the source, checked to be simple,
        // to end at the target (all pairs: where its arcs end) and to keep
        // the bound (R allows nothing else).
        std::vector<int> path;
        std::vector<char> visited(static_cast<size_t>(n), 0);
        int start = src, trueArcs = 0;
        for (int v = 0; ap && v < n; v++)
            if (s.model[zBase + v] == LTrue) start = v;
        if (start < 0) {
            spent += s.propagations;
            return fail("a counterexample without a source");
        }
        int v = start;
        for (int a = 0; a < m; a++) trueArcs += s.model[xBase + a] == LTrue;
        visited[static_cast<size_t>(start)] = 1;
        while (v != tgt && static_cast<int>(path.size()) <= L) {
            int next = -1;
            for (int a : outArcs[static_cast<size_t>(v)])
                if (s.model[xBase + a] == LTrue) next = a;
            if (next < 0 || visited[static_cast<size_t>(to[static_cast<size_t>(next)])]) break;
            path.push_back(next);
            v = to[static_cast<size_t>(next)];
            visited[static_cast<size_t>(v)] = 1;
        }
        if ((!ap && v != tgt) || static_cast<int>(path.size()) > L || static_cast<int>(path.size()) != trueArcs) {
            spent += s.propagations;
            return fail("a counterexample is not a simple path");
        }
        counterexamples.push_back({start, std::move(path)});
        if (counterexamples.size() >= kCounterexamplesPerRound) break;
    }
    spent += s.propagations;
    if (undecided > 0 && counterexamples.empty()) return fail("a clause check ran past its budget");
    return true;
}

// Marks in `shown` the clauses to check (not side constraints) that hold on
// every path R offers because they contain one of R's short clauses
// (`small`), or whose negation propagates to a conflict in R. For the
// second, the clauses are grouped by one literal of their negation, the one
// most of them share: it is propagated once per group, and each clause's
// other literals on top of it. (Unit propagation reaches a conflict in every
// order or in none, so this is each clause's own refutation by propagation,
// with the shared part done once.) False when the checks run past their
// budget.
bool Recognizer::refuteByPropagation(Solver& s, const Negations& neg, const SmallClauses& small,
                                     std::vector<char>& shown) {
    // First the clauses that hold one of R's short clauses (in R's
    // literals), or a literal and its negation.
    std::vector<Lit> clause, part;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] || shown[ci] || neg.size(ci) > 4) continue;
        clause.clear();
        for (const Lit* q = neg.begin(ci); q != neg.end(ci); q++) clause.push_back(~*q);
        std::sort(clause.begin(), clause.end());
        clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
        const size_t k = clause.size();
        bool holds = false;
        for (size_t i = 0; i + 1 < k; i++) holds = holds || clause[i] == ~clause[i + 1];
        // (The whole clause first: most are one of R's clauses as they stand.)
        for (unsigned subset = (1u << k) - 1; subset > 0 && !holds; subset--) {
            if (__builtin_popcount(subset) > 3) continue;
            part.clear();
            for (size_t i = 0; i < k; i++)
                if (subset >> i & 1) part.push_back(clause[i]);
            holds = small.count(smallClause(part)) > 0;
        }
        shown[ci] = holds;
    }
    std::vector<int> uses(2 * static_cast<size_t>(s.nVars()), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] || shown[ci]) continue;
        for (const Lit* q = neg.begin(ci); q != neg.end(ci); q++) uses[static_cast<size_t>(toInt(*q))]++;
    }
    std::vector<std::pair<int, size_t>> byPivot;  // (pivot literal, clause)
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] || shown[ci] || neg.size(ci) == 0) continue;
        Lit pivot = *neg.begin(ci);
        for (const Lit* q = neg.begin(ci); q != neg.end(ci); q++)
            if (uses[static_cast<size_t>(toInt(*q))] > uses[static_cast<size_t>(toInt(pivot))]) pivot = *q;
        byPivot.push_back({toInt(pivot), ci});
    }
    std::sort(byPivot.begin(), byPivot.end());
    std::vector<Lit> rest;
    for (size_t i = 0; i < byPivot.size();) {
        size_t j = i;
        while (j < byPivot.size() && byPivot[j].first == byPivot[i].first) j++;
        const Lit pivot = toLit(byPivot[i].first);
        if (assume(s, {pivot})) {
            for (size_t g = i; g < j; g++) shown[byPivot[g].second] = 1;
        } else {
            for (size_t g = i; g < j; g++) {
                const size_t ci = byPivot[g].second;
                rest.clear();
                bool refuted = false;
                for (const Lit* q = neg.begin(ci); q != neg.end(ci); q++) {
                    if (s.value(*q) == LFalse) refuted = true;
                    if (s.value(*q) == LUndef) rest.push_back(*q);
                }
                if (!refuted && !rest.empty()) {
                    refuted = assume(s, rest);
                    s.cancelUntil(1);
                }
                shown[ci] = refuted;
            }
        }
        s.cancelUntil(0);
        if (overBudget(s)) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        i = j;
    }
    return true;
}

// A clause of negated auxiliaries each meaning "v is on P", or fixed at
// level 0 (a vertex every model visits, say), with at least one of the
// first kind.
bool Recognizer::sideClause(const std::vector<Lit>& c) const {
    bool some = false;
    for (Lit p : c) {
        const int k = auxOfVar[static_cast<size_t>(var(p))];
        if (!sign(p) || k < 0) return false;
        const Meaning& mn = meaning[static_cast<size_t>(k)];
        if (mn.kind == Kind::Const && fixedValue[static_cast<size_t>(k)] == (mn.negated ? 1 : 0)) continue;
        // "At position 1 or later" is "on the path" for any vertex but the source.
        const bool on = mn.kind == Kind::On || (mn.kind == Kind::Ge && mn.b == 1 && mn.a != src);
        if (!on || mn.negated) return false;
        some = true;
    }
    return some;
}

// The side constraints over arcs, for the graph engines: "v is on the path"
// is "an arc into v is true" (the source is always on it), so "not all of
// v1..vk" becomes a clause "not a1 or ... or not ak" for every choice of an
// arc into each vertex. That reading is the formula's only where the
// formula itself makes each such auxiliary true with an arc into its
// vertex (with the source, always): checked here, so that no path that
// breaks a side constraint has a model.
bool Recognizer::translateSide() {
    constexpr size_t kMaxSideClauses = 200000;
    std::vector<char> checked(auxVars.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] != 1) continue;
        std::vector<int> vertices;
        for (Lit p : clauses[ci]) {
            const int k = auxOfVar[static_cast<size_t>(var(p))];
            const Meaning& mn = meaning[static_cast<size_t>(k)];
            if (mn.kind == Kind::Const) {  // fixed at level 0
                if (mn.negated) continue;  // true: its literal is false
                vertices.assign(1, -1);    // false: the clause always holds
                break;
            }
            const int v = mn.a;
            // (An auxiliary tied to v was shown this, and more, already.)
            if (!checked[static_cast<size_t>(k)] && tied[static_cast<size_t>(k)] != v) {
                checked[static_cast<size_t>(k)] = 1;
                const Lit y = makeLit(auxVars[static_cast<size_t>(k)], false);
                if (v == src && !refuted({~y}, "a vertex of a side constraint is not tied to its arcs")) return false;
                for (int a : inArcs[static_cast<size_t>(v)])
                    if (!refuted({arcLit(a, true), ~y}, "a vertex of a side constraint is not tied to its arcs"))
                        return false;
            }
            if (v == src) continue;  // always on the path: its literal is false
            if (inArcs[static_cast<size_t>(v)].empty()) {
                vertices.clear();  // never on a path: the clause always holds
                vertices.push_back(-1);
                break;
            }
            vertices.push_back(v);
        }
        if (!vertices.empty() && vertices[0] < 0) continue;
        // Every choice of one arc into each vertex (a vertex named twice
        // takes the same arc: two arcs into one vertex are never both on).
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        std::vector<size_t> pick(vertices.size(), 0);
        for (;;) {
            std::vector<int> clause;
            for (size_t i = 0; i < vertices.size(); i++)
                clause.push_back(-(inArcs[static_cast<size_t>(vertices[i])][pick[i]] + 1));
            result.sideClauses.push_back(std::move(clause));
            if (result.sideClauses.size() > kMaxSideClauses) return fail("too many side clauses over arcs");
            size_t i = 0;
            while (i < vertices.size() && ++pick[i] == inArcs[static_cast<size_t>(vertices[i])].size()) pick[i++] = 0;
            if (i == vertices.size()) break;
        }
    }
    return true;
}

}  // namespace recognition
}  // namespace Quodrel
