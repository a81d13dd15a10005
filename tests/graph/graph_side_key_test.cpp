// The graph engine's key under side clauses, against brute force: random
// small multigraphs (directed and undirected, parallel arcs, self-loops,
// s = t, length bounds, forced prefixes and removed arcs) with the side
// constraints users write, encoded over arcs as a declared formula carries
// them (a vertex is on the path when it is the source or one of its in-arcs
// is true): forbidden vertex pairs (also with one choice of in-arcs left
// out, which is not the product the engine reads as a table) and triples,
// at most k of a vertex class,
// must-visit vertices, and random arc clauses. These make the residual
// clauses of the key differ in every way the canonical form handles
// (satisfied, banned, touched, repeated residuals from different clauses),
// so a key that drops or merges too much is caught, as the last test shows.
// Each case runs twice: with the forbidden vertex sets read as tables, as
// the engine does, and with every side clause kept as a clause.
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
const int kCases = 700;
#endif

struct Case {
    PathProblem p;
    std::string describe;
};

mpz_class bruteCount(const PathProblem& p) { return testsupport::bruteForceCount(testsupport::pathQueryOf(p)); }

// Clauses over arcs (literal +-(arc + 1)) saying "not all of these vertices
// are on the path": for every choice of one in-arc per vertex (the source
// has none to choose: it is always on the path), the clause of their
// negations.
void forbidTogether(const PathProblem& p, const std::vector<int>& vs, std::vector<std::vector<int>>& out) {
    std::vector<std::vector<int>> choices(1);
    for (int v : vs) {
        if (v == p.source) continue;
        std::vector<std::vector<int>> next;
        for (const std::vector<int>& c : choices)
            for (size_t a = 0; a < p.arcTo.size(); a++)
                if (p.arcTo[a] == v && p.arcFrom[a] != v) {
                    next.push_back(c);
                    next.back().push_back(-static_cast<int>(a + 1));
                }
        choices.swap(next);
    }
    for (const std::vector<int>& c : choices) out.push_back(c);  // all sources: the empty clause
}

Case randomCase(std::mt19937_64& rng, int index) {
    Case c;
    PathProblem& p = c.p;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const int n = 3 + pick(8);
    p.nVertices = n;
    const bool undirected = pick(2) == 0;
    const int m = n + pick(3 * n / (undirected ? 2 : 1) + 1);
    for (int i = 0; i < m; i++) {
        int u = pick(n), v = pick(n);
        if (u == v && pick(4) != 0) v = (v + 1) % n;
        p.arcFrom.push_back(u);
        p.arcTo.push_back(v);
        if (undirected) {
            p.arcFrom.push_back(v);
            p.arcTo.push_back(u);
        }
        if (pick(8) == 0) {
            p.arcFrom.push_back(u);
            p.arcTo.push_back(v);
        }
    }
    p.source = pick(n);
    p.target = pick(6) == 0 ? p.source : pick(n);
    p.maxLen = pick(3) == 0 ? 1 + pick(n) : n + 1;
    if (pick(5) == 0) {  // a cube: removed arcs and a forced first arc
        p.arcRemoved.assign(p.arcFrom.size(), 0);
        for (size_t a = 0; a < p.arcFrom.size(); a++) p.arcRemoved[a] = pick(6) == 0;
        p.prefixStart = p.source;
        for (size_t a = 0; a < p.arcFrom.size(); a++)
            if (p.arcFrom[a] == p.source && !p.arcRemoved[a] && p.arcTo[a] != p.source && pick(2) == 0) {
                p.prefixArcs.push_back(static_cast<int>(a));
                break;
            }
    }
    // The side constraints: one to four of the kinds, each on random vertices.
    std::string kinds;
    const int arcsNow = static_cast<int>(p.arcFrom.size());
    for (int k = 1 + pick(4); k > 0; k--) {
        switch (pick(6)) {
            case 0: {  // a forbidden pair
                int u = pick(n), v = pick(n);
                if (u == v) break;
                forbidTogether(p, {u, v}, p.sideClauses);
                kinds += " pair";
                break;
            }
            case 5: {  // a forbidden pair with one choice of in-arcs left out: not a product
                int u = pick(n), v = pick(n);
                if (u == v) break;
                std::vector<std::vector<int>> family;
                forbidTogether(p, {u, v}, family);
                if (family.size() >= 2) family.erase(family.begin() + pick(static_cast<int>(family.size())));
                p.sideClauses.insert(p.sideClauses.end(), family.begin(), family.end());
                kinds += " partial-pair";
                break;
            }
            case 1: {  // a forbidden triple
                int u = pick(n), v = pick(n), w = pick(n);
                if (u == v || v == w || u == w) break;
                forbidTogether(p, {u, v, w}, p.sideClauses);
                kinds += " triple";
                break;
            }
            case 2: {  // at most k of a class of vertices (not the ends)
                std::vector<int> cls;
                for (int v = 0; v < n && cls.size() < 5; v++)
                    if (v != p.source && v != p.target && pick(2) == 0) cls.push_back(v);
                const int most = 1 + pick(2);
                if (static_cast<int>(cls.size()) <= most) break;
                // every (most + 1)-subset is forbidden together
                std::vector<int> sel(cls.size(), 0);
                std::fill(sel.end() - (most + 1), sel.end(), 1);
                do {
                    std::vector<int> vs;
                    for (size_t i = 0; i < cls.size(); i++)
                        if (sel[i]) vs.push_back(cls[i]);
                    forbidTogether(p, vs, p.sideClauses);
                } while (std::next_permutation(sel.begin(), sel.end()));
                kinds += " at-most-" + std::to_string(most);
                break;
            }
            case 3: {  // a must-visit vertex (not the source: that one is)
                int v = pick(n);
                if (v == p.source) break;
                std::vector<int> clause;
                for (size_t a = 0; a < p.arcTo.size(); a++)
                    if (p.arcTo[a] == v) clause.push_back(static_cast<int>(a + 1));
                p.sideClauses.push_back(clause);
                kinds += " visit";
                break;
            }
            default: {  // random arc clauses of one to three literals
                if (arcsNow == 0) break;
                for (int j = 1 + pick(3); j > 0; j--) {
                    std::vector<int> clause;
                    for (int l = 1 + pick(3); l > 0; l--) clause.push_back((pick(4) ? -1 : 1) * (1 + pick(arcsNow)));
                    p.sideClauses.push_back(clause);
                }
                kinds += " arcs";
            }
        }
    }
    if (p.sideClauses.empty()) p.sideClauses.push_back({1 + pick(std::max(1, arcsNow)), -1});  // a tautology
    c.describe = "case " + std::to_string(index) + ": n=" + std::to_string(n) +
                 " arcs=" + std::to_string(p.arcFrom.size()) + (undirected ? " undirected" : " directed") +
                 " s=" + std::to_string(p.source) + " t=" + std::to_string(p.target) +
                 " maxLen=" + std::to_string(p.maxLen) + " prefix=" + std::to_string(p.prefixArcs.size()) +
                 " clauses=" + std::to_string(p.sideClauses.size()) + kinds;
    return c;
}

using Setting = testsupport::GraphCacheSetting;
const auto& kSettings = testsupport::kGraphCacheSettings;

// `productTables`: the forbidden vertex sets as tables (the engine's way),
// or every side clause as a clause, so that the clause key is tried on all.
mpz_class engineCount(const PathProblem& p, const Setting& s, bool wrongKey = false, bool productTables = true) {
    return testsupport::graphEngineCount(
        p, s, [&](GraphCounter& g) { g.keyIgnoresTouchedClauses = wrongKey; }, productTables);
}

}  // namespace

// The side search's trims as on graphs above 4096 vertices (the cut to the
// blocks on neighbour lists, the bounded trim by per-vertex distances), like
// those on vertex sets, against the brute force.
TEST(GraphSideKey, LargeGraphTrimsMatchBruteForce) {
    std::mt19937_64 rng(20261231);
    for (int i = 0; i < 300; i++) {
        Case c = randomCase(rng, i);
        ASSERT_EQ(testsupport::graphEngineCount(c.p, kSettings[0], [](GraphCounter& g) { g.useLargeGraphSearches(); }),
                  bruteCount(c.p))
            << c.describe << " (large-graph searches)";
    }
}

TEST(GraphSideKey, ConstrainedMultigraphsMatchBruteForce) {
    std::mt19937_64 rng(20261215);
    int nonzero = 0;
    for (int i = 0; i < kCases; i++) {
        Case c = randomCase(rng, i);
        const mpz_class expected = bruteCount(c.p);
        nonzero += expected > 1;
        for (const Setting& s : kSettings)
            for (bool tables : {true, false})
                ASSERT_EQ(engineCount(c.p, s, false, tables), expected)
                    << c.describe << " (" << s.name << (tables ? "" : ", products as clauses") << ")";
    }
    EXPECT_GT(nonzero, kCases / 5);  // the constraints leave paths to count
}

// Two forbidden triples on a grid: once a triple's first vertex is on the
// path, its other two form a residual pair that arrives from different
// clauses depending on the arc taken into the first; the key must still
// tell apart the situations where it is open or not.
TEST(GraphSideKey, ForbiddenTriplesOnAGrid) {
    PathProblem p;
    const int k = 4;
    p.nVertices = k * k;
    for (int r = 0; r < k; r++)
        for (int col = 0; col < k; col++) {
            const int v = r * k + col;
            for (int w : {col + 1 < k ? v + 1 : -1, r + 1 < k ? v + k : -1}) {
                if (w < 0) continue;
                p.arcFrom.push_back(v), p.arcTo.push_back(w);
                p.arcFrom.push_back(w), p.arcTo.push_back(v);
            }
        }
    p.source = 0;
    p.target = k * k - 1;
    p.maxLen = k * k;
    forbidTogether(p, {5, 6, 9}, p.sideClauses);
    forbidTogether(p, {2, 10, 13}, p.sideClauses);
    const mpz_class expected = bruteCount(p);
    for (const Setting& s : kSettings)
        for (bool tables : {true, false}) EXPECT_EQ(engineCount(p, s, false, tables), expected) << s.name;
    p.maxLen = 8;
    const mpz_class bounded = bruteCount(p);
    for (const Setting& s : kSettings)
        for (bool tables : {true, false}) EXPECT_EQ(engineCount(p, s, false, tables), bounded) << s.name;
}

// Two routes s -> p -> m and s -> q -> m meet at m with the same usable part,
// and forbidden triples (p, x, y) and (q, x, z) leave residual pairs that
// share their first literal (the arc into x) but differ in the other: 5
// completions after p, 6 after q. A key that kept less than every residual
// literal would give one route's count to the other.
TEST(GraphSideKey, ResidualsThatShareALiteralStayApart) {
    PathProblem p;
    enum { s, pv, q, m, x, y, z, w, t };
    p.nVertices = 9;
    const std::pair<int, int> arcs[] = {{m, x}, {s, pv}, {s, q}, {pv, m}, {q, m}, {m, y}, {x, y},
                                        {m, z}, {x, z},  {y, w}, {y, t},  {w, t}, {z, t}, {x, t}};
    for (const auto& a : arcs) p.arcFrom.push_back(a.first), p.arcTo.push_back(a.second);
    p.source = s;
    p.target = t;
    p.maxLen = 9;
    forbidTogether(p, {pv, x, y}, p.sideClauses);
    forbidTogether(p, {q, x, z}, p.sideClauses);
    ASSERT_EQ(bruteCount(p), 11);
    for (const Setting& st : kSettings)
        for (bool tables : {true, false}) EXPECT_EQ(engineCount(p, st, false, tables), 11) << st.name;
}

// A key that leaves out the touched clauses merges situations whose residual
// formulas differ; the random comparison above must notice.
TEST(GraphSideKey, AKeyWithoutTheTouchedClausesIsCaught) {
    std::mt19937_64 rng(11);
    int wrong = 0;
    for (int i = 0; i < 600 && wrong == 0; i++) {
        Case c = randomCase(rng, i);
        if (engineCount(c.p, kSettings[0], true, false) != bruteCount(c.p)) wrong++;
    }
    EXPECT_GT(wrong, 0);
}
