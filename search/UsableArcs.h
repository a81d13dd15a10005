// Which arcs can a completion of the path still use?
//
// A path counted below a state ends at a vertex where the formula lets a walk
// stop: some arc into it is true and every arc out of it is false. Those
// possible end vertices are found once per count (`findEnds`): a vertex is
// not one when making its out-arcs false propagates all its in-arcs false (or
// a conflict). In all-pairs mode every vertex is one.
//
// At a state (path ending at w, at most r more arcs) an arc u->v is usable
// when u is w or is reachable from w, v is not on the path, and
// dist(w, u) + 1 + dist(v, possible end) <= r, both distances over arcs not
// yet false and vertices not on the path. Every arc of every simple
// completion is usable (its prefix and suffix are such walks), so making the
// others false removes no counted path. Arcs into the path's vertices and out
// of its vertices other than w are never usable.
//
// Cost per call: two breadth-first searches and one pass over the arcs.
#ifndef Quodrel_UsableArcs_h
#define Quodrel_UsableArcs_h

#include <cstdint>
#include <vector>

#include "io/Instance.h"
#include "solver/SolverTypes.h"

namespace Quodrel {

class UsableArcs {
public:
    // The arcs of the instance's map over nVertices vertices.
    void build(const Instance& in, int nVertices, int nVars);
    void setAllEnds() { ends.assign(static_cast<size_t>(nv), 1); }
    std::vector<char> ends;  // per vertex: a possible end vertex

    // Marks the usable arc variables (`usable(x)`) for the path `path` (its
    // last vertex is w) with r more arcs allowed. Returns false when the path
    // visits a vertex twice (no simple path).
    bool compute(const int* path, int nPath, long r, const Sat::lbool* assign);
    bool usable(int x) const { return varMark[static_cast<size_t>(x)] == epoch; }
    bool onPath(int v) const { return pathMark[static_cast<size_t>(v)] == epoch; }

    int nv = 0;
    std::vector<int> arcVars;  // each arc variable once
    // Out- and in-adjacency: arc variable and other end, by vertex.
    std::vector<int> outStart, outVar, outHead, inStart, inVar, inTail;

private:
    std::vector<uint32_t> pathMark, fwdMark, bwdMark, varMark;
    std::vector<int> distF, distB, queue;
    uint32_t epoch = 0;
};

}  // namespace Quodrel

#endif
