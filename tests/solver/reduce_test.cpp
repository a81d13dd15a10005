// Learnt-clause reduction and garbage collection: which clauses survive a
// reduction, the schedule, and references after the arena is compacted.
#include <gtest/gtest.h>

#include <set>

#include "support/RandomCnf.h"
#include "support/SolverHarness.h"
#include "support/SolverInvariants.h"

using namespace testsupport;
using Sat::CRef;
using Sat::Lit;

namespace {

struct Db {
    Sat::Solver S;
    Db() {
        S.gcFrac = 1e9;  // keep clause references stable: no collection here
        for (int v = 0; v < 12; v++) S.newVar();
    }
    CRef learnt(std::vector<int> lits, unsigned lbd, float act, bool deletable = true) {
        Sat::vec<Lit> c;
        for (int d : lits) c.push(toLit(d));
        CRef cr = S.arena.alloc(c, true);
        S.arena[cr].setLBD(lbd);
        S.arena[cr].setActivity(act);
        S.arena[cr].setCanBeDel(deletable);
        S.learnts.push(cr);
        S.attachClause(cr);
        return cr;
    }
    std::set<CRef> live() const {
        std::set<CRef> s;
        for (int i = 0; i < S.learnts.size(); i++) s.insert(S.learnts[i]);
        return s;
    }
};

TEST(SolverReduce, KeepsBinaryGlueProtectedAndLockedClauses) {
    Db db;
    std::vector<CRef> low;  // LBD 10, activities 1..6
    for (int i = 0; i < 6; i++) low.push_back(db.learnt({1 + i, 7 + (i % 5), -12}, 10, 1.0f + i));
    CRef prot = db.learnt({1, 2, 3}, 12, 0.5f, false);
    CRef glue1 = db.learnt({4, 5, 6}, 2, 0.0f);
    CRef glue2 = db.learnt({-4, 5, 6}, 1, 0.0f);
    CRef bin1 = db.learnt({7, 8}, 10, 0.0f);
    CRef bin2 = db.learnt({-7, 8}, 10, 0.0f);
    // low[0] is the reason of its first literal.
    db.S.newDecisionLevel();
    db.S.uncheckedEnqueue(db.S.arena[low[0]][0], low[0]);

    int nextBefore = db.S.nextReduceAt;
    db.S.reduceDB();
    // 11 clauses, limit 5; the protected clause raises it to 6; the locked
    // low[0] is kept; low[1..4] go; low[5] sits at index 6 and stays.
    std::set<CRef> expected = {low[0], low[5], prot, glue1, glue2, bin1, bin2};
    EXPECT_EQ(db.live(), expected);
    EXPECT_EQ(db.S.nbRemovedClauses, 4u);
    EXPECT_EQ(db.S.nbReduceDB, 1u);
    EXPECT_TRUE(db.S.arena[prot].canBeDel());  // protected for one round only
    EXPECT_EQ(db.S.nextReduceAt, nextBefore);   // no low-LBD bonus
    for (int i = 1; i <= 4; i++) EXPECT_EQ(db.S.arena[low[i]].mark(), 1u);
    EXPECT_EQ(db.S.learntLiterals, 6u * 3 - 4 * 3 + 3 + 3 + 3 + 2 + 2 + 0);

    // Next round the formerly protected clause is the first to go.
    db.S.cancelUntil(0);
    db.S.reduceDB();
    EXPECT_EQ(db.S.arena[prot].mark(), 1u);
}

TEST(SolverReduce, LowLbdDatabaseLengthensTheInterval) {
    Db db;
    db.S.specialIncReduceDB = 1000;
    for (int i = 0; i < 4; i++) db.learnt({1 + i, 6, 7}, 3, 1.0f);
    db.learnt({8, 9}, 4, 1.0f);  // binary, sorted last, LBD <= 5
    int before = db.S.nextReduceAt;
    db.S.reduceDB();
    EXPECT_EQ(db.S.nextReduceAt, before + 2000);  // median LBD <= 3 and last LBD <= 5
}

TEST(SolverReduce, EmptyDatabase) {
    Db db;
    db.S.reduceDB();
    EXPECT_EQ(db.S.nbReduceDB, 1u);
    EXPECT_EQ(db.S.nLearnts(), 0);
}

// Notes the conflict count of every reduction (each one frees clauses, and
// with a tiny gc-frac every reduction then collects).
struct ScheduleProbe : Sat::Solver {
    std::vector<uint64_t> at;
    uint64_t seen = 0;
    void garbageCollect() override {
        if (nbReduceDB != seen) at.push_back(conflicts), seen = nbReduceDB;
        Sat::Solver::garbageCollect();
    }
};

TEST(SolverReduce, ScheduleFollowsConflictCount) {
    ScheduleProbe S;
    S.gcFrac = 1e-9;
    loadFormula(S, pigeonHole(8));
    S.conflictLimit = 9000;
    ASSERT_TRUE(S.solve_() == Sat::LUndef);
    ASSERT_GE(S.at.size(), 2u);
    EXPECT_GE(S.at[0], 2000u);  // default firstReduceDB
    EXPECT_LT(S.at[0], 2020u);
    EXPECT_GE(S.at[1], 2u * 2300);  // second round: interval grew by at least 300
    EXPECT_EQ(S.nbReduceDB, S.at.size());
    EXPECT_GT(S.restarts, 1u);
    if (S.conflicts <= 10000) {
        EXPECT_EQ(S.nbBlockedRestarts, 0u);  // blocking needs more than 10000 conflicts
    }
}

TEST(SolverRestart, NoRestartBeforeTheLbdQueueIsFull) {
    Sat::Solver S;
    loadFormula(S, pigeonHole(7));
    S.conflictLimit = 0;  // stop after the first call of search
    ASSERT_TRUE(S.solve_() == Sat::LUndef);
    EXPECT_EQ(S.restarts, 1u);
    EXPECT_GE(S.conflicts, 50u);
    EXPECT_EQ(S.decisionLevel(), 0);
}

TEST(SolverGarbage, CollectionKeepsEveryReferenceValid) {
    for (int seed = 1; seed <= 20; seed++) {
        Rng rng(4000 + seed);
        int n = 60 + rng.below(40);
        Formula f = randomKSat(n, n * 42 / 10, 3, rng);
        CountingSolver S;
        if (!loadFormula(S, f)) continue;
        S.conflictLimit = 300;
        if (S.solve_() != Sat::LUndef) continue;
        // Descend a few levels so that reasons exist, then waste space.
        for (int k = 0; k < 6; k++) {
            if (S.propagate() != Sat::CRefUndef) break;
            Lit next = S.pickBranchLit();
            if (next == Sat::LitUndef) break;
            S.newDecisionLevel();
            S.uncheckedEnqueue(next);
        }
        if (S.propagate() != Sat::CRefUndef) S.cancelUntil(0);
        ASSERT_EQ(S.propagate(), Sat::CRefUndef);
        int j = 0;
        for (int i = 0; i < S.learnts.size(); i++) {
            if (i % 2 == 0 && !S.locked(S.arena[S.learnts[i]]))
                S.removeClause(S.learnts[i]);
            else
                S.learnts[j++] = S.learnts[i];
        }
        S.learnts.shrink_(S.learnts.size() - j);
        ASSERT_GT(S.arena.wasted(), 0u);

        std::vector<std::vector<int>> before;
        for (int i = 0; i < S.learnts.size(); i++) {
            std::vector<int> c;
            for (int k = 0; k < S.arena[S.learnts[i]].size(); k++) c.push_back(toDimacs(S.arena[S.learnts[i]][k]));
            before.push_back(c);
        }
        S.garbageCollect();
        EXPECT_EQ(S.arena.wasted(), 0u);
        uint32_t words = 0;
        for (int i = 0; i < S.clauses.size(); i++) words += 3 + S.arena[S.clauses[i]].size();
        for (int i = 0; i < S.learnts.size(); i++) words += 4 + S.arena[S.learnts[i]].size();
        EXPECT_EQ(S.arena.size(), words) << "seed " << 4000 + seed;  // each clause copied once
        EXPECT_EQ(checkWatches(S), "") << "seed " << 4000 + seed;
        EXPECT_EQ(checkReasons(S), "") << "seed " << 4000 + seed;
        EXPECT_EQ(checkPropagated(S), "") << "seed " << 4000 + seed;
        for (int i = 0; i < S.learnts.size(); i++) {
            const Sat::Clause& c = S.arena[S.learnts[i]];
            EXPECT_TRUE(c.learnt());
            std::vector<int> lits;
            for (int k = 0; k < c.size(); k++) lits.push_back(toDimacs(c[k]));
            EXPECT_EQ(lits, before[i]);
        }
        // The solver goes on and still answers correctly.
        S.cancelUntil(0);
        S.conflictLimit = -1;
        Sat::lbool r = S.solve_();
        if (r == Sat::LTrue) {
            EXPECT_TRUE(satisfies(f, modelOf(S)));
        }
    }
}

}  // namespace
