// Brute-force simple paths: depth-first search over the arcs, exact big
// integers. The one oracle against which encodings, the counting search and
// the graph engine are checked.
//
// Conventions (the counter's): a path is a sequence of arcs, so parallel arcs
// give distinct paths; a simple path visits no vertex twice, so it never uses
// a self-loop; a path from s to s is the empty path only. Vertices and arcs
// are 0-based.
//
// Two levels:
//  - bruteForceSourceTarget / bruteForceAllPairs: plain counts, maxLen 0
//    meaning no bound;
//  - PathQuery with bruteForceCount / bruteForceEach: a source or every
//    allowed source, a target or any end, a length bound (negative: none),
//    undirected arcs, removed arcs, a forced prefix, side constraints checked
//    on the finished path (vertices avoided, visited, forbidden in pairs and
//    triples, at most K of a set; arcs, named by their ends, forbidden or
//    required), and side clauses over arc variables, source-vertex variables
//    and other variables (the others existentially: a path counts when some
//    assignment of them satisfies every clause), plus any predicate on the
//    path.
// foreignQuery is the query of a case of the foreign encoder
// (support/ForeignEncoding.h): the paths its formula must admit.
#ifndef QUODREL_TEST_BRUTE_FORCE_PATHS_H
#define QUODREL_TEST_BRUTE_FORCE_PATHS_H

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/ForeignEncoding.h"

namespace testsupport {

struct BruteGraph {
    int nVertices = 0;
    std::vector<std::pair<int, int>> arcs;  // (from, to), 0-based; parallel arcs and self-loops allowed
};

// One simple path: its vertices from the source and the arcs it takes.
struct BrutePath {
    std::vector<int> vertices;
    std::vector<int> arcs;
    int source() const { return vertices.front(); }
    bool uses(int arc) const {
        for (int a : arcs)
            if (a == arc) return true;
        return false;
    }
    bool visits(int v) const {
        for (int x : vertices)
            if (x == v) return true;
        return false;
    }
};

// Side constraints on a finished path. A vertex listed twice in an atMost
// set counts once.
struct PathConstraints {
    std::vector<int> avoid, visit;
    std::vector<std::pair<int, int>> forbidPairs;
    std::vector<std::vector<int>> forbidTriples;
    std::vector<std::pair<int, std::vector<int>>> atMost;  // K, vertices
    // Arcs named by their end vertices; `undirected`: either direction.
    std::vector<std::pair<int, int>> forbidArcs, useArcs;
    bool undirected = false;

    bool empty() const {
        return avoid.empty() && visit.empty() && forbidPairs.empty() && forbidTriples.empty() && atMost.empty() &&
               forbidArcs.empty() && useArcs.empty();
    }
    bool admits(const BruteGraph& g, const BrutePath& p) const {
        if (empty()) return true;
        std::vector<char> on(static_cast<size_t>(g.nVertices), 0);
        for (int v : p.vertices) on[static_cast<size_t>(v)] = 1;
        for (int v : avoid)
            if (on[static_cast<size_t>(v)]) return false;
        for (int v : visit)
            if (!on[static_cast<size_t>(v)]) return false;
        for (const auto& f : forbidPairs)
            if (on[static_cast<size_t>(f.first)] && on[static_cast<size_t>(f.second)]) return false;
        for (const auto& f : forbidTriples) {
            bool all = true;
            for (int v : f) all = all && on[static_cast<size_t>(v)];
            if (all) return false;
        }
        for (const auto& a : atMost) {
            std::vector<char> counted(static_cast<size_t>(g.nVertices), 0);
            int k = 0;
            for (int v : a.second)
                if (on[static_cast<size_t>(v)] && !counted[static_cast<size_t>(v)])
                    counted[static_cast<size_t>(v)] = 1, k++;
            if (k > a.first) return false;
        }
        for (const auto& named : forbidArcs)
            for (int i : p.arcs)
                if (matches(g.arcs[static_cast<size_t>(i)], named)) return false;
        for (const auto& named : useArcs) {
            bool used = false;
            for (int i : p.arcs) used = used || matches(g.arcs[static_cast<size_t>(i)], named);
            if (!used) return false;
        }
        return true;
    }
    bool matches(const std::pair<int, int>& arc, const std::pair<int, int>& named) const {
        return arc == named || (undirected && arc.first == named.second && arc.second == named.first);
    }
};

struct PathQuery {
    BruteGraph g;
    bool undirected = false;  // every arc may also be taken from its head to its tail
    int source = 0;           // -1: every vertex that sourceAllowed allows
    int target = 0;           // -1: the path may end anywhere (every prefix counts)
    int maxLen = -1;          // at most this many arcs; negative: no bound
    std::vector<char> removed;        // per arc; empty: none removed
    std::vector<char> sourceAllowed;  // per vertex, for source -1; empty: every vertex
    // The path starts at prefixStart (-1: anywhere allowed) with these arcs.
    int prefixStart = -1;
    std::vector<int> prefix;
    // Side clauses, DIMACS literals. Variable arcVar[a] (default a + 1) is
    // true when the path takes arc a; vertexVar[v] (if given) when v is the
    // path's source; any other variable is free.
    std::vector<std::vector<int>> clauses;
    std::vector<int> arcVar, vertexVar;
    PathConstraints constraints;
    std::function<bool(const BrutePath&)> accept;  // null: every path

    void addArc(int from, int to) { g.arcs.push_back({from, to}); }
};

namespace detail {

struct Walk {
    const PathQuery& q;
    const std::function<void(const BrutePath&)>& visit;
    std::vector<std::vector<std::pair<int, int>>> out;  // per vertex: (arc, head)
    std::vector<char> onPath;
    BrutePath path;
    // Side clauses: per variable 0 false, 1 true, 2 free; the free ones numbered.
    std::vector<signed char> value;
    std::vector<int> freeIndex;

    Walk(const PathQuery& query, const std::function<void(const BrutePath&)>& v)
        : q(query), visit(v), out(static_cast<size_t>(query.g.nVertices)),
          onPath(static_cast<size_t>(query.g.nVertices), 0) {
        for (size_t a = 0; a < q.g.arcs.size(); a++) {
            if (!q.removed.empty() && q.removed[a]) continue;
            const auto& arc = q.g.arcs[a];
            out[static_cast<size_t>(arc.first)].push_back({static_cast<int>(a), arc.second});
            if (q.undirected && arc.first != arc.second)
                out[static_cast<size_t>(arc.second)].push_back({static_cast<int>(a), arc.first});
        }
    }
    int arcVar(int a) const { return q.arcVar.empty() ? a + 1 : q.arcVar[static_cast<size_t>(a)]; }

    // Is there an assignment of the free variables that satisfies every
    // clause, given the values the path sets?
    bool clausesHold() {
        if (q.clauses.empty()) return true;
        int maxVar = 0;
        for (const auto& c : q.clauses)
            for (int l : c) maxVar = std::max(maxVar, std::abs(l));
        for (size_t a = 0; a < q.g.arcs.size(); a++) maxVar = std::max(maxVar, arcVar(static_cast<int>(a)));
        for (int v : q.vertexVar) maxVar = std::max(maxVar, v);
        value.assign(static_cast<size_t>(maxVar) + 1, 2);
        for (size_t a = 0; a < q.g.arcs.size(); a++) value[static_cast<size_t>(arcVar(static_cast<int>(a)))] = 0;
        for (int a : path.arcs) value[static_cast<size_t>(arcVar(a))] = 1;
        for (size_t v = 0; v < q.vertexVar.size(); v++)
            if (q.vertexVar[v] > 0) value[static_cast<size_t>(q.vertexVar[v])] = static_cast<int>(v) == path.source();
        // The clauses not yet satisfied, over the free variables only.
        std::vector<std::vector<int>> rest;
        freeIndex.assign(value.size(), -1);
        int nFree = 0;
        for (const std::vector<int>& c : q.clauses) {
            std::vector<int> open;
            bool sat = false;
            for (int l : c) {
                const size_t x = static_cast<size_t>(std::abs(l));
                if (value[x] == 2) {
                    open.push_back(l);
                    if (freeIndex[x] < 0) freeIndex[x] = nFree++;
                } else if ((value[x] == 1) == (l > 0)) {
                    sat = true;
                }
            }
            if (sat) continue;
            if (open.empty()) return false;
            rest.push_back(open);
        }
        if (rest.empty()) return true;
        if (nFree > 20) throw std::invalid_argument("bruteForce: too many free variables in the side clauses");
        for (uint32_t m = 0; m < (uint32_t(1) << nFree); m++) {
            bool all = true;
            for (size_t i = 0; i < rest.size() && all; i++) {
                bool sat = false;
                for (int l : rest[i]) sat = sat || (((m >> freeIndex[static_cast<size_t>(std::abs(l))]) & 1) != 0) == (l > 0);
                all = sat;
            }
            if (all) return true;
        }
        return false;
    }

    void report() {
        if (path.arcs.size() < q.prefix.size()) return;  // the prefix is not complete
        if (!q.constraints.admits(q.g, path)) return;
        if (!clausesHold()) return;
        if (q.accept && !q.accept(path)) return;
        visit(path);
    }
    void extend(int v) {
        if (q.target < 0 || v == q.target) {
            report();
            if (q.target >= 0) return;
        }
        if (q.maxLen >= 0 && static_cast<int>(path.arcs.size()) == q.maxLen) return;
        const size_t at = path.arcs.size();
        for (const auto& e : out[static_cast<size_t>(v)]) {
            const int w = e.second;
            if (onPath[static_cast<size_t>(w)]) continue;
            if (at < q.prefix.size() && e.first != q.prefix[at]) continue;
            onPath[static_cast<size_t>(w)] = 1;
            path.vertices.push_back(w);
            path.arcs.push_back(e.first);
            extend(w);
            path.arcs.pop_back();
            path.vertices.pop_back();
            onPath[static_cast<size_t>(w)] = 0;
        }
    }
    void run() {
        for (int s = 0; s < q.g.nVertices; s++) {
            if (q.source >= 0 ? s != q.source
                              : !q.sourceAllowed.empty() && !q.sourceAllowed[static_cast<size_t>(s)])
                continue;
            if (q.prefixStart >= 0 && s != q.prefixStart) continue;
            onPath[static_cast<size_t>(s)] = 1;
            path.vertices.assign(1, s);
            extend(s);
            onPath[static_cast<size_t>(s)] = 0;
        }
    }
};

}  // namespace detail

// Calls `visit` with every path the query admits.
inline void bruteForceEach(const PathQuery& q, const std::function<void(const BrutePath&)>& visit) {
    detail::Walk(q, visit).run();
}

// The number of paths the query admits.
inline mpz_class bruteForceCount(const PathQuery& q) {
    mpz_class count = 0;
    bruteForceEach(q, [&](const BrutePath&) { count += 1; });
    return count;
}

// Simple paths from s to t with at most maxLen arcs (0: no bound).
inline mpz_class bruteForceSourceTarget(const BruteGraph& g, int s, int t, int maxLen = 0) {
    PathQuery q;
    q.g = g;
    q.source = s;
    q.target = t;
    q.maxLen = maxLen > 0 ? maxLen : -1;
    return bruteForceCount(q);
}

// Simple paths from any vertex to any vertex, the n zero-length ones included.
inline mpz_class bruteForceAllPairs(const BruteGraph& g, int maxLen = 0) {
    PathQuery q;
    q.g = g;
    q.source = -1;
    q.target = -1;
    q.maxLen = maxLen > 0 ? maxLen : -1;
    return bruteForceCount(q);
}

// The paths that the foreign encoding of g under `set` and `side` admits:
// the side constraints over vertices as constraints, the arc clauses as side
// clauses over the arc variables a + 1.
inline PathQuery foreignQuery(const Foreign::Graph& g, const Foreign::Settings& set,
                              const Foreign::SideConstraints& side = Foreign::SideConstraints()) {
    PathQuery q;
    q.g.nVertices = g.n;
    q.g.arcs = g.arcs;
    q.source = set.allPairs ? -1 : set.source;
    q.target = set.allPairs ? -1 : set.target;
    q.maxLen = set.maxLen;
    q.constraints.forbidPairs = side.pairs;
    q.constraints.forbidTriples = side.triples;
    for (const auto& am : side.atMost) q.constraints.atMost.push_back({am.k, am.vertices});
    q.constraints.visit = side.visit;
    q.clauses = side.arcClauses;
    return q;
}

}  // namespace testsupport

#endif
