// Subsumption engine, normal form and the primal graph.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "preprocessor/Preprocessor.h"
#include "preprocessor/graph.h"
#include "preprocessor/subsumer.h"
#include "support/PpInstance.h"

namespace {

using Quodrel::ClauseList;
using Quodrel::LitList;
using testsupport::dimacsClause;

// Builds clauses from DIMACS integers and sorts the literals within each. Clause order and
// duplicate clauses are kept, because several inputs depend on them.
ClauseList list(std::initializer_list<std::initializer_list<int>> clauses) {
    ClauseList out;
    for (auto c : clauses) {
        LitList l = dimacsClause(c);
        std::sort(l.begin(), l.end());
        out.push_back(l);
    }
    return out;
}

// Takes its argument by value and returns it in canonical order, so results can be compared
// without fixing the order in which clauses come out.
ClauseList sorted(ClauseList l) {
    kit::SortAndDedup(l);
    return l;
}

TEST(SortAndDedup, LiteralsAndClauses) {
    LitList lits = dimacsClause({2, 1, 2});
    kit::SortAndDedup(lits);
    EXPECT_EQ(lits, dimacsClause({1, 2}));

    ClauseList cls = {dimacsClause({1, 2, 3}), dimacsClause({1, 2}), dimacsClause({1, 2, 3})};
    kit::SortAndDedup(cls);
    ASSERT_EQ(cls.size(), 2u);
    EXPECT_EQ(cls[0], dimacsClause({1, 2}));  // a proper prefix first
}

struct SubsumeCase {
    const char* name;
    ClauseList input;
    ClauseList expected;  // as a sorted list
};

// The expected ClauseList(1) is a list with one empty clause: the empty clause is a subset of
// every other and removes them all. It differs from ClauseList(), the empty list.
TEST(Subsumer, Examples) {
    const SubsumeCase cases[] = {
        {"unit subsumes", list({{1}, {1, 2}, {2, 3}}), list({{1}, {2, 3}})},
        {"duplicates", {dimacsClause({1, 2}), dimacsClause({1, 2})}, list({{1, 2}})},
        {"subset not prefix", list({{1, 2, 3}, {1, 3}}), list({{1, 3}})},
        {"empty clause", list({{1, 2}, {}, {3}}), ClauseList(1)},
        {"empty input", ClauseList(), ClauseList()},
        {"nothing subsumed", list({{1, 2}, {-1, 2}, {1, -2}}), list({{1, 2}, {-1, 2}, {1, -2}})},
        {"negated literal is different", list({{1, 2}, {-1, 2, 3}}), list({{1, 2}, {-1, 2, 3}})},
        {"equal clause and superset", list({{2, 3}, {2, 3}, {1, 2, 3}}), list({{2, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Subsumer s;
        EXPECT_EQ(sorted(s.Subsume(c.input)), sorted(c.expected));
    }
}

// Against a quadratic reference on random lists, with a reused engine (the
// stamp keeps literal ids of earlier calls apart).
TEST(Subsumer, MatchesQuadraticReference) {
    kit::Subsumer engine;
    for (uint32_t seed = 1; seed <= 400; seed++) {
        std::mt19937 rng(seed);
        // With only 2 to 9 variables and up to 60 short clauses, duplicates and subsets turn up
        // often.
        const int nVars = 2 + static_cast<int>(rng() % 8);
        const int n = 1 + static_cast<int>(rng() % 60);
        ClauseList input;
        for (int i = 0; i < n; i++) {
            LitList c;
            int len = 1 + static_cast<int>(rng() % 5);
            for (int k = 0; k < len; k++) c.push_back(Sat::makeLit(static_cast<int>(rng() % nVars), rng() % 2));
            kit::SortAndDedup(c);
            bool taut = false;
            // After sorting, the two literals of a variable are neighbours, so comparing adjacent
            // entries finds every tautology. Such clauses are kept out of the input.
            for (size_t k = 1; k < c.size(); k++) taut |= Sat::var(c[k]) == Sat::var(c[k - 1]);
            if (!taut) input.push_back(c);
        }
        ClauseList expected;
        // Duplicates must go first: the reference below skips d == c, so a second copy would
        // otherwise be listed twice in the expected result.
        ClauseList unique = sorted(input);
        for (const auto& c : unique) {
            bool subsumed = false;
            // A clause is dropped if any different clause is a subset of it. std::includes
            // requires both ranges sorted, which SortAndDedup ensured.
            for (const auto& d : unique)
                if (d != c && std::includes(c.begin(), c.end(), d.begin(), d.end())) subsumed = true;
            if (!subsumed) expected.push_back(c);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The expected list needs no sorting, as it was filled in the order of the sorted unique
        // list.
        EXPECT_EQ(sorted(engine.Subsume(input)), expected);
    }
}

TEST(PreprocessorSubsume, LearntsAgainstClauses) {
    Quodrel::Instance in = testsupport::makeFormula(4, {{1, 2, 3}, {1, 4}, {2, 3, 4}, {2, 3, 4, 1}});
    in.learnts = list({{1, 4}, {2, 3}, {1, 2, 3, 4}, {-1, -2}});
    Vantrel::Preprocessor pp;
    // The instance is attached by hand so that Subsume runs alone, without the other
    // simplification steps.
    pp.ins = &in;
    pp.Subsume();
    // (1 2 3 4) is subsumed by (1 2 3) in the clauses.
    EXPECT_EQ(in.clauses, sorted(list({{1, 2, 3}, {1, 4}, {2, 3, 4}})));
    // (1 4) equals a clause and goes; (2 3) subsumes clauses but stays, and
    // so do those clauses; (1 2 3 4) is subsumed.
    EXPECT_EQ(in.learnts, sorted(list({{2, 3}, {-1, -2}})));
}

// Vertices are variables counted from 0, so clause (1 2 3) gives edges 0-1, 0-2 and 1-2, and (-3
// 4) adds 2-3 regardless of sign. Occurrences are counted per literal over both lists, repeated
// clauses included: literal 1 occurs twice, and -1 once, in the learnt unit.
TEST(PrimalGraph, EdgesOccurrencesAndCliques) {
    ClauseList cls = list({{1, 2, 3}, {1, 2, 3}, {-3, 4}});
    ClauseList lrn = list({{-1}});
    std::vector<int> occ;
    Graph g(5, cls, lrn, occ);
    EXPECT_EQ(g.m, 4);  // the repeated clause adds nothing
    EXPECT_EQ(occ[Sat::toInt(testsupport::dimacsLit(1))], 2);
    EXPECT_EQ(occ[Sat::toInt(testsupport::dimacsLit(-1))], 1);  // units are counted
    EXPECT_EQ(occ[Sat::toInt(testsupport::dimacsLit(3))], 2);
    EXPECT_EQ(occ[Sat::toInt(testsupport::dimacsLit(-3))], 1);
    // The empty set and a single vertex are cliques trivially, even vertex 4, which no clause
    // mentions.
    EXPECT_TRUE(g.isClique({}));
    EXPECT_TRUE(g.isClique({4}));
    EXPECT_TRUE(g.isClique({0, 1, 2}));
    EXPECT_FALSE(g.isClique({0, 3}));
    EXPECT_FALSE(g.isClique({0, 1, 2, 3}));
    g.clear();
    EXPECT_EQ(g.n, 0);
    EXPECT_EQ(g.m, 0);
}

TEST(PrimalGraph, LargeGraphWithoutMatrixAnswersTheSame) {
    // Just above the limit, so the graph keeps no adjacency matrix and has to answer clique and
    // adjacency queries by other means.
    const int n = Graph::matrixLimit + 5;
    LitList tri = {Sat::makeLit(n - 3), Sat::makeLit(n - 2, true), Sat::makeLit(n - 1)};
    ClauseList cls = {tri, tri, {Sat::makeLit(0), Sat::makeLit(n - 1)}};
    std::vector<int> occ;
    Graph g(n, cls, ClauseList(), occ);
    EXPECT_TRUE(g.matrix.empty());
    // Three edges from the triangle and one between 0 and n - 1; the second copy of the triangle
    // must not be counted again, though it does count as an occurrence below.
    EXPECT_EQ(g.m, 4);
    EXPECT_TRUE(g.isClique({n - 3, n - 2, n - 1}));
    EXPECT_FALSE(g.isClique({0, n - 2, n - 1}));
    EXPECT_TRUE(g.adjacent(n - 1, 0));
    EXPECT_EQ(occ[Sat::toInt(Sat::makeLit(n - 2, true))], 2);
}

// Vertices are written from 1, and each edge appears once with its smaller end first. The header
// gives the number of vertices, then of edges.
TEST(PrimalGraph, TriangleToDimacs) {
    Graph g(3, list({{1, 2, 3}}));
    std::ostringstream out;
    g.toDimacs(out, true);
    EXPECT_EQ(out.str(), "p tw 3 3\n1 2\n1 3\n2 3\n");
}

}  // namespace
