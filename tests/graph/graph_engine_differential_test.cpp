// The graph-key engine against brute force: random small multigraphs
// (directed and undirected, parallel arcs, self-loops), source to target and
// all pairs, with and without a length bound, with cube-like restrictions
// (a forced arc prefix, removed arcs, excluded sources), with the cache on,
// off and forced to empty itself constantly. A deliberately wrong key must
// be caught by the same comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graph/GraphCounter.h"
#include "support/BruteForcePaths.h"
#include "support/GraphEngineRuns.h"

using Quodrel::GraphCounter;
using Quodrel::PathProblem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kCases = 120;
#else
const int kCases = 1000;
#endif

struct Case {
    PathProblem p;
    std::vector<int> prefixArcs;  // arc indices of the forced prefix
    std::string describe;
};

// The case's paths by brute force: from each allowed source, to the target
// only (single source) or ending anywhere (all pairs), at most maxLen arcs,
// avoiding removed arcs, starting with the prefix arcs and satisfying the
// side clauses.
mpz_class bruteCount(const Case& c) {
    const PathProblem& p = c.p;
    testsupport::PathQuery q;
    q.g.nVertices = p.nVertices;
    for (size_t a = 0; a < p.arcFrom.size(); a++) q.addArc(p.arcFrom[a], p.arcTo[a]);
    q.source = p.allPairs ? -1 : p.source;
    q.target = p.allPairs ? -1 : p.target;
    q.maxLen = p.maxLen;
    q.removed = p.arcRemoved;
    q.sourceAllowed = p.sourceAllowed;
    q.prefixStart = p.prefixStart;
    q.prefix = c.prefixArcs;
    q.clauses = p.sideClauses;
    return testsupport::bruteForceCount(q);
}

Case randomCase(std::mt19937_64& rng, int index) {
    Case c;
    PathProblem& p = c.p;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    p.nVertices = 1 + pick(10);
    int n = p.nVertices;
    bool undirected = pick(2) == 0;
    int m = pick(3 * n + 1);
    for (int i = 0; i < m; i++) {
        int u = pick(n), v = pick(n);
        if (u == v && pick(4) != 0) v = (v + 1) % n;  // a few self-loops
        p.arcFrom.push_back(u);
        p.arcTo.push_back(v);
        if (undirected) {
            p.arcFrom.push_back(v);
            p.arcTo.push_back(u);
        }
        if (pick(6) == 0) {  // a parallel arc
            p.arcFrom.push_back(u);
            p.arcTo.push_back(v);
        }
    }
    p.allPairs = index % 3 == 2;
    p.source = pick(n);
    p.target = pick(4) == 0 ? p.source : pick(n);
    p.maxLen = pick(3) == 0 ? pick(n + 1) : n + pick(3);
    // Cube-like restrictions on a third of the cases.
    if (pick(3) == 0) {
        p.arcRemoved.assign(p.arcFrom.size(), 0);
        for (size_t a = 0; a < p.arcFrom.size(); a++)
            if (pick(5) == 0) p.arcRemoved[a] = 1;
        int start = p.allPairs ? pick(n) : p.source;
        p.prefixStart = start;
        int end = start;
        int len = pick(3);
        for (int k = 0; k < len; k++) {
            std::vector<int> out;
            for (size_t a = 0; a < p.arcFrom.size(); a++)
                if (p.arcFrom[a] == end && !p.arcRemoved[a]) out.push_back(static_cast<int>(a));
            if (out.empty()) break;
            int a = out[static_cast<size_t>(pick(static_cast<int>(out.size())))];
            c.prefixArcs.push_back(a);
            end = p.arcTo[static_cast<size_t>(a)];
        }
        p.prefixArcs = c.prefixArcs;
        if (p.allPairs && p.prefixArcs.empty() && pick(2) == 0) {
            // Sources excluded instead of one source chosen.
            p.prefixStart = -1;
            p.sourceAllowed.assign(static_cast<size_t>(n), 1);
            for (int v = 0; v < n; v++)
                if (pick(3) == 0) p.sourceAllowed[static_cast<size_t>(v)] = 0;
        }
    }
    // Side constraints over arcs (single source) on a third of the cases:
    // random clauses of one to three arc literals, which may name one of two
    // parallel arcs, a prefix arc, or a removed one.
    if (!p.allPairs && !p.arcFrom.empty() && pick(3) == 0) {
        int m = static_cast<int>(p.arcFrom.size());
        for (int k = 1 + pick(3); k > 0; k--) {
            std::vector<int> clause;
            for (int j = 1 + pick(3); j > 0; j--) clause.push_back((pick(2) ? 1 : -1) * (1 + pick(m)));
            p.sideClauses.push_back(clause);
        }
    }
    c.describe = "case " + std::to_string(index) + ": n=" + std::to_string(n) + " arcs=" +
                 std::to_string(p.arcFrom.size()) + (p.allPairs ? " all-pairs" : " s=" + std::to_string(p.source) +
                                                                         " t=" + std::to_string(p.target)) +
                 " maxLen=" + std::to_string(p.maxLen) + " prefix=" + std::to_string(p.prefixArcs.size()) +
                 " side clauses=" + std::to_string(p.sideClauses.size());
    return c;
}

using Setting = testsupport::GraphCacheSetting;
const auto& kSettings = testsupport::kGraphCacheSettings;

mpz_class engineCount(const PathProblem& p, const Setting& s, bool wrongKey = false) {
    return testsupport::graphEngineCount(p, s, [&](GraphCounter& g) { g.keyIgnoresLength = wrongKey; });
}

}  // namespace

TEST(GraphKeyDifferential, RandomMultigraphsMatchBruteForce) {
    std::mt19937_64 rng(20261214);
    for (int i = 0; i < kCases; i++) {
        Case c = randomCase(rng, i);
        mpz_class expected = bruteCount(c);
        for (const Setting& s : kSettings)
            ASSERT_EQ(engineCount(c.p, s), expected) << c.describe << " (" << s.name << ")";
    }
}

// The searches of graphs above 4096 vertices (the block search on neighbour
// lists) and those on vertex sets must agree: both are compared with the
// brute force on the random multigraphs.
TEST(GraphKeyDifferential, BlockSearchOnListsAndSetsMatchBruteForce) {
    std::mt19937_64 rng(20261231);
    for (int i = 0; i < 300; i++) {
        Case c = randomCase(rng, i);
        const mpz_class expected = bruteCount(c);
        ASSERT_EQ(engineCount(c.p, kSettings[0]), expected) << c.describe;
        ASSERT_EQ(testsupport::graphEngineCount(c.p, kSettings[0], [](GraphCounter& g) { g.useLargeGraphSearches(); }),
                  expected)
            << c.describe << " (large-graph searches)";
    }
}

// Larger graphs where cut vertices and long chains matter: grids with a
// pendant chain, and a chain of diamonds whose count is a power of two.
TEST(GraphKeyDifferential, StructuredGraphs) {
    auto grid = [](int k, PathProblem& p) {
        p.nVertices = k * k;
        for (int r = 0; r < k; r++)
            for (int c = 0; c < k; c++) {
                int v = r * k + c;
                if (c + 1 < k) p.arcFrom.push_back(v), p.arcTo.push_back(v + 1), p.arcFrom.push_back(v + 1),
                    p.arcTo.push_back(v);
                if (r + 1 < k) p.arcFrom.push_back(v), p.arcTo.push_back(v + k), p.arcFrom.push_back(v + k),
                    p.arcTo.push_back(v);
            }
    };
    const struct {
        int k, maxLen;
        bool allPairs;
        const char* count;
    } grids[] = {{4, 100, false, "184"},       {5, 100, false, "8512"},     {6, 100, false, "1262816"},
                 {7, 100, false, "575780564"}, {5, 12, false, "804"},       {4, 100, true, "28512"},
                 {5, 8, false, "70"},          {3, 100, true, "653"}};
    for (const auto& g : grids) {
        PathProblem p;
        grid(g.k, p);
        p.source = 0;
        p.target = g.k * g.k - 1;
        p.maxLen = g.maxLen;
        p.allPairs = g.allPairs;
        for (const Setting& s : kSettings) {
            if (g.k >= 6 && s.budget < (1u << 20)) continue;  // without a cache grid 6 takes seconds
            EXPECT_EQ(engineCount(p, s), mpz_class(g.count)) << "grid " << g.k << " maxLen " << g.maxLen << " "
                                                              << s.name;
        }
    }
    // 200 diamonds in a chain: 2^200 paths, counted through the products.
    PathProblem d;
    const int k = 200;
    d.nVertices = 3 * k + 1;
    for (int i = 0; i < k; i++) {
        int a = 3 * i, b = a + 1, c = a + 2, e = a + 3;
        for (auto arc : {std::make_pair(a, b), std::make_pair(a, c), std::make_pair(b, e), std::make_pair(c, e)}) {
            d.arcFrom.push_back(arc.first);
            d.arcTo.push_back(arc.second);
        }
    }
    d.source = 0;
    d.target = 3 * k;
    d.maxLen = d.nVertices;
    mpz_class two200 = 1;
    two200 <<= 200;
    for (const Setting& s : kSettings) EXPECT_EQ(engineCount(d, s), two200) << s.name;
    d.maxLen = 2 * k;  // exactly the length of every path: binds nothing it excludes
    EXPECT_EQ(engineCount(d, kSettings[0]), two200);
    d.maxLen = 2 * k - 1;  // one arc short: no path
    EXPECT_EQ(engineCount(d, kSettings[0]), 0);
}

// A key that forgets the remaining length mixes up counts of different
// bounds; the random comparison above must notice.
TEST(GraphKeyDifferential, AKeyWithoutTheRemainingLengthIsCaught) {
    std::mt19937_64 rng(7);
    int wrong = 0;
    for (int i = 0; i < 400 && wrong == 0; i++) {
        Case c = randomCase(rng, i);
        if (engineCount(c.p, kSettings[0], true) != bruteCount(c)) wrong++;
    }
    EXPECT_GT(wrong, 0);
}

TEST(GraphKeyDifferential, InterruptionGivesALowerBound) {
    PathProblem p;
    p.nVertices = 49;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 7; c++) {
            int v = r * 7 + c;
            if (c + 1 < 7) p.arcFrom.push_back(v), p.arcTo.push_back(v + 1), p.arcFrom.push_back(v + 1),
                p.arcTo.push_back(v);
            if (r + 1 < 7) p.arcFrom.push_back(v), p.arcTo.push_back(v + 7), p.arcFrom.push_back(v + 7),
                p.arcTo.push_back(v);
        }
    p.source = 0;
    p.target = 48;
    p.maxLen = 48;
    volatile bool flag = true;  // set before the start: stops at the first poll
    GraphCounter g(p, true, 64ull << 20, &flag);
    mpz_class r;
    EXPECT_FALSE(g.count(r));
    EXPECT_LE(r, mpz_class("575780564"));
    EXPECT_LT(g.steps, 2048u);  // stopped at the first poll, within 1024 steps
}

// The graph key's cache: values below and above 2^63 read back exactly, and
// a small budget bounds the table (it empties itself instead of growing).
TEST(GraphCache, ValuesRoundTripAndTheBudgetBoundsTheTable) {
    Quodrel::GraphCache c;
    const uint64_t budget = 64 * 1024;
    c.init(2, budget);
    mpz_class big("123456789012345678901234567890");
    mpz_class out;
    for (uint64_t i = 0; i < 20000; i++) {
        uint64_t key[2] = {i, i * 7};
        ASSERT_EQ(c.find(key), nullptr);
        mpz_class v = i % 3 == 0 ? big + i : mpz_class(static_cast<unsigned long>(i));
        c.store(key, v);
        const uint64_t* w = c.find(key);
        ASSERT_NE(w, nullptr);
        c.value(*w, out);
        ASSERT_EQ(out, v) << i;
        ASSERT_LE(c.bytes(), budget + 20000 * 64) << i;  // the table, plus the few big values
    }
    EXPECT_GT(c.reductions, 0u);
    EXPECT_LE(c.entries(), budget / 24);
}
