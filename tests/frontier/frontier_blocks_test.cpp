// The frontier engine's split into blocks and its distance cuts against
// brute force and the graph engine: random small graphs made of blocks
// (chains and trees of small random blocks, pendant blocks, s and t in
// different blocks), directed and undirected, parallel arcs, with and
// without a bound, removed arcs, a forced prefix, side clauses over arcs
// (some spanning blocks), s = t and all pairs. Counts and counts by length
// must agree; planted faults in the per-block bound, the distance cut and
// the combination of the pieces must be caught by the same comparison.
// Interrupted after a given number of states, the engine's lower bound
// must never pass the count, by length as in total.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontier/FrontierBlocks.h"
#include "frontier/FrontierEngine.h"
#include "graph/GraphCounter.h"
#include "support/BruteForcePaths.h"

using Quodrel::FrontierEngineFaults;
using Quodrel::FrontierSplitFaults;
using Quodrel::PathProblem;

namespace {

// The same cases in every build: the thresholds below and the planted
// faults are measured on them (400 cases take about a second under the
// sanitizers).
const int kCases = 400;

struct Case {
    PathProblem p;
    std::string what;
};

void addArc(PathProblem& p, int u, int v) {
    p.arcFrom.push_back(u);
    p.arcTo.push_back(v);
}

// A graph of 1 to 5 small random blocks, each sharing one vertex with an
// earlier block (the previous one for a chain, any for a tree), s and t
// drawn from the vertices, and the cube and side clauses drawn at random.
Case randomCase(std::mt19937_64& rng, int index, bool allPairs) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    Case c;
    PathProblem& p = c.p;
    const bool undirected = pick(2) == 0, chain = pick(2) == 0;
    const int nBlocks = 1 + pick(5);
    std::vector<std::vector<int>> blocks;
    int n = 0;
    for (int b = 0; b < nBlocks; b++) {
        std::vector<int> vs;
        if (b > 0) {
            const std::vector<int>& host = blocks[static_cast<size_t>(chain ? b - 1 : pick(b))];
            vs.push_back(host[static_cast<size_t>(pick(static_cast<int>(host.size())))]);
        }
        const int size = 2 + pick(3);
        while (static_cast<int>(vs.size()) < size) vs.push_back(n++);
        // A cycle through the block's vertices keeps it biconnected (when
        // undirected), then random chords and parallel arcs.
        const int chords = pick(4);
        for (size_t i = 0; i < vs.size(); i++) {
            const int u = vs[i], v = vs[(i + 1) % vs.size()];
            if (vs.size() == 2 && i == 1) break;
            if (undirected || pick(3) != 0) addArc(p, u, v);
            if (undirected || pick(2) == 0) addArc(p, v, u);
        }
        for (int k = 0; k < chords; k++) {
            const int u = vs[static_cast<size_t>(pick(size))], v = vs[static_cast<size_t>(pick(size))];
            addArc(p, u, v);
            if (undirected) addArc(p, v, u);
        }
        blocks.push_back(vs);
    }
    p.nVertices = n;
    p.allPairs = allPairs;
    p.source = pick(n);
    p.target = pick(5) == 0 ? p.source : pick(n);
    const int m = static_cast<int>(p.arcFrom.size());
    p.maxLen = pick(3) == 0 ? n - 1 : pick(n + 1);
    if (pick(4) == 0) {
        p.arcRemoved.assign(static_cast<size_t>(m), 0);
        for (int k = 0; k < 2; k++) p.arcRemoved[static_cast<size_t>(pick(m))] = 1;
    }
    // A forced prefix: the first one or two arcs of a walk from the source.
    if (!allPairs && pick(5) == 0) {
        p.prefixStart = p.source;
        int at = p.source;
        for (int k = 0; k < 1 + pick(2); k++) {
            std::vector<int> out;
            for (int a = 0; a < m; a++)
                if (p.arcFrom[static_cast<size_t>(a)] == at) out.push_back(a);
            if (out.empty()) break;
            const int a = out[static_cast<size_t>(pick(static_cast<int>(out.size())))];
            p.prefixArcs.push_back(a);
            at = p.arcTo[static_cast<size_t>(a)];
        }
    }
    for (int k = pick(4); k > 0; k--) {
        std::vector<int> clause;
        for (int j = 0; j < 1 + pick(3); j++) clause.push_back((pick(2) == 0 ? 1 : -1) * (1 + pick(m)));
        p.sideClauses.push_back(clause);
    }
    c.what = "case " + std::to_string(index) + (undirected ? " undirected" : " directed") +
             (chain ? " chain" : " tree") + " of " + std::to_string(nBlocks) + " blocks, n=" + std::to_string(n) +
             " m=" + std::to_string(m) + " s=" + std::to_string(p.source) + " t=" + std::to_string(p.target) +
             " L=" + std::to_string(p.maxLen) + " prefix=" + std::to_string(p.prefixArcs.size()) +
             " clauses=" + std::to_string(p.sideClauses.size()) + (allPairs ? " all pairs" : "");
    return c;
}

testsupport::PathQuery queryOf(const PathProblem& p) {
    testsupport::PathQuery q;
    q.g.nVertices = p.nVertices;
    for (size_t a = 0; a < p.arcFrom.size(); a++) q.addArc(p.arcFrom[a], p.arcTo[a]);
    q.source = p.allPairs ? -1 : p.source;
    q.target = p.allPairs ? -1 : p.target;
    q.maxLen = p.maxLen;
    q.removed = p.arcRemoved;
    q.prefixStart = p.prefixStart;
    q.prefix = p.prefixArcs;
    q.clauses = p.sideClauses;
    return q;
}

std::vector<mpz_class> bruteByLength(const PathProblem& p) {
    std::vector<mpz_class> v(1, 0);
    testsupport::bruteForceEach(queryOf(p), [&](const testsupport::BrutePath& path) {
        if (v.size() <= path.arcs.size()) v.resize(path.arcs.size() + 1, 0);
        v[path.arcs.size()] += 1;
    });
    return v;
}

struct Counted {
    mpz_class count;
    std::vector<mpz_class> byLength;
    bool split = false;  // the plan counted pieces
};

Counted engineCount(const PathProblem& p, bool byLength, const FrontierSplitFaults* faults = nullptr) {
    volatile bool flag = false;
    Quodrel::FrontierPlan plan = Quodrel::planFrontierBlocks(p, faults);
    Quodrel::FrontierEngineSettings s;
    s.budgetBytes = 1ull << 28;
    s.byLength = byLength;
    s.quiet = true;
    Quodrel::FrontierEngine e(p, plan, s, &flag);
    Quodrel::EngineResult r = e.count();
    EXPECT_TRUE(r.complete());
    Counted c;
    c.count = r.count;
    c.byLength = r.byLength;
    c.split = plan.split && !plan.split->whole && !plan.split->noPath;
    return c;
}

// The engine run with its progress clock read once per state (chunks of
// one state, one thread, the clock advancing 5 ms a reading, which keeps the
// reading at every chunk) and the interrupt flag set at the `stopAt`-th
// reading (0: never): an interruption after about that many states, the
// same in every run.
struct Stopped {
    Quodrel::EngineResult r;
    int clockReads = 0;
};

Stopped stoppedCount(const PathProblem& p, int stopAt, bool byLength, const FrontierEngineFaults* faults = nullptr) {
    static FILE* nowhere = fopen("/dev/null", "w");
    volatile bool flag = false;
    Stopped st;
    Quodrel::FrontierPlan plan = Quodrel::planFrontierBlocks(p);
    Quodrel::FrontierEngineSettings s;
    s.budgetBytes = 1ull << 28;
    s.byLength = byLength;
    s.quiet = true;
    s.progress = true;
    s.progressOut = nowhere;
    s.chunkStates = 1;
    s.faults = faults;
    int& reads = st.clockReads;
    s.progressClock = [&flag, &reads, stopAt] {
        if (++reads == stopAt) flag = true;
        return 0.005 * reads;
    };
    Quodrel::FrontierEngine e(p, plan, s, &flag);
    st.r = e.count();
    return st;
}

// Whether a run's figures are a possible outcome: the count when complete,
// else a lower bound on it and on each length's count.
bool admissible(const Quodrel::EngineResult& r, const std::vector<mpz_class>& brute) {
    mpz_class total = 0;
    for (const mpz_class& x : brute) total += x;
    if (r.complete()) return r.count == total;
    if (r.status != Quodrel::EngineResult::Status::Interrupted || r.count > total) return false;
    for (size_t k = 0; k < r.byLength.size(); k++)
        if (r.byLength[k] > (k < brute.size() ? brute[k] : mpz_class(0))) return false;
    return true;
}

// The readings of the clock at which the random cases' runs are stopped:
// the first, and spread over a complete run's `reads`.
std::vector<int> stopPoints(int reads) {
    std::vector<int> at;
    for (int x : {1, reads / 4, reads / 2, 3 * reads / 4, reads - 1})
        if (x >= 1 && (at.empty() || x > at.back())) at.push_back(x);
    return at;
}

mpz_class sum(const std::vector<mpz_class>& v) {
    mpz_class s = 0;
    for (const mpz_class& x : v) s += x;
    return s;
}

}  // namespace

// Totals and per-length counts against brute force, totals against the
// graph engine; enough cases must really split for the comparison to mean
// something.
TEST(FrontierBlocks, RandomBlockGraphsMatchBruteForceAndTheGraphEngine) {
    std::mt19937_64 rng(20240611);
    int split = 0, multiPiece = 0, cut = 0;
    for (int i = 0; i < kCases; i++) {
        const Case c = randomCase(rng, i, i % 10 == 9);
        const std::vector<mpz_class> brute = bruteByLength(c.p);
        const Counted got = engineCount(c.p, true);
        std::vector<mpz_class> want = brute;
        while (want.size() > 1 && want.back() == 0) want.pop_back();
        ASSERT_EQ(got.count, sum(brute)) << c.what;
        ASSERT_EQ(got.byLength, want) << c.what;
        ASSERT_EQ(engineCount(c.p, false).count, got.count) << c.what;
        // The graph engine takes no side clauses in all pairs, and it does
        // not refuse a prefix over a removed arc (no cube makes one).
        bool prefixRemoved = false;
        for (int a : c.p.prefixArcs) prefixRemoved |= !c.p.arcRemoved.empty() && c.p.arcRemoved[static_cast<size_t>(a)];
        if ((!c.p.allPairs || c.p.sideClauses.empty()) && !prefixRemoved) {
            volatile bool flag = false;
            Quodrel::GraphCounter g(c.p, true, 64ull << 20, &flag);
            mpz_class r;
            ASSERT_TRUE(g.count(r)) << c.what;
            ASSERT_EQ(r, got.count) << c.what;
        }
        const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(c.p);
        split += got.split;
        multiPiece += !s.whole && s.pieces.size() > 1;
        cut += !s.whole && s.arcsCut > 0;
    }
    EXPECT_GT(multiPiece, kCases / 10);
    EXPECT_GT(split, kCases / 3);
    EXPECT_GT(cut, kCases / 3);
}

// The cases the split leaves whole, and why.
TEST(FrontierBlocks, CasesCountedWholeSayWhy) {
    PathProblem p;
    p.nVertices = 3;
    addArc(p, 0, 1);
    addArc(p, 1, 2);
    p.target = 2;
    p.maxLen = 2;
    struct Row {
        const char* why;
        void (*change)(PathProblem&);
    };
    const Row rows[] = {
        {"all pairs", [](PathProblem& q) { q.allPairs = true; }},
        {"s = t", [](PathProblem& q) { q.target = 0; }},
        {"side tables", [](PathProblem& q) { q.sideTables.resize(1); }},
        {"a prefix through the target",
         [](PathProblem& q) {
             q.target = 1;
             q.prefixStart = 0;
             q.prefixArcs = {0, 1};
         }},
        {"a prefix that contradicts a side clause",
         [](PathProblem& q) {
             q.prefixStart = 0;
             q.prefixArcs = {0};
             q.sideClauses = {{-1}};
         }},
    };
    for (const Row& r : rows) {
        PathProblem q = p;
        r.change(q);
        const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(q);
        EXPECT_TRUE(s.whole) << r.why;
        EXPECT_EQ(s.why, r.why);
    }
    const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(p);
    EXPECT_FALSE(s.whole);
    EXPECT_EQ(s.blocks, 2);
    EXPECT_EQ(s.pieces.size(), 2u);
}

// A clause over arcs of two blocks ties them, with the block between them,
// into one piece; the count is still the brute force's.
TEST(FrontierBlocks, ClausesSpanningBlocksTieThem) {
    // Four triangles in a chain: 0-1-2, 2-3-4, 4-5-6, 6-7-8, both directions.
    PathProblem p;
    p.nVertices = 9;
    for (int b = 0; b < 4; b++) {
        const int x = 2 * b, y = x + 1, z = x + 2;
        for (std::pair<int, int> e : {std::make_pair(x, y), std::make_pair(y, z), std::make_pair(x, z)}) {
            addArc(p, e.first, e.second);
            addArc(p, e.second, e.first);
        }
    }
    p.target = 8;
    p.maxLen = 8;
    // Not both the arc 0 -> 1 of the first triangle and 5 -> 6 of the third.
    p.sideClauses = {{-1, -(6 * 2 + 2 + 1)}};
    const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(p);
    ASSERT_FALSE(s.whole);
    EXPECT_EQ(s.blocks, 4);
    ASSERT_EQ(s.pieces.size(), 2u);
    EXPECT_EQ(s.pieces[0].blocks, 3);
    EXPECT_EQ(s.pieces[0].exit, 6);
    EXPECT_EQ(engineCount(p, false).count, testsupport::bruteForceCount(queryOf(p)));
}

// Each planted fault changes some count of the random cases.
TEST(FrontierBlocks, PlantedFaultsAreCaught) {
    struct Row {
        const char* fault;
        FrontierSplitFaults faults;
    };
    Row rows[3];
    rows[0].fault = "a per-block bound one short";
    rows[0].faults.boundSlack = -1;
    rows[1].fault = "a distance cut that counts one arc too many";
    rows[1].faults.cutSlack = 1;
    rows[2].fault = "a product of the pieces under a binding bound";
    rows[2].faults.productUnderBound = true;
    for (const Row& r : rows) {
        std::mt19937_64 rng(20240611);
        bool caught = false;
        for (int i = 0; i < kCases && !caught; i++) {
            const Case c = randomCase(rng, i, false);
            caught = engineCount(c.p, false, &r.faults).count != testsupport::bruteForceCount(queryOf(c.p));
        }
        EXPECT_TRUE(caught) << r.fault;
    }
}

// The shortest crossings of every piece of the random cases against brute
// force: without clauses, all the piece's paths of its shortest length;
// with clauses, those that satisfy them (all of them are walked when there
// are few enough).
TEST(FrontierBlocks, ShortestCrossingsAreThePiecesShortestPaths) {
    std::mt19937_64 rng(20240611);
    int pieces = 0, withClauses = 0;
    for (int i = 0; i < kCases; i++) {
        const Case c = randomCase(rng, i, false);
        const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(c.p);
        if (s.whole || s.noPath) continue;
        for (const Quodrel::FrontierPiece& piece : s.pieces) {
            const std::vector<mpz_class> brute = bruteByLength(piece.problem);
            const size_t d = static_cast<size_t>(piece.minCross);
            const mpz_class want = d < brute.size() ? brute[d] : mpz_class(0);
            for (size_t k = 0; k < d && k < brute.size(); k++) ASSERT_EQ(brute[k], 0) << c.what;
            const mpz_class got = Quodrel::shortestCrossings(piece);
            if (Quodrel::shortestCrossings(piece, true) <= Quodrel::kShortestTried) {
                ASSERT_EQ(got, want) << c.what;
            } else {
                ASSERT_LE(got, want) << c.what;
            }
            if (piece.problem.sideClauses.empty()) {
                ASSERT_GT(got, 0) << c.what;
            }
            pieces++;
            withClauses += !piece.problem.sideClauses.empty() && got < Quodrel::shortestCrossings(piece, true);
        }
    }
    EXPECT_GT(pieces, kCases / 2);
    EXPECT_GT(withClauses, 0);  // clauses that rule out some shortest path
}

// Interrupted after 1 to almost all of a complete run's states, in total
// and by length: the count when the run completes anyway, else a lower
// bound, by length too; and no longer 0 in most runs.
TEST(FrontierBlocks, InterruptedCountsGiveALowerBound) {
    std::mt19937_64 rng(20240611);
    int interrupted = 0, positive = 0;
    for (int i = 0; i < kCases; i++) {
        const Case c = randomCase(rng, i, false);
        const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(c.p);
        if (s.whole || s.noPath) continue;
        const std::vector<mpz_class> brute = bruteByLength(c.p);
        const Stopped full = stoppedCount(c.p, 0, true);
        ASSERT_TRUE(full.r.complete()) << c.what;
        for (int at : stopPoints(full.clockReads))
            for (bool byLength : {false, true}) {
                const Stopped st = stoppedCount(c.p, at, byLength);
                ASSERT_TRUE(admissible(st.r, brute))
                    << c.what << " stopped at " << at << " by length " << byLength << ": " << st.r.count;
                if (st.r.complete()) continue;
                interrupted++;
                positive += st.r.count > 0;
            }
    }
    EXPECT_GT(interrupted, kCases);
    EXPECT_GT(positive, interrupted / 2);
}

// Three triangles (two paths each) and a 4 x 4 grid in a chain: the
// triangles are cheaper and counted first, so that an interruption in the
// grid keeps their 2^3 paths with the grid's 20 shortest paths at least.
TEST(FrontierBlocks, AnInterruptionInTheCostliestPieceKeepsTheOthers) {
    PathProblem p;
    auto edge = [&](int u, int v) {
        addArc(p, u, v);
        addArc(p, v, u);
    };
    for (int b = 0; b < 3; b++) {
        edge(2 * b, 2 * b + 1);
        edge(2 * b + 1, 2 * b + 2);
        edge(2 * b, 2 * b + 2);
    }
    const int g = 6;  // the grid's corner, joined to the last triangle
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            if (c + 1 < 4) edge(g + 4 * r + c, g + 4 * r + c + 1);
            if (r + 1 < 4) edge(g + 4 * r + c, g + 4 * (r + 1) + c);
        }
    p.nVertices = g + 16;
    p.source = 0;
    p.target = g + 15;
    p.maxLen = p.nVertices;
    const mpz_class exact = 8 * 184;
    const Stopped full = stoppedCount(p, 0, false);
    ASSERT_TRUE(full.r.complete());
    ASSERT_EQ(full.r.count, exact);
    int inGrid = 0;
    for (int at = 1; at < full.clockReads; at++) {
        const Stopped st = stoppedCount(p, at, false);
        ASSERT_FALSE(st.r.complete()) << at;
        ASSERT_LE(st.r.count, exact) << at;
        // The triangles take a few states each; past them the grid runs.
        if (at > full.clockReads / 4) {
            ASSERT_GE(st.r.count, 8 * 20) << at;
            inGrid++;
        }
    }
    EXPECT_GT(inGrid, full.clockReads / 2);
}

// Each planted fault in the lower bound's combination gives a figure that
// no run may give (a bound past the count, or a wrong complete count).
TEST(FrontierBlocks, PlantedLowerBoundFaultsAreCaught) {
    struct Row {
        const char* fault;
        FrontierEngineFaults faults;
    };
    Row rows[3];
    rows[0].fault = "the shortest paths of a piece counted whatever its clauses say";
    rows[0].faults.shortestIgnoresClauses = true;
    rows[1].fault = "an interrupted piece's complete paths added to its shortest ones";
    rows[1].faults.partialPlusShortest = true;
    rows[2].fault = "a convolution of the pieces past the bound";
    rows[2].faults.uncappedConvolution = true;
    for (const Row& r : rows) {
        std::mt19937_64 rng(20240611);
        bool caught = false;
        for (int i = 0; i < kCases && !caught; i++) {
            const Case c = randomCase(rng, i, false);
            const Quodrel::FrontierSplit s = Quodrel::splitFrontierProblem(c.p);
            if (s.whole || s.noPath) continue;
            const std::vector<mpz_class> brute = bruteByLength(c.p);
            const Stopped full = stoppedCount(c.p, 0, true);
            std::vector<int> at = stopPoints(full.clockReads);
            at.push_back(0);  // and the complete count
            for (int x : at)
                for (bool byLength : {false, true})
                    caught |= !admissible(stoppedCount(c.p, x, byLength, &r.faults).r, brute);
        }
        EXPECT_TRUE(caught) << r.fault;
    }
}
