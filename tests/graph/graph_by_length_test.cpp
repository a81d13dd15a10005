// Paths by length in the graph engine, against brute force: random small
// multigraphs (directed and undirected, parallel arcs, self-loops, s = t),
// source to target and all pairs, bounded and not, with forced prefixes,
// removed arcs, excluded sources and side clauses; chains of blocks whose
// counts multiply as polynomials at the cut vertices; and the driver's
// "c o length K: N" lines for the graph engine, alone and as the frontier
// engine's fallback, equal to the frontier engine's own.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graph/GraphCache.h"
#include "graph/GraphCounter.h"
#include "support/BruteForcePaths.h"
#include "support/Run.h"

using Quodrel::GraphCounter;
using Quodrel::PathProblem;
using testsupport::lines;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kCases = 100;
#else
const int kCases = 600;
#endif

// The brute force's paths of each length, without trailing zeros (at least
// the entry of length 0).
std::vector<mpz_class> bruteLengths(const PathProblem& p) {
    testsupport::PathQuery q;
    q.g.nVertices = p.nVertices;
    for (size_t a = 0; a < p.arcFrom.size(); a++) q.addArc(p.arcFrom[a], p.arcTo[a]);
    q.source = p.allPairs ? -1 : p.source;
    q.target = p.allPairs ? -1 : p.target;
    q.maxLen = p.maxLen;
    q.removed = p.arcRemoved;
    q.sourceAllowed = p.sourceAllowed;
    q.prefixStart = p.prefixStart;
    q.prefix = p.prefixArcs;
    q.clauses = p.sideClauses;
    std::vector<mpz_class> by(1, 0);
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& path) {
        if (by.size() <= path.arcs.size()) by.resize(path.arcs.size() + 1, 0);
        by[path.arcs.size()] += 1;
    });
    return by;
}

PathProblem randomProblem(std::mt19937_64& rng, int index) {
    PathProblem p;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const int n = 1 + pick(9);
    p.nVertices = n;
    const bool undirected = pick(2) == 0;
    for (int i = pick(3 * n + 1); i > 0; i--) {
        int u = pick(n), v = pick(n);
        if (u == v && pick(4) != 0) v = (v + 1) % n;
        p.arcFrom.push_back(u), p.arcTo.push_back(v);
        if (undirected) p.arcFrom.push_back(v), p.arcTo.push_back(u);
        if (pick(6) == 0) p.arcFrom.push_back(u), p.arcTo.push_back(v);
    }
    p.allPairs = index % 3 == 2;
    p.source = pick(n);
    p.target = pick(5) == 0 ? p.source : pick(n);
    p.maxLen = pick(2) == 0 ? pick(n + 1) : n + pick(3);
    const int m = static_cast<int>(p.arcFrom.size());
    if (pick(4) == 0 && m > 0) {  // a cube: removed arcs, a forced prefix or excluded sources
        p.arcRemoved.assign(p.arcFrom.size(), 0);
        for (int a = 0; a < m; a++) p.arcRemoved[static_cast<size_t>(a)] = pick(6) == 0;
        p.prefixStart = p.allPairs ? pick(n) : p.source;
        for (int a = 0; a < m; a++)
            if (p.arcFrom[static_cast<size_t>(a)] == p.prefixStart && !p.arcRemoved[static_cast<size_t>(a)]) {
                p.prefixArcs.push_back(a);
                break;
            }
        if (p.allPairs && pick(2) == 0) {
            p.prefixStart = -1;
            p.prefixArcs.clear();
            p.sourceAllowed.assign(static_cast<size_t>(n), 1);
            for (int v = 0; v < n; v++) p.sourceAllowed[static_cast<size_t>(v)] = pick(3) != 0;
        }
    }
    if (!p.allPairs && m > 0 && pick(3) == 0)
        for (int k = 1 + pick(3); k > 0; k--) {
            std::vector<int> clause;
            for (int j = 1 + pick(2); j > 0; j--) clause.push_back((pick(3) ? -1 : 1) * (1 + pick(m)));
            p.sideClauses.push_back(clause);
        }
    return p;
}

std::string describe(const PathProblem& p, int index) {
    return "case " + std::to_string(index) + ": n=" + std::to_string(p.nVertices) +
           " arcs=" + std::to_string(p.arcFrom.size()) +
           (p.allPairs ? " all-pairs" : " s=" + std::to_string(p.source) + " t=" + std::to_string(p.target)) +
           " maxLen=" + std::to_string(p.maxLen) + " prefix=" + std::to_string(p.prefixArcs.size()) +
           " clauses=" + std::to_string(p.sideClauses.size());
}

struct Outcome {
    mpz_class total;
    std::vector<mpz_class> byLength;
};

Outcome graphLengths(const PathProblem& p, bool cache, uint64_t budget) {
    volatile bool flag = false;
    GraphCounter g(p, cache, budget, &flag, true);
    Outcome o;
    EXPECT_TRUE(g.count(o.total));
    o.byLength = g.byLength;
    return o;
}

}  // namespace

TEST(GraphByLength, RandomMultigraphsMatchBruteForce) {
    std::mt19937_64 rng(20261216);
    for (int i = 0; i < kCases; i++) {
        const PathProblem p = randomProblem(rng, i);
        const std::vector<mpz_class> want = bruteLengths(p);
        mpz_class wantTotal = 0;
        for (const mpz_class& c : want) wantTotal += c;
        for (uint64_t budget : {64ull << 20, 1ull}) {
            const Outcome o = graphLengths(p, true, budget);
            ASSERT_EQ(o.byLength, want) << describe(p, i) << " budget " << budget;
            ASSERT_EQ(o.total, wantTotal) << describe(p, i);
        }
        ASSERT_EQ(graphLengths(p, false, 0).byLength, want) << describe(p, i) << " no cache";
    }
}

// A chain of blocks joined at cut vertices, each block a cycle with its two
// ways round of different lengths, some doubled by parallel arcs: the count
// is the product of the blocks' polynomials, with and without a bound that
// cuts the longest combinations off.
TEST(GraphByLength, CutVertexProductsAreConvolutions) {
    PathProblem p;
    const int sizes[] = {3, 4, 5, 3, 6};
    int at = 0;
    p.nVertices = 1;
    for (int k = 0; k < 5; k++) {
        const int len = sizes[k];  // a cycle of `len` vertices through `at` and the next cut vertex
        const int first = p.nVertices;
        p.nVertices += len - 1;
        std::vector<int> ring = {at};
        for (int i = 0; i < len - 1; i++) ring.push_back(first + i);
        for (int i = 0; i < len; i++) {
            const int u = ring[static_cast<size_t>(i)], v = ring[static_cast<size_t>((i + 1) % len)];
            p.arcFrom.push_back(u), p.arcTo.push_back(v);
            p.arcFrom.push_back(v), p.arcTo.push_back(u);
            if (k % 2 == 1 && i == 0) p.arcFrom.push_back(u), p.arcTo.push_back(v);
        }
        at = ring[static_cast<size_t>(len / 2)];  // the next cut vertex, halfway round
    }
    p.source = 0;
    p.target = at;
    for (int bound : {p.nVertices, 12, 9}) {
        p.maxLen = bound;
        const std::vector<mpz_class> want = bruteLengths(p);
        EXPECT_GT(want.size(), 2u);
        for (bool cache : {true, false}) EXPECT_EQ(graphLengths(p, cache, 64ull << 20).byLength, want) << bound;
    }
}

// The driver: -by-length with the graph engine prints the frontier engine's
// lines, and so does the graph engine when it takes over from a frontier
// engine that runs out of its budget.
TEST(GraphByLength, DriverLinesMatchTheFrontierEngine) {
    TempDir dir;
    const std::string encode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
    ASSERT_EQ(runProgram(encode, {"-grid=4", "-maxlen=10", dir.file("g4")}).status, 0);
    ASSERT_EQ(runProgram(encode, {"-random-n=26", "-random-m=52", "-undirected", "-seed=1", dir.file("r")}).status, 0);
    auto tail = [](const std::string& out) {
        std::vector<std::string> got;
        for (const std::string& l : lines(out))
            if (l.compare(0, 11, "c o length ") == 0 || l.find(" path count ") != std::string::npos) got.push_back(l);
        return got;
    };
    for (const char* stem : {"g4", "r"}) {
        const std::string cnf = dir.file(std::string(stem) + ".cnf"), map = dir.file(std::string(stem) + ".map");
        auto frontier = runProgram(QUODREL_BIN, {"-by-length", "-engine=frontier", cnf, map});
        auto graph = runProgram(QUODREL_BIN, {"-by-length", "-engine=graph", cnf, map});
        ASSERT_EQ(frontier.status, 0) << frontier.err;
        ASSERT_EQ(graph.status, 0) << graph.err;
        EXPECT_NE(graph.out.find("c o cache key: graph ("), std::string::npos) << graph.out;
        EXPECT_GT(tail(graph.out).size(), 3u);
        EXPECT_EQ(tail(graph.out), tail(frontier.out)) << stem;
    }
    // A frontier budget of 1 MB is too small for the tables of the complete
    // graph on 12 vertices (its frontier is the whole graph).
    ASSERT_EQ(runProgram(encode, {"-random-n=12", "-random-m=66", "-undirected", "-seed=1", dir.file("k")}).status, 0);
    auto fallback = runProgram(QUODREL_BIN, {"-by-length", "-engine=frontier", "-cs=1", dir.file("k.cnf"), dir.file("k.map")});
    auto graph = runProgram(QUODREL_BIN, {"-by-length", "-engine=graph", dir.file("k.cnf"), dir.file("k.map")});
    ASSERT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_NE(fallback.out.find("c o cache key: graph (the frontier tables would pass 1 MB)"), std::string::npos)
        << fallback.out;
    EXPECT_EQ(fallback.err.find("without the lengths"), std::string::npos) << fallback.err;
    EXPECT_EQ(tail(fallback.out), tail(graph.out));
}

// The cache's lists read back exactly: zeros around the counts, counts past
// 2^63 next to small ones, an all-zero list, across reductions.
TEST(GraphByLength, CachedListsRoundTrip) {
    Quodrel::GraphCache c;
    c.init(1, 16 * 1024, true);
    const mpz_class big("98765432109876543210987654321");
    std::vector<mpz_class> out(6);
    for (uint64_t i = 0; i < 3000; i++) {
        std::vector<mpz_class> v(6, 0);
        if (i % 5 != 0) v[1 + i % 3] = static_cast<unsigned long>(i);
        if (i % 7 == 0) v[4] = big + i;
        const uint32_t tail[2] = {static_cast<uint32_t>(i), 0};
        c.store(&i, tail, 2, v.data(), v.size(), true);
        const uint64_t* w = c.find(&i, tail, 2);
        ASSERT_NE(w, nullptr);
        c.list(*w, out.data());
        ASSERT_EQ(out, v) << i;
    }
    EXPECT_GT(c.reductions, 0u);
}
