// The counting search: a depth-first walk over edge decisions from the
// source, on top of the solver's propagation and clause learning.
//
// At the path's end vertex the search first follows outgoing edges that the
// formula already makes true, then decides one unassigned outgoing edge:
// first true (its head joins the path), later false (another edge of the same
// vertex may be tried). A propagated state without conflict whose end vertex
// has no true or unassigned outgoing edge, or whose path has reached the
// length bound, is a leaf and counts one path; a branch closed by a conflict
// counts 0. Each decision level has one record on the decision stack holding
// the counts of its two branches; popping a record adds its two branches into
// the parent's current branch. Which paths are admissible (simple, ending at
// the target, bounded) is the formula's business: the search only counts the
// propagation-consistent leaves, which the encodings make exactly the paths.
//
// Soundness rests on two facts: the two branches of a decision partition the
// assignments below it (edge true / edge false), and every learnt clause is
// implied by the formula, so pruning with it removes no path. Jumps (restarts,
// non-asserting conflicts, backjumps) discard the counts of the records they
// pop and re-explore the current branch of the record they land on from
// scratch, which recounts exactly what was discarded; they never land below
// the level where satisfied clauses were last removed (search/backjump.cpp).
//
// Cost: per decision one propagation, one scan of the end vertex's edge list
// (self-organising: forced and best edges move to the front) and, with the
// cache, one key build and hash lookup. The loop allocates nothing: the path
// is reserved at the length bound, the key and the learnt vectors are
// members, and decision records are reused with their big integers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>

#include "search/Counter.h"

namespace Quodrel {

using namespace Sat;

void Counter::initCache() {
    cache.init(graphVertices, config.cacheSize);
    if (cacheBytesOverride != 0) cache.capacityBytes = cacheBytesOverride;
}

// The visited set and the end vertex fix the number of ways to finish a path
// only when the formula cannot tell two orders of the same vertices apart: a
// plain path encoding. A clause that names arcs (a forbidden pair of arcs, one
// of two parallel arcs, an auxiliary defined by arcs) makes the count below
// depend on which arcs the path took. With the exact leaf test that count is
// the number of endings whose arcs, with the path's, form a model; it depends
// only on the set of the path's arcs (the source is fixed for the cache's
// lifetime). So a formula that can tell such paths apart (search/arckey.cpp) is
// keyed on that set.
void Counter::genkey(BitVec& key, bool onArcs) {
    uint32_t* w = key.bits;
    memset(w, 0, static_cast<size_t>(key.words()) * sizeof(uint32_t));
    if (onArcs) {
        const int* a = pathArc;
        for (int i = 1, n = pathArc.size(); i < n; i++) {
            unsigned x = static_cast<unsigned>(a[i]);
            if (static_cast<int>(x) < key.nbits) w[x >> 5] |= 1u << (x & 31);
        }
        return;
    }
    const int* p = path;
    for (int i = 0, n = path.size(); i < n; i++) {
        unsigned v = static_cast<unsigned>(p[i]);
        w[v >> 5] |= 1u << (v & 31);
    }
}

void Counter::sizeCacheKey(int vertexBits) {
    if (residualKey) {
        free(cacheKey.bits);
        cacheKey.nbits = 128;
        cacheKey.bits = allocKeyWords(cacheKey.nbits);
        keyOnArcs = false;
        cache.keyBytes = 16;
        cache.entryBytes = cache.keyBytes + 32u;
        return;
    }
    if (arcKeyNeeded < 0 && leafCheck) arcKeyNeeded = needsArcKey() ? 1 : 0;
    keyOnArcs = leafCheck && arcKeyNeeded == 1;
    int nbits = keyOnArcs ? static_cast<int>(instance.edgeHead.size()) : vertexBits;
    free(cacheKey.bits);
    cacheKey.bits = nullptr;
    cacheKey.nbits = nbits;
    if (cacheKey.nbits >= 1) cacheKey.bits = allocKeyWords(cacheKey.nbits);
    if (keyOnArcs) {
        cache.keyBytes = 4u * static_cast<uint32_t>((nbits + 31) / 32);
        cache.entryBytes = cache.keyBytes + 32u;
    }
}

void Counter::setKeyWords(const Hash128& k) {
    uint32_t* w = cacheKey.bits;
    w[0] = static_cast<uint32_t>(k.lo), w[1] = static_cast<uint32_t>(k.lo >> 32);
    w[2] = static_cast<uint32_t>(k.hi), w[3] = static_cast<uint32_t>(k.hi >> 32);
}

void Counter::cancelCurDL() {
    int start = levelStarts.last();
    for (int c = trail.size() - 1; c >= start; c--) {
        Var x = var(trail[c]);
        assignment[x] = LUndef;
        savedPhase[x] = static_cast<char>(sign(trail[c]));
    }
    propagationHead = start;
    trail.shrink_(trail.size() - start);
}

int Counter::findNextEdge() {
    int v = path.last();
    if (instance.maxPathLen < path.size()) return -1;
    double best = -1.0;
    const lbool* val = assignment;
    const double* act = activity;
    const int* head = instance.edgeHead.data();
    for (;;) {
        std::vector<int>& list = instance.outEdges[static_cast<size_t>(v)];
        int n = static_cast<int>(list.size());
        if (n == 0) return -1;
        int* L = list.data();
        int chosen = -1;
        bool followed = false;
        for (int i = 0; i < n; i++) {
            int x = L[i];
            uint8_t a = val[x].raw();
            if (a & 2) {  // unassigned
                if (act[x] > best) {
                    best = act[x];
                    chosen = x;
                    if (i > 0) L[i] = L[0], L[0] = x;
                }
            } else if (a == 0) {  // true: the path must take this edge
                if (i > 0) L[i] = L[0], L[0] = x;
                pushPath(head[x], x);
                if (instance.maxPathLen < path.size()) return -1;
                v = head[x];
                // The edges of the new end vertex compete among themselves: a
                // maximum carried over from the previous vertex would make
                // them all lose and turn a live end into a false leaf.
                best = -1.0;
                followed = true;
                break;
            }
        }
        if (!followed) return chosen;
    }
}

bool Counter::backtrack() {
    if (decisionLevel() == 0) return false;
    while (decisionStack.back().branch == 1) {
        Decision& top = decisionStack.back();
        Decision& parent = decisionStack[decisionStack.size() - 2];
        bool f = top.counted[0] || top.counted[1];
        int pb = parent.branch;
        if (f)
            mpz_add(parent.branchCount[pb].get_mpz_t(), top.branchCount[0].get_mpz_t(),
                    top.branchCount[1].get_mpz_t());
        else
            parent.branchCount[pb] = 0;
        parent.counted[pb] = f;
        // Residual key: the record's branches together count the state it
        // was decided in, whichever branch of the parent that was.
        if (top.keyed && residualKeysOn() && cache.vertexEnabled[top.keyVertex]) {
            setKeyWords(top.key);
            cache.store(top.keyVertex, cacheKey, parent.branchCount[pb]);
            classWork[static_cast<size_t>(top.keyClass)] += searchWork() - top.workAtEntry;
            classStores[static_cast<size_t>(top.keyClass)]++;
        }
        cancelCurDL();
        levelStarts.pop();
        truncatePath(top.pathIndex);
        decisionStack.pop();
        if (config.useCache && !residualKey && f && pb == 0 && path.size() > 0 && cache.vertexEnabled[path.last()]) {
            genkey(cacheKey);
            cache.store(path.last(), cacheKey, parent.branchCount[0]);
        }
        if (visitedKeysOn() && f && pb == 0 && path.size() > 0) storeVisited(parent.branchCount[0]);
        if (decisionLevel() == 0) return false;
    }
    Decision& top = decisionStack.back();
    Lit lit = trail[levelStarts.last()];
    cancelCurDL();
    truncatePath(top.pathIndex);
    uncheckedEnqueue(~lit);
    if (top.counted[0] || top.counted[1]) jumpFloor = decisionLevel();
    top.branch = 1;
    if (sourceActive && sourceVar == var(lit)) sourceActive = false;
    return true;
}

bool Counter::mayEndHere() {
    int v = path.last();
    if (v < 0 || v >= static_cast<int>(instance.outEdges.size())) return true;
    const std::vector<int>& list = instance.outEdges[static_cast<size_t>(v)];
    // A true out-edge means the formula continues the path past the bound.
    bool open = false;
    for (int x : list) {
        if (value(x) == LTrue) return false;
        if (value(x) == LUndef) open = true;
    }
    if (!open) return true;
    return trialPropagates([&] {
        for (int x : list)
            if (value(x) == LUndef) uncheckedEnqueue(makeLit(x, true));
    });
}

bool Counter::leafIsModel() {
    leafVars.clear();
    for (int i = 0, n = path.size(); i < n; i++) {
        int x = pathArc[i];
        if (x < 0 && i == 0 && instance.allPairs && path[0] < static_cast<int>(instance.vertexVar.size()))
            x = instance.vertexVar[static_cast<size_t>(path[0])];
        if (x >= 0) leafVars.push(x);
    }
    // Most leaves are models with every open variable false; the exact test
    // runs only where that does not show it. Bringing the residual formula in
    // line with the trail costs a pass over every clause of each literal
    // assigned since it was last keyed: worth it only where states of this
    // length are keyed anyway, not where adaptive caching switched keys off.
    const size_t d = 2 * static_cast<size_t>(path.size());
    if (residualKey && residualKeysOn() && d < depthKeys.size() && depthKeys[d].on()) {
        residual.sync(trail, trail.size());
        if (residual.allFalseModel(leafVars.size())) return true;
    }
    return leafModel.hasModel(assignment, leafVars, leafVars.size());
}

bool Counter::targetReachable() {
    const int t = instance.target;
    const int nv = static_cast<int>(instance.outEdges.size());
    int v = path.last();
    if (v == t) return true;
    if (t < 0 || t >= nv) return false;
    if (static_cast<int>(cutMark.size()) < nv) {
        cutMark.assign(static_cast<size_t>(nv), 0);
        cutDist.assign(static_cast<size_t>(nv), 0);
        cutQueue.reserve(static_cast<size_t>(nv));
        cutEpoch = 0;
    }
    if (cutEpoch == INT32_MAX) {
        std::fill(cutMark.begin(), cutMark.end(), 0);
        cutEpoch = 0;
    }
    const int epoch = ++cutEpoch;
    // The path's vertices are used up; the end vertex is where the search starts.
    for (int i = 0, n = path.size(); i < n; i++) cutMark[static_cast<size_t>(path[i])] = epoch;
    long remaining = static_cast<long>(instance.maxPathLen) - (path.size() - 1);
    cutQueue.clear();
    cutQueue.push_back(v);
    cutDist[static_cast<size_t>(v)] = 0;
    const int* head = instance.edgeHead.data();
    for (size_t h = 0; h < cutQueue.size(); h++) {
        int u = cutQueue[h];
        int du = cutDist[static_cast<size_t>(u)];
        if (du >= remaining) continue;
        for (int x : instance.outEdges[static_cast<size_t>(u)]) {
            if (value(x) == LFalse) continue;
            int w = head[x];
            if (w == t) return true;
            if (cutMark[static_cast<size_t>(w)] == epoch) continue;
            cutMark[static_cast<size_t>(w)] = epoch;
            cutDist[static_cast<size_t>(w)] = du + 1;
            cutQueue.push_back(w);
        }
    }
    return false;
}

void Counter::jumpTo(int level) {
    cancelUntil(level);
    while (decisionStack.size() > level + 1) {
        Decision& d = decisionStack.back();
        truncatePath(d.pathIndex);
        decisionStack.pop();
    }
    closeBranch(false);
    // The records kept are the only ones known to be in their final branch:
    // new records above `level` start in their first branch.
    if (simpLevel > level + 1) simpLevel = level + 1;
    // All-pairs: the source is the first vertex of the path. A jump that
    // popped the record choosing it leaves the path empty; the source is then
    // no longer active, and selection must rescan from the first vertex
    // because sources excluded in the popped records are free again.
    if (instance.allPairs && sourceActive && path.size() == 0) {
        sourceActive = false;
        sourceVar = -1;
        lastSource = 0;
        droppedSources++;
    }
}

void Counter::count_main(int s, int t) {
    (void)t;  // where a path may end is the formula's business
    jumpFloor = 0;
    path.clear();
    pathArc.clear();
    int bound = instance.maxPathLen < graphVertices ? instance.maxPathLen : graphVertices;
    path.capacity((bound > 0 ? bound : 0) + 1);
    pathArc.capacity((bound > 0 ? bound : 0) + 1);
    leafVars.capacity((bound > 0 ? bound : 0) + 1);
    if (leafCheck) leafModel.build(instance, nVars());
    if (residualKey) initResidual();
    pushPath(s, -1);
    decisionStack.clear();
    decisionStack.push(0, path.size() - 1).branch = 1;
    initCache();
    sizeCacheKey(static_cast<int>(instance.outEdges.size()));
    startKeyRace();
    startProgress();
    searchLoop(false);
    stopProgress();
}

// The loop runs one step at a time; a step that closed a branch has already
// backtracked, so what is left here is the look at the interrupt flag and
// the end of the count.
void Counter::searchLoop(bool allPairs) {
    bool blocked = false;
    bool stopped = interrupted();
    while (!stopped) {
        if (progress) progress->maybeReport([this] { return countSoFar(); }, decisions, [this] { return cacheEntries(); });
        const Step step = searchStep(allPairs, blocked);
        if (step == Step::Done) break;
        if (step == Step::Next) stopped = interrupted();
    }
    if (stopped) {
        if (allPairs)
            printf("c o !!! Interrupted (%d/%d)!!!\n", lastSource, instance.nVertices);
        else
            printf("c o !!! Interrupted !!!\n");
        fflush(stdout);
        // Pop every record, adding the counts of the finished branches up.
        while (backtrack()) {
        }
    } else if (allPairs && config.progress && !interrupted()) {
        printf("\x1b[1F\x1b[G\x1b[2K");
        printf("c o 100%% [========================>] (%d/%d)\n", instance.nVertices, instance.nVertices);
        fflush(stdout);
    }
    mcLearnt.clear(true);
    mcSelectors.clear(true);
}

Counter::Step Counter::searchStep(bool allPairs, bool& blocked) {
    // 1. Learnt units hold at every level; they are re-asserted before
    // each propagation and carry level 0 so that analysis drops them.
    for (int i = 0; i < unitLearnts.size(); i++) {
        Lit p = unitLearnts[i];
        Var v = var(p);
        if (value(v) == LUndef) uncheckedEnqueue(p);
        varData[v].level = 0;
        activity[v] = 0.0;
    }
    if (decisionLevel() == 0) unitLearnts.clear();

    // 2-3. Propagation, and the conflict step on a conflict.
    CRef confl = propagate();
    if (confl != CRefUndef) {
        conflicts++;
        conflictsSinceRestartCheck++;
        if (conflicts % 5000 == 0 && varDecay < 0.95) varDecay += 0.01;
        if (decisionLevel() == 0) return Step::Done;
        blockRestartOnLongTrail(blocked);
        return conflictStep(confl) ? Step::Next : Step::Done;
    }

    // 4. Restart back to the permanent levels.
    if (restartOn && lbdQueue.isValid() &&
        static_cast<double>(lbdQueue.getAvg()) * K >
            static_cast<double>(sumLBD / static_cast<float>(conflictsSinceRestartCheck))) {
        countRestarts++;
        lbdQueue.fastClear();
        jumpTo(simpLevel < decisionLevel() ? simpLevel : decisionLevel());
        jumpFloor = simpLevel;
        return Step::Next;
    }

    // 5. The levels up to here are final: drop the clauses they satisfy.
    if (removeSatisfiedOn && decisionLevel() == simpLevel && decisionStack.back().branch == 1) {
        simpLevel++;
        if (!simplify()) {
            closeBranch(false);
            if (backtrack()) {
                fprintf(stderr, "quodrel: internal error: a final level was not in its second branch\n");
                abort();
            }
            return Step::Done;
        }
    }

    // 6. Learnt-clause reduction on the solver's schedule.
    reduceOnSchedule();

    // 7. Next edge (all-pairs: next source while none is active).
    if (allPairs && !sourceActive) {
        bool cont = true;
        selectSource(cont);
        return cont ? Step::Next : Step::Done;
    }
    int x = findNextEdge();
    if (x == -1) return closeAndBacktrack(leafCounts());
    if (targetCut && !targetReachable()) {
        targetCuts++;
        return closeAndBacktrack(false);
    }
    if (residualKey && decisionLevel() > 0) {
        int st = pruneUnusable();
        if (st == 1) return Step::Again;  // propagate the arcs made false, then look again
        if (st == 2) {
            deadStates++;
            return closeAndBacktrack(false);
        }
    }

    // 8. The cache, then the decision.
    StateKey key;
    if (config.useCache && countFromCache(key)) return backtrackStep();
    decide(x, key);
    return Step::Next;
}

// A leaf at the length bound is a path only if the formula lets the path
// end there.
bool Counter::leafCounts() {
    if (instance.maxPathLen < path.size() && !mayEndHere()) return false;
    return !leafCheck || leafIsModel();
}

bool Counter::countFromCache(StateKey& key) {
    const int v = path.last();
    if (residualKey) return countFromResidualKey(v, key);
    if (!cache.vertexEnabled[v]) return false;
    genkey(cacheKey);
    const mpz_class* hit = cache.lookup(v, cacheKey);
    if (hit == nullptr) return false;
    closeBranch(*hit);
    return true;
}

bool Counter::countFromResidualKey(int v, StateKey& key) {
    // A state whose end vertex has already had an out-arc tried and made
    // false (the top record's second branch, at this vertex) is judged apart
    // from the first state at the vertex: such states recur far less often.
    const bool tried = !decisionStack.empty() && decisionStack.back().branch == 1 &&
                       decisionStack.back().pathIndex == path.size();
    const size_t d = 2 * static_cast<size_t>(path.size()) + (tried ? 1 : 0);
    // The visited-set key is looked up at first states only: it is stored
    // only for them (see backtrack).
    const mpz_class* visitedHit = nullptr;
    if (!tried && visitedKeysOn()) {
        visitedHit = lookupVisited(v);
        if (visitedHit != nullptr && keyRace == KeyRace::VisitedOnly) {
            closeBranch(*visitedHit);
            return true;
        }
    }
    const bool lengthKeyed = residualKeysOn() && d < depthKeys.size() && depthKeys[d].wanted();
    const mpz_class* hit = nullptr;
    const bool racing = !tried && keyRace == KeyRace::Racing;
    uint64_t keyCost = 0;
    if (lengthKeyed && cache.vertexEnabled[v]) {
        const uint64_t before = residual.effort();
        key.key = stateKey();
        keyCost = residual.effort() - before;
        key.keyed = true;
        key.keyClass = d;
        setKeyWords(key.key);
        hit = cache.lookup(v, cacheKey);
    }
    // The race is tallied after the count is copied: its end may empty the
    // cache a hit points into.
    if (hit == nullptr && visitedHit != nullptr) {
        closeBranch(*visitedHit);
        if (racing) tallyKeyRace(true, false);
        return true;
    }
    if (key.keyed) {
        // Keys at this path length that save less work than they cost (they
        // seldom recur, or the counts they spare are cheap) stop being
        // hashed and stored, so that a step costs what the walk itself does.
        const uint64_t saved = hit != nullptr ? expectedSaving(d, keyCost) : 0;
        if (depthKeys[d].record(saved, keyCost)) uncachedSpells++;
        if (hit != nullptr) {
            closeBranch(*hit);
            if (racing) tallyKeyRace(visitedHit != nullptr, true);
            return true;
        }
    }
    if (racing) tallyKeyRace(false, false);
    return false;
}

void Counter::decide(int x, const StateKey& key) {
    const int v = path.last();
    decisions++;
    pushPath(instance.edgeHead[static_cast<size_t>(x)], x);
    newDecisionLevel();
    Decision& rec = decisionStack.push(trail.size(), path.size() - 1);
    if (key.keyed) {
        rec.keyed = true;
        rec.keyVertex = v;
        rec.key = key.key;
        rec.keyClass = static_cast<int>(key.keyClass);
        rec.workAtEntry = searchWork();
    }
    uncheckedEnqueue(makeLit(x, false));
}

}  // namespace Quodrel
