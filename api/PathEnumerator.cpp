// See api/PathEnumerator.h.
#include "api/PathEnumerator.h"

#include <algorithm>
#include <stdexcept>

namespace Quodrel {

namespace {

// Steps of the search between two calls of the poll function.
constexpr uint64_t kPollSteps = 1 << 12;

// The arcs u->v (and, undirected, v->u) of the list; throws when there are none.
std::vector<int> arcsBetween(const std::vector<std::pair<int, int>>& arcs, bool undirected, int u, int v,
                             const char* option) {
    std::vector<int> found;
    // Collects parallel arcs too and, when undirected, both directions of an edge. If edge 3-5 is
    // first in the graph it has arcs 0 and 1, and asking for 3, 5 or for 5, 3 returns both.
    for (size_t a = 0; a < arcs.size(); a++)
        if ((arcs[a].first == u && arcs[a].second == v) || (undirected && arcs[a].first == v && arcs[a].second == u))
            found.push_back(static_cast<int>(a));
    if (found.empty())
        throw std::invalid_argument(std::string(option) + ": the graph has no " + (undirected ? "edge " : "arc ") +
                                    std::to_string(u) + (undirected ? "-" : "->") + std::to_string(v));
    return found;
}

}  // namespace

PathEnumerator::PathEnumerator(const PathQuery& q) {
    checkQuery(q, true);
    n = q.graph.nVertices;
    source = q.source;
    target = q.target;
    // Without a bound, n serves as one that never cuts: a simple path has at most n - 1 arcs.
    maxLength = q.maxLength >= 0 ? q.maxLength : n;
    arcs = directedArcs(q.graph);
    const size_t m = arcs.size();
    const PathConstraints& c = q.constraints;
    out.assign(static_cast<size_t>(n), {});
    arcAllowed.assign(m, 1);
    arcOnPath.assign(m, 0);
    for (size_t a = 0; a < m; a++) {
        // A loop can't be part of a simple path. It is switched off rather than removed, so that
        // the arc numbers still match directedArcs.
        if (arcs[a].first == arcs[a].second) arcAllowed[a] = 0;
        out[static_cast<size_t>(arcs[a].first)].push_back(static_cast<int>(a));
    }
    for (const auto& p : c.forbidArcs)
        for (int a : arcsBetween(arcs, q.graph.undirected, p.first, p.second, "forbid_edges")) arcAllowed[a] = 0;
    for (const auto& p : c.useArcs) useGroups.push_back(arcsBetween(arcs, q.graph.undirected, p.first, p.second, "use_edges"));
    avoided.assign(static_cast<size_t>(n), 0);
    for (int v : c.avoid) avoided[v] = 1;
    partners.assign(static_cast<size_t>(n), {});
    // A counter rather than a flag, because a vertex may have several partners on the path and
    // becomes free only when the last of them leaves.
    pairBlocks.assign(static_cast<size_t>(n), 0);
    for (const auto& p : c.forbidPairs) {
        if (p.first == p.second) {  // not both u and u: u not at all
            avoided[p.first] = 1;
            continue;
        }
        partners[p.first].push_back(p.second);
        partners[p.second].push_back(p.first);
    }
    groupsOf.assign(static_cast<size_t>(n), {});
    for (const PathConstraints::AtMost& g : c.atMost) {
        std::vector<int> vs = g.vertices;
        std::sort(vs.begin(), vs.end());
        // A vertex listed twice must join the group once; otherwise enter() would count it twice
        // against the bound.
        vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
        for (int v : vs) groupsOf[v].push_back(static_cast<int>(groupBound.size()));
        groupBound.push_back(g.k);
        groupCount.push_back(0);
    }
    mustVisit = c.visit;
    onPath.assign(static_cast<size_t>(n), 0);
    dist.assign(static_cast<size_t>(n), -1);
    // No path from a vertex to itself (as NetworkX), none of 0 arcs.
    done = source == target || maxLength == 0;
}

// Tests v against the current path alone. A group with bound 0 is full from the start (0 >= 0), so
// its vertices are never entered.
bool PathEnumerator::mayUse(int v) const {
    if (onPath[v] || avoided[v] || pairBlocks[v] > 0) return false;
    for (int g : groupsOf[v])
        if (groupCount[g] >= groupBound[g]) return false;
    return true;
}

// Decides whether the target, and each vertex still to be visited, can be reached from w in at
// most `remaining` arcs. Each is reached on its own, not all on one path, so true with visit
// constraints is no promise of a completion.
bool PathEnumerator::canFinish(int w, int remaining) {
    // Breadth-first from w through the vertices the path may still use.
    queue.clear();
    std::fill(dist.begin(), dist.end(), -1);
    dist[w] = 0;
    queue.push_back(w);
    bool reached = false;
    for (size_t head = 0; head < queue.size(); head++) {
        const int u = queue[head];
        // The queue is in order of distance, so once one vertex sits at the limit, all those
        // behind it do too and none may be expanded.
        if (dist[u] == remaining) break;
        for (int a : out[u]) {
            if (!arcAllowed[a]) continue;
            const int v = arcs[a].second;
            if (dist[v] >= 0 || !mayUse(v)) continue;
            dist[v] = dist[u] + 1;
            if (v == target) {
                reached = true;
                // With nothing to visit, reaching the target settles the answer; otherwise the
                // search goes on to find distances for the vertices in mustVisit.
                if (mustVisit.empty()) return true;
                continue;  // a path ends at the target: nothing beyond it
            }
            queue.push_back(v);
        }
    }
    if (!reached) return false;
    for (int x : mustVisit)
        if (!onPath[x] && dist[x] < 0) return false;
    return true;
}

// The vertex is recorded first and checked second, because canFinish must see w as used, along
// with its pairs and groups. If the check fails, leave() undoes it all.
bool PathEnumerator::enter(int w) {
    if (!mayUse(w)) return false;
    onPath[w] = 1;
    for (int p : partners[w]) pairBlocks[p]++;
    for (int g : groupsOf[w]) groupCount[g]++;
    path.push_back(w);
    nextArc.push_back(0);
    // next() pushes the arc into w before calling, so that arc is already counted: with maxLength
    // 5 and w reached by the second arc, 3 remain.
    const int remaining = maxLength - static_cast<int>(pathArcs.size());
    // The target needs no look ahead. Any other vertex with no arcs remaining is refused without a
    // search.
    if (w == target || (remaining > 0 && canFinish(w, remaining))) return true;
    leave(w);
    return false;
}

// Exact reverse of enter(), and valid only for the last vertex of the path, since path and nextArc
// are popped from the end. The arc into w is left to the caller.
void PathEnumerator::leave(int w) {
    onPath[w] = 0;
    for (int p : partners[w]) pairBlocks[p]--;
    for (int g : groupsOf[w]) groupCount[g]--;
    path.pop_back();
    nextArc.pop_back();
}

// Checks what can't be judged before the path is finished. Avoided vertices, pairs, groups and
// forbidden arcs need no test here, as they were enforced at each step.
bool PathEnumerator::pathMeetsConstraints() const {
    for (int x : mustVisit)
        if (!onPath[x]) return false;
    for (const std::vector<int>& group : useGroups) {
        bool used = false;
        // One arc of the group is enough, so any parallel arc, or either direction of an
        // undirected edge, meets the constraint.
        for (int a : group) used = used || arcOnPath[a];
        if (!used) return false;
    }
    return true;
}

// A depth-first search that can be resumed: path, pathArcs and nextArc act as its stack and keep
// their state between calls. Each call goes on from the path returned last.
bool PathEnumerator::next(std::vector<int>& vertices, std::vector<int>* arcsOut) {
    if (done) return false;
    // Takes the last vertex off the path, and the arc that entered it.
    auto backUp = [this] {
        leave(path.back());
        // The source was entered by no arc, so there is none to remove when it leaves; the path is
        // then empty and the search ends.
        if (!pathArcs.empty()) {
            arcOnPath[pathArcs.back()] = 0;
            pathArcs.pop_back();
        }
    };
    if (!started) {
        started = true;
        if (!enter(source)) {
            done = true;
            return false;
        }
    } else {
        backUp();  // the path returned last ended at the target
    }
    while (!path.empty()) {
        if (++steps % kPollSteps == 0 && poll) poll();
        const int u = path.back();
        bool advanced = false;
        if (static_cast<int>(pathArcs.size()) < maxLength) {
            while (nextArc.back() < out[u].size()) {
                // The position moves on before the arc is tried, so a later return to u takes the
                // next arc and no path is listed twice.
                const int a = out[u][nextArc.back()++];
                if (!arcAllowed[a]) continue;
                pathArcs.push_back(a);
                arcOnPath[a] = 1;
                if (enter(arcs[a].second)) {
                    advanced = true;
                    break;
                }
                // enter() has already restored the vertex state; only the arc pushed for this
                // attempt is left to take back.
                arcOnPath[a] = 0;
                pathArcs.pop_back();
            }
        }
        if (!advanced) {
            backUp();
            continue;
        }
        if (path.back() != target) continue;
        if (pathMeetsConstraints()) {
            vertices = path;
            if (arcsOut != nullptr) *arcsOut = pathArcs;
            return true;
        }
        // The path reached the target but misses a visit or use constraint. Dropping the target
        // lets the vertex before it try its other arcs.
        backUp();
    }
    done = true;
    return false;
}

}  // namespace Quodrel
