// The preprocessing steps one by one on the small formulas that show what
// each must do, and the pipeline's control flow (log lines, limits,
// unsatisfiable inputs).
#include <gtest/gtest.h>

#include <sstream>

#include "preprocessor/Identifier.h"
#include "preprocessor/Preprocessor.h"
#include "preprocessor/subsumer.h"
#include "support/PpInstance.h"
#include "support/ProjectedCount.h"

namespace {

using Quodrel::ClauseList;
using Quodrel::Instance;
using testsupport::addEdge;
using testsupport::dimacsClause;
using testsupport::dimacsLit;
using testsupport::makeFormula;

// Gives the expected clauses in a canonical form: literals sorted inside each clause, then the
// clauses sorted with duplicates removed. A test can therefore list them in any order and still
// compare with ==. Repeated literals within a clause are not removed.
ClauseList sortedList(std::initializer_list<std::initializer_list<int>> clauses) {
    ClauseList out;
    for (auto c : clauses) {
        auto l = dimacsClause(c);
        std::sort(l.begin(), l.end());
        out.push_back(l);
    }
    kit::SortAndDedup(out);
    return out;
}

// A final newline adds no empty entry, so size() is the number of printed lines, which the tests
// below rely on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Runs a step with standard output captured.
template <class F>
std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// googletest builds a new fixture for each test, so limits and verbosity set on pp do not leak
// into the next one. The single steps work on the instance that use() points pp at, which must
// outlive them; Simplify is handed its instance directly.
struct Steps : ::testing::Test {
    Vantrel::Preprocessor pp;
    void use(Instance& in) { pp.ins = &in; }
};

// ---- Identifier

TEST(Identifier, ClassesPairWithTheirNegations) {
    Vantrel::Identifier id(6);
    Sat::Lit a = dimacsLit(1), b = dimacsLit(2), c = dimacsLit(3), d = dimacsLit(4);
    // One identification makes two classes, {a, -b} and its mirror {-a, b}, and numClasses counts
    // both.
    id.identify(a, ~b);
    EXPECT_EQ(id.numClasses, 2);
    EXPECT_EQ(id.classes[id.classOf[Sat::toInt(a)]], (std::vector<Sat::Lit>{a, ~b}));
    EXPECT_EQ(id.classes[id.classOf[Sat::toInt(~a)]], (std::vector<Sat::Lit>{~a, b}));
    id.identify(c, d);
    // Four classes exist before this call. Joining {-a, b} with {c, d} also joins the mirrors {a,
    // -b} and {-c, -d}, which leaves two.
    id.identify(b, c);  // joins {a,-b} and {c,d} through b = c
    EXPECT_EQ(id.numClasses, 2);
    int k = id.classOf[Sat::toInt(~a)];
    EXPECT_EQ(id.classes[k][0], ~a);  // the smaller variable keeps the class
    EXPECT_EQ(id.classOf[Sat::toInt(d)], k);
    EXPECT_EQ(id.classOf[Sat::toInt(~d)], id.classOf[Sat::toInt(a)]);
    id.identify(a, ~b);  // already known
    EXPECT_EQ(id.numClasses, 2);
    // Forgetting the class of c forgets the mirror class too, so both literals of all four
    // variables (codes 0 to 7) go back to -1.
    id.removeEquivClass(c);
    EXPECT_EQ(id.numClasses, 0);
    for (int code = 0; code < 8; code++) EXPECT_EQ(id.classOf[code], -1);
    id.removeEquivClass(c);  // nothing left to forget
    EXPECT_EQ(id.numClasses, 0);
}

// ---- Strengthening

TEST_F(Steps, StrengtheningFixesTheCommonLiteral) {
    // If 1 were false, the first two clauses would demand both 2 and -2, so 1 must be true. That
    // satisfies all three clauses, and no variable is left to number.
    Instance in = makeFormula(3, {{1, 2}, {1, -2}, {1, 2, 3}});
    use(in);
    EXPECT_TRUE(pp.Strengthen());
    EXPECT_TRUE(in.clauses.empty());
    EXPECT_EQ(in.nVars, 0);
    EXPECT_FALSE(in.unsat);
}

TEST_F(Steps, StrengtheningLeavesAnIrredundantClauseAlone) {
    // No other clause helps to imply a shorter one, so no literal may be dropped.
    Instance in = makeFormula(3, {{1, -2, 3}});
    use(in);
    EXPECT_TRUE(pp.Strengthen());
    EXPECT_EQ(in.clauses, sortedList({{1, -2, 3}}));
}

TEST_F(Steps, StrengtheningOnNoClausesOnlyFinishes) {
    // Neither variable is in a clause or on an edge, so the renumbering drops both even though
    // there is nothing to strengthen.
    Instance in = makeFormula(2, {});
    use(in);
    EXPECT_TRUE(pp.Strengthen());
    EXPECT_EQ(in.nVars, 0);
}

TEST_F(Steps, StrengtheningRecordsAConflictingUnit) {
    // The first two clauses force 1 and the last two force -1. The clash must show in the return
    // value and also in the unsat flag.
    Instance in = makeFormula(3, {{1, 2}, {1, -2}, {-1, 3}, {-1, -3}});
    use(in);
    EXPECT_FALSE(pp.Strengthen());
    EXPECT_TRUE(in.unsat);
}

// ---- Equivalent literals

TEST_F(Steps, OppositeVariablesAreMerged) {
    // The first two clauses together say 2 <-> -1. They stay in the formula to tie 2 to 1, and
    // only the other occurrence of 2, in (2 3), is rewritten.
    Instance in = makeFormula(3, {{1, 2}, {-1, -2}, {2, 3}});
    use(in);
    EXPECT_TRUE(pp.MergeAdjEquivs());
    // 2 is replaced by -1; the two tying clauses are the first two.
    EXPECT_EQ(in.clauses, sortedList({{1, 2}, {-1, -2}, {-1, 3}}));
}

TEST_F(Steps, EqualVariablesAreMergedIntoTheGraphVariable) {
    // 1 <-> 3 and 3 <-> 2 chain; 2 is the graph variable and the smallest
    // after compaction numbers it first.
    Instance in = makeFormula(4, {{-1, 3}, {1, -3}, {-3, 2}, {3, -2}, {1, 4}, {-2, -4, 3}});
    addEdge(in, 1, 0, 1);
    use(in);
    // This has to run before the merge: its compaction gives the graph variable index 0, and both
    // the projection onto {0} and the loop below depend on that numbering.
    ASSERT_TRUE(pp.SAT_FLE(false));
    ASSERT_EQ(in.nPVars, 1);
    const uint64_t before = testsupport::projectedCount(in.nVars, in.clauses, {0});
    EXPECT_TRUE(pp.MergeAdjEquivs());
    EXPECT_EQ(testsupport::projectedCount(in.nVars, in.clauses, {0}), before);
    // the merged auxiliary variables occur only in the clauses tying them
    // to the graph variable
    for (const auto& c : in.clauses)
        for (auto l : c)
            if (Sat::var(l) == 1 || Sat::var(l) == 2) {
                EXPECT_EQ(c.size(), 2u);
                // Literals are sorted within a clause, so in a binary tying clause the graph
                // variable, having the smallest index, comes first.
                EXPECT_EQ(Sat::var(c[0]), 0);
            }
}

TEST_F(Steps, ContradictoryEquivalencesAreUnsatisfiable) {
    // a <-> b, b <-> c, a <-> -c
    Instance in = makeFormula(3, {{-1, 2}, {1, -2}, {-2, 3}, {2, -3}, {-1, -3}, {1, 3}});
    use(in);
    EXPECT_FALSE(pp.MergeAdjEquivs());
    EXPECT_TRUE(in.unsat);

    Vantrel::Identifier id(3);
    // The same contradiction on a bare Identifier: identify accepts it without complaint, and it
    // shows only as c and -c sharing one class.
    Sat::Lit a = dimacsLit(1), b = dimacsLit(2), c = dimacsLit(3);
    id.identify(a, b);
    id.identify(b, c);
    id.identify(a, ~c);
    EXPECT_EQ(id.classOf[Sat::toInt(c)], id.classOf[Sat::toInt(~c)]);
}

TEST_F(Steps, NoEquivalenceLeavesTheFormulaAndPrintsOneLine) {
    // (-1 -2) alone is half of an equivalence; (1 2) would be needed as well.
    Instance in = makeFormula(3, {{1, 2, 3}, {-1, -2}});
    ClauseList before = in.clauses;
    pp.verb = 1;
    use(in);
    std::string out = captured([&] { EXPECT_TRUE(pp.MergeAdjEquivs()); });
    EXPECT_EQ(in.clauses, before);
    auto ls = lines(out);
    ASSERT_EQ(ls.size(), 1u);
    // Only the prefix is compared, because the elapsed time that follows differs from run to run.
    EXPECT_EQ(ls[0].rfind("c o [EquivEl] 3 vars (0 pvars), 2 cls, 0 lrnts, 0 fvars, elap. ", 0), 0u);
}

// ---- Variable elimination

TEST_F(Steps, ResolutionReplacesAnAuxiliaryVariable) {
    // Resolving the two clauses on 3 gives (1 2), the only constraint that 3 put on the edges.
    Instance in = makeFormula(3, {{3, 1}, {-3, 2}});  // x = 3 auxiliary; 1, 2 edges
    addEdge(in, 0, 0, 1);
    addEdge(in, 1, 1, 2);
    // This learnt clause mentions 3, so it cannot outlive the elimination of 3.
    in.learnts = sortedList({{1, 2, 3}});
    use(in);
    EXPECT_TRUE(pp.VariableEliminate(false));
    EXPECT_EQ(in.nVars, 2);
    EXPECT_EQ(in.clauses, sortedList({{1, 2}}));
    EXPECT_TRUE(in.learnts.empty());
}

TEST_F(Steps, PureAuxiliaryVariableIsFixedAndGraphVariablesStay) {
    // 3 occurs only positively; 1 and 2 are graph variables that occur in one
    // polarity each, and must stay.
    Instance in = makeFormula(3, {{1, 3}, {2, 3}, {-1, -2}, {1, 2}});
    addEdge(in, 0, 0, 1);
    addEdge(in, 1, 1, 2);
    use(in);
    EXPECT_TRUE(pp.VariableEliminate(false));
    EXPECT_EQ(in.nVars, 2);
    EXPECT_EQ(in.nPVars, 2);
    // Setting 3 true satisfies (1 3) and (2 3); the clauses over the graph variables alone stay as
    // they were.
    EXPECT_EQ(in.clauses, sortedList({{1, 2}, {-1, -2}}));
}

TEST_F(Steps, UnitFoundWhileEliminatingIsNotContradictedLater) {
    // Eliminating 2 gives the unit -3; 3 then occurs only positively in
    // (3 4). Fixing 3 true as a pure literal would contradict the unit and
    // make a satisfiable formula look unsatisfiable.
    Instance in = makeFormula(4, {{2, -3}, {-2, -3}, {3, 4}, {1, 4}});
    addEdge(in, 0, 0, 1);
    use(in);
    // The count is 2: 3 must be false, so 4 is true, which satisfies (1 4) for either value of 1.
    // The shift below restores the factor 2 for each graph variable that simplification counts as
    // free.
    const uint64_t before = testsupport::projectedCount(4, in.clauses, {0});
    EXPECT_TRUE(pp.VariableEliminate(false));
    EXPECT_FALSE(in.unsat);
    EXPECT_EQ(testsupport::projectedCount(in.nVars, in.clauses, {0}) << in.nFreeVars, before);
}

TEST_F(Steps, NoEliminationBudgetChangesNothing) {
    Instance in = makeFormula(3, {{3, 1}, {-3, 2}});
    addEdge(in, 0, 0, 1);
    addEdge(in, 1, 1, 2);
    ClauseList before = in.clauses;
    // With no rounds allowed, 3 stays although the same clauses let it be resolved away in the
    // first test of this section. The log line is still printed.
    pp.veReps = 0;
    pp.verb = 1;
    use(in);
    std::string out = captured([&] { EXPECT_TRUE(pp.VariableEliminate(false)); });
    EXPECT_EQ(in.clauses, before);
    auto ls = lines(out);
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0].rfind("c o [VE     ] 3 vars", 0), 0u);
}

// ---- Failed literals and the SAT check

TEST_F(Steps, LiteralFailingBothWaysIsUnsatisfiable) {
    // Assuming -1 propagates to 2 and -2, and assuming 1 propagates to 3 and -3, so probing alone
    // refutes the formula.
    Instance in = makeFormula(3, {{1, 2}, {1, -2}, {-1, 3}, {-1, -3}});
    use(in);
    EXPECT_FALSE(pp.SAT_FLE(false));
    EXPECT_TRUE(in.unsat);
}

TEST_F(Steps, SatCheckReportsAModel) {
    // One model is 1 and 4 true, 2 and 3 false. The verdict is printed on a line of its own after
    // the probing line.
    Instance in = makeFormula(4, {{1, 2, 3}, {-1, -2}, {-2, -3}, {2, 4}, {-4, 1, 3}});
    pp.verb = 1;
    use(in);
    std::string out = captured([&] { EXPECT_TRUE(pp.SAT_FLE(true)); });
    auto ls = lines(out);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0].rfind("c o [FLE_SAT] ", 0), 0u);
    EXPECT_EQ(ls[1], "c o SAT");
}

// ---- The pipeline

Instance pathFormula() {
    // Edges 1: 0->1, 2: 1->2, 3: 0->2 (variables 1..3), auxiliary 4, 5:
    // exactly one of the routes is taken.
    Instance in = makeFormula(5, {{1, 3}, {-1, -3}, {-1, 2}, {-2, 1}, {4, -1, 5}, {-4, 2}, {-5, 3, 1}, {4, 5, 3}});
    // addEdge takes 0-based variables, so variable 0 here is literal 1 in the clauses. Each of the
    // two routes, edges 1 and 2 or edge 3 alone, can be extended to the auxiliaries, so the
    // formula is satisfiable.
    addEdge(in, 0, 0, 1);
    addEdge(in, 1, 1, 2);
    addEdge(in, 2, 0, 2);
    in.nVertices = 3;
    in.target = 2;
    in.maxPathLen = 3;
    return in;
}

TEST_F(Steps, QuietPipelinePrintsInitAndSimpOnly) {
    Instance in = pathFormula();
    use(in);
    std::string out = captured([&] { EXPECT_TRUE(pp.Simplify(&in)); });
    auto ls = lines(out);
    ASSERT_EQ(ls.size(), 2u) << out;
    EXPECT_EQ(ls[0], "c o [Init   ] 5 vars (3 pvars), 8 cls");
    EXPECT_EQ(ls[1].rfind("c o [Simp   ] ", 0), 0u);
    // Simplify lets go of the instance when it ends, so a single step run afterwards needs use()
    // again.
    EXPECT_EQ(pp.ins, nullptr);
}

TEST_F(Steps, UnsatisfiableInputPrintsInitOnly) {
    Instance in = pathFormula();
    // The clauses themselves are satisfiable, so the flag alone must end the run after the Init
    // line.
    in.unsat = true;
    std::string out = captured([&] { EXPECT_FALSE(pp.Simplify(&in)); });
    EXPECT_EQ(lines(out).size(), 1u);

    Instance units = pathFormula();
    // Here the contradiction sits in the pending units, not in the clauses, and Simplify has to
    // find it and set the flag itself.
    units.units = {dimacsLit(4), dimacsLit(-4)};
    out = captured([&] { EXPECT_FALSE(pp.Simplify(&units)); });
    EXPECT_EQ(lines(out).size(), 1u);
    EXPECT_TRUE(units.unsat);
}

TEST_F(Steps, OneRepetitionRunsOneIteration) {
    Instance in = pathFormula();
    pp.reps = 1;
    pp.verb = 1;
    std::string out = captured([&] { pp.Simplify(&in); });
    int merges = 0;
    // Each pass of the loop logs one EquivEl line at this verbosity, so counting those lines
    // counts the passes.
    for (auto& l : lines(out)) merges += l.rfind("c o [EquivEl]", 0) == 0;
    EXPECT_EQ(merges, 1);
}

TEST_F(Steps, TimeLimitSkipsTheLoopButStillRewritesTheGraph) {
    Instance in = pathFormula();
    in.learnts = sortedList({{1, 2, 3, 4}});
    pp.timeLimit = -1;  // below any CPU time, even 0.00 s in a fresh process
    pp.verb = 1;
    std::string out = captured([&] { EXPECT_TRUE(pp.Simplify(&in)); });
    std::vector<std::string> tags;
    // A tag is 13 characters long: "c o [", seven for the padded name, and "]".
    for (auto& l : lines(out)) tags.push_back(l.substr(0, 13));
    // Probing and strengthening come before the loop, so they still run; the absence of EquivEl
    // and VE lines shows that the loop was skipped.
    EXPECT_EQ(tags, (std::vector<std::string>{"c o [Init   ]", "c o [FLE___ ]", "c o [ClStrg ]", "c o [Simp   ]"}));
    // The four-literal learnt clause set above is over this length and must not survive in that
    // form.
    for (auto& c : in.learnts) EXPECT_LE(c.size(), 3u);
    for (auto& e : in.edges) EXPECT_GE(e.var, 0);
}

TEST_F(Steps, VariableLimitStopsAfterProbingButRewritesTheGraph) {
    Instance in = pathFormula();
    // A limit of 0 makes the run stop early, yet Simplify returns true because the formula was not
    // refuted.
    pp.varLimit = 0;
    std::string out = captured([&] { EXPECT_TRUE(pp.Simplify(&in)); });
    EXPECT_EQ(lines(out).size(), 1u);  // no "Simp" line
    EXPECT_TRUE(in.units.empty());
    for (auto& e : in.edges) {
        // Even on this early exit the edges must carry the new numbering, in which graph variables
        // come first and vertices are dense from 0, with the source as vertex 0.
        EXPECT_GE(e.var, 0);
        EXPECT_LT(e.var, in.nPVars);
        EXPECT_LT(e.from, in.nVertices);
        EXPECT_LT(e.to, in.nVertices);
    }
    EXPECT_EQ(in.source, 0);
}

}  // namespace
