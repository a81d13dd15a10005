// FrontierOrder: the order in which the frontier counter processes its items,
// and what that order is expected to cost (frontier/FrontierOrder.cpp).
//
// An order of the vertices gives the item order: vertex by vertex, the items
// joining it to vertices placed before it. The frontier at an item is the set
// of vertices with a processed and an unprocessed item; a side clause is open
// from its first item to its last. The number of states at an item is at
// most about base^frontier * 1.5^open clauses, and their sum over the items is
// the cost estimate. Several vertex orders are tried (breadth-first from the
// start, the target and a far vertex, greedy minimum frontier, their
// reverses), the cheapest is improved by a short local search.
#ifndef Quodrel_FrontierOrder_h
#define Quodrel_FrontierOrder_h

#include <memory>
#include <string>
#include <vector>

#include "graph/PathProblem.h"
#include "frontier/FrontierInput.h"

namespace Quodrel {

struct FrontierSplit;  // frontier/FrontierBlocks.h

struct FrontierPlan {
    FrontierInput input;
    std::vector<int> vertexOrder;
    std::vector<int> itemOrder;  // the items in processing order
    // Estimated number of state transitions: the sum over items of the
    // bound on the states, times the per-length vector width. Infinite when
    // the frontier is hopelessly wide; 0 when there is nothing to process.
    double cost = 0;
    int maxFrontier = 0;
    int maxOpenClauses = 0;
    std::string heuristic;  // the name of the order chosen
    // Set by planFrontierBlocks (frontier/FrontierBlocks.h) where the problem
    // splits into pieces counted one at a time: the frontier engine counts
    // those, and `cost` is their sum. The input and order above then still
    // count the whole problem, with a quick order.
    std::shared_ptr<const FrontierSplit> split;
};

// Folds the problem (makeFrontierInput), chooses the item order and
// estimates the cost of counting with it.
FrontierPlan estimateFrontierCost(const PathProblem& p);

// The same from a folded input; `quick`: one breadth-first order, no search.
FrontierPlan planFrontier(FrontierInput input, bool quick = false);

}  // namespace Quodrel

#endif
