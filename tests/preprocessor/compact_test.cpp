// Compaction (dropping fixed and unused variables, renumbering graph
// variables first) and the graph rewrite (contracting forced edges,
// dropping dead ones, dense vertex numbers with the source first).
#include <gtest/gtest.h>

#include "preprocessor/Preprocessor.h"
#include "support/PpInstance.h"

namespace {

using Quodrel::Edge;
using Quodrel::Instance;
using Sat::lbool;
using testsupport::addEdge;
using testsupport::dimacsClause;
using testsupport::dimacsLit;
using testsupport::makeFormula;

struct Fixture {
    Instance in;
    Vantrel::Preprocessor pp;
    Sat::vec<lbool> values;

    explicit Fixture(Instance i) : in(std::move(i)) {
        pp.ins = &in;
        values.growTo(in.nVars, Sat::LUndef);
    }
    void fix(int dimacs) { values[std::abs(dimacs) - 1] = dimacs > 0 ? Sat::LTrue : Sat::LFalse; }
    void compact() { pp.Compact(values); }
};

bool sameEdge(const Edge& a, const Edge& b) { return a.var == b.var && a.from == b.from && a.to == b.to; }

void expectEdges(const Instance& in, std::vector<Edge> expected) {
    ASSERT_EQ(in.edges.size(), expected.size());
    EXPECT_EQ(in.nEdges, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_TRUE(sameEdge(in.edges[i], expected[i]))
            << "edge " << i << ": " << in.edges[i].var << " " << in.edges[i].from << "->" << in.edges[i].to;
}

TEST(Compact, RenumbersGraphVariablesFirstAndDropsFixedOnes) {
    // Variables 1..6 (DIMACS): 2 and 5 are edge variables, 4 is fixed false,
    // 6 is mentioned nowhere and not a graph variable.
    Fixture f(makeFormula(6, {{1, 2, 3}, {-2, 4, 5}, {-1, -3, 5}}));
    addEdge(f.in, 1, 0, 1);
    addEdge(f.in, 4, 1, 2);
    f.in.units.push_back(dimacsLit(-4));
    f.fix(-4);
    f.compact();
    EXPECT_EQ(f.in.nVars, 4);
    EXPECT_EQ(f.in.nPVars, 2);
    EXPECT_EQ(f.in.nFreeVars, 0);
    // old 2 -> 1, old 5 -> 2, old 1 -> 3, old 3 -> 4
    Quodrel::ClauseList expected = {dimacsClause({1, 3, 4}), dimacsClause({-1, 2}), dimacsClause({2, -3, -4})};
    for (auto& c : expected) std::sort(c.begin(), c.end());
    EXPECT_EQ(f.in.clauses, expected);
    EXPECT_EQ(f.in.isGraphVar, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(f.in.units.empty());
    expectEdges(f.in, {{0, 0, 1}, {1, 1, 2}});
    EXPECT_TRUE(f.in.fixedEdges.empty());
}

TEST(Compact, FreeGraphVariableIsCountedAndItsEdgeDropped) {
    Fixture f(makeFormula(3, {{2, 3}}));
    addEdge(f.in, 0, 0, 1);
    addEdge(f.in, 1, 1, 2);
    f.in.nVertices = 3;
    f.in.source = 0;
    f.in.target = 2;
    f.in.maxPathLen = 4;
    f.compact();
    EXPECT_EQ(f.in.nFreeVars, 1);
    EXPECT_EQ(f.in.nPVars, 1);
    expectEdges(f.in, {{-1, 0, 1}, {0, 1, 2}});
    f.pp.compactGraph();
    expectEdges(f.in, {{0, 1, 2}});
    EXPECT_EQ(f.in.nVertices, 3);  // the source keeps number 0 without edges
    EXPECT_EQ(f.in.source, 0);
    EXPECT_EQ(f.in.target, 2);
    EXPECT_EQ(f.in.maxPathLen, 4);
}

TEST(Compact, FixedFalseDropsFixedTrueContracts) {
    // a=0 -e0-> b=1 -e1-> c=2, and a -e2-> c
    Fixture f(makeFormula(4, {{2, 4}, {-2, -4}, {1, 3}}));
    addEdge(f.in, 0, 0, 1);
    addEdge(f.in, 1, 1, 2);
    addEdge(f.in, 2, 0, 2);
    f.in.nVertices = 3;
    f.in.target = 2;
    f.in.maxPathLen = 5;
    f.fix(1);   // e0 forced
    f.fix(-3);  // e2 unusable
    f.compact();
    ASSERT_EQ(f.in.fixedEdges.size(), 2u);
    EXPECT_EQ(f.in.fixedEdges[0], Sat::makeLit(0, false));
    EXPECT_EQ(f.in.fixedEdges[1], Sat::makeLit(2, true));
    f.pp.compactGraph();
    EXPECT_EQ(f.in.maxPathLen, 4);  // only the forced edge shortens the bound
    expectEdges(f.in, {{0, 0, 1}});  // {a,b} is vertex 0, c is vertex 1
    EXPECT_EQ(f.in.nVertices, 2);
    EXPECT_EQ(f.in.target, 1);
}

TEST(CompactGraph, ChainOfForcedEdgesBecomesOneVertex) {
    Instance in;
    in.nVertices = 4;  // a b c d
    in.edges = {{-1, 0, 1}, {-1, 1, 2}, {0, 2, 3}, {1, 0, 3}, {2, 3, 1}};
    in.nEdges = 5;
    in.fixedEdges = {Sat::makeLit(1, false), Sat::makeLit(0, false)};  // b->c first, then a->b
    in.source = 3;
    in.target = 0;
    in.maxPathLen = 6;
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    pp.compactGraph();
    EXPECT_EQ(in.maxPathLen, 4);
    EXPECT_EQ(in.nVertices, 2);
    EXPECT_EQ(in.source, 0);  // d
    expectEdges(in, {{0, 1, 0}, {1, 1, 0}, {2, 0, 1}});
    EXPECT_EQ(in.target, 1);
}

TEST(CompactGraph, NoFixedEdgesRenumbersByFirstAppearanceSourceFirst) {
    Instance in;
    in.nVertices = 5;
    in.edges = {{0, 3, 1}, {1, 2, 3}, {2, 1, 4}};
    in.nEdges = 3;
    in.source = 2;
    in.target = 4;
    in.maxPathLen = 3;
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    pp.compactGraph();
    // 2 -> 0 (source), 3 -> 1, 1 -> 2, 4 -> 3; vertex 0 has no edge
    expectEdges(in, {{0, 1, 2}, {1, 0, 1}, {2, 2, 3}});
    EXPECT_EQ(in.nVertices, 4);
    EXPECT_EQ(in.source, 0);
    EXPECT_EQ(in.target, 3);
    EXPECT_EQ(in.maxPathLen, 3);
}

TEST(CompactGraph, TargetWithoutEdgesLosesItsNumber) {
    Instance in;
    in.nVertices = 3;
    in.edges = {{0, 0, 1}, {-1, 1, 2}};
    in.fixedEdges = {Sat::makeLit(1, true)};
    in.target = 2;
    in.maxPathLen = 2;
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    pp.compactGraph();
    EXPECT_EQ(in.target, -1);
    EXPECT_EQ(in.nVertices, 2);
}

TEST(CompactGraph, ForcedEdgesClosingACycleNeverMergeAGroupIntoItself) {
    Instance in;
    in.nVertices = 3;
    // a->b, b->a, a->a forced; b->c free to choose
    in.edges = {{-1, 0, 1}, {-1, 1, 0}, {-1, 0, 0}, {0, 1, 2}};
    in.fixedEdges = {Sat::makeLit(0, false), Sat::makeLit(1, false), Sat::makeLit(2, false)};
    in.maxPathLen = 5;
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    pp.compactGraph();
    EXPECT_EQ(in.maxPathLen, 2);  // every forced edge is on every path
    EXPECT_EQ(in.nVertices, 2);
    expectEdges(in, {{0, 0, 1}});
}

TEST(CompactGraph, AllPairsKeepsEverySourceCandidate) {
    // a=0 -> b=1 -> c=2 forced (fixed b->c first, so b represents the
    // group); d=3 lost its only edge.
    Instance in;
    in.allPairs = true;
    in.nVertices = 4;
    in.edges = {{-1, 1, 2}, {-1, 0, 1}, {0, 2, 0}, {-1, 2, 3}};
    in.fixedEdges = {Sat::makeLit(0, false), Sat::makeLit(1, false), Sat::makeLit(3, true)};
    in.vertexVar = {1, 2, 3, 4};
    in.maxPathLen = 4;
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    pp.compactGraph();
    EXPECT_EQ(in.nVertices, 2);
    expectEdges(in, {{0, 0, 0}});
    // The group's slot holds a's variable: only a can start a path through
    // the group; d keeps a number of its own.
    EXPECT_EQ(in.vertexVar, (std::vector<int>{1, 4}));
}

TEST(Compact, AllPairsVertexVariables) {
    // Vertex variables 1..3 (0-based 0..2), edge variables 3, 4.
    Fixture f(makeFormula(5, {{1, 2, 3}, {-1, 4}, {-2, 5}, {4, 5}}));
    f.in.allPairs = true;
    f.in.nVertices = 3;
    f.in.vertexVar = {0, 1, 2};
    for (int v : {0, 1, 2}) f.in.isGraphVar[v] = true;
    addEdge(f.in, 3, 0, 1);
    addEdge(f.in, 4, 1, 2);
    Fixture g(f.in);
    f.fix(-1);
    f.compact();
    EXPECT_TRUE(f.in.allPairs);
    EXPECT_EQ(f.in.vertexVar, (std::vector<int>{-1, 0, 1}));

    g.fix(2);  // vertex 1 is the source of every path
    g.compact();
    EXPECT_FALSE(g.in.allPairs);
    EXPECT_EQ(g.in.source, 1);
    g.pp.compactGraph();
    EXPECT_EQ(g.in.source, 0);
}

TEST(Compact, EmptyClauseIsKeptAndRecordsUnsat) {
    Fixture f(makeFormula(3, {{1, 2}, {2, 3}}));
    f.fix(-1);
    f.fix(-2);
    f.compact();
    EXPECT_TRUE(f.in.unsat);
    bool hasEmpty = false;
    for (auto& c : f.in.clauses) hasEmpty |= c.empty();
    EXPECT_TRUE(hasEmpty);
}

TEST(Compact, UnitsLeftByTheValuesAreAppliedNotLost) {
    // With 1 and 2 false, (1 2 3) forces 3, and (-3 4) then forces 4: an
    // edge variable, which must become a forced edge.
    Fixture f(makeFormula(5, {{1, 2, 3}, {-3, 4}, {4, 5, 1}, {-4, 5, 2}}));
    addEdge(f.in, 3, 0, 1);
    addEdge(f.in, 4, 1, 2);
    f.fix(-1);
    f.fix(-2);
    f.compact();
    EXPECT_FALSE(f.in.unsat);
    EXPECT_TRUE(f.in.clauses.empty());
    ASSERT_EQ(f.in.fixedEdges.size(), 2u);
    EXPECT_EQ(f.in.fixedEdges[0], Sat::makeLit(0, false));
    EXPECT_EQ(f.in.fixedEdges[1], Sat::makeLit(1, false));
}

TEST(RewriteClauses, LiteralMapShrinksAndDropsTautologies) {
    Instance in = makeFormula(3, {{1, 2}, {-1, 3}, {2, 3}});
    Vantrel::Preprocessor pp;
    pp.ins = &in;
    // 2 -> 1 and 3 -> -1
    std::vector<Sat::Lit> map = {dimacsLit(1), dimacsLit(-1), dimacsLit(1), dimacsLit(-1), dimacsLit(-1),
                                 dimacsLit(1)};
    pp.RewriteClauses(in.clauses, map);
    // (1 2) -> (1 1) = unit 1; (-1 3) -> (-1 -1) = unit -1; (2 3) -> (1 -1) gone
    EXPECT_TRUE(in.clauses.empty());
    EXPECT_EQ(in.units, (std::vector<Sat::Lit>{dimacsLit(1), dimacsLit(-1)}));
}

}  // namespace
