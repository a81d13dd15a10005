// Vantrel::TestSolver: a Sat::Solver loaded straight from clause lists and
// used as a probing oracle by the preprocessor. It never decides on its own:
// only probed literals are assumed, so an answer costs propagation (and, for
// falsifiedBy(lits), conflict analysis), never a full search. Between probes
// every assignment is at decision level 0. Everything is in TestSolver.cpp.
#ifndef Vantrel_TestSolver_h
#define Vantrel_TestSolver_h

#include <vector>

#include "io/Instance.h"
#include "solver/Solver.h"

namespace Vantrel {

class TestSolver : public Sat::Solver {
public:
    TestSolver(int nVars, Quodrel::ClauseList clauses, Quodrel::ClauseList learnts, std::vector<Sat::Lit> units);
    ~TestSolver() override {}

    void newVars(int n);
    void resetClauses(const Quodrel::ClauseList& clauses);
    void addClauseWith(const std::vector<Sat::Lit>& lits, bool learnt);

    bool falsifiedBy(Sat::Lit p);
    bool falsifiedBy(Sat::Lit a, Sat::Lit b);
    bool falsifiedBy(Sat::vec<Sat::Lit>& lits);
    bool FailedLiterals();
    void exportLearnts(Quodrel::ClauseList& out);

private:
    // Assigns p at the current level, propagates, and undoes everything the
    // probe assigned; returns whether propagation found a conflict.
    bool probe(Sat::Lit p);
    // Stores a clause exactly as given; clauses of fewer than two literals
    // become level-0 facts (or make the solver unsatisfiable).
    void storeClause(const std::vector<Sat::Lit>& lits, bool learnt);
};

}  // namespace Vantrel

#endif
