// FrontierBlocks: a single-source PathProblem cut down to what its paths can
// use and split into pieces counted one at a time (frontier/FrontierBlocks.cpp).
//
// A simple path from s to t passes the cut vertices on the block-cut tree
// path from s to t in order, stays inside each biconnected block between two
// of them and touches no other block. So the blocks on that route are
// counted alone, each from its entry to its exit: the count is the product,
// or under a length bound L the convolution of the blocks' counts by length
// truncated at L. A block's segment is at most L minus the other blocks'
// shortest crossings, and an arc u -> v lies on no path when
// d(entry, u) + 1 + d(v, exit) passes the block's bound (breadth-first
// distances inside the block): such arcs are dropped before counting, which
// may split a block further, so the two steps repeat until nothing changes.
// Side clauses whose arcs lie in several blocks keep the blocks between the
// first and the last of them together as one piece.
//
// A forced prefix is folded in first (its vertices but the last are gone,
// its end is the start, the bound shrinks by its length). Counted whole, as
// the problem states it: all-pairs problems, side tables, s = t, a prefix
// that reaches the target or contradicts a clause, and anything malformed
// (invalid vertices, an arc of the prefix that does not follow on).
#ifndef Quodrel_FrontierBlocks_h
#define Quodrel_FrontierBlocks_h

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontier/FrontierOrder.h"
#include "graph/PathProblem.h"

namespace Quodrel {

// One piece of the route: consecutive blocks from `entry` to `exit`.
struct FrontierPiece {
    PathProblem problem;  // entry -> exit within `bound` arcs; the other arcs removed
    FrontierPlan plan;    // its order; empty for a bridge
    int entry = 0, exit = 0;
    int bound = 0;        // L minus the other pieces' shortest crossings
    int minCross = 0;     // the fewest arcs from entry to exit
    int vertices = 0;     // vertices with a usable arc
    int blocks = 1;       // biconnected blocks merged into the piece
    // A bridge: the piece's arcs all go from entry to exit and no clause
    // names them; its paths are those arcs, of one arc each.
    uint64_t bridgeArcs = 0;
    bool bridge = false;
};

struct FrontierSplit {
    bool whole = true;  // count the problem as it stands
    std::string why;    // when whole: the case that keeps it so
    bool noPath = false;  // no path fits: the count is 0
    int lengthOffset = 0;  // arcs of the folded prefix
    int maxLen = 0;        // the bound on the pieces together
    bool truncate = false;  // the bound binds the pieces' sum of lengths
    int blocks = 0;         // biconnected blocks on the route
    uint64_t arcsCut = 0;   // usable arcs dropped by the distance cuts and the route
    std::vector<FrontierPiece> pieces;
};

// Deliberate faults, for the tests to show that they are caught.
struct FrontierSplitFaults {
    int boundSlack = 0;         // added to every piece's bound
    int cutSlack = 0;           // added to d(entry, u) + 1 + d(v, exit) in the distance cut
    bool productUnderBound = false;  // multiply the totals even when the bound binds
};

// The paths of piece.minCross arcs from the piece's entry to its exit that
// satisfy its side clauses: a lower bound on its paths of that length,
// found in linear time from breadth-first layers, never 0 for a piece
// without clauses (the distance cut leaves it a path). With clauses, at most
// kShortestTried of the shortest paths are tried, each against every clause.
// `ignoreClauses` (for the tests only) counts them whatever the clauses say.
constexpr int kShortestTried = 256;
mpz_class shortestCrossings(const FrontierPiece& piece, bool ignoreClauses = false);

// The split, without planning the pieces.
FrontierSplit splitFrontierProblem(const PathProblem& p, const FrontierSplitFaults* faults = nullptr);

// The split with each piece planned (estimateFrontierCost): a plan whose
// cost is the sum over the pieces and whose `split` holds them, or, where
// the problem is counted whole, estimateFrontierCost of it.
FrontierPlan planFrontierBlocks(const PathProblem& p, const FrontierSplitFaults* faults = nullptr);

}  // namespace Quodrel

#endif
