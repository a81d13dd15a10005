// The frontier engine against brute force and against the graph engine:
// random small multigraphs (directed and undirected, parallel arcs,
// self-loops, s = t), source to target and all pairs, with and without a
// length bound, with cube-like restrictions (a forced arc prefix, removed
// arcs, excluded sources) and side clauses over arcs; per-length counts
// against a brute force that records lengths. A merge that forgets which
// open clauses are satisfied must be caught by the same comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graph/GraphCounter.h"
#include "frontier/FrontierCounter.h"
#include "frontier/FrontierOrder.h"

using Quodrel::FrontierCounter;
using Quodrel::GraphCounter;
using Quodrel::PathProblem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kCases = 150;
#else
const int kCases = 600;
#endif

// Every simple path, as a sequence of arc indices, from each allowed source:
// to the target only (single source) or ending anywhere (all pairs), at most
// maxLen arcs, avoiding removed arcs, starting with the prefix arcs and
// satisfying every side clause (arcs off the path false). Counted by length.
struct Brute {
    const PathProblem& p;
    std::vector<char> visited;
    std::vector<int> arcs;
    std::vector<mpz_class> byLength;

    explicit Brute(const PathProblem& q) : p(q), visited(static_cast<size_t>(q.nVertices), 0) {}

    bool agrees() const {
        if (arcs.size() < p.prefixArcs.size()) return false;
        for (size_t i = 0; i < p.prefixArcs.size(); i++)
            if (arcs[i] != p.prefixArcs[i]) return false;
        return true;
    }
    bool satisfiesSide() const {
        for (const std::vector<int>& clause : p.sideClauses) {
            bool ok = false;
            for (int l : clause) {
                bool used = std::find(arcs.begin(), arcs.end(), (l > 0 ? l : -l) - 1) != arcs.end();
                if (used == (l > 0)) ok = true;
            }
            if (!ok) return false;
        }
        return true;
    }
    void extend(int v) {
        bool end = p.allPairs || v == p.target;
        if (end && agrees() && satisfiesSide()) {
            if (byLength.size() <= arcs.size()) byLength.resize(arcs.size() + 1);
            byLength[arcs.size()] += 1;
        }
        if (!p.allPairs && v == p.target) return;
        if (static_cast<int>(arcs.size()) == p.maxLen) return;
        for (size_t a = 0; a < p.arcFrom.size(); a++) {
            if (p.arcFrom[a] != v || (!p.arcRemoved.empty() && p.arcRemoved[a])) continue;
            int w = p.arcTo[a];
            if (visited[static_cast<size_t>(w)]) continue;
            visited[static_cast<size_t>(w)] = 1;
            arcs.push_back(static_cast<int>(a));
            extend(w);
            arcs.pop_back();
            visited[static_cast<size_t>(w)] = 0;
        }
    }
    mpz_class run() {
        for (int s = 0; s < p.nVertices; s++) {
            if (!p.allPairs && s != p.source) continue;
            if (p.allPairs && !p.sourceAllowed.empty() && !p.sourceAllowed[static_cast<size_t>(s)]) continue;
            if (p.prefixStart >= 0 && s != p.prefixStart) continue;
            visited[static_cast<size_t>(s)] = 1;
            extend(s);
            visited[static_cast<size_t>(s)] = 0;
        }
        mpz_class total = 0;
        for (const mpz_class& c : byLength) total += c;
        return total;
    }
};

struct Case {
    PathProblem p;
    bool undirected = false;
    std::string describe;
};

// Shapes: directed or undirected multigraphs with a few self-loops and
// parallel arcs; s = t now and then; bounds from 0 to beyond n; all-pairs
// every third case; cube restrictions on a third; side clauses on a third
// (single source and all pairs alike).
Case randomCase(std::mt19937_64& rng, int index) {
    Case c;
    PathProblem& p = c.p;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    p.nVertices = 1 + pick(9);
    int n = p.nVertices;
    c.undirected = pick(2) == 0;
    int m = pick(3 * n + 1);
    for (int i = 0; i < m; i++) {
        int u = pick(n), v = pick(n);
        if (u == v && pick(4) != 0) v = (v + 1) % n;  // a few self-loops
        p.arcFrom.push_back(u);
        p.arcTo.push_back(v);
        if (c.undirected) {
            p.arcFrom.push_back(v);
            p.arcTo.push_back(u);
        }
        if (pick(6) == 0) {  // a parallel arc (both ways when undirected)
            p.arcFrom.push_back(u);
            p.arcTo.push_back(v);
            if (c.undirected) {
                p.arcFrom.push_back(v);
                p.arcTo.push_back(u);
            }
        }
    }
    p.allPairs = index % 3 == 2;
    p.source = pick(n);
    p.target = pick(4) == 0 ? p.source : pick(n);
    p.maxLen = pick(3) == 0 ? pick(n + 1) : n + pick(3);
    if (pick(3) == 0) {
        p.arcRemoved.assign(p.arcFrom.size(), 0);
        for (size_t a = 0; a < p.arcFrom.size(); a++)
            if (pick(5) == 0) p.arcRemoved[a] = 1;
        int start = p.allPairs ? pick(n) : p.source;
        p.prefixStart = start;
        int end = start;
        std::vector<char> on(static_cast<size_t>(n), 0);
        on[static_cast<size_t>(start)] = 1;
        for (int k = pick(3); k > 0; k--) {
            std::vector<int> out;
            for (size_t a = 0; a < p.arcFrom.size(); a++)
                if (p.arcFrom[a] == end && !p.arcRemoved[a] && !on[static_cast<size_t>(p.arcTo[a])])
                    out.push_back(static_cast<int>(a));
            if (out.empty()) break;
            int a = out[static_cast<size_t>(pick(static_cast<int>(out.size())))];
            p.prefixArcs.push_back(a);
            end = p.arcTo[static_cast<size_t>(a)];
            on[static_cast<size_t>(end)] = 1;
        }
        if (p.allPairs && p.prefixArcs.empty() && pick(2) == 0) {
            p.prefixStart = -1;
            p.sourceAllowed.assign(static_cast<size_t>(n), 1);
            for (int v = 0; v < n; v++)
                if (pick(3) == 0) p.sourceAllowed[static_cast<size_t>(v)] = 0;
        }
    }
    if (!p.arcFrom.empty() && pick(3) == 0) {
        int arcs = static_cast<int>(p.arcFrom.size());
        for (int k = 1 + pick(4); k > 0; k--) {
            std::vector<int> clause;
            for (int j = 1 + pick(3); j > 0; j--) clause.push_back((pick(2) ? 1 : -1) * (1 + pick(arcs)));
            p.sideClauses.push_back(clause);
        }
    }
    c.describe = "case " + std::to_string(index) + ": n=" + std::to_string(n) + " arcs=" +
                 std::to_string(p.arcFrom.size()) + (c.undirected ? " undirected" : " directed") +
                 (p.allPairs ? " all-pairs" : " s=" + std::to_string(p.source) + " t=" + std::to_string(p.target)) +
                 " maxLen=" + std::to_string(p.maxLen) + " prefix=" + std::to_string(p.prefixArcs.size()) +
                 " side clauses=" + std::to_string(p.sideClauses.size());
    return c;
}

struct Outcome {
    bool complete = false;
    FrontierCounter::Status status = FrontierCounter::Status::Complete;
    mpz_class count;
    std::vector<mpz_class> byLength;
};

Outcome frontierCount(const PathProblem& p, uint64_t budget = 1ull << 30, bool byLength = false,
                      bool wrongMerge = false, int threads = 1, size_t chunk = 8192) {
    volatile bool flag = false;
    FrontierCounter f(p, budget, &flag);
    f.wantByLength = byLength;
    f.forgetSatisfiedClauses = wrongMerge;
    f.threads = threads;
    f.chunkStates = chunk;
    Outcome o;
    o.complete = f.count(o.count);
    o.status = f.status;
    o.byLength = f.byLength;
    return o;
}

mpz_class graphCount(const PathProblem& p) {
    volatile bool flag = false;
    GraphCounter g(p, true, 64ull << 20, &flag);
    mpz_class r;
    EXPECT_TRUE(g.count(r));
    return r;
}

std::vector<mpz_class> trimmed(std::vector<mpz_class> v) {
    while (!v.empty() && v.back() == 0) v.pop_back();
    return v;
}

void addGrid(int k, PathProblem& p) {
    p.nVertices = k * k;
    for (int r = 0; r < k; r++)
        for (int c = 0; c < k; c++) {
            int v = r * k + c;
            for (int w : {c + 1 < k ? v + 1 : -1, r + 1 < k ? v + k : -1}) {
                if (w < 0) continue;
                p.arcFrom.push_back(v);
                p.arcTo.push_back(w);
                p.arcFrom.push_back(w);
                p.arcTo.push_back(v);
            }
        }
}

}  // namespace

// Totals and per-length counts against brute force, and totals against the
// graph engine where it takes the problem (no side clauses in all-pairs).
TEST(FrontierDifferential, RandomMultigraphsMatchBruteForce) {
    std::mt19937_64 rng(20270119);
    int withClauses = 0, allPairs = 0, undirected = 0, sameEnds = 0;
    for (int i = 0; i < kCases; i++) {
        Case c = randomCase(rng, i);
        Brute brute(c.p);
        mpz_class expected = brute.run();
        Outcome o = frontierCount(c.p, 1ull << 30, true);
        ASSERT_TRUE(o.complete) << c.describe;
        ASSERT_EQ(o.count, expected) << c.describe;
        ASSERT_EQ(trimmed(o.byLength), trimmed(brute.byLength)) << c.describe;
        ASSERT_EQ(frontierCount(c.p).count, expected) << c.describe << " (total only)";
        if (!(c.p.allPairs && !c.p.sideClauses.empty())) {
            ASSERT_EQ(graphCount(c.p), expected) << c.describe;
        }
        withClauses += !c.p.sideClauses.empty();
        allPairs += c.p.allPairs;
        undirected += c.undirected;
        sameEnds += !c.p.allPairs && c.p.source == c.p.target;
    }
    // The generator covers every shape.
    EXPECT_GT(withClauses, kCases / 5);
    EXPECT_GT(allPairs, kCases / 5);
    EXPECT_GT(undirected, kCases / 5);
    EXPECT_GT(sameEnds, 0);
}

// A budget too small for the tables stops the count with a lower bound,
// never a wrong figure; a budget that suffices changes nothing.
TEST(FrontierDifferential, SmallBudgetsGiveALowerBoundOrTheCount) {
    std::mt19937_64 rng(99);
    int stopped = 0;
    for (int i = 0; i < kCases / 3; i++) {
        Case c = randomCase(rng, i);
        mpz_class expected = Brute(c.p).run();
        for (uint64_t budget : {uint64_t(0), uint64_t(20000), uint64_t(200000)}) {
            Outcome o = frontierCount(c.p, budget);
            if (o.complete) {
                ASSERT_EQ(o.count, expected) << c.describe << " budget " << budget;
            } else {
                ASSERT_EQ(o.status, FrontierCounter::Status::OutOfBudget) << c.describe;
                ASSERT_LE(o.count, expected) << c.describe << " budget " << budget;
                stopped++;
            }
        }
    }
    EXPECT_GT(stopped, 0);
}

// Forgetting which open clauses are satisfied merges states that must stay
// apart; the random comparison above must notice.
TEST(FrontierDifferential, AMergeThatForgetsSatisfiedClausesIsCaught) {
    std::mt19937_64 rng(7);
    int wrong = 0, tried = 0;
    for (int i = 0; i < 600 && wrong == 0; i++) {
        Case c = randomCase(rng, i);
        if (c.p.sideClauses.empty()) continue;
        tried++;
        if (frontierCount(c.p, 1ull << 30, false, true).count != Brute(c.p).run()) wrong++;
    }
    EXPECT_GT(tried, 0);
    EXPECT_GT(wrong, 0);
}

// Corner-to-corner paths in k x k grids (OEIS A007764), bounded and
// all-pairs grids with the graph engine's known figures, and larger counts
// than one 64-bit word holds.
TEST(FrontierCounts, GridsAndLongCounts) {
    const char* corner[] = {"1",         "2",           "12",           "184",
                            "8512",      "1262816",     "575780564",    "789360053252",
                            "3266598486981642", "41044208702632496804"};
    for (int k = 1; k <= 10; k++) {
        PathProblem p;
        addGrid(k, p);
        p.source = 0;
        p.target = k * k - 1;
        p.maxLen = k * k;
        Outcome o = frontierCount(p);
        ASSERT_TRUE(o.complete);
        EXPECT_EQ(o.count, mpz_class(corner[k - 1])) << "grid " << k;
    }
    const struct {
        int k, maxLen;
        bool allPairs;
        const char* count;
    } grids[] = {{5, 12, false, "804"}, {5, 8, false, "70"}, {4, 100, true, "28512"}, {3, 100, true, "653"}};
    for (const auto& g : grids) {
        PathProblem p;
        addGrid(g.k, p);
        p.source = 0;
        p.target = g.k * g.k - 1;
        p.maxLen = g.maxLen;
        p.allPairs = g.allPairs;
        EXPECT_EQ(frontierCount(p).count, mpz_class(g.count)) << "grid " << g.k << " maxLen " << g.maxLen;
    }
    // 150 diamonds in a chain: 2^150 paths of 300 arcs, directed; the
    // counts outgrow one and two words on the way.
    PathProblem d;
    const int k = 150;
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
    mpz_class two150 = 1;
    two150 <<= 150;
    Outcome o = frontierCount(d, 1ull << 30, true);
    EXPECT_EQ(o.count, two150);
    ASSERT_EQ(o.byLength.size(), static_cast<size_t>(2 * k + 1));
    EXPECT_EQ(o.byLength[2 * k], two150);
    d.maxLen = 2 * k - 1;  // one arc short: no path
    EXPECT_EQ(frontierCount(d).count, 0);
}

TEST(FrontierCounts, InterruptionGivesALowerBound) {
    PathProblem p;
    addGrid(7, p);
    p.source = 0;
    p.target = 48;
    p.maxLen = 48;
    for (int threads : {1, 2}) {
        volatile bool flag = true;  // set before the start: stops at the first poll
        FrontierCounter f(p, 1ull << 30, &flag);
        f.threads = threads;
        mpz_class r;
        EXPECT_FALSE(f.count(r));
        EXPECT_EQ(f.status, FrontierCounter::Status::Interrupted);
        EXPECT_LE(r, mpz_class("575780564"));
    }
}

// Threads: each expands a range of the level into a table of its own, and
// the tables are merged; totals and per-length counts must not depend on
// the number of threads nor on the chunk size, budgets included (a budget
// small enough that some runs stop: they give a lower bound).
TEST(FrontierThreads, CountsAndLengthsAgreeForEveryThreadCount) {
    std::mt19937_64 rng(4242);
    int stopped = 0;
    for (int i = 0; i < kCases / 3; i++) {
        Case c = randomCase(rng, i);
        Brute brute(c.p);
        mpz_class expected = brute.run();
        for (int threads : {1, 2, 3, 4}) {
            size_t chunk = static_cast<size_t>(1 + i % 4);
            std::string where = c.describe + " threads " + std::to_string(threads) + " chunk " + std::to_string(chunk);
            Outcome o = frontierCount(c.p, 1ull << 30, true, false, threads, chunk);
            ASSERT_TRUE(o.complete) << where;
            ASSERT_EQ(o.count, expected) << where;
            ASSERT_EQ(trimmed(o.byLength), trimmed(brute.byLength)) << where;
            Outcome small = frontierCount(c.p, 4000, false, false, threads, chunk);
            if (small.complete) {
                ASSERT_EQ(small.count, expected) << where << " (small budget)";
            } else {
                ASSERT_EQ(small.status, FrontierCounter::Status::OutOfBudget) << where;
                ASSERT_LE(small.count, expected) << where << " (small budget)";
                stopped++;
            }
        }
    }
    EXPECT_GT(stopped, 0);
}

// Larger levels over several threads: corner-to-corner grid paths, a
// bounded grid by length, and counts that outgrow one and two words (the
// level is redone with wider counts in every partition).
TEST(FrontierThreads, GridsAndWideningCounts) {
    const char* corner[] = {"8512", "1262816", "575780564"};
    for (int k = 5; k <= 7; k++) {
        PathProblem p;
        addGrid(k, p);
        p.source = 0;
        p.target = k * k - 1;
        p.maxLen = k * k;
        for (int threads : {2, 3})
            EXPECT_EQ(frontierCount(p, 1ull << 30, false, false, threads, 64).count, mpz_class(corner[k - 5]))
                << "grid " << k << " threads " << threads;
    }
    PathProblem b;
    addGrid(6, b);
    b.source = 0;
    b.target = 35;
    b.maxLen = 16;
    Outcome one = frontierCount(b, 1ull << 30, true);
    Outcome three = frontierCount(b, 1ull << 30, true, false, 3, 16);
    EXPECT_EQ(one.count, three.count);
    EXPECT_EQ(one.byLength, three.byLength);

    PathProblem d;
    const int k = 150;
    d.nVertices = 3 * k + 1;
    for (int i = 0; i < k; i++) {
        int a = 3 * i, x = a + 1, y = a + 2, e = a + 3;
        for (auto arc : {std::make_pair(a, x), std::make_pair(a, y), std::make_pair(x, e), std::make_pair(y, e)}) {
            d.arcFrom.push_back(arc.first);
            d.arcTo.push_back(arc.second);
        }
    }
    d.source = 0;
    d.target = 3 * k;
    d.maxLen = d.nVertices;
    mpz_class two150 = 1;
    two150 <<= 150;
    for (int threads : {2, 3}) {
        Outcome o = frontierCount(d, 1ull << 30, true, false, threads, 1);
        EXPECT_EQ(o.count, two150) << "threads " << threads;
        ASSERT_EQ(o.byLength.size(), static_cast<size_t>(2 * k + 1));
        EXPECT_EQ(o.byLength[2 * k], two150);
    }
}

// The plan: every item once, a finite cost, the undirected form on a grid
// and the directed one with side clauses; a given plan is used as it is.
TEST(FrontierPlan, OrderCoversEveryItemOnce) {
    PathProblem p;
    addGrid(6, p);
    p.source = 0;
    p.target = 35;
    p.maxLen = 36;
    Quodrel::FrontierPlan plan = Quodrel::estimateFrontierCost(p);
    EXPECT_TRUE(plan.input.undirected);
    std::vector<int> order = plan.itemOrder;
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), plan.input.items.size());
    for (size_t i = 0; i < order.size(); i++) EXPECT_EQ(order[i], static_cast<int>(i));
    EXPECT_GT(plan.cost, 0);
    EXPECT_LT(plan.cost, 1e12);
    EXPECT_LE(plan.maxFrontier, 8);
    volatile bool flag = false;
    FrontierCounter f(p, 1ull << 30, &flag);
    f.plan = &plan;
    mpz_class r;
    EXPECT_TRUE(f.count(r));
    EXPECT_EQ(r, 1262816);

    p.sideClauses = {{-1, -3}};
    Quodrel::FrontierPlan side = Quodrel::estimateFrontierCost(p);
    EXPECT_FALSE(side.input.undirected);
    EXPECT_GE(side.maxOpenClauses, 1);
}
