// Path encodings in the style of other tools ("foreign" encodings): the same
// simple paths quodrel-encode encodes, written the way a user with their own
// encoder would write them, so that the counter can be tested and measured on
// formulas that carry no plain-path declaration. Standalone: nothing here
// includes quodrel's code (nor GMP), so the tests and the benchmark's
// foreign-encode (bench/foreign/) use it as an independent encoder. The
// brute force's view of the same case is foreignQuery in BruteForcePaths.h.
//
// Variables (before renumbering): one per arc, then vertex variables
// y(v) <-> "v is on the path", then in all-pairs mode z(v) <-> "v is the
// source", then the auxiliaries of each style. Every model, projected onto the
// arc variables (and z in all-pairs mode), is one admissible simple path, and
// every admissible path extends to a model.
//
// Source to target (s != t):
//   - arcs into s and out of t are false; s has an out-arc, t an in-arc;
//   - flow conservation: an arc into v != t implies an arc out of v, an arc
//     out of v != s implies an arc into v;
//   - at most one arc enters and one leaves each vertex (pairwise, a
//     sequential counter, or pairwise up to four literals and a counter
//     beyond);
//   - y(v) <-> some arc into or out of v.
// The true arcs are then vertex-disjoint paths from s to t and cycles; the
// cycles must be refuted, by one of:
//   - ranks: order-encoded r(v,k) = "rank(v) >= k", k = 1..n-1, an arc u->v
//     implies rank(v) > rank(u); the ranks of a path are not unique;
//   - positions: order-encoded p(v,k) = "position(v) >= k", k = 1..P, an arc
//     u->v makes position(v) = position(u) + 1 exactly, the source sits at 0
//     and a vertex off the path at 0, so every path has one assignment;
//   - onehot: x(v,k) = "v is at position k", exactly one per vertex on the
//     path, none off it, an arc u->v with x(u,k) implies x(v,k+1);
//   - steps: the positions of onehot, and the arcs defined by step
//     variables st(a,k) = "arc a is step k": an arc is some step, a step
//     u->v puts u at k and v at k + 1, a vertex at k + 1 was entered by a
//     step k, and at most one step per k. The arc variables are then
//     functions of auxiliaries, as in encodings built on positions.
// P is the length bound or n - 1. With ranks a bound is an at-most-L
// sequential counter (or totalizer, Settings::lengthCounter) over all arc
// variables.
//
// All pairs: exactly one z(v); z(v) makes v's in-arcs false; an arc out of u
// implies z(u) or an arc into u; at most one arc in and out of each vertex;
// y(v) <-> z(v) or an arc into v; no continuation is required (a path ends
// anywhere, zero-length paths included). Positions anchor at the source.
//
// Source to target, a walk encoding (Settings::walk): at most one arc into
// each vertex, an arc into v != t needs an arc out of v, y(v) <-> some arc
// into v, and nothing else against revisits or cycles.
//
// Side constraints over the vertex variables: forbidden pairs
// (-y(u) OR -y(v)), forbidden triples, at most K of a vertex class (a
// sequential counter with auxiliaries) and must-visit vertices (the unit
// y(v)); clauses over the arc variables as they stand; and forbidden pairs
// and at most K of a class written over the arcs into the vertices.
//
// Shuffling renumbers the variables by a seeded permutation and shuffles the
// clauses and the literals within each clause; the map lists the arcs in a
// shuffled order too.
#ifndef QUODREL_TEST_FOREIGN_ENCODING_H
#define QUODREL_TEST_FOREIGN_ENCODING_H

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Foreign {

struct Graph {
    int n = 0;
    std::vector<std::pair<int, int>> arcs;  // (from, to), 0-based; parallel arcs and self-loops allowed
};

class Rng {
    uint64_t state;

public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t bound) {
        uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t x;
        do x = next();
        while (x >= limit);
        return x % bound;
    }
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; i--) std::swap(v[i - 1], v[below(i)]);
    }
};

// n x n grid, vertex (r, c) is r*n + c, each edge to the right and below as
// two opposite arcs: the graph (and arc order) of quodrel-encode -grid=N.
inline Graph gridGraph(int n) {
    Graph g;
    g.n = n * n;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            int v = r * n + c;
            if (c + 1 < n) g.arcs.push_back({v, v + 1}), g.arcs.push_back({v + 1, v});
            if (r + 1 < n) g.arcs.push_back({v, v + n}), g.arcs.push_back({v + n, v});
        }
    return g;
}

// Every ordered pair of distinct vertices.
inline Graph completeDigraph(int n) {
    Graph g;
    g.n = n;
    for (int u = 0; u < n; u++)
        for (int v = 0; v < n; v++)
            if (u != v) g.arcs.push_back({u, v});
    return g;
}

// m distinct pairs without self-loops, uniformly drawn (unordered pairs as two
// opposite arcs when undirected). Requires m at most the number of pairs.
inline Graph randomGraph(int n, int m, uint64_t seed, bool undirected) {
    Graph g;
    g.n = n;
    Rng rng(seed);
    std::unordered_set<uint64_t> seen;
    while (static_cast<int>(seen.size()) < m) {
        int u = static_cast<int>(rng.below(n)), v = static_cast<int>(rng.below(n));
        if (u == v) continue;
        if (undirected && u > v) std::swap(u, v);
        if (!seen.insert(static_cast<uint64_t>(u) * n + v).second) continue;
        g.arcs.push_back({u, v});
        if (undirected) g.arcs.push_back({v, u});
    }
    return g;
}

// At most one: pairwise, Sinz's sequential counter, pairwise up to four and
// a counter beyond, the binary (log) encoding (each literal implies its
// index's bits), the commander encoding (groups of three, a commander per
// group implied by its literals, at most one commander, recursively), and a
// totalizer cut at one (a tree whose node "some literal below" is implied by
// each child's, the two children never both), and the product (bimander)
// encoding: groups of two, pairwise within a group, and each literal implies
// its group's index in binary.
enum class Amo { Pairwise, Sequential, Mixed, Binary, Commander, Totalizer, Bimander };
enum class Acyclic { Ranks, Positions, OneHot, Steps };
// How the ranks and walk styles write a length bound over every arc.
enum class LengthCounter { Sequential, Totalizer };

struct SideConstraints {
    struct AtMost {
        int k;
        std::vector<int> vertices;
    };
    std::vector<std::pair<int, int>> pairs;    // no path visits both
    std::vector<std::vector<int>> triples;     // no path visits all three
    std::vector<AtMost> atMost;                // at most k of these vertices
    std::vector<int> visit;                    // every path visits these
    std::vector<std::vector<int>> arcClauses;  // literals +-(arc index + 1)
    // Over the arcs alone, without the vertex variables: no path visits
    // both (a clause "not a or not b" per arc a into one and b into the
    // other), and at most k of these vertices (a clause of negated arcs for
    // each k + 1 of them and each choice of an arc into each). Neither
    // names the source, which no arc enters.
    std::vector<std::pair<int, int>> arcPairs;
    std::vector<AtMost> arcAtMost;
    bool empty() const {
        return pairs.empty() && triples.empty() && atMost.empty() && visit.empty() && arcClauses.empty() &&
               arcPairs.empty() && arcAtMost.empty();
    }
};

struct Settings {
    int source = 0, target = 0;  // 0-based; ignored in all-pairs mode
    bool allPairs = false;
    int maxLen = -1;  // at most this many arcs; negative: no bound
    Amo amo = Amo::Mixed;
    Acyclic acyclic = Acyclic::Ranks;
    uint64_t shuffleSeed = 0;  // 0: variables and clauses in construction order
    // Source to target: a walk encoding instead of the above: arcs into s
    // and out of t false, s has an out-arc and t an in-arc, at most one arc
    // into each vertex, an arc into v != t implies an arc out of v, and
    // y(v) <-> some arc into v (y(s) true); no at-most-one out, no flow into
    // a vertex left, nothing against cycles (the count is of walks from s,
    // which these make simple paths to t). A bound is an at-most-L
    // sequential counter over all arc variables.
    bool walk = false;
    // The exactly-one sets (the source choice in all-pairs mode, a vertex's
    // one-hot positions) with their at-least-one over the at-most-one's own
    // auxiliaries where the style has them (Builder::exactlyOne).
    bool exactlyOneOverCounter = false;
    LengthCounter lengthCounter = LengthCounter::Sequential;
};

struct Formula {
    int nVars = 0;
    std::vector<std::vector<int>> clauses;  // DIMACS literals
    std::vector<int> arcVar;                // per arc, 1-based
    std::vector<int> onVar;                 // per vertex: y(v)
    std::vector<int> sourceVar;             // all-pairs mode: per vertex z(v)
    std::vector<int> mapArcOrder;           // the order in which the map lists the arcs
    int bound = 0;                          // the map's "l" line
};

namespace detail {

class Builder {
public:
    Formula& f;
    Amo amo;
    bool exactlyOneOverCounter = false;
    Builder(Formula& formula, Amo a) : f(formula), amo(a) {}
    int newVar() { return ++f.nVars; }
    void add(std::vector<int> c) { f.clauses.push_back(std::move(c)); }

    void atMostOne(const std::vector<int>& lits) {
        size_t k = lits.size();
        if (k <= 1) return;
        if (amo == Amo::Pairwise || ((amo == Amo::Mixed || amo == Amo::Commander) && k <= 4)) {
            for (size_t i = 0; i < k; i++)
                for (size_t j = i + 1; j < k; j++) add({-lits[i], -lits[j]});
            return;
        }
        if (amo == Amo::Binary) {
            int bits = 0;
            while ((size_t{1} << bits) < k) bits++;
            std::vector<int> b;
            for (int j = 0; j < bits; j++) b.push_back(newVar());
            for (size_t i = 0; i < k; i++)
                for (int j = 0; j < bits; j++) add({-lits[i], (i >> j & 1) ? b[j] : -b[j]});
            return;
        }
        if (amo == Amo::Bimander) {
            const size_t groups = (k + 1) / 2;
            int bits = 0;
            while ((size_t{1} << bits) < groups) bits++;
            std::vector<int> b;
            for (int j = 0; j < bits; j++) b.push_back(newVar());
            for (size_t i = 0; i < k; i++) {
                if (i % 2 == 0 && i + 1 < k) add({-lits[i], -lits[i + 1]});
                for (int j = 0; j < bits; j++) add({-lits[i], (i / 2 >> j & 1) ? b[j] : -b[j]});
            }
            return;
        }
        if (amo == Amo::Commander) {
            std::vector<int> commanders;
            for (size_t g = 0; g < k; g += 3) {
                std::vector<int> group(lits.begin() + g, lits.begin() + std::min(k, g + 3));
                int c = newVar();
                std::vector<int> some{-c};
                for (size_t i = 0; i < group.size(); i++) {
                    add({-group[i], c});
                    some.push_back(group[i]);
                    for (size_t j = i + 1; j < group.size(); j++) add({-group[i], -group[j]});
                }
                add(some);
                commanders.push_back(c);
            }
            atMostOne(commanders);
            return;
        }
        if (amo == Amo::Totalizer) {
            totalizerOne(lits, 0, k);
            return;
        }
        atMostK(lits, 1);
    }

    // Exactly one of lits where `guard` (a literal, 0 for always): the
    // at-most-one, and the at-least-one "not guard, or some literal". With
    // exactlyOneOverCounter, the styles that can write the at-least-one over
    // their own auxiliaries do: the sequential counter and the totalizer
    // define their sums both ways ("sum -> sum before or own literal",
    // "node -> some child") and name the last sum and the last literal, or
    // the root's children; the commander names the commanders.
    void exactlyOne(const std::vector<int>& lits, int guard) {
        std::vector<int> some;
        if (guard != 0) some.push_back(-guard);
        const size_t k = lits.size();
        const bool counter = amo == Amo::Sequential || (amo == Amo::Mixed && k > 4);
        if (!exactlyOneOverCounter || k <= 1 || !(counter || amo == Amo::Commander || amo == Amo::Totalizer)) {
            some.insert(some.end(), lits.begin(), lits.end());
            add(some);
            atMostOne(lits);
            return;
        }
        if (counter) {
            // s[i] = "one of the first i + 1 literals", both ways.
            std::vector<int> sum(k - 1);
            for (int& x : sum) x = newVar();
            add({-lits[0], sum[0]});
            add({-sum[0], lits[0]});
            for (size_t i = 1; i + 1 < k; i++) {
                add({-lits[i], sum[i]});
                add({-sum[i - 1], sum[i]});
                add({-lits[i], -sum[i - 1]});
                add({-sum[i], sum[i - 1], lits[i]});
            }
            add({-lits[k - 1], -sum[k - 2]});
            some.push_back(sum[k - 2]);
            some.push_back(lits[k - 1]);
        } else if (amo == Amo::Commander) {
            if (k <= 4) {
                some.insert(some.end(), lits.begin(), lits.end());
                add(some);
                atMostOne(lits);
                return;
            }
            std::vector<int> commanders;
            for (size_t g = 0; g < k; g += 3) {
                std::vector<int> group(lits.begin() + static_cast<long>(g), lits.begin() + static_cast<long>(std::min(k, g + 3)));
                int c = newVar();
                std::vector<int> below{-c};
                for (size_t i = 0; i < group.size(); i++) {
                    add({-group[i], c});
                    below.push_back(group[i]);
                    for (size_t j = i + 1; j < group.size(); j++) add({-group[i], -group[j]});
                }
                add(below);
                commanders.push_back(c);
            }
            atMostOne(commanders);
            some.insert(some.end(), commanders.begin(), commanders.end());
        } else {
            const size_t mid = k / 2;
            const int l = totalizerOne(lits, 0, mid, true), r = totalizerOne(lits, mid, k, true);
            add({-l, -r});
            some.push_back(l);
            some.push_back(r);
        }
        add(some);
    }

    // The totalizer's node over lits[from, to) cut at one: a literal true
    // when some literal below is (the leaf itself for one), its two
    // children never both; `bothWays` also makes it true only then.
    int totalizerOne(const std::vector<int>& lits, size_t from, size_t to, bool bothWays = false) {
        if (to - from == 1) return lits[from];
        size_t mid = from + (to - from) / 2;
        int l = totalizerOne(lits, from, mid, bothWays), r = totalizerOne(lits, mid, to, bothWays);
        add({-l, -r});
        if (from == 0 && to == lits.size()) return 0;  // the root's value is not needed
        int o = newVar();
        add({-l, o});
        add({-r, o});
        if (bothWays) add({-o, l, r});
        return o;
    }

    // "At most k" (1 <= k) as a totalizer: a balanced tree over x whose node
    // has outputs 1..min(leaves, k), "at least i of my leaves", implied from
    // its children's; at every node the overflow "not A_p or not B_q" for
    // p + q = k + 1; the root has no outputs.
    void atMostKTotalizer(const std::vector<int>& x, int k) {
        if (k >= static_cast<int>(x.size())) return;
        if (k <= 0) {
            for (int l : x) add({-l});
            return;
        }
        totalizerK(x, 0, x.size(), k, true);
    }
    std::vector<int> totalizerK(const std::vector<int>& x, size_t from, size_t to, int k, bool root) {
        if (to - from == 1) return {x[from]};
        const size_t mid = from + (to - from) / 2;
        const std::vector<int> a = totalizerK(x, from, mid, k, false), b = totalizerK(x, mid, to, k, false);
        std::vector<int> out;
        if (!root)
            for (int i = 0; i < std::min(static_cast<int>(to - from), k); i++) out.push_back(newVar());
        for (size_t i = 0; i < a.size() && !root; i++) add({-a[i], out[i]});
        for (size_t j = 0; j < b.size() && !root; j++) add({-b[j], out[j]});
        for (size_t p = 1; p <= a.size(); p++)
            for (size_t q = 1; q <= b.size(); q++) {
                const int sum = static_cast<int>(p + q);
                if (sum == k + 1) add({-a[p - 1], -b[q - 1]});
                else if (sum <= k && !root) add({-a[p - 1], -b[q - 1], out[static_cast<size_t>(sum) - 1]});
            }
        return out;
    }

    // Sinz's sequential counter: s(i,j) = "at least j of the first i+1
    // literals are true", forced upwards only.
    void atMostK(const std::vector<int>& x, int k) {
        int n = static_cast<int>(x.size());
        if (k >= n) return;
        if (k <= 0) {
            for (int l : x) add({-l});
            return;
        }
        std::vector<std::vector<int>> s(n - 1, std::vector<int>(k));
        for (auto& row : s)
            for (int& v : row) v = newVar();
        add({-x[0], s[0][0]});
        for (int j = 1; j < k; j++) add({-s[0][j]});
        for (int i = 1; i < n - 1; i++) {
            add({-x[i], s[i][0]});
            add({-s[i - 1][0], s[i][0]});
            for (int j = 1; j < k; j++) {
                add({-x[i], -s[i - 1][j - 1], s[i][j]});
                add({-s[i - 1][j], s[i][j]});
            }
            add({-x[i], -s[i - 1][k - 1]});
        }
        add({-x[n - 1], -s[n - 2][k - 1]});
    }
};

// Order-encoded levels 1..P of a vertex: lits[k - 1] = "value >= k".
struct OrderVars {
    std::vector<std::vector<int>> ge;  // per vertex, empty when the vertex has none
    // "value(v) >= k" as a literal; 0 for constant true (k <= 0), and
    // kFalse for constant false (above the top or a vertex without levels).
    static const int kFalse = 0x7fffffff;
    int lit(int v, int k) const {
        if (k <= 0) return 0;
        if (k > static_cast<int>(ge[v].size())) return kFalse;
        return ge[v][k - 1];
    }
};

// Appends the literal l (or its negation) of an order-encoded level to the
// clause c. A constant false literal is left out; a constant true one
// satisfies the clause, and then the result is false: drop the clause.
inline bool appendLiteral(std::vector<int>& c, int l, bool negate) {
    bool constantTrue = l == 0, constantFalse = l == OrderVars::kFalse;
    if (constantTrue || constantFalse) return constantTrue == negate;
    c.push_back(negate ? -l : l);
    return true;
}

}  // namespace detail

// The length bound over every arc, as the settings write it.
inline void lengthBound(detail::Builder& b, const std::vector<int>& arcs, const Settings& set) {
    if (set.lengthCounter == LengthCounter::Totalizer) b.atMostKTotalizer(arcs, set.maxLen);
    else b.atMostK(arcs, set.maxLen);
}

// Encodes the admissible paths of g under `set` and `side`.
inline Formula encode(const Graph& g, const Settings& set, const SideConstraints& side = SideConstraints()) {
    using detail::OrderVars;
    Formula f;
    detail::Builder b(f, set.amo);
    b.exactlyOneOverCounter = set.exactlyOneOverCounter;
    const int n = g.n, m = static_cast<int>(g.arcs.size());
    const int s = set.source, t = set.target;
    const bool ap = set.allPairs;
    for (int i = 0; i < m; i++) f.arcVar.push_back(b.newVar());
    for (int v = 0; v < n; v++) f.onVar.push_back(b.newVar());
    if (ap)
        for (int v = 0; v < n; v++) f.sourceVar.push_back(b.newVar());
    std::vector<std::vector<int>> in(n), out(n);
    for (int i = 0; i < m; i++) {
        out[g.arcs[i].first].push_back(f.arcVar[i]);
        in[g.arcs[i].second].push_back(f.arcVar[i]);
    }
    const int top = set.maxLen >= 0 && set.maxLen < n - 1 ? set.maxLen : std::max(n - 1, 0);
    f.bound = top;

    if (set.walk && !ap && s != t) {
        for (int a : in[s]) b.add({-a});
        for (int a : out[t]) b.add({-a});
        b.add(out[s]);
        b.add(in[t]);
        for (int v = 0; v < n; v++) {
            b.atMostOne(in[v]);
            if (v != t)
                for (int a : in[v]) {
                    std::vector<int> c{-a};
                    c.insert(c.end(), out[v].begin(), out[v].end());
                    b.add(c);
                }
            int y = f.onVar[v];
            if (v == s) {
                b.add({y});
                continue;
            }
            std::vector<int> c{-y};
            c.insert(c.end(), in[v].begin(), in[v].end());
            for (int a : in[v]) b.add({-a, y});
            b.add(c);
        }
        if (set.maxLen >= 0) lengthBound(b, f.arcVar, set);
    } else if (!ap && s == t) {
        // Only the empty path.
        for (int a : f.arcVar) b.add({-a});
        for (int v = 0; v < n; v++) b.add({v == s ? f.onVar[v] : -f.onVar[v]});
    } else {
        if (!ap) {
            for (int a : in[s]) b.add({-a});
            for (int a : out[t]) b.add({-a});
            b.add(out[s]);
            b.add(in[t]);
            for (int v = 0; v < n; v++) {
                if (v != t)
                    for (int a : in[v]) {
                        std::vector<int> c{-a};
                        c.insert(c.end(), out[v].begin(), out[v].end());
                        b.add(c);
                    }
                if (v != s)
                    for (int a : out[v]) {
                        std::vector<int> c{-a};
                        c.insert(c.end(), in[v].begin(), in[v].end());
                        b.add(c);
                    }
            }
        } else {
            b.exactlyOne(f.sourceVar, 0);
            for (int v = 0; v < n; v++) {
                for (int a : in[v]) b.add({-f.sourceVar[v], -a});
                for (int a : out[v]) {
                    std::vector<int> c{-a, f.sourceVar[v]};
                    c.insert(c.end(), in[v].begin(), in[v].end());
                    b.add(c);
                }
            }
        }
        for (int v = 0; v < n; v++) {
            b.atMostOne(in[v]);
            b.atMostOne(out[v]);
        }
        // y(v) <-> v is on the path.
        for (int v = 0; v < n; v++) {
            int y = f.onVar[v];
            std::vector<int> c{-y};
            if (ap) {
                c.push_back(f.sourceVar[v]);
                b.add({-f.sourceVar[v], y});
            } else {
                c.insert(c.end(), out[v].begin(), out[v].end());
                for (int a : out[v]) b.add({-a, y});
            }
            c.insert(c.end(), in[v].begin(), in[v].end());
            for (int a : in[v]) b.add({-a, y});
            b.add(c);
        }

        // Refuting cycles, and the bound.
        if (set.acyclic == Acyclic::OneHot || set.acyclic == Acyclic::Steps) {
            // x[v][k], k = 0..top; only the source sits at 0 (in all-pairs mode
            // x(v,0) <-> z(v)).
            std::vector<std::vector<int>> x(n);
            for (int v = 0; v < n; v++) {
                for (int k = 0; k <= top; k++) {
                    bool allowed = ap ? true : (k == 0) == (v == s);
                    x[v].push_back(allowed ? b.newVar() : 0);
                }
                std::vector<int> all;
                for (int k = 0; k <= top; k++)
                    if (x[v][k]) all.push_back(x[v][k]), b.add({-x[v][k], f.onVar[v]});
                b.exactlyOne(all, f.onVar[v]);
                if (ap) b.add({-f.sourceVar[v], x[v][0]}), b.add({-x[v][0], f.sourceVar[v]});
            }
            if (set.acyclic == Acyclic::OneHot) {
                for (int i = 0; i < m; i++) {
                    int a = f.arcVar[i], u = g.arcs[i].first, v = g.arcs[i].second;
                    for (int k = 0; k <= top; k++) {
                        if (!x[u][k]) continue;
                        if (k == top || !x[v][k + 1])
                            b.add({-a, -x[u][k]});
                        else
                            b.add({-a, -x[u][k], x[v][k + 1]});
                    }
                }
            } else {
                std::vector<std::vector<std::vector<int>>> entered(n, std::vector<std::vector<int>>(top + 1));
                std::vector<std::vector<int>> stepsAt(top + 1);
                for (int i = 0; i < m; i++) {
                    int a = f.arcVar[i], u = g.arcs[i].first, v = g.arcs[i].second;
                    std::vector<int> some{-a};
                    for (int k = 0; k < top; k++) {
                        if (!x[u][k] || !x[v][k + 1]) continue;
                        int st = b.newVar();
                        b.add({-st, a});
                        b.add({-st, x[u][k]});
                        b.add({-st, x[v][k + 1]});
                        some.push_back(st);
                        entered[v][k + 1].push_back(st);
                        stepsAt[k].push_back(st);
                    }
                    b.add(some);
                }
                for (int v = 0; v < n; v++)
                    for (int k = 1; k <= top; k++) {
                        if (!x[v][k]) continue;
                        std::vector<int> c{-x[v][k]};
                        c.insert(c.end(), entered[v][k].begin(), entered[v][k].end());
                        b.add(c);
                    }
                for (const auto& at : stepsAt) b.atMostOne(at);
            }
        } else {
            const bool positions = set.acyclic == Acyclic::Positions;
            const int levels = positions ? top : std::max(n - 1, 0);
            OrderVars ov;
            ov.ge.resize(n);
            for (int v = 0; v < n; v++) {
                if (positions && !ap && v == s) continue;  // the source sits at 0
                for (int k = 1; k <= levels; k++) ov.ge[v].push_back(b.newVar());
                for (int k = 2; k <= levels; k++) b.add({-ov.ge[v][k - 1], ov.ge[v][k - 2]});
                if (positions && levels > 0) {
                    b.add({f.onVar[v], -ov.ge[v][0]});               // off the path: 0
                    if (ap) b.add({-f.sourceVar[v], -ov.ge[v][0]});  // the source: 0
                }
            }
            for (int i = 0; i < m; i++) {
                int a = f.arcVar[i], u = g.arcs[i].first, v = g.arcs[i].second;
                // value(v) >= k whenever value(u) >= k - 1, for k = 1..levels + 1.
                for (int k = 1; k <= levels + 1; k++) {
                    std::vector<int> c{-a};
                    if (detail::appendLiteral(c, ov.lit(u, k - 1), true) &&
                        detail::appendLiteral(c, ov.lit(v, k), false))
                        b.add(c);
                }
                if (positions)  // and value(v) >= k only when value(u) >= k - 1
                    for (int k = 1; k <= levels; k++) {
                        std::vector<int> c{-a};
                        if (detail::appendLiteral(c, ov.lit(u, k - 1), false) &&
                            detail::appendLiteral(c, ov.lit(v, k), true))
                            b.add(c);
                    }
            }
            if (!positions && set.maxLen >= 0) lengthBound(b, f.arcVar, set);
        }
    }

    for (const auto& p : side.pairs) b.add({-f.onVar[p.first], -f.onVar[p.second]});
    for (const auto& tr : side.triples) {
        std::vector<int> c;
        for (int v : tr) c.push_back(-f.onVar[v]);
        b.add(c);
    }
    for (const auto& am : side.atMost) {
        std::vector<int> lits;
        for (int v : am.vertices) lits.push_back(f.onVar[v]);
        b.atMostK(lits, am.k);
    }
    for (int v : side.visit) b.add({f.onVar[v]});
    for (const auto& c : side.arcClauses) {
        std::vector<int> d;
        for (int l : c) d.push_back(l > 0 ? f.arcVar[l - 1] : -f.arcVar[-l - 1]);
        b.add(d);
    }
    for (const auto& p : side.arcPairs)
        for (int a : in[p.first])
            for (int c : in[p.second]) b.add({-a, -c});
    for (const auto& am : side.arcAtMost) {
        // Each k + 1 of the vertices (a bit mask), and each choice of an arc
        // into each of them.
        const int size = static_cast<int>(am.vertices.size());
        for (uint32_t mask = 0; size < 20 && mask < (uint32_t{1} << size); mask++) {
            if (__builtin_popcount(mask) != am.k + 1) continue;
            std::vector<int> chosen;
            for (int i = 0; i < size; i++)
                if (mask >> i & 1) chosen.push_back(am.vertices[i]);
            std::vector<size_t> pick(chosen.size(), 0);
            bool none = false;
            for (int v : chosen) none = none || in[v].empty();
            while (!none) {
                std::vector<int> c;
                for (size_t i = 0; i < chosen.size(); i++) c.push_back(-in[chosen[i]][pick[i]]);
                b.add(c);
                size_t i = 0;
                while (i < chosen.size() && ++pick[i] == in[chosen[i]].size()) pick[i++] = 0;
                if (i == chosen.size()) break;
            }
        }
    }

    for (int i = 0; i < m; i++) f.mapArcOrder.push_back(i);
    if (set.shuffleSeed != 0) {
        Rng rng(set.shuffleSeed);
        std::vector<int> perm(f.nVars + 1);
        for (int v = 0; v <= f.nVars; v++) perm[v] = v;
        std::vector<int> tail(perm.begin() + 1, perm.end());
        rng.shuffle(tail);
        std::copy(tail.begin(), tail.end(), perm.begin() + 1);
        auto map = [&](int l) { return l > 0 ? perm[l] : -perm[-l]; };
        for (auto& c : f.clauses) {
            for (int& l : c) l = map(l);
            rng.shuffle(c);
        }
        rng.shuffle(f.clauses);
        for (int& a : f.arcVar) a = perm[a];
        for (int& y : f.onVar) y = perm[y];
        for (int& z : f.sourceVar) z = perm[z];
        rng.shuffle(f.mapArcOrder);
    }
    return f;
}

// Random side constraints among the vertices other than `avoid1` and `avoid2`
// (the source and the target, which every path visits): distinct pairs,
// distinct triples, and classes of `classSize` vertices with their k.
inline SideConstraints randomConstraints(int n, int nPairs, int nTriples,
                                         const std::vector<std::pair<int, int>>& classes, uint64_t seed, int avoid1,
                                         int avoid2) {
    SideConstraints sc;
    std::vector<int> cand;
    for (int v = 0; v < n; v++)
        if (v != avoid1 && v != avoid2) cand.push_back(v);
    Rng rng(seed);
    auto pick = [&](int k) {
        std::vector<int> c = cand;
        for (int i = 0; i < k; i++) std::swap(c[i], c[i + rng.below(c.size() - i)]);
        c.resize(k);
        std::sort(c.begin(), c.end());
        return c;
    };
    if (cand.size() >= 2)
        for (int i = 0; i < nPairs; i++) {
            std::vector<int> p = pick(2);
            std::pair<int, int> pr{p[0], p[1]};
            if (std::find(sc.pairs.begin(), sc.pairs.end(), pr) == sc.pairs.end()) sc.pairs.push_back(pr);
        }
    if (cand.size() >= 3)
        for (int i = 0; i < nTriples; i++) {
            std::vector<int> tr = pick(3);
            if (std::find(sc.triples.begin(), sc.triples.end(), tr) == sc.triples.end()) sc.triples.push_back(tr);
        }
    for (const auto& kc : classes) {
        int size = std::min<int>(kc.second, static_cast<int>(cand.size()));
        sc.atMost.push_back({kc.first, pick(size)});
    }
    return sc;
}

inline void writeCnf(std::ostream& out, const Formula& f, const std::string& comment) {
    out << "c " << comment << "\n";
    out << "p cnf " << f.nVars << " " << f.clauses.size() << "\n";
    for (const auto& c : f.clauses) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
}

// The graph map: "p map N M", "VAR FROM TO" per arc, "t S T" (not in
// all-pairs mode), "l L", and in all-pairs mode "s VAR V" per vertex.
inline void writeMap(std::ostream& out, const Graph& g, const Formula& f, const Settings& set) {
    out << "p map " << g.n << " " << g.arcs.size() << "\n";
    for (int i : f.mapArcOrder) out << f.arcVar[i] << " " << g.arcs[i].first + 1 << " " << g.arcs[i].second + 1 << "\n";
    if (!set.allPairs) out << "t " << set.source + 1 << " " << set.target + 1 << "\n";
    out << "l " << f.bound << "\n";
    if (set.allPairs)
        for (int v = 0; v < g.n; v++) out << "s " << f.sourceVar[v] << " " << v + 1 << "\n";
}

// The constraints as the DFS peers read them: "pair U V", "triple U V W",
// "atmost K V...", 1-based. The peers know no must-visit vertices nor arc
// clauses; the benchmark draws none.
inline void writeSide(std::ostream& out, const SideConstraints& sc) {
    for (const auto& p : sc.pairs) out << "pair " << p.first + 1 << " " << p.second + 1 << "\n";
    for (const auto& tr : sc.triples) out << "triple " << tr[0] + 1 << " " << tr[1] + 1 << " " << tr[2] + 1 << "\n";
    for (const auto& am : sc.atMost) {
        out << "atmost " << am.k;
        for (int v : am.vertices) out << " " << v + 1;
        out << "\n";
    }
    for (const auto& p : sc.arcPairs) out << "pair " << p.first + 1 << " " << p.second + 1 << "\n";
    for (const auto& am : sc.arcAtMost) {
        out << "atmost " << am.k;
        for (int v : am.vertices) out << " " << v + 1;
        out << "\n";
    }
}

}  // namespace Foreign

#endif
