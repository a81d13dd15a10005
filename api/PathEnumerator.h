// PathEnumerator: the simple paths of a query, one at a time, in the order
// of a depth-first search from the source that tries a vertex's arcs in
// input order. It lists exactly the paths countPaths counts (api/PathQuery.h):
// the same graph, bound and constraints, checked on the path itself rather
// than through the encoding, so that each side checks the other.
//
// The search never walks into a dead end that a breadth-first search can
// see: it enters a vertex only when the target is still reachable from it
// within the remaining length through vertices the path may still use
// (not on the path, not avoided, not paired with a vertex on the path, not
// in an at-most group that is full), and when every vertex it must still
// visit is reachable the same way. That costs O(V + E) per step and keeps
// the work per path polynomial for a query without "visit" and "use" constraints
// (a prefix that passes the check has a completion), whatever the number of
// paths: the first thousand paths of a large grid come at once.
#ifndef Quodrel_PathEnumerator_h
#define Quodrel_PathEnumerator_h

#include <cstdint>
#include <functional>
#include <vector>

#include "api/PathQuery.h"

namespace Quodrel {

class PathEnumerator {
public:
    explicit PathEnumerator(const PathQuery& query);

    // The next path: its vertices from the source to the target, and the
    // arcs (numbered as directedArcs numbers them). False when none is left.
    bool next(std::vector<int>& vertices, std::vector<int>* arcs = nullptr);

    // Called every few thousand steps of the search, so that a caller can
    // stop a long search between two paths (by throwing).
    std::function<void()> poll;

private:
    bool enter(int w);  // puts w on the path; false (nothing changed) when no path can finish from it
    void leave(int w);
    bool mayUse(int v) const;
    bool canFinish(int w, int remaining);
    bool pathMeetsConstraints() const;

    int n, source, target, maxLength;
    std::vector<std::pair<int, int>> arcs;
    std::vector<std::vector<int>> out;  // arc numbers leaving each vertex, in input order
    std::vector<char> arcAllowed, avoided, onPath;
    std::vector<int> pairBlocks;                 // per vertex: path vertices it is paired with
    std::vector<std::vector<int>> partners;      // forbidden pairs, both ways
    std::vector<std::vector<int>> groupsOf;      // at-most groups per vertex
    std::vector<int> groupBound, groupCount;
    std::vector<int> mustVisit;
    std::vector<std::vector<int>> useGroups;     // per use constraint: the arcs that meet it
    std::vector<char> arcOnPath;

    std::vector<int> path, pathArcs;  // the current path
    std::vector<size_t> nextArc;      // per path vertex: the next out-arc position to try
    bool started = false, done = false;
    std::vector<int> dist, queue;
    uint64_t steps = 0;
};

}  // namespace Quodrel

#endif
