// Adding, removing and dumping clauses: simplification on the way in, the
// proof lines it writes, reasons of removed clauses, and the DIMACS dump.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/RandomCnf.h"
#include "support/Run.h"
#include "solver/SolverOptions.h"
#include "support/SolverHarness.h"

using namespace testsupport;
using Sat::Lit;

namespace {

bool add(Sat::Solver& S, std::vector<int> lits) {
    Sat::vec<Lit> v;
    for (int d : lits) v.push(toLit(d));
    return S.addClause_(v);
}

Sat::Solver& withVars(Sat::Solver& S, int n) {
    while (S.nVars() < n) S.newVar();
    return S;
}

TEST(SolverClauses, AddClauseSimplification) {
    Sat::Solver S;
    withVars(S, 4);
    EXPECT_TRUE(add(S, {1, -1, 2}));  // tautology: nothing stored
    EXPECT_EQ(S.nClauses(), 0);
    EXPECT_TRUE(add(S, {2, 3, 2, 3}));  // repeats stored once
    ASSERT_EQ(S.nClauses(), 1);
    EXPECT_EQ(S.arena[S.clauses[0]].size(), 2);
    EXPECT_EQ(S.originalLiterals, 2u);
    EXPECT_TRUE(add(S, {-2}));  // unit: assigned and propagated at once
    EXPECT_TRUE(S.value(toLit(3)) == Sat::LTrue);
    EXPECT_EQ(S.propagationHead, S.trail.size());
    EXPECT_TRUE(add(S, {2, 4, -3}));  // all false but 4: becomes the unit 4
    EXPECT_TRUE(S.value(toLit(4)) == Sat::LTrue);
    EXPECT_EQ(S.nClauses(), 1);
    EXPECT_TRUE(add(S, {3, 1}));  // already true
    EXPECT_EQ(S.nClauses(), 1);
    EXPECT_FALSE(add(S, {2, -3}));  // all false
    EXPECT_FALSE(S.okay());
    EXPECT_FALSE(add(S, {1}));  // unsatisfiable for good
    EXPECT_TRUE(S.solve_() == Sat::LFalse);
    EXPECT_EQ(S.nbSolves, 0u);
}

TEST(SolverClauses, ConflictingUnitMakesSolverUnsatisfiable) {
    Sat::Solver S;
    withVars(S, 2);
    EXPECT_TRUE(add(S, {-1, 2}));
    EXPECT_TRUE(add(S, {-2}));
    EXPECT_FALSE(add(S, {1}));
    EXPECT_FALSE(S.okay());
}

TEST(SolverClauses, RemovingAReasonClearsTheReason) {
    Sat::Solver S;
    withVars(S, 3);
    ASSERT_TRUE(add(S, {1, 2}));
    ASSERT_TRUE(add(S, {1, 2, 3}));
    S.newDecisionLevel();
    S.uncheckedEnqueue(toLit(-1));
    ASSERT_EQ(S.propagate(), Sat::CRefUndef);
    Sat::CRef bin = S.clauses[0];
    ASSERT_EQ(S.reason(1), bin);  // x2 implied by the binary clause, its second literal
    EXPECT_TRUE(S.locked(S.arena[bin]));
    uint32_t wasteBefore = S.arena.wasted();
    S.removeClause(bin);
    EXPECT_EQ(S.reason(1), Sat::CRefUndef);
    EXPECT_EQ(S.arena[bin].mark(), 1u);
    EXPECT_EQ(S.arena.wasted(), wasteBefore + 5);
    EXPECT_EQ(S.originalLiterals, 3u);
    // The watchers go at the next clean, with the order of the others kept.
    S.propagate();
    EXPECT_EQ(S.binWatches[toLit(-1)].size(), 0);
    EXPECT_EQ(S.longWatches[toLit(-1)].size(), 1);
}

TEST(SolverClauses, StrictDetachKeepsOrderOfOtherWatchers) {
    Sat::Solver S;
    withVars(S, 5);
    ASSERT_TRUE(add(S, {1, 2, 3}));
    ASSERT_TRUE(add(S, {1, 4, 5}));
    ASSERT_TRUE(add(S, {1, 3, 4}));
    Sat::CRef middle = S.clauses[1];
    S.detachClause(middle, true);
    Sat::vec<Sat::Solver::Watcher>& ws = S.longWatches[toLit(-1)];
    ASSERT_EQ(ws.size(), 2);
    EXPECT_EQ(ws[0].cref, S.clauses[0]);
    EXPECT_EQ(ws[1].cref, S.clauses[2]);
    EXPECT_EQ(S.originalLiterals, 6u);
}

TEST(SolverClauses, SimplifyWaitsForItsBudget) {
    Sat::Solver S;
    withVars(S, 4);
    ASSERT_TRUE(add(S, {1, 2, 3}));
    ASSERT_TRUE(add(S, {-1, 2, 4}));
    S.simplifyBudget = 100;
    S.uncheckedEnqueue(toLit(1));
    EXPECT_TRUE(S.simplify());
    EXPECT_EQ(S.nClauses(), 2);  // budget left: nothing removed
    S.simplifyBudget = 0;
    EXPECT_TRUE(S.simplify());
    EXPECT_EQ(S.nClauses(), 1);  // the satisfied clause is gone
    EXPECT_EQ(S.simplifiedAtTrail, 1);
    EXPECT_EQ(S.simplifyBudget, 3);  // literals of the remaining clauses
    S.uncheckedEnqueue(toLit(-2));
    S.uncheckedEnqueue(toLit(-4));
    EXPECT_FALSE(S.simplify());  // the remaining clause is now false
    EXPECT_FALSE(S.okay());
}

TEST(SolverClauses, NonDecisionVariable) {
    Sat::Solver S;
    S.newVar(true, false);
    S.newVar();
    EXPECT_EQ(S.nbDecisionVars, 1u);
    EXPECT_FALSE(S.decisionHeap.inHeap(0));
    EXPECT_TRUE(S.decisionHeap.inHeap(1));
}

TEST(SolverProof, LinesForShortenedInputAndLearntUnit) {
    Sat::Solver S;
    withVars(S, 3);
    {
        ProofCapture proof(S);
        add(S, {-3});
        add(S, {2, 3, 1});         // shortened: 1 2
        add(S, {1, -2});
        add(S, {-1, 2});
        add(S, {-1, -2});
        EXPECT_TRUE(S.solve_() == Sat::LFalse);
        std::vector<std::string> l = lines(proof.text());
        ASSERT_GE(l.size(), 3u);
        EXPECT_EQ(l[0], "1 2 0");
        EXPECT_EQ(l[1], "d 1 2 3 0");
        EXPECT_EQ(l.back(), "0");
        // The search learns the unit -1 (or 1) first: one literal, then 0.
        EXPECT_TRUE(l[2] == "-1 0" || l[2] == "1 0" || l[2] == "-2 0" || l[2] == "2 0") << l[2];
    }
}

TEST(SolverProof, UnopenableProofFileIsRecorded) {
    Sat::opt_certified = true;  // options are read by the constructor only
    Sat::opt_certified_file = "/nonexistent-dir/proof.drup";
    Sat::Solver S;
    Sat::opt_certified = false;
    Sat::opt_certified_file = "NULL";
    EXPECT_TRUE(S.certified);
    EXPECT_TRUE(S.certifiedOpenFailed);
    EXPECT_EQ(S.certifiedOutput, nullptr);
    // Nothing is written, nothing crashes.
    withVars(S, 1);
    add(S, {1});
    add(S, {-1});
    EXPECT_TRUE(S.solve_() == Sat::LFalse);
}

std::string dump(Sat::Solver& S) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    Sat::vec<Lit> none;
    S.toDimacs(f, none);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(SolverDimacs, DumpEdgeCases) {
    Sat::Solver bad;
    withVars(bad, 1);
    add(bad, {1});
    add(bad, {-1});
    EXPECT_EQ(dump(bad), "p cnf 1 2\n1 0\n-1 0\n");

    Sat::Solver S;
    withVars(S, 6);
    add(S, {-2});        // x2 false at level 0
    add(S, {2, 5, -6});  // written as 5 -6, numbered 1 and 2
    add(S, {1, 3});      // becomes satisfied below
    add(S, {-3});        // x3 false: {1,3} propagates x1
    add(S, {4, -5, 6});
    EXPECT_EQ(dump(S), "p cnf 3 2\n1 -2 0\n3 -1 2 0\n");

    // A variable seen only among the assumptions is numbered after the header.
    S.assumptions.push(toLit(-4));
    EXPECT_EQ(dump(S), "p cnf 3 3\n-3 0\n1 -2 0\n3 -1 2 0\n");
    S.assumptions.clear();
    Sat::Solver T;
    withVars(T, 3);
    add(T, {1, 2});
    T.assumptions.push(toLit(3));
    EXPECT_EQ(dump(T), "p cnf 2 2\n3 0\n1 2 0\n");
}

TEST(SolverDimacs, DumpToPath) {
    TempDir tmp;
    Sat::Solver S;
    withVars(S, 2);
    add(S, {1, -2});
    Sat::vec<Lit> none;
    S.toDimacs(tmp.file("out.cnf").c_str(), none);
    EXPECT_EQ(readFile(tmp.file("out.cnf")), "p cnf 2 1\n1 -2 0\n");
}

}  // namespace
