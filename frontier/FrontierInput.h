// FrontierInput: a PathProblem brought into the shape the frontier counter
// works on (frontier/FrontierInput.cpp). A forced prefix is folded in (its
// vertices but the last are gone, its end becomes the start, the bound
// shrinks by its length), every arc that no counted path can use is dropped,
// side clauses are simplified against the arcs whose value is known, and the
// remaining arcs become items: an undirected edge with a multiplicity when
// the graph is symmetric and there are no side clauses, else a directed arc
// (parallel arcs no clause names are merged into one item).
//
// The frontier then counts only the paths that use at least one item; the
// paths made of the fixed part alone (the empty path from s = t, the n
// zero-length paths of all-pairs mode, a prefix that already reaches the
// target) are counted here, in `fixedPaths`.
#ifndef Quodrel_FrontierInput_h
#define Quodrel_FrontierInput_h

#include <cstdint>
#include <vector>

#include "graph/PathProblem.h"

namespace Quodrel {

struct FrontierItem {
    int u = 0, v = 0;   // the arc u -> v, or the edge {u, v} when undirected
    uint32_t mult = 1;  // parallel arcs merged into this item
};

struct FrontierInput {
    int nVertices = 0;
    bool allPairs = false;
    bool undirected = false;
    std::vector<FrontierItem> items;

    // Directed items: which vertices may start or end the path; mustUse
    // vertices lie on every counted path (used to cut states early).
    std::vector<uint8_t> canStart, canEnd, mustUse;
    // Undirected items: the end type of each vertex (kNoEnd, kEndA, kEndB)
    // and its greatest degree on a path (1 for a vertex that can only be an
    // end). A path with ends of types x and y counts [x is A] + [y is A]
    // times: each A end is one allowed start of a directed path.
    enum : uint8_t { kNoEnd = 0, kEndA = 1, kEndB = 2 };
    std::vector<uint8_t> endType, maxDeg;

    // Clauses over items (directed only): literals +-(item + 1); each item
    // named by a clause is a single arc.
    std::vector<std::vector<int>> clauses;

    int lengthOffset = 0;   // arcs of the forced prefix, in every counted path
    int maxLen = -1;        // at most this many item arcs (< 1: the frontier counts nothing)
    int liveVertices = 0;   // at most this many vertices on a path with items
    uint64_t fixedPaths = 0;  // paths without an item, each of length lengthOffset
    bool infeasible = false;  // no path at all (a contradictory cube or clause)
};

FrontierInput makeFrontierInput(const PathProblem& p);

}  // namespace Quodrel

#endif
