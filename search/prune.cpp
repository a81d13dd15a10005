// The residual key's steps in the counting search: the possible end vertices
// once per count, then at every state the unusable arcs made false and the
// key of what is left (search/ResidualKey.h, search/UsableArcs.h).
//
// Making an unusable arc false is not implied by the formula; it is sound for
// counting because every path counted below the state has that arc false. The
// literal goes on the trail of the state's level without a reason, like a
// decision: conflict analysis keeps such a literal in the learnt clause
// instead of resolving it (search/backjump.cpp), so every learnt clause is
// still a resolvent of the formula's clauses with these literals as
// hypotheses, and it names their negations: it is implied by the formula and
// prunes no path anywhere. Nothing is forced at level 0, where analysis would
// drop the literal from learnt clauses. A conflict after forcing closes the
// branch with 0 through the usual conflict step.
#include <algorithm>

#include "search/Counter.h"

namespace Quodrel {

using namespace Sat;

void Counter::initResidual() {
    const int nv = static_cast<int>(instance.outEdges.size());
    usableArcs.build(instance, nv, nVars());
    residual.build(instance, nVars(), nv + 1);
    depthKeys.assign(2 * static_cast<size_t>(nv) + 4, AdaptiveSwitch(kAdaptLookups, kAdaptPause));
    classWork.assign(depthKeys.size(), 0);
    classStores.assign(depthKeys.size(), 0);
    uncachedSpells = 0;
    pathArcStamp.assign(static_cast<size_t>(nVars()), 0);
    pathArcEpoch = 0;
    findEnds();
}

// A vertex v is no possible end when making its out-arcs false propagates
// every in-arc false, or a conflict: no model then has an arc into v true and
// every arc out of v false. One propagation per vertex, at level 0.
void Counter::findEnds() {
    usableArcs.setAllEnds();
    if (instance.allPairs || decisionLevel() != 0) return;
    if (propagate() != CRefUndef) {
        // The formula has no model; the search's first propagation must meet
        // the conflict again.
        propagationHead = 0;
        return;
    }
    const UsableArcs& g = usableArcs;
    for (int v = 0; v < g.nv; v++) {
        int i0 = g.inStart[static_cast<size_t>(v)], i1 = g.inStart[static_cast<size_t>(v) + 1];
        if (i0 == i1) continue;
        bool outTrue = false;
        for (int a = g.outStart[static_cast<size_t>(v)]; a < g.outStart[static_cast<size_t>(v) + 1]; a++)
            outTrue = outTrue || value(g.outVar[static_cast<size_t>(a)]) == LTrue;
        bool possible = false;
        if (!outTrue) {
            newDecisionLevel();
            for (int a = g.outStart[static_cast<size_t>(v)]; a < g.outStart[static_cast<size_t>(v) + 1]; a++) {
                int x = g.outVar[static_cast<size_t>(a)];
                if (value(x) == LUndef) uncheckedEnqueue(makeLit(x, true));
            }
            if (propagate() == CRefUndef)
                for (int a = i0; a < i1 && !possible; a++) possible = value(g.inVar[static_cast<size_t>(a)]) != LFalse;
            cancelCurDL();
            levelStarts.pop();
        }
        usableArcs.ends[static_cast<size_t>(v)] = possible ? 1 : 0;
    }
}

int Counter::pruneUnusable() {
    const int nv = usableArcs.nv;
    long r = static_cast<long>(instance.maxPathLen) - (path.size() - 1);
    if (r > nv) r = nv;
    if (!usableArcs.compute(path, path.size(), r, assignment)) return 2;
    if (++pathArcEpoch == 0) {
        std::fill(pathArcStamp.begin(), pathArcStamp.end(), 0);
        pathArcEpoch = 1;
    }
    for (int i = 0, n = pathArc.size(); i < n; i++) {
        int x = pathArc[i];
        if (x >= 0 && static_cast<size_t>(x) < pathArcStamp.size()) pathArcStamp[static_cast<size_t>(x)] = pathArcEpoch;
    }
    bool forced = false;
    for (int x : usableArcs.arcVars) {
        if (usableArcs.usable(x)) continue;
        lbool val = value(x);
        if (val == LUndef) {
            uncheckedEnqueue(makeLit(x, true));
            prunedArcs++;
            forced = true;
        } else if (val == LTrue && pathArcStamp[static_cast<size_t>(x)] != pathArcEpoch) {
            // A true arc that no completion can walk: every leaf below fails.
            return 2;
        }
    }
    return forced ? 1 : 0;
}

Hash128 Counter::stateKey() {
    residual.sync(trail, trail.size());
    // A bound longer than the vertices left binds no completion.
    long r = static_cast<long>(instance.maxPathLen) - (path.size() - 1);
    long left = static_cast<long>(usableArcs.nv) - path.size() + 1;
    if (r > left) r = left;
    return residual.key(assignment, static_cast<int>(r), pathArc, pathArc.size());
}

}  // namespace Quodrel
