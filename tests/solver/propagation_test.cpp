// Propagation, the trail and backtracking: watch invariants through random
// decision/backtrack sequences, conflict reporting, phase saving, decisions.
#include <gtest/gtest.h>

#include "support/RandomCnf.h"
#include "support/SolverInvariants.h"

using namespace testsupport;
using Sat::CRefUndef;
using Sat::Lit;

namespace {

// Steps a Sat::Solver by hand and checks its public state between the calls. The random test walks
// through decisions, propagation and backtracking on 30 generated formulas, while the later tests
// use a few variables so that the expected trail can be worked out on paper. The order of calls
// matters: newDecisionLevel comes before the literal is enqueued, and propagate must end without
// conflict before checkPropagated or checkReasons is asked.
TEST(SolverPropagate, WatchInvariantsHoldThroughDecisionsAndBacktracking) {
    for (int seed = 1; seed <= 30; seed++) {
        Rng rng(2000 + seed);
        int n = 20 + rng.below(30);
        Formula f = randomKSat(n, n * 3, 2 + rng.below(3), rng);
        Sat::Solver S;
        if (!loadFormula(S, f)) continue;
        ASSERT_EQ(checkWatches(S), "") << "seed " << 2000 + seed;
        for (int step = 0; step < 150; step++) {
            Sat::CRef confl = S.propagate();
            // At level 0 there is no decision left to undo, so the walk ends. Otherwise the target
            // lies strictly below the current level, so at least one decision is undone.
            if (confl != CRefUndef) {
                if (S.decisionLevel() == 0) break;
                S.cancelUntil(rng.below(S.decisionLevel()));
            } else {
                // These two checks belong in the conflict-free branch only, because a conflict can
                // leave literals on the trail that were not propagated yet.
                ASSERT_EQ(checkPropagated(S), "") << "seed " << 2000 + seed << " step " << step;
                ASSERT_EQ(checkReasons(S), "") << "seed " << 2000 + seed << " step " << step;
                Lit next = S.pickBranchLit();
                if (next == Sat::LitUndef) {
                    // No decision variable is free and propagation found no conflict, so the
                    // assignment itself must satisfy f. It is read through S.value, since solve_
                    // was not run here.
                    EXPECT_TRUE(satisfies(f, [&] {
                        std::vector<bool> m;
                        for (int v = 0; v < n; v++) m.push_back(S.value(v) == Sat::LTrue);
                        return m;
                    }()));
                    S.cancelUntil(0);
                    continue;
                }
                S.newDecisionLevel();
                S.uncheckedEnqueue(next);
            }
            // Runs right after a backjump or with a fresh decision still waiting for propagation,
            // so the watches must hold in those states too.
            ASSERT_EQ(checkWatches(S), "") << "seed " << 2000 + seed << " step " << step;
            if (rng.below(10) == 0) S.cancelUntil(rng.below(S.decisionLevel() + 1));
            for (int i = 0; i < S.trail.size(); i++) {
                int lv = S.level(Sat::var(S.trail[i]));
                ASSERT_TRUE(lv <= S.decisionLevel());
                // levelStarts[lv - 1] is the trail size at the moment level lv was opened. If
                // level 1 opened at size 4, its literals sit at index 4 or later; level 0 has no
                // entry and starts at 0.
                ASSERT_TRUE(i >= (lv == 0 ? 0 : S.levelStarts[lv - 1]));
            }
        }
    }
}

struct Fixture {
    Sat::Solver S;
    explicit Fixture(int n, std::vector<std::vector<int>> clauses) {
        Formula f;
        f.nVars = n;
        f.clauses = clauses;
        EXPECT_TRUE(loadFormula(S, f));
    }
    // Only enqueues the decision; the caller runs propagate when the test needs it.
    void decide(int d) {
        S.newDecisionLevel();
        S.uncheckedEnqueue(toLit(d));
    }
};

TEST(SolverPropagate, BinaryConflictReturnsEarly) {
    Fixture t(3, {{-1, 2}, {-1, 3}, {-2, -3}});
    uint64_t before = t.S.propagations;
    t.decide(1);
    Sat::CRef confl = t.S.propagate();
    ASSERT_NE(confl, CRefUndef);
    EXPECT_EQ(t.S.arena[confl].size(), 2);
    // x1 implied x2 and x3; the conflict shows up while x2 (trail index 1) is propagated.
    EXPECT_EQ(t.S.propagationHead, 2);
    EXPECT_EQ(t.S.trail.size(), 3);
    // Two literals were taken off the trail, yet the counter must not move when propagation ends
    // this way.
    EXPECT_EQ(t.S.propagations, before);
}

TEST(SolverPropagate, LongConflictLeavesHeadAtTrailEnd) {
    Fixture t(4, {{-1, 2, 3}, {-1, 2, -3}, {4, 1, 2}});
    t.decide(-2);
    EXPECT_EQ(t.S.propagate(), CRefUndef);
    // With x2 false, x1 turns the first two clauses into x3 and -x3: one of them implies its
    // literal and the other becomes the conflict.
    t.decide(1);
    Sat::CRef confl = t.S.propagate();
    ASSERT_NE(confl, CRefUndef);
    EXPECT_EQ(t.S.arena[confl].size(), 3);
    EXPECT_EQ(t.S.propagationHead, t.S.trail.size());
    EXPECT_EQ(checkWatches(t.S), "");
}

TEST(SolverPropagate, PhaseSavingModes) {
    for (int mode = 0; mode <= 2; mode++) {
        Sat::Solver S;
        for (int v = 0; v < 4; v++) S.newVar(true, true);  // saved phase: negative first
        S.phaseSaving = mode;
        S.newDecisionLevel();
        S.uncheckedEnqueue(toLit(1));
        S.uncheckedEnqueue(toLit(2));
        S.newDecisionLevel();
        S.uncheckedEnqueue(toLit(3));
        // The trail is now x1 x2 | x3 x4, all positive, so a saved phase turns from 1 to 0. In
        // mode 1 only x4, at index 3, lies beyond the start of the last level.
        S.uncheckedEnqueue(toLit(4));
        S.cancelUntil(0);
        std::vector<int> saved;
        for (int v = 0; v < 4; v++) saved.push_back(S.savedPhase[v]);
        std::vector<int> expected;
        if (mode == 0) expected = {1, 1, 1, 1};
        if (mode == 1) expected = {1, 1, 1, 0};  // only the last level, after its first literal
        if (mode == 2) expected = {0, 0, 0, 0};
        EXPECT_EQ(saved, expected) << "phase-saving " << mode;
        EXPECT_EQ(S.trail.size(), 0);
        EXPECT_EQ(S.propagationHead, 0);
    }
}

TEST(SolverPropagate, CancelUntilCurrentLevelChangesNothing) {
    Fixture t(3, {{1, 2, 3}});
    t.decide(1);
    t.decide(2);
    t.S.cancelUntil(2);
    // A target above the current level must be ignored just like the current level itself.
    t.S.cancelUntil(5);
    EXPECT_EQ(t.S.decisionLevel(), 2);
    EXPECT_EQ(t.S.trail.size(), 2);
    t.S.cancelUntil(1);
    EXPECT_EQ(t.S.decisionLevel(), 1);
    EXPECT_TRUE(t.S.value(toLit(2)) == Sat::LUndef);
    // Heap entries count from 0, so this is x2: once unassigned it must be available for a
    // decision again.
    EXPECT_TRUE(t.S.decisionHeap.inHeap(1));
}

TEST(SolverPropagate, PickBranchLitOrderAndExhaustion) {
    Sat::Solver S;
    for (int v = 0; v < 3; v++) S.newVar(v != 1, true);
    S.newVar(true, false);  // not a decision variable
    EXPECT_EQ(S.nbDecisionVars, 3u);
    EXPECT_FALSE(S.decisionHeap.inHeap(3));
    S.varBumpActivity(2);
    S.varBumpActivity(2);
    S.varBumpActivity(1);
    Lit a = S.pickBranchLit();
    EXPECT_TRUE(a == Sat::makeLit(2, true));
    S.newDecisionLevel();
    S.uncheckedEnqueue(a);
    Lit b = S.pickBranchLit();
    EXPECT_TRUE(b == Sat::makeLit(1, false));  // saved phase 0: positive
    S.uncheckedEnqueue(b);
    S.uncheckedEnqueue(S.pickBranchLit());
    // Variable 3 is still unassigned, but it is not a decision variable and so is not offered.
    EXPECT_TRUE(S.pickBranchLit() == Sat::LitUndef);
    EXPECT_TRUE(S.decisionHeap.empty());
    S.cancelUntil(0);
    // Picking took the variables out of the heap; backtracking has to put all three back.
    EXPECT_EQ(S.decisionHeap.size(), 3);
}

TEST(SolverPropagate, ActivityRescaleKeepsOrder) {
    Sat::Solver S;
    for (int v = 0; v < 3; v++) S.newVar();
    S.varActivityInc = 6e99;
    S.varBumpActivity(0);
    S.varBumpActivity(1);
    // Variable 1 reaches 1.2e100. Scaling by 1e-100 gives about 1.2 against 0.6 for variable 0,
    // and the increment shrinks by the same factor so that later bumps keep their weight.
    S.varBumpActivity(1);  // passes 1e100: everything is scaled down
    EXPECT_LT(S.activity[1], 1e100);
    EXPECT_GT(S.activity[1], S.activity[0]);
    EXPECT_NEAR(S.varActivityInc, 0.6, 1e-9);
    EXPECT_EQ(S.pickBranchLit().x >> 1, 1);
}

}  // namespace
