// CNF encodings of simple paths for the path counter.
//
// The counter walks a path from the source arc by arc: it decides only the
// variables of arcs leaving the current end vertex, follows arcs that
// propagation made true, and counts a state as one path when propagation
// finds no conflict and the end vertex has no true or unassigned outgoing arc
// (or the path reached the map's length bound). A cache keyed by the set of
// visited vertices and the end vertex reuses counts. An encoding is right for
// it when (1) its models projected onto the graph variables are exactly the
// admissible paths, (2) a path that ends where the mode forbids is a conflict
// under unit propagation, and (3) what may follow a partial path depends only
// on the visited set and the end vertex.
//
// Variables: arc i of the graph is variable i + 1; in all-pairs mode vertex v
// is variable m + v + 1 ("v is the source"); auxiliaries follow.
//
// Source-to-target mode (s != t; s == t has only the empty path: every arc is
// false). Arcs that no simple s-t path of at most Lmax arcs can use are fixed
// false: self-loops, arcs into s or out of t, and u->v with
// ds(u) + 1 + dt(v) > Lmax (BFS distances from s and to t). Lmax is the bound,
// or without one the number of vertices that lie on some s-t walk, minus one.
// The clauses on the remaining arcs:
//   - s leaves: (OR out(s)); an arc u->v with v != t continues:
//     (-uv OR out(v)). When every arc out of the end vertex is false this
//     falsifies the arc that entered it: a dead end is a conflict.
//   - at most one arc enters each vertex. This is what forbids revisits: once
//     a vertex is entered, all its other in-arcs propagate false.
//   - positions, order-encoded: r(v,k) means "v is at position >= k";
//     u->v with r(u,k-1) implies r(v,k). Positions are bounded below by
//     ds(v) and above by Lmax - dt(v) (constants outside that window take
//     the place of variables), so a cycle, which would push positions up
//     forever, is refuted, and so is a path longer than Lmax. Along the
//     walked path propagation sets exactly the position of each vertex, which
//     the visited set determines (its size minus one), so property (3) holds;
//     an arc to a vertex that cannot reach t within the remaining budget
//     propagates false.
// Why the models are exactly the simple s-t paths: the true arcs are acyclic
// with in-degree at most 1, so they form out-trees; every tree leaf must be t
// (continuation), t is one leaf of one tree, so there is one tree with one
// leaf, a path, and its root is s (s leaves and has no in-arc). At most one
// arc leaving a vertex therefore follows and is not encoded (measured: it only
// adds clauses).
//
// All-pairs mode: exactly one vertex variable is true (the counter picks
// sources by deciding them; none left must conflict); paths may end
// anywhere, so there is no continuation clause, but at most one arc leaves a
// vertex and an arc leaves only a vertex that is the source or was entered
// (-uv OR z(u) OR in(u)). Positions start at 0 at the source
// (-z(v) OR -r(v,1)), which also keeps the source's in-arcs false, and are
// bounded by the bound (or by the number of vertices that reach v, minus one).
//
// Length bound L: the map's "l" line is Lmax, and the position window makes
// the end vertex's out-arcs false at position Lmax, so the counter's leaf at
// Lmax arcs and the formula agree. Preprocessing that contracts forced arcs
// lowers the map's bound by one per arc, which keeps the two in step.
//
// At-most-one constraints up to amoPairwiseMax literals are pairwise, larger
// ones a sequential counter (3k - 4 clauses, k - 1 auxiliaries); both
// propagate fully.
#ifndef QUODREL_ENCODE_PATH_ENCODING_H
#define QUODREL_ENCODE_PATH_ENCODING_H

#include <algorithm>
#include <climits>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "tools/encode/Graph.h"

namespace Encode {

struct EncodeSettings {
    int source = -1;  // 0-based; source-to-target mode
    int target = -1;
    int maxLen = 0;   // at most this many arcs; 0: no bound
    bool allPairs = false;
    // Alternatives kept for measurement (defaults are the measured best).
    bool outAtMostOne = false;      // source-to-target mode: also at most one arc leaves a vertex
    bool orderAxioms = false;       // r(v,k+1) -> r(v,k)
    bool distanceWindows = true;    // position windows from BFS distances (off: 0..Lmax)
    int amoPairwiseMax = 6;
};

struct Encoding {
    int nVars = 0;
    int nGraphVars = 0;                   // arcs, plus vertices in all-pairs mode
    std::vector<std::vector<int>> clauses;  // DIMACS literals
    std::vector<int> vertexVar;           // all-pairs mode: 1-based variable per vertex
    int maxPathLen = 0;                   // the map's "l" line
    int nPositionVars = 0;
    int nAmoVars = 0;
    int nFixedArcs = 0;                   // arcs fixed false by unit clauses
};

namespace detail {

class ClauseSink {
public:
    Encoding& enc;
    int amoPairwiseMax;
    ClauseSink(Encoding& e, int pairwiseMax) : enc(e), amoPairwiseMax(pairwiseMax) {}
    int newVar() { return ++enc.nVars; }
    void add(std::vector<int> c) { enc.clauses.push_back(std::move(c)); }
    void atMostOne(const std::vector<int>& lits) {
        size_t k = lits.size();
        if (k <= 1) return;
        if (static_cast<int>(k) <= amoPairwiseMax) {
            for (size_t i = 0; i < k; i++)
                for (size_t j = i + 1; j < k; j++) add({-lits[i], -lits[j]});
            return;
        }
        // Sequential counter: s_i means "one of the first i+1 literals is true".
        std::vector<int> s(k - 1);
        for (size_t i = 0; i + 1 < k; i++) s[i] = newVar(), enc.nAmoVars++;
        add({-lits[0], s[0]});
        for (size_t i = 1; i + 1 < k; i++) {
            add({-lits[i], s[i]});
            add({-s[i - 1], s[i]});
            add({-lits[i], -s[i - 1]});
        }
        add({-lits[k - 1], -s[k - 2]});
    }
};

const int kUnreached = INT_MAX / 4;

inline std::vector<int> bfs(int n, const std::vector<std::vector<int>>& adj, int start) {
    std::vector<int> dist(n, kUnreached);
    std::deque<int> queue;
    dist[start] = 0;
    queue.push_back(start);
    while (!queue.empty()) {
        int u = queue.front();
        queue.pop_front();
        for (int v : adj[u])
            if (dist[v] == kUnreached) dist[v] = dist[u] + 1, queue.push_back(v);
    }
    return dist;
}

// Order-encoded positions with a per-vertex window [lo, hi]: r(v,k) for
// lo < k <= hi is a variable, "position >= k" is true below the window and
// false above it. Variables are made on first use.
class Positions {
public:
    std::vector<int> lo, hi;
    std::vector<std::vector<int>> vars;  // vars[v][k - lo - 1]
    ClauseSink& sink;
    Positions(int n, ClauseSink& s) : lo(n, 0), hi(n, -1), vars(n), sink(s) {}

    // 1: constant true, -1: constant false, 0: variable (returned in var).
    int literal(int v, int k, int& var) {
        if (k <= lo[v]) return 1;
        if (k > hi[v]) return -1;
        std::vector<int>& vv = vars[v];
        if (vv.empty()) vv.assign(hi[v] - lo[v], 0);
        int& x = vv[k - lo[v] - 1];
        if (x == 0) x = sink.newVar(), sink.enc.nPositionVars++;
        var = x;
        return 0;
    }

    // Clauses for "arc a used: position(to) > position(from)".
    void successor(int a, int from, int to) {
        for (int k = lo[from] + 1; k <= hi[from] + 1; k++) {
            if (k <= lo[to]) continue;
            std::vector<int> c{-a};
            int x = 0, y = 0;
            int l = literal(from, k - 1, x);  // never constant false: k - 1 <= hi[from]
            int r = literal(to, k, y);
            if (l == 0) c.push_back(-x);
            if (r == 0) c.push_back(y);
            sink.add(c);
        }
    }

    void orderAxioms() {
        for (size_t v = 0; v < vars.size(); v++)
            for (size_t i = 0; i + 1 < vars[v].size(); i++)
                if (vars[v][i] != 0 && vars[v][i + 1] != 0) sink.add({-vars[v][i + 1], vars[v][i]});
    }
};

inline void encodeSourceTarget(const Graph& g, const EncodeSettings& set, Encoding& enc, ClauseSink& sink) {
    int n = g.nVertices, m = static_cast<int>(g.arcs.size());
    int s = set.source, t = set.target;
    std::vector<char> usable(m, 0);
    std::vector<int> ds, dt;
    int lmax = 0;
    if (s != t) {
        std::vector<std::vector<int>> fwd(n), bwd(n);
        for (const Arc& a : g.arcs)
            if (a.from != a.to && a.to != s && a.from != t) fwd[a.from].push_back(a.to), bwd[a.to].push_back(a.from);
        ds = bfs(n, fwd, s);
        dt = bfs(n, bwd, t);
        int relevant = 0;
        for (int v = 0; v < n; v++)
            if (ds[v] != kUnreached && dt[v] != kUnreached) relevant++;
        lmax = relevant - 1;  // -1 when t is unreachable
        if (set.maxLen > 0 && set.maxLen < lmax) lmax = set.maxLen;
        for (int i = 0; i < m; i++) {
            const Arc& a = g.arcs[i];
            if (a.from != a.to && a.to != s && a.from != t && ds[a.from] != kUnreached &&
                dt[a.to] != kUnreached && ds[a.from] + 1 + dt[a.to] <= lmax)
                usable[i] = 1;
        }
    }
    enc.maxPathLen = lmax < 0 ? 0 : lmax;

    std::vector<std::vector<int>> outArcs(n), inArcs(n);
    for (int i = 0; i < m; i++) {
        if (!usable[i]) {
            sink.add({-(i + 1)});
            enc.nFixedArcs++;
            continue;
        }
        outArcs[g.arcs[i].from].push_back(i + 1);
        inArcs[g.arcs[i].to].push_back(i + 1);
    }
    if (s == t) return;

    sink.add(outArcs[s]);  // empty when t is unreachable: no path
    for (int i = 0; i < m; i++) {
        if (!usable[i] || g.arcs[i].to == t) continue;
        std::vector<int> c{-(i + 1)};
        for (int x : outArcs[g.arcs[i].to]) c.push_back(x);
        sink.add(c);
    }
    for (int v = 0; v < n; v++) sink.atMostOne(inArcs[v]);
    if (set.outAtMostOne)
        for (int v = 0; v < n; v++) sink.atMostOne(outArcs[v]);

    // Positions. The source is at 0; the target needs none: it has no
    // out-arc, so its position only appears positively, and the bound on
    // arcs into it is already the window of their tail (dt(tail) >= 1).
    Positions pos(n, sink);
    for (int v = 0; v < n; v++) {
        if (ds[v] == kUnreached || dt[v] == kUnreached) continue;
        if (set.distanceWindows) {
            pos.lo[v] = ds[v];
            pos.hi[v] = lmax - dt[v];
        } else {
            pos.lo[v] = v == s ? 0 : 1;
            pos.hi[v] = v == t ? lmax : lmax - 1;
        }
    }
    pos.hi[s] = 0;
    for (int i = 0; i < m; i++)
        if (usable[i] && g.arcs[i].to != t) pos.successor(i + 1, g.arcs[i].from, g.arcs[i].to);
    if (set.orderAxioms) pos.orderAxioms();
}

inline void encodeAllPairs(const Graph& g, const EncodeSettings& set, Encoding& enc, ClauseSink& sink) {
    int n = g.nVertices, m = static_cast<int>(g.arcs.size());
    enc.vertexVar.resize(n);
    std::vector<int> z(n);
    for (int v = 0; v < n; v++) z[v] = enc.vertexVar[v] = sink.newVar();
    enc.nGraphVars = m + n;

    int lmax = n > 0 ? n - 1 : 0;
    if (set.maxLen > 0 && set.maxLen < lmax) lmax = set.maxLen;
    enc.maxPathLen = lmax;

    std::vector<std::vector<int>> outArcs(n), inArcs(n), fwd(n);
    for (int i = 0; i < m; i++) {
        const Arc& a = g.arcs[i];
        if (a.from == a.to || lmax < 1) {
            sink.add({-(i + 1)});
            enc.nFixedArcs++;
            continue;
        }
        outArcs[a.from].push_back(i + 1);
        inArcs[a.to].push_back(i + 1);
        fwd[a.from].push_back(a.to);
    }

    sink.add(z);  // some vertex is the source (empty graph: no path at all)
    sink.atMostOne(z);
    for (int v = 0; v < n; v++) {
        sink.atMostOne(inArcs[v]);
        sink.atMostOne(outArcs[v]);
    }
    for (int i = 0; i < m; i++) {
        if (g.arcs[i].from == g.arcs[i].to || lmax < 1) continue;
        int u = g.arcs[i].from;
        std::vector<int> c{-(i + 1), z[u]};
        for (int x : inArcs[u]) c.push_back(x);
        sink.add(c);
    }

    // Position windows: 0 up to the bound, or up to the number of vertices
    // that reach v (a simple path ending at v visits no others) minus one.
    Positions pos(n, sink);
    std::vector<int> reachedBy(n, 0);
    // One search per vertex: skipped on graphs too large to count anyway.
    bool affordable = static_cast<long long>(n) * (static_cast<long long>(m) + n) <= 100000000LL;
    if (set.distanceWindows && affordable && (set.maxLen == 0 || set.maxLen >= n - 1)) {
        for (int u = 0; u < n; u++) {
            std::vector<int> d = bfs(n, fwd, u);
            for (int v = 0; v < n; v++)
                if (d[v] != kUnreached) reachedBy[v]++;
        }
    }
    for (int v = 0; v < n; v++) {
        pos.lo[v] = 0;
        pos.hi[v] = reachedBy[v] > 0 ? std::min(lmax, reachedBy[v] - 1) : lmax;
    }
    for (int v = 0; v < n; v++) {
        int x = 0;
        if (!inArcs[v].empty() && pos.literal(v, 1, x) == 0) sink.add({-z[v], -x});
    }
    for (int i = 0; i < m; i++)
        if (g.arcs[i].from != g.arcs[i].to && lmax >= 1) pos.successor(i + 1, g.arcs[i].from, g.arcs[i].to);
    if (set.orderAxioms) pos.orderAxioms();
}

}  // namespace detail

// Encodes the paths the settings admit. In source-to-target mode source and
// target must be vertices of g.
inline Encoding encodePaths(const Graph& g, const EncodeSettings& set) {
    Encoding enc;
    int m = static_cast<int>(g.arcs.size());
    enc.nVars = m;
    enc.nGraphVars = m;
    detail::ClauseSink sink(enc, set.amoPairwiseMax);
    if (set.allPairs)
        detail::encodeAllPairs(g, set, enc, sink);
    else
        detail::encodeSourceTarget(g, set, enc, sink);
    return enc;
}

inline void writeCnf(std::ostream& out, const Encoding& enc, const std::vector<std::string>& comments) {
    for (const std::string& c : comments) out << "c " << c << "\n";
    out << "p cnf " << enc.nVars << " " << enc.clauses.size() << "\n";
    out << "c p show";
    for (int v = 1; v <= enc.nGraphVars; v++) out << " " << v;
    out << " 0\n";
    for (const std::vector<int>& c : enc.clauses) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
}

// Graph map: "p map N M", one "VAR FROM TO" line per arc, "t S T" (not in
// all-pairs mode), "l L", and in all-pairs mode one "s VAR V" line per vertex.
inline void writeMap(std::ostream& out, const Graph& g, const Encoding& enc, const EncodeSettings& set,
                     const std::vector<std::string>& comments) {
    for (const std::string& c : comments) out << "c " << c << "\n";
    out << "p map " << g.nVertices << " " << g.arcs.size() << "\n";
    for (size_t i = 0; i < g.arcs.size(); i++)
        out << i + 1 << " " << g.arcs[i].from + 1 << " " << g.arcs[i].to + 1 << "\n";
    if (!set.allPairs) out << "t " << set.source + 1 << " " << set.target + 1 << "\n";
    out << "l " << enc.maxPathLen << "\n";
    if (set.allPairs)
        for (size_t v = 0; v < enc.vertexVar.size(); v++) out << "s " << enc.vertexVar[v] << " " << v + 1 << "\n";
}

}  // namespace Encode

#endif
