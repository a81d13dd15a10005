// Brute-force simple-path counts under side constraints on the visited
// vertices and the arcs used: enumerates every simple path (a sequence of
// arcs, so parallel arcs give distinct paths) and checks each constraint on
// the finished path directly. The oracle for the constraint options of
// quodrel-paths and quodrel-encode. Vertices are 0-based.
#ifndef QUODREL_TEST_CONSTRAINED_PATHS_H
#define QUODREL_TEST_CONSTRAINED_PATHS_H

#include <gmpxx.h>

#include <utility>
#include <vector>

#include "support/BruteForcePaths.h"

namespace testsupport {

struct PathConstraints {
    std::vector<int> avoid, visit;
    std::vector<std::pair<int, int>> forbidPairs;
    std::vector<std::pair<int, std::vector<int>>> atMost;  // K, vertices
    // Arcs named by their end vertices; `undirected`: either direction.
    std::vector<std::pair<int, int>> forbidArcs, useArcs;
    bool undirected = false;
};

namespace detail {

inline bool arcMatches(const std::pair<int, int>& arc, const std::pair<int, int>& named, bool undirected) {
    return arc == named || (undirected && arc.first == named.second && arc.second == named.first);
}

inline bool satisfies(const BruteGraph& g, const std::vector<char>& visited, const std::vector<int>& arcs,
                      const PathConstraints& c) {
    for (int v : c.avoid)
        if (visited[v]) return false;
    for (int v : c.visit)
        if (!visited[v]) return false;
    for (const auto& p : c.forbidPairs)
        if (visited[p.first] && visited[p.second]) return false;
    for (const auto& a : c.atMost) {
        int on = 0;
        std::vector<char> counted(g.nVertices, 0);
        for (int v : a.second)
            if (visited[v] && !counted[v]) counted[v] = 1, on++;
        if (on > a.first) return false;
    }
    for (const auto& named : c.forbidArcs)
        for (int i : arcs)
            if (arcMatches(g.arcs[i], named, c.undirected)) return false;
    for (const auto& named : c.useArcs) {
        bool used = false;
        for (int i : arcs) used = used || arcMatches(g.arcs[i], named, c.undirected);
        if (!used) return false;
    }
    return true;
}

inline void extendConstrained(const BruteGraph& g, std::vector<char>& visited, std::vector<int>& arcs, int v, int t,
                              int maxLen, const PathConstraints& c, mpz_class& count) {
    if ((t < 0 || v == t) && satisfies(g, visited, arcs, c)) count += 1;
    if (t >= 0 && v == t) return;
    if (maxLen > 0 && static_cast<int>(arcs.size()) == maxLen) return;
    for (size_t i = 0; i < g.arcs.size(); i++) {
        int w = g.arcs[i].second;
        if (g.arcs[i].first != v || visited[w]) continue;
        visited[w] = 1;
        arcs.push_back(static_cast<int>(i));
        extendConstrained(g, visited, arcs, w, t, maxLen, c, count);
        arcs.pop_back();
        visited[w] = 0;
    }
}

}  // namespace detail

// Paths from s to t (t < 0: from s to anywhere, the empty path included).
inline mpz_class bruteForceConstrained(const BruteGraph& g, int s, int t, int maxLen, const PathConstraints& c) {
    std::vector<char> visited(g.nVertices, 0);
    std::vector<int> arcs;
    mpz_class count = 0;
    visited[s] = 1;
    detail::extendConstrained(g, visited, arcs, s, t, maxLen, c, count);
    return count;
}

inline mpz_class bruteForceConstrainedAllPairs(const BruteGraph& g, int maxLen, const PathConstraints& c) {
    mpz_class count = 0;
    for (int s = 0; s < g.nVertices; s++) count += bruteForceConstrained(g, s, -1, maxLen, c);
    return count;
}

}  // namespace testsupport

#endif
