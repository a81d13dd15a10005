// Brute-force simple-path counts: depth-first search over the arcs, exact big
// integers. The oracle against which encodings and the counter are checked.
//
// Conventions (the counter's): a path is a sequence of arcs, so parallel arcs
// give distinct paths; a simple path visits no vertex twice, so it never uses
// a self-loop; a path from s to s is the empty path only. maxLen bounds the
// number of arcs, 0 meaning no bound. Vertices are 0-based.
#ifndef QUODREL_TEST_BRUTE_FORCE_PATHS_H
#define QUODREL_TEST_BRUTE_FORCE_PATHS_H

#include <gmpxx.h>

#include <utility>
#include <vector>

namespace testsupport {

struct BruteGraph {
    int nVertices = 0;
    std::vector<std::pair<int, int>> arcs;  // (from, to), 0-based
};

namespace detail {

inline std::vector<std::vector<int>> outLists(const BruteGraph& g) {
    std::vector<std::vector<int>> out(g.nVertices);
    for (const auto& a : g.arcs) out[a.first].push_back(a.second);
    return out;
}

// Adds to count every simple path that extends the current one (ending at v
// with len arcs): to t only when t >= 0, else every extension including the
// current path itself.
inline void extend(const std::vector<std::vector<int>>& out, std::vector<char>& visited, int v, int len, int t,
                   int maxLen, mpz_class& count) {
    if (t < 0 || v == t) {
        count += 1;
        if (t >= 0) return;
    }
    if (maxLen > 0 && len == maxLen) return;
    for (int w : out[v]) {
        if (visited[w]) continue;
        visited[w] = 1;
        extend(out, visited, w, len + 1, t, maxLen, count);
        visited[w] = 0;
    }
}

}  // namespace detail

// Simple paths from s to t with at most maxLen arcs (0: no bound).
inline mpz_class bruteForceSourceTarget(const BruteGraph& g, int s, int t, int maxLen = 0) {
    std::vector<std::vector<int>> out = detail::outLists(g);
    std::vector<char> visited(g.nVertices, 0);
    mpz_class count = 0;
    visited[s] = 1;
    detail::extend(out, visited, s, 0, t, maxLen, count);
    return count;
}

// Simple paths from any vertex to any vertex, the n zero-length ones included.
inline mpz_class bruteForceAllPairs(const BruteGraph& g, int maxLen = 0) {
    std::vector<std::vector<int>> out = detail::outLists(g);
    std::vector<char> visited(g.nVertices, 0);
    mpz_class count = 0;
    for (int s = 0; s < g.nVertices; s++) {
        visited[s] = 1;
        detail::extend(out, visited, s, 0, -1, maxLen, count);
        visited[s] = 0;
    }
    return count;
}

}  // namespace testsupport

#endif
