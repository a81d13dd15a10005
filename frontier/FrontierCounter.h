// FrontierCounter: counts simple paths of a PathProblem by frontier-based
// search (the method is described in frontier/FrontierCounter.cpp).
//
// Contract.
// - Needs: a PathProblem (graph/PathProblem.h) that says nothing but "a
//   simple path" plus its cube (forced prefix, removed arcs, allowed
//   sources) and side clauses over arc variables +-(arc + 1). Single source:
//   the paths from `source` to `target` of at most `maxLen` arcs (s = t: the
//   empty path only). All-pairs: the paths from every allowed source (only
//   `prefixStart` when a prefix is given) ending anywhere, the zero-length
//   path of each source included. Parallel arcs give distinct paths;
//   self-loops are never on a simple path. The problem must outlive count().
// - `count(result)` returns true with the exact count. It returns false when
//   it stops early: `status` then says why. Interrupted (the flag behind
//   `interrupt` became true; it is polled every few thousand states): the
//   result is a lower bound, the paths already complete whose every
//   remaining constraint holds. OutOfBudget (the state tables would pass
//   `budgetBytes`): the result is such a lower bound too, and the caller
//   should count with another engine. Never a crash or a wrong count.
// - `byLength[k]` (filled when `wantByLength`, else only the total is
//   kept): the paths of exactly k arcs; its sum is the result.
// - estimateFrontierCost (frontier/FrontierOrder.h) gives the order and the
//   cost estimate without counting; pass its plan in `plan` to reuse it.
#ifndef Quodrel_FrontierCounter_h
#define Quodrel_FrontierCounter_h

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "graph/PathProblem.h"
#include "utils/Progress.h"
#include "frontier/FrontierOrder.h"

namespace Quodrel {

class FrontierCounter {
public:
    enum class Status { Complete, Interrupted, OutOfBudget };

    FrontierCounter(const PathProblem& p, uint64_t budgetBytes, volatile bool* interrupt);

    // Counts into `result`; false when stopped early (see `status`).
    bool count(mpz_class& result);

    // Settings, before count().
    bool wantByLength = false;
    // Threads: each level is expanded by this many threads (at most 64),
    // each into a table of its own, merged at the end of the level; the
    // count is the same for every value.
    int threads = 1;
    // States a thread expands between two exchanges of successors; tests set
    // it small to make many exchanges on small problems.
    size_t chunkStates = 8192;
    const FrontierPlan* plan = nullptr;  // null: planned by count()
    Progress* progress = nullptr;        // item, share done, states, paths so far while counting
    // For tests only: a deliberately wrong merge that forgets which open
    // side clauses are satisfied (states differing only there are merged as
    // if all were), to show that the differential tests catch it.
    bool forgetSatisfiedClauses = false;
    // For tests only: an addition that carries out of a count's top word
    // loses the carry instead of widening the count, to show that the
    // tests catch counts that outgrow their words.
    bool dropCarries = false;
    // For tests only: under a length bound, every state is taken to need
    // this many arcs more than it does, so that states that could still
    // finish are dropped (frontier/FrontierGaps.h).
    int gapSlack = 0;

    // Results.
    Status status = Status::Complete;
    std::vector<mpz_class> byLength;  // index: number of arcs

    // Statistics.
    uint64_t maxStates = 0;    // the largest state table
    uint64_t transitions = 0;  // states processed over all items
    uint64_t peakBytes = 0;    // the largest memory of the tables together
    int valueWords = 1;        // 64-bit words per count at the end
    int keyWords = 0;          // 64-bit words per state key
    int maxFrontier = 0;
    bool undirected = false;

private:
    const PathProblem& prob;
    uint64_t budget;
    volatile bool* interruptFlag;
};

}  // namespace Quodrel

#endif
