// The frontier sweep under a binding length bound drops the states that
// cannot finish within it (the fewest arcs they still need, from distances):
// counted by length against the brute force on random small multigraphs
// with tight bounds (directed and symmetric, parallel arcs, self-loops,
// s = t, all-pairs with allowed sources, side clauses over arcs), with one
// and three threads; a cut that takes states to need one arc more than they
// do must be caught.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frontier/FrontierCounter.h"
#include "support/BruteForcePaths.h"

using Quodrel::FrontierCounter;
using Quodrel::PathProblem;
using testsupport::PathQuery;

namespace {

struct GapCase {
    PathProblem problem;
    PathQuery query;
    std::string name;
};

// A random multigraph of n vertices; symmetric: every arc with its reverse.
GapCase randomCase(std::mt19937& rng, int kind) {
    GapCase c;
    const int n = 4 + static_cast<int>(rng() % 6);
    const bool symmetric = kind % 2 == 0;
    PathProblem& p = c.problem;
    p.nVertices = n;
    const int arcs = n + static_cast<int>(rng() % static_cast<unsigned>(2 * n));
    auto add = [&](int a, int b) {
        p.arcFrom.push_back(a);
        p.arcTo.push_back(b);
    };
    for (int k = 0; k < arcs; k++) {
        int a = static_cast<int>(rng() % static_cast<unsigned>(n));
        int b = rng() % 12 == 0 ? a : static_cast<int>(rng() % static_cast<unsigned>(n));  // some self-loops
        add(a, b);
        if (rng() % 6 == 0) add(a, b);  // a parallel arc
        if (symmetric) add(b, a);
    }
    const int mode = kind / 2 % 3;  // 0: s-t, 1: s = t, 2: all-pairs
    p.source = 0;
    p.target = mode == 1 ? 0 : n - 1;
    p.allPairs = mode == 2;
    if (p.allPairs && rng() % 2) {
        p.sourceAllowed.assign(static_cast<size_t>(n), 0);
        for (int v = 0; v < n; v++) p.sourceAllowed[static_cast<size_t>(v)] = rng() % 2;
    }
    // Tight bounds: from one arc to about the distance plus a few.
    p.maxLen = 1 + static_cast<int>(rng() % static_cast<unsigned>(n / 2 + 2));
    // Side clauses over arcs (the sweep takes them on directed items).
    if (kind % 4 == 1 && !p.arcFrom.empty()) {
        const int m = static_cast<int>(p.arcFrom.size());
        for (int k = 0; k < 2; k++) {
            std::vector<int> clause;
            for (int l = 0; l < 2; l++) {
                int lit = 1 + static_cast<int>(rng() % static_cast<unsigned>(m));
                clause.push_back(rng() % 2 ? lit : -lit);
            }
            p.sideClauses.push_back(clause);
        }
    }
    PathQuery& q = c.query;
    q.g.nVertices = n;
    for (size_t a = 0; a < p.arcFrom.size(); a++) q.addArc(p.arcFrom[a], p.arcTo[a]);
    q.source = p.allPairs ? -1 : p.source;
    q.target = p.allPairs ? -1 : p.target;
    q.sourceAllowed = p.sourceAllowed;
    q.maxLen = p.maxLen;
    q.clauses = p.sideClauses;
    c.name = std::string(symmetric ? "symmetric" : "directed") + (mode == 0 ? " s-t" : mode == 1 ? " s=t" : " all-pairs") +
             " L=" + std::to_string(p.maxLen) + (p.sideClauses.empty() ? "" : " with clauses");
    return c;
}

// The brute force's counts by length, trailing zeros dropped ({0}: none).
std::vector<mpz_class> bruteByLength(const PathQuery& q) {
    std::vector<mpz_class> by;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& path) {
        if (by.size() <= path.arcs.size()) by.resize(path.arcs.size() + 1);
        by[path.arcs.size()] += 1;
    });
    while (by.size() > 1 && by.back() == 0) by.pop_back();
    if (by.empty()) by.push_back(0);
    return by;
}

struct Counted {
    mpz_class total;
    std::vector<mpz_class> byLength;
};

Counted frontierCount(const PathProblem& p, int threads, int gapSlack) {
    volatile bool stop = false;
    FrontierCounter f(p, 1ull << 28, &stop);
    f.wantByLength = true;
    f.threads = threads;
    f.chunkStates = 4;
    f.gapSlack = gapSlack;
    Counted c;
    EXPECT_TRUE(f.count(c.total));
    c.byLength = f.byLength;
    if (c.byLength.empty()) c.byLength.push_back(0);
    return c;
}

std::string show(const std::vector<mpz_class>& v) {
    std::string s;
    for (const mpz_class& x : v) s += x.get_str() + " ";
    return s;
}

}  // namespace

TEST(FrontierGaps, BoundedCountsByLengthMatchTheBruteForce) {
    std::mt19937 rng(20270104);
    int bounded = 0;
    for (int round = 0; round < 360; round++) {
        GapCase c = randomCase(rng, round % 12);
        std::vector<mpz_class> want = bruteByLength(c.query);
        for (int threads : {1, 3}) {
            Counted got = frontierCount(c.problem, threads, 0);
            ASSERT_EQ(show(got.byLength), show(want)) << c.name << ", " << threads << " threads, round " << round;
        }
        bounded += c.problem.maxLen < c.problem.nVertices - 1;
    }
    EXPECT_GT(bounded, 200);  // most cases have a bound that binds
}

TEST(FrontierGaps, AStateTakenToNeedAnArcMoreIsCaught) {
    std::mt19937 rng(7);
    int wrong = 0;
    for (int round = 0; round < 120; round++) {
        GapCase c = randomCase(rng, round % 12);
        std::vector<mpz_class> want = bruteByLength(c.query);
        wrong += show(frontierCount(c.problem, 1, 1).byLength) != show(want);
    }
    EXPECT_GT(wrong, 10);
}
