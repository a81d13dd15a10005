/*
 * Precomputes the distance tables from which needed() bounds the arcs a state still has to use.
 * One breadth-first search per direction gives each vertex its distance from a start and to an
 * end; the constructor then replays the steps to learn which vertex sits in which slot, and copies
 * those distances into one row per step. The tables stay empty when the bound does not bind, so
 * needed() may be called only while on() is true.
 */
#include "frontier/FrontierGaps.h"

#include <algorithm>

namespace Quodrel {
namespace frontier {

namespace {

// Breadth-first distances from the vertices marked in `seeds` (kFar where
// none reaches), along the items forward, backward, or both ways.
std::vector<int> distancesFrom(const FrontierInput& in, const std::vector<uint8_t>& seeds, bool forward, bool backward,
                               int far) {
    const size_t n = static_cast<size_t>(in.nVertices);
    std::vector<std::vector<int>> next(n);
    for (const FrontierItem& it : in.items) {
        if (forward) next[static_cast<size_t>(it.u)].push_back(it.v);
        if (backward) next[static_cast<size_t>(it.v)].push_back(it.u);
    }
    // The value far also marks a vertex as unvisited, so it must exceed every real distance.
    std::vector<int> dist(n, far);
    std::vector<int> queue;
    for (size_t v = 0; v < n; v++)
        if (seeds[v]) {
            dist[v] = 0;
            queue.push_back(static_cast<int>(v));
        }
    for (size_t h = 0; h < queue.size(); h++) {
        const int u = queue[h];
        for (int w : next[static_cast<size_t>(u)])
            if (dist[static_cast<size_t>(w)] == far) {
                dist[static_cast<size_t>(w)] = dist[static_cast<size_t>(u)] + 1;
                queue.push_back(w);
            }
    }
    return dist;
}

}  // namespace

// A simple path on k vertices has at most k - 1 arcs: with 10 live vertices, a bound of 9 leaves
// this off and 8 turns it on.
FrontierGaps::FrontierGaps(const FrontierInput& in, const std::vector<Step>& steps, int nSlots, int slackArcs)
    : active(in.maxLen >= 1 && in.maxLen < in.liveVertices - 1), directed(!in.undirected), slots(nSlots),
      slack(slackArcs) {
    if (!active) return;
    const size_t n = static_cast<size_t>(in.nVertices);
    std::vector<int> fromStart, toEnd;
    if (directed) {
        fromStart = distancesFrom(in, in.canStart, true, false, kFar);
        // Searching backward from the ends yields distances towards them: for items 0 -> 1 -> 2
        // with end 2, toEnd is 2, 1, 0.
        toEnd = distancesFrom(in, in.canEnd, false, true, kFar);
        startToEnd = kFar;
        // This is 0 when an allowed start is also an allowed end.
        for (size_t v = 0; v < n; v++)
            if (in.canStart[v]) startToEnd = std::min(startToEnd, toEnd[v]);
    } else {
        // A and B ends are seeded alike, which can only shorten a distance, so the result remains
        // a lower bound.
        std::vector<uint8_t> ends(n, 0);
        for (size_t v = 0; v < n; v++) ends[v] = in.endType[v] != FrontierInput::kNoEnd;
        toEnd = distancesFrom(in, ends, true, true, kFar);
        fromStart = toEnd;
    }
    // Replays the slots: during step i a slot holds the vertex given it at
    // its first item until its last.
    std::vector<int> holder(static_cast<size_t>(slots), -1);
    // Row-major: with 3 slots, step 4 and slot 2 is entry 14. Empty slots keep kFar and so never
    // lower a minimum.
    gapFrom.assign(steps.size() * static_cast<size_t>(slots), kFar);
    gapTo.assign(steps.size() * static_cast<size_t>(slots), kFar);
    for (size_t i = 0; i < steps.size(); i++) {
        const Step& st = steps[i];
        holder[static_cast<size_t>(st.a)] = st.u;
        holder[static_cast<size_t>(st.b)] = st.v;
        for (int s = 0; s < slots; s++) {
            const int v = holder[static_cast<size_t>(s)];
            if (v < 0) continue;
            gapFrom[i * static_cast<size_t>(slots) + static_cast<size_t>(s)] = fromStart[static_cast<size_t>(v)];
            gapTo[i * static_cast<size_t>(slots) + static_cast<size_t>(s)] = toEnd[static_cast<size_t>(v)];
        }
        // Cleared only after the row is written, so row i still covers the vertices leaving at
        // step i.
        if (st.leaveA) holder[static_cast<size_t>(st.a)] = -1;
        if (st.leaveB) holder[static_cast<size_t>(st.b)] = -1;
    }
}

}  // namespace frontier
}  // namespace Quodrel
