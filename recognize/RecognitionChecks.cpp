// The clause checks: one refutation per clause in R (recognize/PathFormula.h),
// by R's short clauses, by propagation or by the solver core, and the side
// constraints over vertices as clauses over arcs (recognize/Recognizer.h).
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "recognize/PathFormula.h"
#include "recognize/Recognizer.h"

namespace Quodrel {
namespace recognition {

// Builds R (recognize/PathFormula.h) with the meanings and looks, clause by
// clause, for a path that falsifies a clause; such paths go to
// `counterexamples`.
bool Recognizer::checkClauses(std::vector<Path>& counterexamples) {
    isSide.assign(clauses.size(), 0);
    arcSide.resize(clauses.size(), 0);
    checkAgain = false;
    PathFormula R(*this);
    if (!R.build()) return true;  // no path at all: nothing can falsify a clause
    R.defineMeanings();
    if (R.circular) return fail("an auxiliary's meaning follows from itself");
    R.addOneVertexPerPosition();
    R.keepSideConstraints();
    if (R.s.propagate() != CRefUndef || !R.s.okay()) return true;
    // Each clause's negation in R's literals, once for every check below.
    const Negations neg = R.negations();
    std::vector<char> shown(clauses.size(), 0);
    if (!refuteByPropagation(R.s, neg, R.small, shown)) return false;
    return searchCounterexamples(R, neg, shown, counterexamples);
}

// The clauses that propagation did not refute (refuteByPropagation tried):
// the solver core decides, starting from the sample path nearest to the
// clause's negation. A clause undecided within its budget counts as not
// shown, and other clauses' counterexamples may change the meanings.
bool Recognizer::searchCounterexamples(PathFormula& R, const Negations& neg, const std::vector<char>& shown,
                                       std::vector<Path>& counterexamples) {
    Solver& s = R.s;
    std::vector<Lit> negation;
    size_t undecided = 0;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] || shown[ci]) continue;
        if (faults.clausesShownByPropagationAlone) continue;
        negation.assign(neg.begin(ci), neg.end(ci));
        R.startFromNearestSample(negation);
        const lbool r = solve(s, negation);
        if (r == LFalse) continue;
        const bool sat = r == LTrue;
        unknown = r == LUndef;
        if (overBudget(s)) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        if (unknown) undecided++;
        if (undecided > kUndecidedPerRound) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        if (!sat) continue;
        if (overArcsAlone(clauses[ci])) {
            // A path falsifies it, and no model: a side constraint over
            // arcs, which R keeps from here on.
            arcSide[ci] = 1;
            checkAgain = true;
            R.addArcClause(clauses[ci]);
            if (!s.okay()) break;  // no path keeps them all: nothing to falsify
            continue;
        }
        Path p;
        if (const char* why = R.counterexample(p)) {
            spent += s.propagations;
            return fail(why);
        }
        counterexamples.push_back(std::move(p));
        if (counterexamples.size() >= kCounterexamplesPerRound) break;
    }
    spent += s.propagations;
    // The paths found before a side constraint over arcs may break it: only
    // those that keep every one need models. The checks that saw them run
    // again in the next round, over the paths that keep them.
    if (checkAgain)
        counterexamples.erase(std::remove_if(counterexamples.begin(), counterexamples.end(),
                                             [&](const Path& p) { return !keepsArcSides(p); }),
                              counterexamples.end());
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

// A clause whose literals are all arcs.
bool Recognizer::overArcsAlone(const std::vector<Lit>& c) const {
    for (Lit p : c)
        if (arcOfVar[static_cast<size_t>(var(p))] < 0) return false;
    return !c.empty();
}

// Does the path (its arcs true, every other arc false) keep every side
// constraint over arcs?
bool Recognizer::keepsArcSides(const Path& p) const {
    std::vector<char> on(static_cast<size_t>(m), 0);
    for (int a : p.second) on[static_cast<size_t>(a)] = 1;
    for (size_t ci = 0; ci < arcSide.size(); ci++) {
        if (!arcSide[ci]) continue;
        bool holds = false;
        for (Lit l : clauses[ci]) holds = holds || (on[static_cast<size_t>(arcOfVar[static_cast<size_t>(var(l))])] != 0) != sign(l);
        if (!holds) return false;
    }
    return true;
}

// The side constraints over arcs as the graph engines take them: +(arc + 1)
// or -(arc + 1), each literal once (a clause with an arc and its negation
// always holds and is left out).
void Recognizer::translateArcSide() {
    for (size_t ci = 0; ci < arcSide.size(); ci++) {
        if (!arcSide[ci] || faults.arcSideClausesDropped) continue;
        std::vector<int> clause;
        for (Lit l : clauses[ci]) {
            const int a = arcOfVar[static_cast<size_t>(var(l))] + 1;
            clause.push_back(sign(l) ? -a : a);
        }
        std::sort(clause.begin(), clause.end());
        clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
        bool always = false;
        for (size_t i = 0; i < clause.size(); i++)
            always = always || std::binary_search(clause.begin(), clause.end(), -clause[i]);
        if (!always) result.sideClauses.push_back(std::move(clause));
    }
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
