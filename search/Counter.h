// Quodrel::Counter: the path-counting engine, a CDCL solver that walks the
// graph edge by edge from the source and sums path counts on a decision stack.
//   search/Counter.cpp    construction, load
//   search/import.cpp     graph index, import
//   search/preprocess.cpp preprocess, writeMapOut (the bridge to the preprocessor and its output files)
//   search/search.cpp     count_main, the counting loop and its steps, findNextEdge, backtrack, cancelCurDL, jumps
//   search/backjump.cpp   analyzeMC and the conflict step
//   search/allpairs.cpp   count_main_all, source selection and the progress bar
//   search/result.cpp     countPaths, printStats, simplify
//   search/cache.h/.cpp   Cache and BitVec
//   search/progress.cpp   startProgress, stopProgress, countSoFar, cacheEntries
#ifndef Quodrel_Counter_h
#define Quodrel_Counter_h

#include <gmpxx.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "search/CountingSettings.h"
#include "io/Instance.h"
#include "search/LeafModel.h"
#include "search/ResidualKey.h"
#include "search/UsableArcs.h"
#include "search/cache.h"
#include "utils/AdaptiveSwitch.h"
#include "utils/Progress.h"
#include "preprocessor/Preprocessor.h"
#include "solver/Solver.h"

namespace Quodrel {

// One record per decision level; the record of level L is at index L.
struct Decision {
    int trailStart;
    uint8_t branch;  // 0: first branch (edge true), 1: second branch (edge false)
    int pathIndex;   // length of `path` before the decision's head vertex was appended
    mpz_class branchCount[2];
    bool counted[2];
    // Residual key: the key of the state the decision was made in, and its
    // end vertex; the record's two branches together count that state.
    bool keyed;
    int keyVertex;
    Hash128 key;
    // Where a keyed state's own count starts: its class of adaptive caching
    // and the search's work so far (Counter::searchWork).
    int keyClass;
    uint64_t workAtEntry;
};

// The decision stack. Popped records are kept for reuse so that pushing a
// record in the counting loop neither allocates nor frees big integers.
class DecisionStack {
    std::vector<Decision> recs;
    int sz = 0;

public:
    int size() const { return sz; }
    bool empty() const { return sz == 0; }
    Decision& operator[](int i) { return recs[static_cast<size_t>(i)]; }
    const Decision& operator[](int i) const { return recs[static_cast<size_t>(i)]; }
    Decision& back() { return recs[static_cast<size_t>(sz - 1)]; }
    Decision& push(int trailStart, int pathIndex) {
        if (static_cast<size_t>(sz) == recs.size()) recs.emplace_back();
        Decision& d = recs[static_cast<size_t>(sz++)];
        d.trailStart = trailStart;
        d.branch = 0;
        d.pathIndex = pathIndex;
        d.branchCount[0] = 0;
        d.branchCount[1] = 0;
        d.counted[0] = d.counted[1] = false;
        d.keyed = false;
        return d;
    }
    void pop() { sz--; }
    void clear() { sz = 0; }
};

class Counter : public Sat::Solver {
public:
    explicit Counter(const CountingSettings& settings);
    ~Counter() override;

    // ---- Counter.cpp, preprocess.cpp, import.cpp
    // The names stand for the files in the readers' messages.
    void load(std::istream& cnf, std::istream& map, const std::string& cnfFile = "CNF file",
              const std::string& mapFile = "graph map");
    bool preprocess();
    void buildGraphIndex();
    void import();
    // Writes the simplified graph map of option "mapout" (io/MapWriter.h);
    // sets mapOutFailed when it cannot.
    void writeMapOut();

    // ---- result.cpp
    bool countPaths();
    void printStats();
    bool simplify();

    // ---- search.cpp
    void count_main(int s, int t);
    int findNextEdge();
    bool backtrack();
    void cancelCurDL();

    // ---- backjump.cpp
    bool analyzeMC(Sat::CRef confl, Sat::vec<Sat::Lit>& outLearnt, Sat::vec<Sat::Lit>& selectors, int& outBtLevel,
                   unsigned int& outLbd, unsigned int& outNonSelectorSize);

    // ---- allpairs.cpp
    void count_main_all();

    // ---- progress.cpp: the progress lines of option "progress"
    void startProgress();
    void stopProgress();
    // Paths counted so far: what an interruption now would report.
    mpz_class countSoFar() const;
    uint64_t cacheEntries() const;

    // ---- cache (search.cpp)
    void initCache();
    void genkey(BitVec& key) { genkey(key, keyOnArcs); }
    // The visited-set key (onArcs: the set of the path's arcs) of the state.
    void genkey(BitVec& key, bool onArcs);
    // Sizes `cacheKey` for the count: vertexBits bits for the visited set, or
    // one bit per arc variable when the key is the path's arcs.
    void sizeCacheKey(int vertexBits);
    // ---- keyrace.cpp: the residual key against the visited-set key
    void startKeyRace();
    // At a first state at vertex v: looks the visited-set key up; counts the
    // race. Returns the stored count or null.
    const mpz_class* lookupVisited(int v);
    // After a first state was looked up under both keys: the race's tally,
    // and its end once kRaceStates states are in.
    void tallyKeyRace(bool visitedHit, bool residualHit);
    // Stores the count of the first state at the path's end under the
    // visited-set key.
    void storeVisited(const mpz_class& count);
    // ---- prune.cpp: the residual key's preparation and its steps
    void initResidual();
    void findEnds();
    // 0: nothing to do; 1: unusable arcs were made false (propagate again);
    // 2: no completion is left.
    int pruneUnusable();
    Hash128 stateKey();
    // Writes a residual key into the scratch key `cacheKey` (128 bits).
    void setKeyWords(const Hash128& k);
    // ---- arckey.cpp: can the formula tell apart paths with the same vertices?
    bool needsArcKey() const;

    // ---- fields
    Vantrel::Preprocessor preprocessor;
    Instance instance;
    Cache cache;
    BitVec cacheKey;
    DecisionStack decisionStack;
    Sat::vec<int> path;
    // The arc variable by which each vertex of `path` was entered (-1 for the
    // source), kept in step with `path`.
    Sat::vec<int> pathArc;
    Sat::vec<Sat::Lit> unitLearnts;
    int jumpFloor;
    int simpLevel;
    bool backjumpOn;
    bool removeSatisfiedOn;
    bool restartOn;
    int state;
    bool sourceActive;
    int sourceVar;
    bool satisfiable;
    mpz_class count;
    // The "mapout" file could not be written (reported on standard error);
    // the driver ends the run with a non-zero status.
    bool mapOutFailed = false;
    // Set while a count with progress lines runs, null otherwise. Tests may
    // set the clock and the stream (default: steady clock, standard error).
    std::unique_ptr<Progress> progress;
    Progress::Clock progressClock;
    FILE* progressOut = nullptr;

    CountingSettings config;

    // ---- set by the driver's engine choice (app/EngineChoice.h)
    bool targetCut = false;                // close branches whose end cannot reach the target
    // The leaf needs the exact model test (search/LeafModel.h): false only for
    // a formula declared to be exactly a plain path encoding.
    bool leafCheck = true;
    LeafModel leafModel;
    // The cache key is the set of arcs on the path instead of its vertices
    // (search/arckey.cpp, genkey in search/search.cpp).
    bool keyOnArcs = false;
    // needsArcKey() of the formula as read: 1 yes, 0 no, -1 not known yet.
    int arcKeyNeeded = -1;
    // The cache key is the residual formula (search/ResidualKey.h), and arcs
    // no completion can use are made false at every state (search/prune.cpp).
    bool residualKey = false;
    ResidualKey residual;
    // The key race (residual key, one source): the first kRaceStates first
    // states at a vertex are looked up under both the residual key and the
    // visited-set key, each in a cache of its own with half the budget. Then
    // the key with fewer hits is dropped for the rest of the count; the
    // visited-set key, far cheaper to compute, stays if it had at least half
    // the residual key's hits, or if the residual key had under one hit in a
    // hundred states. Both keys are exact, so a hit under either is the
    // state's count.
    bool keyRaceAllowed = false;  // set by the driver (option "key" auto)
    enum class KeyRace : uint8_t { Off, Racing, ResidualOnly, VisitedOnly };
    KeyRace keyRace = KeyRace::Off;
    static constexpr uint64_t kRaceStates = 4096;
    uint64_t raceStates = 0, raceResidualHits = 0, raceVisitedHits = 0;
    uint64_t raceLength = kRaceStates;
    uint64_t raceBudget = 0;  // the cache budget the two caches share
    int raceWinner = 0;  // 0: by the hits; 1 visited set, 2 residual (test hook)
    Cache visitedCache;
    BitVec visitedKey;
    bool visitedOnArcs = false;
    // Residual keys are computed: no key race, or one the residual key is in.
    bool residualKeysOn() const { return keyRace != KeyRace::VisitedOnly; }
    bool visitedKeysOn() const { return keyRace == KeyRace::Racing || keyRace == KeyRace::VisitedOnly; }
    UsableArcs usableArcs;
    uint64_t prunedArcs = 0;               // arcs made false as unusable
    uint64_t deadStates = 0;               // states closed because no completion is left
    // Adaptive caching, by path length and by whether an out-arc of the end
    // vertex was already tried (index 2 * length + tried): a switch per
    // class (utils/AdaptiveSwitch.h) on keying its states. A key costs the
    // work of computing it; a hit saves the work of counting the state,
    // taken as the mean work of the states of the class that were counted
    // and stored. Near the leaves states recur often but their counts are
    // cheap, and there a key may cost more than all the hits save. A class
    // stops keying after a window of lookups (kAdaptLookups at first) that
    // saved less than they cost, and tries again after kAdaptPause windows
    // of states without a key.
    static constexpr uint64_t kAdaptLookups = 256;
    static constexpr uint64_t kAdaptPause = 8;
    std::vector<AdaptiveSwitch> depthKeys;
    // Per class: the work of the states counted and stored, and how many.
    std::vector<uint64_t> classWork, classStores;
    // The search's work so far in the unit of the residual key's work
    // (ResidualKey::effort): a propagated literal counts kPropagationWork.
    static constexpr uint64_t kPropagationWork = 32;
    uint64_t searchWork() const { return residual.effort() + kPropagationWork * propagations; }
    // What a hit in class d saves, as estimated so far; with no state of the
    // class counted yet, a hit counts as paying well.
    uint64_t expectedSaving(size_t d, uint64_t keyCost) const {
        return classStores[d] != 0 ? classWork[d] / classStores[d] : 64 * (keyCost + 1);
    }
    uint64_t uncachedSpells = 0;  // times a length stopped caching
    uint64_t targetCuts = 0;               // branches closed by the target cut

    uint64_t backjumps, nonAssertingConflicts, countRestarts, simpDbCount;
    double simpTime;

    // ---- internal state and figures beyond the printed statistics
    // Highest decision level at which `simplify` removed satisfied clauses, -1
    // before any removal. No jump may undo the assignments of the levels up to
    // it: the removed clauses are not restored (see search/backjump.cpp).
    int removalLevel;
    // Conflicts whose clause was falsified by those permanent levels; each one
    // ends the count (search/backjump.cpp).
    uint64_t permanentConflicts;
    // Backjumps whose target was raised to `removalLevel`.
    uint64_t clampedBackjumps;
    // All-pairs: sources deselected by a jump that popped their record.
    uint64_t droppedSources;
    // All-pairs: selections that found no candidate source (closed with 0).
    uint64_t emptySelections;
    // All-pairs: index of the vertex most recently taken as source.
    int lastSource;
    // Number of vertex slots of the index (at least instance.nVertices).
    int graphVertices;
    // When non-zero, the cache budget in bytes instead of "cs" megabytes; lets
    // tests force cache reductions on small graphs.
    uint64_t cacheBytesOverride;

    // ---- steps of the counting loop (public for white-box tests)
    // Undoes every level above `level`, pops their records (truncating the
    // path), closes the current branch of the new top with 0 and keeps the
    // all-pairs source state consistent. Restarts, non-asserting conflicts
    // and backjumps all go through here.
    void jumpTo(int level);
    // The conflict step. Returns true when the search goes on (after a jump
    // or a flipped decision), false when it is over.
    bool conflictStep(Sat::CRef confl);

private:
    // The counting loop shared by count_main and count_main_all.
    void searchLoop(bool allPairs);
    // What the loop does after a step.
    enum class Step : uint8_t {
        Next,   // go on, unless the interrupt flag is set
        Again,  // go on at once: arcs were made false, propagate them
        Done,   // the count is over
    };
    // One step: unit learnts, propagation and the conflict step, restart,
    // satisfied-clause removal, reduction, then the next source or edge,
    // which either closes the branch (a leaf, a cut, a dead state, a cache
    // hit) and backtracks, or is decided.
    Step searchStep(bool allPairs, bool& blocked);
    Step backtrackStep() { return backtrack() ? Step::Next : Step::Done; }
    template <class Value>
    Step closeAndBacktrack(const Value& value) {
        closeBranch(value);
        return backtrackStep();
    }
    // At a leaf: does it count one path?
    bool leafCounts();
    // The residual key of the state about to be decided, when it was keyed:
    // its decision record stores the state's count under it (backtrack).
    struct StateKey {
        bool keyed = false;
        size_t keyClass = 0;
        Hash128 key;
    };
    // Looks the state at the path's end up in the cache; on a hit closes the
    // current branch with the stored count and returns true.
    bool countFromCache(StateKey& key);
    bool countFromResidualKey(int v, StateKey& key);
    // Decides edge x true, opening a level and its record.
    void decide(int x, const StateKey& key);
    void selectSource(bool& cont);
    void printProgress();
    void closeBranch(const mpz_class& value) {
        Decision& d = decisionStack.back();
        d.branchCount[d.branch] = value;
        d.counted[d.branch] = true;
    }
    void closeBranch(bool counted) {
        Decision& d = decisionStack.back();
        if (counted)
            d.branchCount[d.branch] = 1;
        else
            d.branchCount[d.branch] = 0;
        d.counted[d.branch] = counted;
    }

    // Is the target reachable from the path's end, avoiding the path, along
    // arcs not yet false, within the remaining length?
    bool targetReachable();
    // At the length bound: may the path end here? Makes the end vertex's
    // unassigned out-edges false, propagates and undoes.
    bool mayEndHere();
    // At a leaf: does the formula have the path's model (its graph variables
    // true, every other one false)? Reads the solver's state only.
    bool leafIsModel();
    // Shortens `path` (and `pathArc`) to `len` vertices.
    void truncatePath(int len) {
        if (path.size() > len) {
            path.shrink_(path.size() - len);
            pathArc.shrink_(pathArc.size() - len);
        }
    }
    void pushPath(int vertex, int arc) {
        path.push(vertex);
        pathArc.push(arc);
    }
    Sat::vec<int> leafVars;
    // Opens a level of its own, lets `assign` enqueue literals on it,
    // propagates and undoes the level (no record is pushed): does the
    // formula accept those assignments as far as propagation can tell?
    template <class Assign>
    bool trialPropagates(Assign assign) {
        newDecisionLevel();
        assign();
        bool ok = propagate() == Sat::CRefUndef;
        cancelCurDL();
        levelStarts.pop();
        return ok;
    }
    std::vector<int> cutMark, cutQueue, cutDist;
    std::vector<uint32_t> pathArcStamp;
    uint32_t pathArcEpoch = 0;
    int cutEpoch = 0;

    Sat::vec<Sat::Lit> mcLearnt;
    Sat::vec<Sat::Lit> mcSelectors;
    bool importConflict;
};

}  // namespace Quodrel

#endif
