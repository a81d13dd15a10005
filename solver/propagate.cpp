// Unit propagation, the trail, backtracking and the decision heuristic.
//
// Two watched literals: a clause is looked at only when one of its two
// watched literals becomes false, and then either a new non-false watch is
// found, or the other watch is implied, or the clause is the conflict.
// Binary clauses have their own lists and are propagated first and without
// touching the arena: the watcher's blocker is the other literal. For long
// clauses the blocker (some other literal of the clause) is tested before the
// clause is read; a true blocker means the clause is satisfied and the cache
// miss is saved. The list of the literal being propagated is compacted in
// place with a read and a write cursor.
//
// Propagation only derives consequences of the clauses, so every assignment
// it adds holds in every model extending the current one: it never loses or
// adds models, which is what the path counter relies on.
//
// Cost: this is the hottest loop of the system. Keep it free of allocation
// (the trail's capacity is reserved by newVar) and keep counters in locals.
// Trap: a binary conflict returns at once, before the statistics are
// updated and with propagationHead already past the propagated literal.
#include "solver/Solver.h"

namespace Sat {

// Measured: a variant on raw pointers with a local trail end (to avoid member
// reloads after each truth-byte store) ran the same (uf250: 2.11-2.50 s vs
// 2.18-2.35 s; php8: 0.92 s vs 0.94 s), so the plain form stays.
CRef Solver::propagate() {
    longWatches.cleanAll();
    binWatches.cleanAll();
    CRef confl = CRefUndef;
    int64_t numProps = 0;

    while (propagationHead < trail.size()) {
        const Lit p = trail[propagationHead++];
        numProps++;

        // Binary clauses: the blocker is the other literal.
        {
            vec<Watcher>& wbin = binWatches[p];
            const Watcher* w = static_cast<Watcher*>(wbin);
            const Watcher* const wend = w + wbin.size();
            for (; w != wend; ++w) {
                const Lit imp = w->blocker;
                const lbool v = value(imp);
                if (v == LFalse) return w->cref;
                if (v == LUndef) uncheckedEnqueue(imp, w->cref);
            }
        }

        vec<Watcher>& ws = longWatches[p];
        Watcher* i = static_cast<Watcher*>(ws);
        Watcher* j = i;
        Watcher* const end = i + ws.size();
        const Lit falseLit = ~p;
        while (i != end) {
            const Lit blocker = i->blocker;
            if (value(blocker) == LTrue) {
                *j++ = *i++;
                continue;
            }

            const CRef cr = i->cref;
            Clause& c = arena[cr];
            if (c[0] == falseLit) c[0] = c[1], c[1] = falseLit;
            assert(c[1] == falseLit);
            i++;

            const Lit first = c[0];
            const Watcher w(cr, first);
            if (first != blocker && value(first) == LTrue) {
                *j++ = w;
                continue;
            }

            const int size = c.size();
            int found = -1;
            if (!incremental) {
                for (int k = 2; k < size; k++)
                    if (value(c[k]) != LFalse) {
                        found = k;
                        break;
                    }
            } else {
                // Within the assumption levels prefer a true literal or a
                // non-selector, so selector literals are not watched needlessly.
                const bool beyondAssumptions = decisionLevel() > assumptions.size();
                for (int k = 2; k < size; k++) {
                    if (value(c[k]) == LFalse) continue;
                    found = k;
                    if (beyondAssumptions || value(c[k]) == LTrue || !isSelector(var(c[k]))) break;
                }
            }
            if (found >= 0) {
                c[1] = c[found];
                c[found] = falseLit;
                longWatches[~c[1]].push(w);
                continue;
            }

            *j++ = w;
            if (value(first) == LFalse) {
                confl = cr;
                propagationHead = trail.size();
                while (i != end) *j++ = *i++;
            } else {
                uncheckedEnqueue(first, cr);
            }
        }
        ws.shrink_(static_cast<int>(end - j));
    }
    propagations += numProps;
    simplifyBudget -= numProps;
    return confl;
}

void Solver::uncheckedEnqueue(Lit p, CRef from) {
    assert(value(p) == LUndef);
    assignment[var(p)] = lbool(static_cast<uint8_t>(sign(p)));
    varData[var(p)] = mkVarData(from, decisionLevel());
    trail.push_(p);
}

void Solver::cancelUntil(int level) {
    if (decisionLevel() <= level) return;
    const int start = levelStarts[level];
    const int lastLevelStart = levelStarts.last();
    for (int c = trail.size() - 1; c >= start; c--) {
        const Var x = var(trail[c]);
        assignment[x] = LUndef;
        if (phaseSaving > 1 || (phaseSaving == 1 && c > lastLevelStart)) savedPhase[x] = sign(trail[c]);
        insertVarOrder(x);
    }
    propagationHead = start;
    trail.shrink_(trail.size() - start);
    levelStarts.shrink_(levelStarts.size() - level);
}

Lit Solver::pickBranchLit() {
    Var next = var_Undef;

    if (drand(rndSeed) < rndFreq && !decisionHeap.empty()) {
        next = decisionHeap[irand(rndSeed, decisionHeap.size())];
        if (value(next) == LUndef && decisionVar[next]) rndDecisions++;
    }

    while (next == var_Undef || value(next) != LUndef || !decisionVar[next]) {
        if (decisionHeap.empty()) return LitUndef;
        next = decisionHeap.removeMin();
    }

    return makeLit(next, rndPolarity ? drand(rndSeed) < 0.5 : savedPhase[next] != 0);
}

void Solver::rebuildOrderHeap() {
    vec<int> vs;
    for (Var v = 0; v < nVars(); v++)
        if (decisionVar[v] && value(v) == LUndef) vs.push(v);
    decisionHeap.build(vs);
}

}  // namespace Sat
