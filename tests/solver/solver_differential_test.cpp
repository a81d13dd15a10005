// The solver's answers checked independently: a model must satisfy every
// clause, an "unsatisfiable" must come with a DRUP proof that the checker
// verifies, and on tiny formulas the answer must match exhaustive search.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Drup.h"
#include "support/RandomCnf.h"
#include "support/SolverHarness.h"

using namespace testsupport;

namespace {

// Runs complete solves on random, pigeon-hole, colouring and assumption formulas and cross-checks
// the answers. Most tests go through solveAndCheck, which sets up a solver, records its proof,
// solves, verifies the model or the proof, and returns an Outcome for the tests to tally. The
// assumption test drives its own solver, because failing under assumptions does not refute the
// formula itself. Settings are picked by seed % 4, and Random3SatNearThreshold expects reductions
// from entries 1 and 3, so their positions in this table matter.
const SearchSetting kSettings[] = {
    {"default", -1, 0, 2, 2, 0},
    {"tight-reduce-gc", 16, 0.01, 2, 2, 0},
    {"ccmin1-limited-phase", 30, 0.05, 1, 1, 0},
    {"ccmin0-no-phase-random", 20, 0.02, 0, 0, 0.1},
};

// The two counters let a test prove that reductions and collections took place, not just that the
// answers were right.
struct Outcome {
    Sat::lbool result;
    uint64_t reductions;
    int collections;
};

// Solves f under setting s and checks the answer; failures name the case.
Outcome solveAndCheck(const Formula& f, const SearchSetting& s, const std::string& what) {
    CountingSolver S;
    applySetting(S, s);
    // Must be attached before loadFormula, or proof steps produced while clauses are being added
    // would be lost.
    ProofCapture proof(S);
    // The return value is not needed: a contradiction found here must still make solve_ answer
    // LFalse, and the proof is then checked as usual.
    loadFormula(S, f);
    Sat::lbool r = S.solve_();
    if (r == Sat::LTrue) {
        EXPECT_EQ(S.model.size(), f.nVars) << what;
        EXPECT_TRUE(satisfies(f, modelOf(S))) << what << ": model violates a clause";
    } else {
        // An undecided result fails here as well, since no conflict limit is set.
        EXPECT_TRUE(r == Sat::LFalse) << what;
        // The checker starts from the clauses of f, not from the solver's own database, so a
        // clause damaged while loading cannot hide.
        DrupChecker checker(f.clauses, f.nVars);
        EXPECT_TRUE(checker.check(proof.text())) << what << ": proof rejected: " << checker.error;
    }
    return {r, S.nbReduceDB, S.collections};
}

TEST(SolverDifferential, TinyRandomFormulasAgreeWithBruteForce) {
    for (int seed = 1; seed <= 240; seed++) {
        Rng rng(seed);
        // 6 to 16 variables, which keeps the exhaustive search at no more than 65536 assignments.
        int n = 6 + rng.below(11);
        int m = n * (30 + rng.below(35)) / 10;  // ratio 3.0 .. 6.4
        int k = 2 + rng.below(3);
        Formula f = randomKSat(n, m, k, rng);
        const SearchSetting& s = kSettings[seed % 4];
        std::string what = "seed " + std::to_string(seed) + " setting " + s.name;
        Outcome o = solveAndCheck(f, s, what);
        EXPECT_EQ(o.result == Sat::LTrue, bruteForceSat(f)) << what;
    }
}

TEST(SolverDifferential, Random3SatNearThreshold) {
    uint64_t reductions[4] = {0, 0, 0, 0};
    int collections[4] = {0, 0, 0, 0};
    int unsat = 0, sat = 0;
    for (int seed = 1; seed <= 160; seed++) {
        Rng rng(1000 + seed);
        int n = 40 + rng.below(41);
        // About 4.26 clauses per variable, where random 3-SAT changes from mostly satisfiable to
        // mostly unsatisfiable; 40 variables give 170 clauses.
        Formula f = randomKSat(n, n * 426 / 100, 3, rng);
        int si = seed % 4;
        Outcome o = solveAndCheck(f, kSettings[si], "seed " + std::to_string(1000 + seed) + " setting " +
                                                        kSettings[si].name);
        (o.result == Sat::LTrue ? sat : unsat)++;
        reductions[si] += o.reductions;
        collections[si] += o.collections;
    }
    // Both answers occur, and the tight settings really reduce and collect.
    EXPECT_GT(sat, 20);
    EXPECT_GT(unsat, 20);
    EXPECT_GT(reductions[1], 0u);
    EXPECT_GT(collections[1], 0);
    EXPECT_GT(reductions[3], 0u);
}

TEST(SolverDifferential, PigeonHoleIsRefutedWithValidProof) {
    // Kept small because resolution refutations of the pigeon-hole principle grow exponentially
    // with the number of holes.
    for (int holes = 2; holes <= 6; holes++)
        for (const SearchSetting& s : kSettings) {
            Outcome o = solveAndCheck(pigeonHole(holes), s,
                                      "pigeon-hole " + std::to_string(holes) + " setting " + s.name);
            EXPECT_TRUE(o.result == Sat::LFalse);
        }
}

TEST(SolverDifferential, GraphColouring) {
    int sat = 0, unsat = 0;
    for (int seed = 1; seed <= 40; seed++) {
        Rng rng(5000 + seed);
        int vertices = 12 + rng.below(14);
        Formula f = graphColouring(vertices, 20 + rng.below(25), 3, rng);
        const SearchSetting& s = kSettings[seed % 4];
        Outcome o = solveAndCheck(f, s, "colouring seed " + std::to_string(5000 + seed) + " setting " + s.name);
        (o.result == Sat::LTrue ? sat : unsat)++;
    }
    // The ranges above have to yield both colourable and uncolourable graphs, otherwise one half
    // of solveAndCheck would go unused here.
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// Solving under assumptions, plain and in incremental mode where the last
// variables are selectors that switch clauses on: a model honours the
// assumptions, and a failure is explained by a subset of them.
TEST(SolverDifferential, AssumptionsAndSelectors) {
    int failed = 0;
    for (int seed = 1; seed <= 120; seed++) {
        Rng rng(8000 + seed);
        int n = 8 + rng.below(7);
        Formula f = randomKSat(n, n * (30 + rng.below(15)) / 10, 3, rng);
        bool incremental = seed % 2 == 0;
        Sat::Solver S;
        if (incremental) {
            // Selector s_i guards clause i: the solver sees (clause | s_i), assumed -s_i.
            S.setIncrementalMode();
            // Variables count from 0 in the solver, so n - 1 is the last ordinary one and the
            // selectors start at n.
            S.initNbInitialVars(n - 1);
            f.nVars = n + static_cast<int>(f.clauses.size());
            // With n = 10, clause 0 gets literal 11 and is switched on by assuming -11.
            for (size_t i = 0; i < f.clauses.size(); i++) f.clauses[i].push_back(n + 1 + static_cast<int>(i));
        }
        if (!loadFormula(S, f)) continue;
        std::vector<int> assumed;
        if (incremental)
            for (size_t i = 0; i < f.clauses.size(); i++) assumed.push_back(-(n + 1 + static_cast<int>(i)));
        // Zero to three extra assumptions on ordinary variables; they may repeat or contradict
        // each other.
        for (int k = rng.below(4); k > 0; k--) assumed.push_back((rng.below(n) + 1) * (rng.coin() ? 1 : -1));
        for (int d : assumed) S.assumptions.push(toLit(d));
        // Solving f under assumptions must agree with solving g, where each assumption is a unit
        // clause.
        Formula g = f;
        for (int d : assumed) g.clauses.push_back({d});
        std::string what = "seed " + std::to_string(8000 + seed);
        Sat::lbool r = S.solve_();
        // Only plain runs get here: they have at most 14 variables, while selectors push the
        // incremental ones to 32 or more.
        if (f.nVars <= 24) {
            EXPECT_EQ(r == Sat::LTrue, bruteForceSat(g)) << what;
        }
        if (r == Sat::LTrue) {
            EXPECT_TRUE(satisfies(g, modelOf(S))) << what;
        } else if (S.finalConflict.size() > 0) {
            // A non-empty finalConflict blames the assumptions, so the solver must stay usable. An
            // empty one means f itself is unsatisfiable and is not counted.
            failed++;
            EXPECT_TRUE(S.okay()) << what;
            for (int i = 0; i < S.finalConflict.size(); i++) {
                // The final conflict holds negated assumptions: if 5 was assumed and is to blame,
                // -5 appears, so the sign is turned back before the lookup.
                int d = -toDimacs(S.finalConflict[i]);
                EXPECT_NE(std::find(assumed.begin(), assumed.end(), d), assumed.end()) << what;
            }
        }
        EXPECT_EQ(S.decisionLevel(), 0) << what;
    }
    EXPECT_GT(failed, 10);
}

TEST(SolverDifferential, ProofCheckerRejectsBadProofs) {
    Formula f = pigeonHole(2);
    DrupChecker noEmpty(f.clauses, f.nVars);
    // The proof stops without the empty clause, so nothing has been refuted.
    EXPECT_FALSE(noEmpty.check("-1 -2 0\n"));
    Formula g;
    g.nVars = 2;
    g.clauses = {{1, 2}, {-1, 2}};
    DrupChecker unjustified(g.clauses, g.nVars);
    // The two clauses imply x2 and are satisfiable, so accepting this would certify a wrong
    // answer.
    EXPECT_FALSE(unjustified.check("-2 0\n0\n"));  // -x2 is not implied
    DrupChecker missingDelete(f.clauses, f.nVars);
    // With two holes no clause has four literals, so the deletion names a clause that does not
    // exist.
    EXPECT_FALSE(missingDelete.check("d 1 2 3 4 0\n0\n"));
}

TEST(SolverDifferential, UnsatisfiableWhileAddingStillEndsProof) {
    // The contradiction is found by addClause_, before any search.
    Formula f;
    f.nVars = 2;
    // x1 forces x2 through the second clause, and the last unit denies it.
    f.clauses = {{1}, {-1, 2}, {-2}};
    Outcome o = solveAndCheck(f, kSettings[0], "unit contradiction");
    EXPECT_TRUE(o.result == Sat::LFalse);
}

}  // namespace
