// GraphCounter: counts simple paths directly on a graph, for formulas that
// are known to say nothing but "a simple path" (see io/PlainPath.h and
// graph/keychoice.cpp). The essay on the method is in graph/GraphCounter.cpp.
#ifndef Quodrel_GraphCounter_h
#define Quodrel_GraphCounter_h

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "graph/GraphCache.h"
#include "graph/PathProblem.h"
#include "utils/Progress.h"

namespace Quodrel {

class GraphCounter {
public:
    // `interrupt` is polled during the count; when it becomes true the count
    // stops and the result is a lower bound.
    GraphCounter(const PathProblem& p, bool useCache, uint64_t cacheBudgetBytes, volatile bool* interrupt);

    // Counts into `result`; false when interrupted (the result is then a
    // lower bound: the paths counted so far).
    bool count(mpz_class& result);

    // For tests only: a deliberately wrong key that forgets the remaining
    // length, to show that the differential tests catch an unsound key.
    bool keyIgnoresLength = false;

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
    static constexpr uint32_t kUnbounded = 0xffffffffu;
    static constexpr uint32_t kNoTarget = 0xffffffffu;
    static constexpr int kSmallest = 3;  // blocks of at most this many vertices are not cached

    const PathProblem& prob;
    volatile bool* interruptFlag;
    bool stopped = false;
    bool directed = false;
    int n = 0;
    int W = 0;  // words of a vertex set
    int fieldBits = 1;  // width of the entry, exit and length fields of a key
    int keyWords = 1;

    // Out-arcs grouped by head (parallel arcs as a multiplicity), in-arcs,
    // and the underlying undirected neighbours, in compressed rows.
    std::vector<int> outStart, outHead, outMult;
    std::vector<int> inStart, inTail;
    std::vector<int> undStart, undNbr;

    // Vertex sets and vertex lists of the open frames, addressed by offset
    // because the arenas grow.
    std::vector<uint64_t> sets;
    size_t setsTop = 0;
    std::vector<int> ints;
    size_t intsTop = 0;

    // Scratch for one traversal at a time (no traversal spans a recursion).
    std::vector<int> mark, mark2, disc, low, parent, iter, order, queue, dist1, dist2, blockId, chainOf;
    int epoch = 0;

    std::vector<mpz_class> temp;  // one per recursion depth
    std::vector<uint64_t> key;

    size_t allocSet();
    size_t allocInts(size_t k);
    uint64_t* S(size_t off) { return sets.data() + off; }
    bool in(size_t off, int v) const { return (sets[off + static_cast<size_t>(v >> 6)] >> (v & 63)) & 1; }
    int popcount(size_t off) const;
    void makeKey(int a, uint32_t b, uint32_t rem, size_t X);
    // The cached count of (a, b, rem, X) into `result`; false when absent.
    bool lookup(int a, uint32_t b, uint32_t rem, size_t X, mpz_class& result);
    // A new set: X without vertex a.
    size_t without(size_t X, int a);
    void pollInterrupt();
    void nextEpoch();

    void countBlock(int a, int b, size_t X, uint32_t rem, int depth, mpz_class& result);
    void countFrom(int w, int b, size_t Y, uint32_t rem, int depth, mpz_class& result);
    void countFromUnbounded(int w, int b, size_t Y, int depth, mpz_class& result);
    void sumUnbounded(int a, int b, size_t Y, int depth, mpz_class& result);
    void undirectedDfs(int root, size_t Y);
    int treeBlocks(int root);
    void multiplyByBlock(int entry, int exit, size_t members, int cnt, int depth, mpz_class& result);
    void countAny(int a, size_t X, uint32_t rem, int depth, mpz_class& result);
    void countAnyFrom(int w, size_t Y, uint32_t rem, int depth, mpz_class& result);
    int reachWithin(int from, size_t Y, uint32_t rem, bool forward, std::vector<int>& dist);

    // Side constraints (graph/GraphCounter.cpp, "Side constraints").
    int nClauses = 0;
    int CW = 0;                                    // words of a clause set
    std::vector<int> clauseStart, clauseLits;      // the clauses, compressed rows
    std::vector<char> arcOnPath;
    std::vector<char> arcBanned;                   // arcs the clauses forbid from here on
    std::vector<int> bans;                         // banned arcs, in order (undone per frame)
    int BW = 0;                                    // words of an arc set
    std::vector<int> arcOutStart, arcOutId;        // per vertex: its arcs (ids), parallel ones apart
    size_t allocClauseSet();
    void sideFrom(int w, int b, size_t Y, uint32_t rem, int depth, mpz_class& result);
    void sideBlock(int a, int b, size_t X, uint32_t rem, int depth, mpz_class& result);
    bool residualOk(int a, size_t X, size_t touched, size_t banned);
    int trimUnbounded(int w, int b, size_t Y, size_t X);
    int trimBounded(int w, int b, size_t Y, uint32_t rem, size_t X);
    int arcMultiplicity(int a, int b) const;
};

}  // namespace Quodrel

#endif
