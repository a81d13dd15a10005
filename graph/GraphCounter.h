// GraphCounter: counts simple paths on the graph itself, for a formula that
// says "a simple path" (source to target, or all pairs, at most L arcs) and,
// single-source only, side clauses over its arcs (graph/PathProblem.h; the
// driver's engine choice, app/EngineChoice.cpp, decides when a formula is
// one). The method is described at the head of each of its files:
//   graph/GraphCounter.cpp      the engine: tables, key, cache probe, the
//                               recursion of the plain count (bounded, all
//                               pairs) and the entry point `count`;
//   graph/GraphBlocks.cpp       blocks and cut vertices: the unbounded count
//                               as a product over the blocks between two
//                               vertices, and the trim to those blocks;
//   graph/GraphSideClauses.cpp  side clauses: the residual clauses as part
//                               of the key, and the recursion that keeps it.
#ifndef Quodrel_GraphCounter_h
#define Quodrel_GraphCounter_h

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "graph/GraphCache.h"
#include "graph/PathCount.h"
#include "graph/PathProblem.h"
#include "graph/Rows.h"
#include "utils/AdaptiveSwitch.h"
#include "utils/Progress.h"

namespace Quodrel {

class GraphCounter {
public:
    // `interrupt` is polled during the count; when it becomes true the count
    // stops and the result is a lower bound.
    // `byLength`: count the paths of each length too (into `byLength`).
    // `productTables`: read forbidden products among the side clauses as
    // tables (tablesFromProducts); off, for tests of the clause key alone.
    GraphCounter(const PathProblem& p, bool useCache, uint64_t cacheBudgetBytes, volatile bool* interrupt,
                 bool byLength = false, bool productTables = true);

    // Counts into `result`; false when interrupted (the result is then a
    // lower bound: the paths counted so far).
    bool count(mpz_class& result);

    // After count, when asked for: the paths of each length (index: number
    // of arcs, the forced prefix included), without trailing zeros.
    std::vector<mpz_class> byLength;

    // For tests only: a deliberately wrong key that forgets the remaining
    // length, to show that the differential tests catch an unsound key.
    bool keyIgnoresLength = false;
    // For tests only: a deliberately wrong key that leaves out the residual
    // clauses that a settled literal changed (keeping only the bans).
    bool keyIgnoresTouchedClauses = false;
    // For tests only: a deliberately wrong key that keeps, for a table that
    // counts its true signals, only what the count still allows and not
    // which signals are still open.
    bool keyIgnoresOpenSignals = false;

    // For tests only: the block search walks the neighbour lists and the
    // bounded side trim runs reachSide, as on graphs above kMaxSetGraph
    // vertices, instead of the searches on vertex sets.
    void useLargeGraphSearches() {
        undSets.clear();
        iter.assign(n, nullptr);
        layerSets.clear();
        withinSets.clear();
    }

    // Progress lines while counting, or null. The paths reported are 0 until
    // the count ends: partial sums inside products are not lower bounds.
    Progress* progress = nullptr;

    // All-pairs: called with each source vertex before its paths are counted.
    std::function<void(int)> onSource;

    // Statistics.
    uint64_t steps = 0;     // arcs taken from an entry vertex
    uint64_t products = 0;  // situations split at cut vertices into two or more parts
    GraphCache cache;
    bool cacheOn;

private:
    // ---- graph/GraphCounter.cpp: the engine and its plain recursion
    static constexpr uint32_t kUnbounded = 0xffffffffu;  // remaining length: no bound
    static constexpr int kNoTarget = -1;                 // all pairs: paths end anywhere
    static constexpr int kSmallest = 3;                  // blocks of at most this many vertices are not cached

    // Out-arcs grouped by head; parallel arcs as a multiplicity.
    struct Arc {
        int head;
        uint32_t mult;
    };

    // Each arc as the map states it; usable: neither removed nor a self-loop.
    struct ArcEnds {
        int from, to;
        bool usable;
    };

    const PathProblem& prob;
    Indexed<ArcEnds> arcs;
    volatile bool* interruptFlag;
    bool stopped = false;
    bool directed = false;
    int n = 0;
    int W = 0;          // words of a vertex set
    int fieldBits = 1;  // width of the entry, exit and length fields of a key
    int keyWords = 1;   // words of a key without the clause state

    // Self-loops and removed arcs left out: out-arcs by head, in-neighbours,
    // undirected neighbours, and (side clauses only) each arc on its own.
    Rows<Arc> outArcs;
    Rows<int> inNbrs, undNbrs, arcIds;
    // The undirected neighbours as vertex sets (W words per vertex), for
    // undirectedDfs, and its scratch set of reached vertices; empty above
    // kMaxSetGraph vertices, where n * W words would be too many.
    static constexpr int kMaxSetGraph = 4096;
    std::vector<uint64_t> undSets, dfsSeen;
    Indexed<const int*> iter;  // undirectedDfsByLists: each vertex's next neighbour

    // Vertex sets and int lists of the open frames, addressed by offset
    // because the arenas grow.
    std::vector<uint64_t> sets;
    size_t setsTop = 0;
    std::vector<int> ints;
    size_t intsTop = 0;

    // Scratch for one traversal at a time (no traversal spans a recursion).
    Indexed<int> mark, mark2, disc, low, parent, dist1, dist2, blockId, chainOf;
    std::vector<int> order, queue;
    int epoch = 0;

    bool wantLengths = false;
    Indexed<PathCount> temp;  // one per recursion depth
    PathCount scratch;        // for products
    std::vector<uint64_t> key;

    // `k` more items on top of an arena; returns their offset.
    template <class T>
    static size_t grow(std::vector<T>& arena, size_t& top, int k) {
        size_t off = top;
        top += static_cast<size_t>(k);
        if (top > arena.size()) arena.resize(std::max(top, arena.size() * 2));
        return off;
    }
    size_t allocSet() { return grow(sets, setsTop, W); }
    size_t allocInts(int k) { return grow(ints, intsTop, k); }
    uint64_t* S(size_t off) { return sets.data() + off; }
    const uint64_t* S(size_t off) const { return sets.data() + off; }
    int* I(size_t off) { return ints.data() + off; }
    bool in(size_t off, int v) const { return (S(off)[v >> 6] >> (v & 63)) & 1; }
    static void setBit(uint64_t* set, int v) { set[v >> 6] |= 1ull << (v & 63); }
    static void clearBit(uint64_t* set, int v) { set[v >> 6] &= ~(1ull << (v & 63)); }
    size_t emptySet();
    size_t without(size_t X, int a);  // a new set: X without vertex a
    int popcount(size_t off) const;
    int arcCount() const { return static_cast<int>(arcs.size()); }
    uint32_t arcMultiplicity(int a, int b) const;
    void pollInterrupt();
    void nextEpoch();

    // The key of (a, b, rem, X) into `key`; with side clauses, `tail` holds
    // the rest of the key.
    void makeKey(int a, int b, uint32_t rem, size_t X);
    // The count cached under `key` (and `tail`, with side clauses) into
    // `result`; false when absent.
    bool probe(PathCount& result);
    void remember(const PathCount& result);

    int reachWithin(int from, int stop, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist);
    // A breadth-first search of reachWithin's kind: reachWithin itself, or
    // reachSide, which also skips the arcs the side clauses ban.
    using Reach = int (GraphCounter::*)(int from, int stop, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist);
    int trimByDistance(Reach reach, int w, int b, size_t Y, uint32_t rem, size_t X);
    int trimBounded(int w, int b, size_t Y, uint32_t rem, size_t X) {
        return trimByDistance(&GraphCounter::reachWithin, w, b, Y, rem, X);
    }
    void countFrom(int w, int b, size_t Y, uint32_t rem, int depth, PathCount& result);
    void countBlock(int a, int b, size_t X, uint32_t rem, int depth, PathCount& result);
    void countAnyFrom(int w, size_t Y, uint32_t rem, int depth, PathCount& result);
    void countAny(int a, size_t X, uint32_t rem, int depth, PathCount& result);

    // ---- graph/GraphBlocks.cpp: blocks and cut vertices
    void undirectedDfs(int root, size_t Y);
    void undirectedDfsByLists(int root, size_t Y);
    int treeBlocks(int root);
    int trimUnbounded(int w, int b, size_t Y, size_t X);
    void countFromUnbounded(int w, int b, size_t Y, int depth, PathCount& result);
    void sumUnbounded(int a, int b, size_t Y, int depth, PathCount& result);
    void multiplyByBlock(int entry, int exit, size_t members, int cnt, int depth, PathCount& result);

    // ---- graph/GraphSideClauses.cpp: side clauses
    int nClauses = 0;
    Rows<int> clauses;  // literals sorted by their code (litCode), no repeats, no tautologies
    Indexed<char> arcOnPath;
    Indexed<char> arcBanned;  // arcs the clauses forbid from here on
    std::vector<int> bans;    // banned arcs, in order (undone per frame)
    // The key's tail: the residual clauses in canonical order, and scratch.
    std::vector<uint32_t> tail, resCodes;
    std::vector<int> resStart, resOrder;
    static uint32_t litCode(int lit) { return 2u * static_cast<uint32_t>((lit > 0 ? lit : -lit) - 1) + (lit < 0) + 1u; }
    bool openArc(int arc, int a, int b, size_t X) const;
    int settle(int a, int b, size_t X, size_t live, int nLive);
    void buildTail(int a, int b, size_t X, size_t live, int nLive);
    int reachSide(int from, int stop, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist);
    // reachSide's adjacency as vertex sets (W words per vertex): the heads
    // (sideOut) and tails (sideIn) of each vertex's arcs that are usable and
    // not banned. A pair of vertices keeps its bit while one of its parallel
    // arcs is not banned (pairLive); banArc and unbanArc keep this up to date.
    std::vector<uint64_t> sideOut, sideIn, bfsSeen, bfsNext;
    Indexed<int> pairOf;
    std::vector<int> pairLive;
    void banArc(int arc);
    void unbanArc(int arc);
    void rowsOf(const uint64_t* adj, const uint64_t* set, int skip, uint64_t* out) const;
    bool nextLayer(const uint64_t* adj, const uint64_t* layer, int stop, const uint64_t* y, uint64_t* seen,
                   uint64_t* next) const;
    void closeSide(int from, int stop, size_t Y, bool forward, uint64_t* out);
    // trimSideBounded's forward and backward layers, n + 1 sets each; empty
    // above kMaxSetGraph vertices, where reachSide is used instead.
    std::vector<uint64_t> layerSets, withinSets;
    uint32_t layersFrom(const uint64_t* adj, int from, int stop, size_t Y, uint32_t most, uint64_t* layers,
                        uint64_t* seen);
    int trimSideBounded(int w, int b, size_t Y, uint32_t rem, size_t X);
    int trimSide(int w, int b, size_t Y, uint32_t rem, size_t X);
    int trimAndSettle(int w, int b, size_t Y, uint32_t rem, size_t X, size_t Z, size_t live, int& nLive);
    // The adaptive cut of trimSide to the blocks on the way.
    static constexpr uint64_t kBlockCutWindow = 1024, kBlockCutRatio = 8, kBlockCutPause = 8;
    AdaptiveSwitch blockCut{kBlockCutWindow, kBlockCutRatio, kBlockCutPause};
    void sideFrom(int w, int b, size_t Y, uint32_t rem, size_t live, int nLive, int depth, PathCount& result);

    // Side tables (recognize/SideTables.h), in the live list after the clauses
    // (number nClauses + t for table t): per table its signals (a range of
    // tableSignals, each signal's arcs in signalArcs), what it allows by
    // the set of true signals, whether that depends on their number alone
    // (then `allowedCounts` holds bit c when c true signals are allowed),
    // and `canGrow`: some superset of the set is allowed. `trueSignals`
    // holds each table's signals that the path has made true so far.
    struct Table {
        int firstSignal = 0, nSignals = 0;
        std::vector<char> allow, canGrow;
        bool symmetric = false;
        uint32_t allowedCounts = 0;
    };
    std::vector<Table> tables;
    std::vector<int> tableOfSignal;
    Rows<int> signalArcs, signalsOfArc;
    std::vector<int> signalHead;      // per signal: the vertex all its arcs enter, or -1
    // Per signal: its arcs are every usable arc into signalHead, so it is
    // open exactly when an in-neighbour of the head (sideIn) is in X and
    // not the target: openSignals tests that with W words, not arc by arc.
    std::vector<char> signalAllIn;
    std::vector<uint32_t> tableOpen;  // per table: its open signals at its last settleTable
    // The bits set in x (a few instructions; the builtin may be a library
    // call where the target has no popcount instruction).
    static int bitCount(uint32_t x) {
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        return static_cast<int>((((x + (x >> 4)) & 0x0f0f0f0fu) * 0x01010101u) >> 24);
    }
    std::vector<uint32_t> trueSignals;
    std::vector<std::pair<int, uint32_t>> trueUndo;  // (table, its set before), undone per arc taken
    bool sideSearch() const { return nClauses > 0 || !tables.empty(); }
    // The constructor's steps (graph/GraphCounter.cpp): the arc rows (and
    // per vertex its usable out-arcs, for the side search), the side
    // clauses' sorted literals, the side tables, the side search's rows and
    // sets, and the recursion's scratch.
    void buildArcRows(const PathProblem& p, Indexed<std::vector<int>>& ids);
    static std::vector<std::vector<int>> clauseLiterals(const PathProblem& p);
    static Table makeTable(const SideTable& st, int firstSignal);
    void buildSideTables(const PathProblem& p, std::vector<std::vector<int>>& lits, bool productTables);
    void buildSideSearch(std::vector<std::vector<int>>& lits, Indexed<std::vector<int>>& ids);
    void allocateScratch();
    // Moves each family of clauses "not all of v1, ..., vk are entered"
    // (every choice of one arc into each vi, negated) out of `lits` into
    // a table over those arc sets.
    static void tablesFromProducts(const PathProblem& p, std::vector<std::vector<int>>& lits,
                                   std::vector<SideTable>& out);
    void takeSignals(int arc);
    size_t banFullTables(int arc, int v, int b, size_t Y);
    uint32_t openSignals(int t, int a, int b, size_t X) const;
    bool tableAllows(const Table& tb, uint32_t T, uint32_t U) const;
    static constexpr int kTableBanned = 1, kTableDone = 2;
    int settleTable(int t, int a, int b, size_t X);
    std::vector<uint32_t> tableWords;  // buildTail's scratch
};

}  // namespace Quodrel

#endif
