// CNF encodings of simple paths for the path counter.
//
// The counter walks a path from the source, deciding only arcs that leave the
// end vertex and following arcs that propagation made true; a state without
// conflict whose end vertex has no true or unassigned out-arc (or whose path
// reached the map's bound) counts one path, and a cache keyed by the visited
// set and the end vertex reuses counts. So an encoding must (1) have as
// models, projected onto the graph variables, exactly the admissible paths,
// (2) make a path that ends where the mode forbids a unit-propagation
// conflict, and (3) let what may follow a partial path depend only on the
// visited set and the end vertex.
//
// Variables: arc i is variable i + 1; in all-pairs mode vertex v is variable
// m + v + 1 ("v is the source"); auxiliaries follow.
//
// Source to target (s == t: only the empty path, every arc false). Arcs no
// simple s-t path of at most Lmax arcs can use are fixed false (self-loops,
// arcs into s or out of t, u->v with ds(u) + 1 + dt(v) > Lmax, by BFS);
// Lmax is the bound or, without one, the number of vertices on some s-t walk
// minus one. Then: s leaves, (OR out(s)); an arc into v != t continues,
// (-uv OR out(v)), so a dead end falsifies the arc that entered it; at most
// one arc enters a vertex, so entering it makes its other in-arcs false and a
// revisit is never decided; and cycles are refuted (below). The true arcs are
// then acyclic with in-degree at most 1: out-trees whose leaves are all t, so
// one tree with one leaf, a path from s. "At most one arc leaves" follows and
// is not encoded.
//
// All pairs: exactly one vertex variable is true (none left must conflict);
// at most one arc enters and one leaves a vertex; an arc leaves only the
// source or an entered vertex, (-uv OR z(u) OR in(u)); the source's in-arcs
// are false. Paths end anywhere, so nothing forces continuation.
//
// Cycles are refuted by an ordering of the used vertices, in one of two ways
// (EncodeSettings::ordering gives the measured choice):
//   - order-encoded positions: r(v,k) = "v is at position >= k", u->v with
//     r(u,k-1) implying r(v,k), inside the window [ds(v), Lmax - dt(v)]
//     (all pairs: [0, Lmax], the source at 0). A cycle would push positions
//     past the window. Along the walk propagation sets exactly each vertex's
//     position, which is the visited set's size minus one (property 3), and
//     at the window's top the end vertex's out-arcs propagate false, so with
//     a bound a path ending early is a conflict and the counter's leaf at
//     Lmax arcs agrees with the formula. Required when a bound binds.
//   - binary ranks within each strongly connected component (BinaryRanks):
//     smaller, and they propagate nothing along the walk (revisits are
//     refuted by the at-most-one constraints already).
// The map's "l" line is Lmax; preprocessing that contracts forced arcs lowers
// it by one per arc, in step with the formula.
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

#include "io/PlainPath.h"
#include "encode/Graph.h"

namespace Encode {

// How cycles off the path are refuted. Positions are required when a bound
// binds; otherwise Automatic takes positions from source to target (unless
// they would need over 4 times the clauses of binary ranks: their size grows
// with the number of vertices times the number of arcs) and binary ranks in
// all-pairs mode, the faster of the two for quodrel in each mode:
//   grid 6, source to target: positions 1.57 s, binary ranks 2.51 s;
//   random undirected G(40,70): 7.6 s against 14.1 s; G(50,80): 11.6 s
//   against 28.6 s; G(25,70): in 20 s positions count 17.9M paths, binary
//   ranks 4.5M (positions cut the conflicts five- to fifteen-fold);
//   random directed G(40,160): binary ranks about 1.3x faster (10.8M paths in
//   29 s against 8.3M in 32 s);
//   all pairs, grid 5 (3060417 paths, no conflicts): binary ranks 1.24 s,
//   positions 2.82 s: with no dead ends to learn from, the positions'
//   propagation along the walk is pure cost.
enum class Ordering { Automatic, Positions, BinaryRanks };

struct EncodeSettings {
    int source = -1;  // 0-based; source-to-target mode
    int target = -1;
    int maxLen = 0;   // at most this many arcs; 0: no bound
    // The paths of no arc only (a bound of 0 arcs): every arc is made false
    // by a side clause (encode/Build.h), the bound left off.
    bool noArcs = false;
    bool allPairs = false;
    // Alternatives kept for measurement; the defaults are the measured best
    // (quodrel's CPU time; grid 6 has 1262816 paths).
    Ordering ordering = Ordering::Automatic;
    bool outAtMostOne = false;    // source to target: also at most one arc leaves (grid 6: 1.59 s against
                                  // 1.57 s, 143 more clauses)
    bool orderAxioms = false;     // positions: r(v,k+1) -> r(v,k) (grid 6: 2.17 s against 1.57 s)
    bool distanceWindows = true;  // positions: windows from BFS distances, off: 1..Lmax-1 (grid 6: 2.04 s)
    int amoPairwiseMax = 6;       // grid 6 with sequential counters everywhere (1): 1.56 s, no difference
};

// Positions cost about one clause per arc and window value; beyond this many
// the encoder refuses (only a length bound in the tens of thousands gets
// there: without a binding bound large graphs get binary ranks).
const long long kMaxPositionClauses = 10000000;

struct EncodingTooLarge {
    long long positionClauses;  // estimate
};

// The variable numbering would pass 2147483647 (DIMACS numbers are read as
// signed 32-bit integers).
struct TooManyVariables {};

struct Encoding {
    int nVars = 0;
    int nGraphVars = 0;                   // arcs, plus vertices in all-pairs mode
    std::vector<std::vector<int>> clauses;  // DIMACS literals
    std::vector<int> vertexVar;           // all-pairs mode: 1-based variable per vertex
    int maxPathLen = 0;                   // the map's "l" line
    int nPositionVars = 0;                // position or rank variables
    int nAmoVars = 0;                     // at-most-one and comparator auxiliaries
    int nFixedArcs = 0;                   // arcs fixed false by unit clauses
};

namespace detail {

class ClauseSink {
public:
    Encoding& enc;
    int amoPairwiseMax;
    ClauseSink(Encoding& e, int pairwiseMax) : enc(e), amoPairwiseMax(pairwiseMax) {}
    int newVar() {
        if (enc.nVars == INT_MAX) throw TooManyVariables{};
        return ++enc.nVars;
    }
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

// Strongly connected components (iterative Kosaraju); returns the
// component of each vertex.
inline std::vector<int> components(int n, const std::vector<std::vector<int>>& fwd) {
    std::vector<std::vector<int>> bwd(n);
    for (int u = 0; u < n; u++)
        for (int v : fwd[u]) bwd[v].push_back(u);
    std::vector<int> order;
    std::vector<char> done(n, 0);
    std::vector<std::pair<int, size_t>> stack;
    for (int r = 0; r < n; r++) {
        if (done[r]) continue;
        done[r] = 1;
        stack.push_back({r, 0});
        while (!stack.empty()) {
            auto& top = stack.back();
            if (top.second < fwd[top.first].size()) {
                int w = fwd[top.first][top.second++];
                if (!done[w]) done[w] = 1, stack.push_back({w, 0});
            } else {
                order.push_back(top.first);
                stack.pop_back();
            }
        }
    }
    std::vector<int> comp(n, -1);
    int nComp = 0;
    for (int i = n - 1; i >= 0; i--) {
        int r = order[i];
        if (comp[r] >= 0) continue;
        std::vector<int> todo{r};
        comp[r] = nComp;
        while (!todo.empty()) {
            int u = todo.back();
            todo.pop_back();
            for (int w : bwd[u])
                if (comp[w] < 0) comp[w] = nComp, todo.push_back(w);
        }
        nComp++;
    }
    return comp;
}

// Binary ranks against cycles when no bound binds. Only an arc inside a
// strongly connected component can lie on a cycle, and a simple path visits
// a component in one stretch, so ranks local to the component with
// ceil(log2 size) bits admit every simple path. "a -> rank(to) > rank(from)"
// is a comparator from the top bit down: g_i says the bits above i are equal
// (g_b is a itself); then to's bit i is at least from's, equal bits pass
// equality down, and at bit 0 the bits must differ. 3b - 1 clauses, b - 1
// auxiliaries per arc. With every bit unassigned nothing propagates, so the
// walk pays only the watch visits; revisits are refuted by the at-most-one
// constraints on in-arcs instead.
class BinaryRanks {
public:
    BinaryRanks(int n, const std::vector<std::vector<int>>& fwd, ClauseSink& s)
        : comp(components(n, fwd)), compSize(n, 0), bits(n), sink(s) {
        for (int v = 0; v < n; v++) compSize[comp[v]]++;
    }

    void greater(int a, int from, int to) {
        if (from == to || comp[from] != comp[to]) return;
        int b = 0;
        while ((1 << b) < compSize[comp[from]]) b++;
        const std::vector<int>& x = vertexBits(to, b);
        const std::vector<int>& y = vertexBits(from, b);
        int prev = a;
        for (int i = b - 1; i >= 1; i--) {
            int g = sink.newVar();
            sink.enc.nAmoVars++;
            sink.add({-prev, x[i], -y[i]});
            sink.add({-prev, -x[i], -y[i], g});
            sink.add({-prev, x[i], y[i], g});
            prev = g;
        }
        sink.add({-prev, x[0]});
        sink.add({-prev, -y[0]});
    }

private:
    std::vector<int> comp, compSize;
    std::vector<std::vector<int>> bits;
    ClauseSink& sink;

    const std::vector<int>& vertexBits(int v, int b) {
        if (bits[v].empty())
            for (int i = 0; i < b; i++) bits[v].push_back(sink.newVar()), sink.enc.nPositionVars++;
        return bits[v];
    }
};

inline void encodeSourceTarget(const Graph& g, const EncodeSettings& set, Encoding& enc, ClauseSink& sink) {
    int n = g.nVertices, m = static_cast<int>(g.arcs.size());
    int s = set.source, t = set.target;
    std::vector<char> usable(m, 0);
    std::vector<int> ds, dt;
    int lmax = 0, relevant = 0;
    if (s != t) {
        std::vector<std::vector<int>> fwd(n), bwd(n);
        for (const Arc& a : g.arcs)
            if (a.from != a.to && a.to != s && a.from != t) fwd[a.from].push_back(a.to), bwd[a.to].push_back(a.from);
        ds = bfs(n, fwd, s);
        dt = bfs(n, bwd, t);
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

    // Position windows. The source is at 0; the target needs no position:
    // it has no out-arc, so its position only appears positively, and the
    // bound on arcs into it is already the window of their tail.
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
    long long positionClauses = 0, rankClauses = 0;
    int rankBits = 0;
    while ((1LL << rankBits) < relevant) rankBits++;
    for (int i = 0; i < m; i++) {
        if (!usable[i]) continue;
        if (g.arcs[i].to != t) positionClauses += pos.hi[g.arcs[i].from] - pos.lo[g.arcs[i].from] + 1;
        rankClauses += 3 * rankBits;
    }
    bool unbound = lmax == relevant - 1;
    bool binary = unbound && (set.ordering == Ordering::BinaryRanks ||
                              (set.ordering == Ordering::Automatic && positionClauses > 4 * rankClauses));
    if (!binary && positionClauses > kMaxPositionClauses) throw EncodingTooLarge{positionClauses};

    if (binary) {
        std::vector<std::vector<int>> fwd(n);
        for (int i = 0; i < m; i++)
            if (usable[i]) fwd[g.arcs[i].from].push_back(g.arcs[i].to);
        BinaryRanks ranks(n, fwd, sink);
        for (int i = 0; i < m; i++)
            if (usable[i]) ranks.greater(i + 1, g.arcs[i].from, g.arcs[i].to);
        return;
    }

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

    if (set.ordering != Ordering::Positions && lmax == (n > 0 ? n - 1 : 0)) {
        // The source's in-arcs must propagate false when it is chosen: the
        // ranks do not propagate, and a walk back into the source would
        // otherwise close a cycle unnoticed.
        for (int v = 0; v < n; v++)
            for (int a : inArcs[v]) sink.add({-z[v], -a});
        BinaryRanks ranks(n, fwd, sink);
        for (int i = 0; i < m; i++)
            if (g.arcs[i].from != g.arcs[i].to && lmax >= 1) ranks.greater(i + 1, g.arcs[i].from, g.arcs[i].to);
        return;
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
    long long positionClauses = 0;
    for (int v = 0; v < n; v++) {
        pos.lo[v] = 0;
        pos.hi[v] = reachedBy[v] > 0 ? std::min(lmax, reachedBy[v] - 1) : lmax;
        positionClauses += static_cast<long long>(outArcs[v].size()) * (pos.hi[v] + 1);
    }
    if (positionClauses > kMaxPositionClauses) throw EncodingTooLarge{positionClauses};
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
// target must be vertices of g. Throws EncodingTooLarge when the positions
// that a length bound needs would exceed kMaxPositionClauses, and
// TooManyVariables when the variables would not fit 32-bit numbers.
inline Encoding encodePaths(const Graph& g, const EncodeSettings& set) {
    Encoding enc;
    if (g.arcs.size() > static_cast<size_t>(INT_MAX)) throw TooManyVariables{};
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

// The comment line (without its "c ") that tells the counter the CNF is
// exactly a plain path encoding of the map's graph (see io/PlainPath.h):
// it names every clause of the CNF and hashes them with the graph as the
// map states it (0-based, arc i is variable i).
inline std::string plainPathDeclaration(const Graph& g, const Encoding& enc, const EncodeSettings& set) {
    Quodrel::PlainPath::ClauseHasher cnf;
    for (const std::vector<int>& c : enc.clauses) {
        for (int l : c) cnf.literal(l);
        cnf.endClause();
    }
    std::vector<int> ev, ef, et, vv;
    for (size_t i = 0; i < g.arcs.size(); i++) {
        ev.push_back(static_cast<int>(i));
        ef.push_back(g.arcs[i].from);
        et.push_back(g.arcs[i].to);
    }
    if (set.allPairs)
        for (int x : enc.vertexVar) vv.push_back(x - 1);
    uint64_t graph = Quodrel::PlainPath::mapHash(g.nVertices, ev, ef, et, set.allPairs ? 0 : set.source,
                                                 set.allPairs ? 0 : set.target, enc.maxPathLen, set.allPairs, vv);
    std::string line = Quodrel::PlainPath::declarationLine(static_cast<long long>(enc.clauses.size()), cnf.value(),
                                                           graph);
    return line.substr(2);
}

// The file's id of every vertex of a renumbered graph, one comment line each
// ("c vertex V id X": map vertex V is the file's vertex X), or the name of
// every vertex of a file of names ("c vertex V name X"); nothing when the
// file's numbers are the map's.
inline void writeVertexIds(std::ostream& out, const Graph& g) {
    for (size_t v = 0; v < g.ids.size(); v++) out << "c vertex " << v + 1 << " id " << g.ids[v] << "\n";
    for (size_t v = 0; v < g.names.size(); v++) {
        if (g.names[v].empty()) continue;
        std::string name = g.names[v];
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';  // one comment line whatever the name holds
        out << "c vertex " << v + 1 << " name " << name << "\n";
    }
}

// Graph map: the comment lines, the vertex ids of a renumbered graph, "p map
// N M", one "VAR FROM TO" line per arc, "t S T" (not in all-pairs mode),
// "l L", and in all-pairs mode one "s VAR V" line per vertex.
inline void writeMap(std::ostream& out, const Graph& g, const Encoding& enc, const EncodeSettings& set,
                     const std::vector<std::string>& comments) {
    for (const std::string& c : comments) out << "c " << c << "\n";
    writeVertexIds(out, g);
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
