// The probing solver: probes must leave the solver exactly as they found it,
// answers must agree with plain unit propagation and with exhaustive search,
// and everything it learns or exports must be implied by the clauses.
#include <gtest/gtest.h>

#include "preprocessor/TestSolver.h"
#include "support/RandomCnf.h"

using namespace testsupport;
using Quodrel::ClauseList;
using Sat::Lit;
using Vantrel::TestSolver;

namespace {

// Turns DIMACS integers into solver literals, clause by clause. Each clause is sorted, while the
// order of the clauses and any duplicates among them stay as in the formula.
ClauseList toClauseList(const Formula& f) {
    ClauseList out;
    for (const auto& c : f.clauses) {
        Quodrel::LitList lits;
        for (int d : c) lits.push_back(toLit(d));
        std::sort(lits.begin(), lits.end());
        out.push_back(lits);
    }
    return out;
}

// Independent oracle: naive unit propagation from the given literals.
// Returns false on conflict; fills `value` (+1 true, -1 false, 0 free) per variable.
bool naivePropagate(const Formula& f, const std::vector<int>& assumed, std::vector<int>& value) {
    // Resets every variable to free, so a vector filled by an earlier call can be passed in again.
    value.assign(f.nVars, 0);
    // Value of a signed DIMACS literal: the variable's value, negated for a negative literal. With
    // value[2] == -1, literal -3 gives 1 and literal 3 gives -1.
    auto litVal = [&](int d) { int v = value[std::abs(d) - 1]; return d > 0 ? v : -v; };
    for (int d : assumed) {
        // Assumptions that contradict each other, such as unit 1 with probe -1, are a conflict
        // before any clause is looked at. Repeating the same literal is harmless.
        if (litVal(d) == -1) return false;
        value[std::abs(d) - 1] = d > 0 ? 1 : -1;
    }
    // Sweeps over all clauses until a whole pass assigns nothing. Each further pass needs at least
    // one newly assigned variable, so the loop ends after at most nVars + 1 passes.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& c : f.clauses) {
            int unassigned = 0, last = 0;
            bool sat = false;
            for (int d : c) {
                if (litVal(d) == 1) sat = true;
                if (litVal(d) == 0) unassigned++, last = d;
            }
            if (sat) continue;
            // No true and no free literal means every literal is false, which also covers an empty
            // clause.
            if (unassigned == 0) return false;
            if (unassigned == 1) {
                value[std::abs(last) - 1] = last > 0 ? 1 : -1;
                changed = true;
            }
        }
    }
    return true;
}

// Adds the extra literals as unit clauses to a copy, so f stays usable for the next query. Callers
// test implication with it: a clause follows from f exactly when f together with the negation of
// each of its literals has no model.
bool satisfiableWith(const Formula& f, const std::vector<int>& extraUnits) {
    Formula g = f;
    for (int d : extraUnits) g.clauses.push_back({d});
    return bruteForceSat(g);
}

// The search state a probe has to put back: values, trail, propagation head and decision level.
// Clause lists are left out, because a probe over a literal set may learn clauses.
struct Snapshot {
    std::vector<int> assignment, trail;
    int head, level;
    explicit Snapshot(const TestSolver& S) : head(S.propagationHead), level(S.decisionLevel()) {
        for (int v = 0; v < S.nVars(); v++) assignment.push_back(Sat::toInt(S.value(v)));
        for (int i = 0; i < S.trail.size(); i++) trail.push_back(Sat::toInt(S.trail[i]));
    }
    // The trail is compared element by element, so the same assignments made in another order
    // count as a difference.
    bool operator==(const Snapshot& o) const {
        return assignment == o.assignment && trail == o.trail && head == o.head && level == o.level;
    }
};

// Small enough for exhaustive search: 6 to 12 variables, clauses of 2 or 3 literals, and 2.5 to
// 4.4 clauses per variable. For n = 10 and a draw of 5 that is 10 * 30 / 10 = 30 clauses. The
// units are either empty or one literal of variable 1.
Formula randomFormula(int seed, int& nUnits, std::vector<int>& units) {
    Rng rng(seed);
    int n = 6 + rng.below(7);
    Formula f = randomKSat(n, n * (25 + rng.below(20)) / 10, 2 + rng.below(2), rng);
    units.clear();
    nUnits = rng.below(2);
    for (int i = 0; i < nUnits; i++) units.push_back(rng.coin() ? 1 : -1);
    return f;
}

TEST(TestSolverProbe, SingleLiteralProbeMatchesUnitPropagationAndRestoresState) {
    for (int seed = 1; seed <= 120; seed++) {
        int nUnits;
        std::vector<int> units;
        Formula f = randomFormula(seed, nUnits, units);
        std::vector<Lit> unitLits;
        for (int d : units) unitLits.push_back(toLit(d));
        TestSolver S(f.nVars, toClauseList(f), {}, unitLits);
        std::vector<int> base;
        // A formula already refuted by its units has no state to probe from, so the seed is
        // skipped if either the solver or the oracle finds that conflict.
        if (!S.okay() || !naivePropagate(f, units, base)) continue;
        for (int d = -f.nVars; d <= f.nVars; d++) {
            // Zero is no DIMACS literal, and variables fixed by the units are left out; probing
            // assigned literals has a test of its own below.
            if (d == 0 || base[std::abs(d) - 1] != 0) continue;
            Snapshot before(S);
            // The oracle starts from an empty assignment each time, so it needs the units again
            // along with the probed literal.
            std::vector<int> assumed = units;
            assumed.push_back(d);
            std::vector<int> value;
            bool expected = !naivePropagate(f, assumed, value);
            EXPECT_EQ(S.falsifiedBy(toLit(d)), expected) << "seed " << seed << " literal " << d;
            EXPECT_TRUE(Snapshot(S) == before) << "seed " << seed << " literal " << d;
            // Second check through exhaustive search: a propagation conflict must mean that no
            // model contains the assumed literals. The converse is not tested, since propagation
            // alone can miss a contradiction.
            if (expected) {
                EXPECT_FALSE(satisfiableWith(f, assumed)) << "seed " << seed;
            }
        }
    }
}

// Literal 4 fails only because of the pending 1: by itself it gives -3, -2 and -1, which satisfies
// every clause, but 1 is already true. Afterwards the head must be back at 0. Left further on, it
// would mark 1 as propagated and its consequences 2 and 3 would never be derived.
TEST(TestSolverProbe, ProbeWithPendingUnitsRestoresPropagationHead) {
    Formula f;
    f.nVars = 4;
    f.clauses = {{-1, 2}, {-2, 3}, {-3, -4}, {1, 4}};
    TestSolver S(f.nVars, toClauseList(f), {}, {});
    S.uncheckedEnqueue(toLit(1));  // assigned but not yet propagated
    Snapshot before(S);
    EXPECT_TRUE(S.falsifiedBy(toLit(4)));
    EXPECT_TRUE(Snapshot(S) == before);
    EXPECT_EQ(S.propagationHead, 0);
}

// The unit -3 decides both answers by lookup: 3 is already false and therefore falsified, -3 is
// already true and therefore not.
TEST(TestSolverProbe, AssignedLiteralsAreAnsweredWithoutTouchingTheTrail) {
    TestSolver S(3, {{toLit(1), toLit(2)}}, {}, {toLit(-3)});
    ASSERT_TRUE(S.okay());
    Snapshot before(S);
    EXPECT_TRUE(S.falsifiedBy(toLit(3)));
    EXPECT_FALSE(S.falsifiedBy(toLit(-3)));
    EXPECT_TRUE(Snapshot(S) == before);
}

TEST(TestSolverProbe, LiteralSetProbesAreSoundAndLearnOnlyImpliedClauses) {
    int refuted = 0;
    for (int seed = 1; seed <= 150; seed++) {
        Rng rng(700 + seed);
        int n = 8 + rng.below(5);
        Formula f = randomKSat(n, n * (30 + rng.below(15)) / 10, 3, rng);
        TestSolver S(f.nVars, toClauseList(f), {}, {});
        // All six probes share one solver, so later ones run on top of the clauses and units that
        // earlier ones left behind.
        for (int probe = 0; probe < 6; probe++) {
            Sat::vec<Lit> lits;
            std::vector<int> dimacs;
            // Between 0 and 4 literals, drawn independently: the set may be empty, repeat a
            // literal or hold one together with its negation.
            int k = rng.below(5);
            for (int i = 0; i < k; i++) {
                int d = (rng.below(n) + 1) * (rng.coin() ? 1 : -1);
                lits.push(toLit(d));
                dimacs.push_back(d);
            }
            bool answer = S.falsifiedBy(lits);
            EXPECT_EQ(S.decisionLevel(), 0);
            // Only a positive answer is checked. The probe may fail to notice a contradiction, but
            // it must not claim one that does not exist.
            if (answer) {
                EXPECT_FALSE(satisfiableWith(f, dimacs)) << "seed " << 700 + seed << " probe " << probe;
                refuted++;
            }
        }
        for (int i = 0; i < S.learnts.size(); i++) {
            const Sat::Clause& c = S.arena[S.learnts[i]];
            std::vector<int> negation;
            for (int j = 0; j < c.size(); j++) negation.push_back(-toDimacs(c[j]));
            EXPECT_FALSE(satisfiableWith(f, negation)) << "seed " << 700 + seed << ": learnt clause not implied";
        }
        // With the solver back at level 0, everything on the trail counts as a fact, so each
        // literal must hold in every model of f.
        for (int i = 0; i < S.trail.size(); i++)
            EXPECT_FALSE(satisfiableWith(f, {-toDimacs(S.trail[i])})) << "seed " << 700 + seed << ": bad unit";
    }
    // Keeps the test from passing emptily: a solver that always answers false would get through
    // all the checks above.
    EXPECT_GT(refuted, 20);
}

TEST(TestSolverProbe, EmptyLiteralSetAnswersOnlyForLevelZeroConflicts) {
    Sat::vec<Lit> none;
    TestSolver sat(2, {{toLit(1), toLit(2)}}, {}, {});
    EXPECT_FALSE(sat.falsifiedBy(none));
    // Units that conflict through a clause: found by propagation at level 0.
    TestSolver unsat(2, {{toLit(-1), toLit(2)}}, {}, {});
    // Both literals are put on the trail without propagation, so the falsified clause (-1 2) goes
    // unnoticed until the probe propagates. As no assumption is involved, the conflict refutes the
    // formula itself and okay() turns false.
    unsat.uncheckedEnqueue(toLit(1));
    unsat.uncheckedEnqueue(toLit(-2));
    EXPECT_TRUE(unsat.falsifiedBy(none));
    EXPECT_FALSE(unsat.okay());
}

// The set contradicts itself whatever the clauses say. The clause to learn from it would be (-2
// 2), which is always true, so no learnt clause may appear.
TEST(TestSolverProbe, LiteralWithItsNegationIsRefutedWithoutStoringATautology) {
    TestSolver S(3, {{toLit(1), toLit(2), toLit(3)}}, {}, {});
    Sat::vec<Lit> lits;
    lits.push(toLit(2));
    lits.push(toLit(-2));
    EXPECT_TRUE(S.falsifiedBy(lits));
    EXPECT_EQ(S.nLearnts(), 0);
    EXPECT_EQ(S.decisionLevel(), 0);
}

// Probing 1 yields both 2 and -2, so -1 is forced; that yields both 3 and -3, and no value is left
// for variable 1.
TEST(TestSolverFailedLiterals, FailsBothWaysMeansUnsatisfiable) {
    // x1 -> x2, x1 -> -x2, -x1 -> x3, -x1 -> -x3
    Formula f;
    f.nVars = 3;
    f.clauses = {{-1, 2}, {-1, -2}, {1, 3}, {1, -3}};
    TestSolver S(f.nVars, toClauseList(f), {}, {});
    EXPECT_FALSE(S.FailedLiterals());
    EXPECT_FALSE(S.okay());
}

TEST(TestSolverFailedLiterals, ForcedLiteralsHoldInEveryModel) {
    for (int seed = 1; seed <= 120; seed++) {
        Rng rng(900 + seed);
        int n = 8 + rng.below(8);
        Formula f = randomKSat(n, n * (20 + rng.below(25)) / 10, 2 + rng.below(2), rng);
        TestSolver S(f.nVars, toClauseList(f), {}, {});
        bool ok = S.FailedLiterals();
        bool sat = bruteForceSat(f);
        if (!ok) {
            EXPECT_FALSE(sat) << "seed " << 900 + seed;
            continue;
        }
        if (!sat) continue;  // failed literals need not detect every contradiction
        // Every literal fixed by the failed literal pass must be implied: adding its negation has
        // to leave the formula without a model.
        for (int i = 0; i < S.trail.size(); i++)
            EXPECT_FALSE(satisfiableWith(f, {-toDimacs(S.trail[i])})) << "seed " << 900 + seed;
        // No unassigned literal fails any more.
        for (int v = 0; v < f.nVars; v++)
            if (S.value(v) == Sat::LUndef) {
                // Both signs are probed again after the pass. A unit found late can make a literal
                // fail that survived an earlier probe, so this holds only if the pass ran to a
                // fixpoint.
                EXPECT_FALSE(S.falsifiedBy(Sat::makeLit(v, false))) << "seed " << 900 + seed;
                EXPECT_FALSE(S.falsifiedBy(Sat::makeLit(v, true))) << "seed " << 900 + seed;
            }
    }
}

TEST(TestSolverExport, ExportRules) {
    // Three original clauses, two learnt ones: no reduction may run.
    ClauseList clauses = {{toLit(1), toLit(2), toLit(3)}, {toLit(-1), toLit(4)}, {toLit(2), toLit(5)}};
    ClauseList learnts = {{toLit(-2), toLit(3), toLit(4)}, {toLit(1), toLit(-4), toLit(5)}};
    TestSolver S(6, clauses, learnts, {toLit(-5)});
    ASSERT_TRUE(S.okay());
    // -5 makes 2 true (through 2|5), which satisfies nothing in the learnts but falsifies -2.
    ClauseList out;
    S.exportLearnts(out);
    EXPECT_EQ(S.nbReduceDB, 0u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Quodrel::LitList{toLit(3), toLit(4)}));
    // The unit makes 5 false, so it is dropped from (1 -4 5) just as -2 was from the first clause.
    EXPECT_EQ(out[1], (Quodrel::LitList{toLit(1), toLit(-4)}));

    // A learnt clause that is true is skipped; one that is all false is exported empty.
    TestSolver T(3, {{toLit(1), toLit(2)}}, {{toLit(-1), toLit(3)}, {toLit(1), toLit(-3)}}, {});
    T.uncheckedEnqueue(toLit(3));
    T.uncheckedEnqueue(toLit(-1));
    // The out list still holds the two clauses from S, so a size of 1 below also shows that the
    // export replaces its contents.
    T.exportLearnts(out);
    EXPECT_EQ(T.nbReduceDB, 1u);  // as many learnt as original clauses: reduced first
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].empty());
}

TEST(TestSolverConstruction, UnitsClausesAndReset) {
    // Contradicting units.
    TestSolver bad(2, {{toLit(-1), toLit(2)}}, {}, {toLit(1), toLit(-2)});
    EXPECT_FALSE(bad.okay());

    TestSolver S(4, {{toLit(1), toLit(2)}, {toLit(-2), toLit(3)}}, {{toLit(1), toLit(3)}}, {});
    EXPECT_EQ(S.nClauses(), 2);
    EXPECT_EQ(S.nLearnts(), 1);
    EXPECT_EQ(S.nbDecisionVars, 4u);
    // Two clauses of two literals each; the learnt clause is not counted.
    EXPECT_EQ(S.originalLiterals, 4u);
    S.resetClauses({{toLit(3), toLit(4)}, {toLit(-4)}});
    EXPECT_EQ(S.nClauses(), 1);  // the unit was assigned and it shortened 3|4
    EXPECT_EQ(S.nLearnts(), 1);  // learnt clauses stay
    EXPECT_TRUE(S.value(toLit(3)) == Sat::LTrue);
    // Compared with the stored clause's own size, so the total must cover the new clause only and
    // nothing of the replaced set.
    EXPECT_EQ(S.originalLiterals, 0u + S.arena[S.clauses[0]].size());

    // The flag selects the list: true adds a learnt clause, false an original one, so each count
    // rises by one.
    S.addClauseWith({toLit(2), toLit(4)}, true);
    S.addClauseWith({toLit(1), toLit(2), toLit(4)}, false);
    EXPECT_EQ(S.nLearnts(), 2);
    EXPECT_EQ(S.nClauses(), 2);
    EXPECT_TRUE(S.arena[S.learnts.last()].learnt());
}

}  // namespace
