// The usable arcs of a state; the rule and its soundness are described in
// search/UsableArcs.h.
#include "search/UsableArcs.h"

#include <algorithm>

namespace Quodrel {

using namespace Sat;

// Packs the instance's arcs into out- and in-adjacency arrays, then marks, state by state, the
// arcs a path can still use within its remaining length. A forward breadth-first search from the
// path's last vertex fills distances, and a backward one from the possible ends reads them to test
// each arc. Marks count only when they equal the current epoch, so `build` must come first, then
// `compute` before `usable` or `onPath` is asked.
void UsableArcs::build(const Instance& in, int nVertices, int nVars) {
    nv = std::max(nVertices, 0);
    outStart.assign(static_cast<size_t>(nv) + 1, 0);
    inStart.assign(static_cast<size_t>(nv) + 1, 0);
    std::vector<char> seen(static_cast<size_t>(std::max(nVars, 0)), 0);
    arcVars.clear();
    auto ok = [&](const Edge& e) {
        return e.var >= 0 && e.var < nVars && e.from >= 0 && e.to >= 0 && e.from < nv && e.to < nv;
    };
    for (const Edge& e : in.edges) {
        if (!ok(e)) continue;
        outStart[static_cast<size_t>(e.from) + 1]++;
        inStart[static_cast<size_t>(e.to) + 1]++;
        // Edges sharing a variable each get their own adjacency entry, but the variable is listed
        // once.
        if (!seen[static_cast<size_t>(e.var)]) seen[static_cast<size_t>(e.var)] = 1, arcVars.push_back(e.var);
    }
    // Prefix sums turn degrees into offsets: out-degrees 2, 0, 1 give outStart 0, 2, 2, 3, so
    // vertex 2 owns slot 2 alone.
    for (int v = 0; v < nv; v++) {
        outStart[static_cast<size_t>(v) + 1] += outStart[static_cast<size_t>(v)];
        inStart[static_cast<size_t>(v) + 1] += inStart[static_cast<size_t>(v)];
    }
    const size_t m = static_cast<size_t>(outStart[static_cast<size_t>(nv)]);
    outVar.assign(m, 0), outHead.assign(m, 0), inVar.assign(m, 0), inTail.assign(m, 0);
    // Write cursors are copies because filling advances them, while the start offsets must stay
    // intact.
    std::vector<int> o(outStart.begin(), outStart.end() - 1), i(inStart.begin(), inStart.end() - 1);
    for (const Edge& e : in.edges) {
        if (!ok(e)) continue;
        size_t a = static_cast<size_t>(o[static_cast<size_t>(e.from)]++);
        outVar[a] = e.var, outHead[a] = e.to;
        size_t b = static_cast<size_t>(i[static_cast<size_t>(e.to)]++);
        inVar[b] = e.var, inTail[b] = e.from;
    }
    ends.assign(static_cast<size_t>(nv), 1);
    pathMark.assign(static_cast<size_t>(nv), 0);
    fwdMark.assign(static_cast<size_t>(nv), 0);
    bwdMark.assign(static_cast<size_t>(nv), 0);
    varMark.assign(static_cast<size_t>(std::max(nVars, 0)), 0);
    distF.assign(static_cast<size_t>(nv), 0);
    distB.assign(static_cast<size_t>(nv), 0);
    queue.reserve(static_cast<size_t>(nv));
    epoch = 0;
}

bool UsableArcs::compute(const int* path, int nPath, long r, const lbool* assign) {
    // Raising the epoch voids all old marks without clearing. When the counter wraps to 0,
    // leftover marks could match again, so they are wiped.
    if (++epoch == 0) {
        std::fill(pathMark.begin(), pathMark.end(), 0);
        std::fill(fwdMark.begin(), fwdMark.end(), 0);
        std::fill(bwdMark.begin(), bwdMark.end(), 0);
        std::fill(varMark.begin(), varMark.end(), 0);
        epoch = 1;
    }
    const uint32_t ep = epoch;
    for (int i = 0; i < nPath; i++) {
        int v = path[i];
        if (v < 0 || v >= nv) continue;
        // No arc has been marked in this epoch yet, so after this return `usable` is false for
        // every variable.
        if (pathMark[static_cast<size_t>(v)] == ep) return false;
        pathMark[static_cast<size_t>(v)] = ep;
    }
    // The path must hold at least one vertex.
    const int w = path[nPath - 1];
    if (w < 0 || w >= nv) return true;
    auto isFalse = [&](int x) { return assign[x] == LFalse; };

    // Forward: distances from w through vertices off the path.
    queue.clear();
    queue.push_back(w);
    fwdMark[static_cast<size_t>(w)] = ep;
    distF[static_cast<size_t>(w)] = 0;
    for (size_t h = 0; h < queue.size(); h++) {
        int u = queue[h];
        int du = distF[static_cast<size_t>(u)];
        if (du >= r) continue;
        for (int a = outStart[static_cast<size_t>(u)], e = outStart[static_cast<size_t>(u) + 1]; a < e; a++) {
            int v = outHead[static_cast<size_t>(a)];
            if (pathMark[static_cast<size_t>(v)] == ep || fwdMark[static_cast<size_t>(v)] == ep) continue;
            if (isFalse(outVar[static_cast<size_t>(a)])) continue;
            fwdMark[static_cast<size_t>(v)] = ep;
            distF[static_cast<size_t>(v)] = du + 1;
            queue.push_back(v);
        }
    }
    // Backward: distances to a possible end, among the vertices reached.
    const size_t reached = queue.size();
    // Starts at 1 to skip w: a completion must take at least one arc. The backward search appends
    // to the same queue, after the forward part.
    for (size_t k = 1; k < reached; k++) {
        int v = queue[k];
        if (ends[static_cast<size_t>(v)]) {
            bwdMark[static_cast<size_t>(v)] = ep;
            distB[static_cast<size_t>(v)] = 0;
            queue.push_back(v);
        }
    }
    for (size_t h = reached; h < queue.size(); h++) {
        int v = queue[h];
        int dv = distB[static_cast<size_t>(v)];
        for (int a = inStart[static_cast<size_t>(v)], e = inStart[static_cast<size_t>(v) + 1]; a < e; a++) {
            int u = inTail[static_cast<size_t>(a)];
            int x = inVar[static_cast<size_t>(a)];
            if (fwdMark[static_cast<size_t>(u)] != ep || isFalse(x)) continue;
            // With r = 3 and dv = 1, a tail at distance 1 passes (1 + 1 + 1 = 3) and one at
            // distance 2 fails.
            if (distF[static_cast<size_t>(u)] + 1 + dv > r) continue;
            varMark[static_cast<size_t>(x)] = ep;  // u -> v lies on a short enough walk
            // The arc is marked before this test, since a tail already queued can have further
            // usable arcs. w is not expanded because arcs into the path are never usable.
            if (u == w || bwdMark[static_cast<size_t>(u)] == ep) continue;
            bwdMark[static_cast<size_t>(u)] = ep;
            distB[static_cast<size_t>(u)] = dv + 1;
            queue.push_back(u);
        }
    }
    return true;
}

}  // namespace Quodrel
