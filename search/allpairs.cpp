// All-pairs counting: one search counts the paths of every vertex taken as
// source, and the optional progress bar.
//
// The search is the single-source one with one more kind of decision: while
// no source is active, the next vertex whose variable is not false becomes
// the source by deciding its vertex variable true; the decision's second
// branch (the variable false) moves on to the following vertex. The two
// branches partition the assignments (first true vertex variable in vertex
// order), so the root count is the sum over sources of the paths from that
// source with the earlier vertices excluded as sources; which vertices may be
// sources together, and where paths end, is the formula's business.
//
// The cache is emptied at every source choice because a stored count is only
// valid for its source. A source choice also raises the jump floor: the
// counts below the previous source must not be thrown away by a backjump.
//
// Traps handled here: (1) when no candidate source is left and none is
// active, there is nothing to count in this branch; it is closed with 0 and
// the search backtracks (propagating again would loop for ever when the
// formula does not make that state conflicting). (2) A restart or a
// non-asserting conflict can pop the record that chose the source; the jump
// code (search/search.cpp) then clears `sourceActive` and resets the selection
// to the first vertex, because the path no longer starts at a source and the
// vertices excluded in the popped records are candidates again.
#include <cstdio>
#include <cstdlib>

#include "search/Counter.h"
#include "utils/System.h"

namespace Quodrel {

using namespace Sat;

void Counter::printProgress() { printSourceBar(lastSource, instance.nVertices); }

void Counter::selectSource(bool& cont) {
    const std::vector<int>& vv = instance.vertexVar;
    int n = static_cast<int>(vv.size());
    int i = lastSource;
    for (; i < n; i++) {
        int v = vv[static_cast<size_t>(i)];
        if (v == -1 || value(v) == LFalse) continue;
        break;
    }
    if (i >= n) {
        // No vertex can be the source in this branch: it holds no path.
        emptySelections++;
        if (config.progress) printProgress();
        closeBranch(false);
        cont = backtrack();
        return;
    }
    int v = vv[static_cast<size_t>(i)];
    pushPath(i, -1);
    if (value(v) == LTrue) {
        sourceActive = true;
    } else {
        decisions++;
        newDecisionLevel();
        decisionStack.push(trail.size(), path.size() - 1);
        uncheckedEnqueue(makeLit(v, false));
        sourceVar = v;
        sourceActive = true;
    }
    if (config.useCache) {
        cache.emptyMaps();
        cache.reductions++;
        cache.usedBytes = 0;
    }
    lastSource = i;
    jumpFloor = decisionLevel();
    if (config.progress) printProgress();
}

void Counter::count_main_all() {
    jumpFloor = 0;
    lastSource = 0;
    sourceActive = false;
    sourceVar = -1;
    path.clear();
    pathArc.clear();
    int bound = instance.maxPathLen < graphVertices ? instance.maxPathLen : graphVertices;
    path.capacity((bound > 0 ? bound : 0) + 1);
    pathArc.capacity((bound > 0 ? bound : 0) + 1);
    leafVars.capacity((bound > 0 ? bound : 0) + 1);
    if (leafCheck) leafModel.build(instance, nVars());
    if (residualKey) initResidual();
    decisionStack.clear();
    decisionStack.push(0, path.size() - 1).branch = 1;
    initCache();
    sizeCacheKey(graphVertices);
    searchLoop(true);
}

}  // namespace Quodrel
