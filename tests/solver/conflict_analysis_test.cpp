// Conflict analysis on small hand-made implication graphs: the first-UIP
// clause, the backjump level, the three minimisation modes, binary-clause
// minimisation, LBD updates of learnt reasons, and analyzeFinal.
#include <gtest/gtest.h>

#include "support/RandomCnf.h"

using namespace testsupport;
using Sat::Lit;

namespace {

// a=1 implies x=2 implies y=3 at level 1; b=4 at level 2 implies c=5 through
// (-b | -y | c), and (-b | -a | -c) conflicts. Resolution gives -b | -a | -y,
// where -y is implied by -a through x (two steps: only deep minimisation
// sees it); the optional binary (-b | y) lets binary resolution drop -y.
struct Graph {
    Sat::Solver S;
    Sat::vec<Lit> learnt, selectors;
    int bt = -1;
    unsigned int lbd = 0, nonSel = 0;
    Sat::CRef conflictClause = Sat::CRefUndef;

    Graph(int ccmin, bool withBinary, int storedLbd = -1) {
        S.ccminMode = ccmin;
        Formula f;
        f.nVars = 5;
        f.clauses = {{-1, 2}, {-2, 3}, {-4, -3, 5}};
        if (withBinary) f.clauses.push_back({-4, 3});
        if (storedLbd < 0) f.clauses.push_back({-4, -1, -5});
        EXPECT_TRUE(loadFormula(S, f));
        if (storedLbd >= 0) {
            Sat::vec<Lit> c;
            c.push(toLit(-4));
            c.push(toLit(-1));
            c.push(toLit(-5));
            conflictClause = S.arena.alloc(c, true);
            S.arena[conflictClause].setLBD(storedLbd);
            S.learnts.push(conflictClause);
            S.attachClause(conflictClause);
        }
    }
    void run() {
        S.newDecisionLevel();
        S.uncheckedEnqueue(toLit(1));
        EXPECT_EQ(S.propagate(), Sat::CRefUndef);
        S.newDecisionLevel();
        S.uncheckedEnqueue(toLit(4));
        Sat::CRef confl = S.propagate();
        ASSERT_NE(confl, Sat::CRefUndef);
        S.analyze(confl, learnt, selectors, bt, lbd, nonSel);
    }
    std::vector<int> clause() const {
        std::vector<int> v;
        for (int i = 0; i < learnt.size(); i++) v.push_back(toDimacs(learnt[i]));
        return v;
    }
};

TEST(SolverAnalyze, FirstUipClauseAndMinimisationModes) {
    struct Case {
        int ccmin;
        std::vector<int> expected;
    };
    const Case cases[] = {{0, {-4, -1, -3}}, {1, {-4, -1, -3}}, {2, {-4, -1}}};
    for (const Case& c : cases) {
        Graph g(c.ccmin, false);
        g.run();
        EXPECT_EQ(g.clause(), c.expected) << "ccmin " << c.ccmin;
        EXPECT_EQ(g.bt, 1) << "ccmin " << c.ccmin;
        EXPECT_EQ(g.lbd, 2u);
        EXPECT_EQ(g.nonSel, static_cast<unsigned>(c.expected.size()));
        for (int v = 0; v < g.S.nVars(); v++) EXPECT_EQ(g.S.seenMark[v], 0) << "seen left set";
    }
}

TEST(SolverAnalyze, OneStepMinimisationDropsDirectlyImpliedLiteral) {
    // With (-a | y) the literal -y is implied by -a in one step.
    Sat::Solver S;
    S.ccminMode = 1;
    Formula f;
    f.nVars = 5;
    f.clauses = {{-1, 3}, {-4, -3, 5}, {-4, -1, -5}};
    ASSERT_TRUE(loadFormula(S, f));
    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(1));
    ASSERT_EQ(S.propagate(), Sat::CRefUndef);
    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(4));
    Sat::CRef confl = S.propagate();
    ASSERT_NE(confl, Sat::CRefUndef);
    Sat::vec<Lit> out, sel;
    int bt;
    unsigned lbd, ns;
    S.analyze(confl, out, sel, bt, lbd, ns);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(toDimacs(out[0]), -4);
    EXPECT_EQ(toDimacs(out[1]), -1);
}

TEST(SolverAnalyze, BinaryResolutionMinimisation) {
    Graph g(0, true);
    g.run();
    EXPECT_EQ(g.clause(), (std::vector<int>{-4, -1}));
    EXPECT_EQ(g.S.nbBinMinimized, 1u);

    Graph tooLong(0, true);
    tooLong.S.minSizeMinimizingClause = 2;
    tooLong.run();
    EXPECT_EQ(tooLong.clause().size(), 3u);
    EXPECT_EQ(tooLong.S.nbBinMinimized, 0u);

    Graph incremental(0, true);
    incremental.S.setIncrementalMode();
    incremental.run();
    EXPECT_EQ(incremental.clause().size(), 3u);
}

TEST(SolverAnalyze, DecisionAsFirstUipGivesUnitAndLevelZero) {
    Formula f;
    f.nVars = 3;
    f.clauses = {{-1, 2}, {-1, 3}, {-2, -3}};
    Sat::Solver S;
    ASSERT_TRUE(loadFormula(S, f));
    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(1));
    Sat::CRef confl = S.propagate();
    ASSERT_NE(confl, Sat::CRefUndef);
    Sat::vec<Lit> out, sel;
    int bt = -1;
    unsigned lbd, ns;
    S.analyze(confl, out, sel, bt, lbd, ns);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(toDimacs(out[0]), -1);
    EXPECT_EQ(bt, 0);
    EXPECT_EQ(lbd, 1u);
}

TEST(SolverAnalyze, LearntReasonLbdUpdateAndProtection) {
    // The learnt conflict clause spans levels {1, 2}: recomputed LBD 2.
    struct Case {
        int stored;
        unsigned frozenLimit;
        unsigned expectedLbd;
        bool expectedDeletable;
    };
    const Case cases[] = {
        {3, 30, 3, true},   // only one below: kept
        {4, 30, 2, false},  // improved and within the limit: protected
        {4, 3, 2, true},    // improved but above the limit: not protected
        {2, 30, 2, true},   // LBD 2 or less is never recomputed
    };
    for (const Case& c : cases) {
        Graph g(2, false, c.stored);
        g.S.minLBDFrozenClause = c.frozenLimit;
        g.run();
        const Sat::Clause& cl = g.S.arena[g.conflictClause];
        EXPECT_EQ(cl.lbd(), c.expectedLbd) << "stored " << c.stored;
        EXPECT_EQ(cl.canBeDel(), c.expectedDeletable) << "stored " << c.stored;
        EXPECT_GT(cl.activity(), 0.0f);
    }
}

TEST(SolverAnalyze, AnalyzeFinal) {
    Formula f;
    f.nVars = 5;
    f.clauses = {{-1, 2}, {-2, 3}, {-4, 5}};
    Sat::Solver S;
    ASSERT_TRUE(loadFormula(S, f));
    Sat::vec<Lit> out;
    S.analyzeFinal(toLit(3), out);
    ASSERT_EQ(out.size(), 1);  // level 0: just the literal
    EXPECT_EQ(toDimacs(out[0]), 3);

    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(1));
    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(4));
    ASSERT_EQ(S.propagate(), Sat::CRefUndef);
    S.analyzeFinal(toLit(-3), out);  // -3 false because of decision 1 only
    std::vector<int> got;
    for (int i = 0; i < out.size(); i++) got.push_back(toDimacs(out[i]));
    EXPECT_EQ(got, (std::vector<int>{-3, -1}));
    for (int v = 0; v < S.nVars(); v++) EXPECT_EQ(S.seenMark[v], 0);
}

}  // namespace
