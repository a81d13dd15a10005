// Failed literals and the SAT check.
//
// The instance is loaded into a fresh probing solver. A literal whose
// assertion leads to a conflict by unit propagation is false in every model,
// so its negation is fixed at level 0; the solver repeats the probing rounds
// until they fix nothing new. With `sat` set, a CDCL search bounded by a
// conflict budget follows, which settles satisfiability of small and easy
// formulas and learns level-0 units on the way. Finally the learnt clauses
// become the instance's learnt clauses and everything fixed at level 0 is
// compacted away.
//
// Soundness for counting: only facts implied by the formula are applied
// (probing and the search both end at level 0; a model the search finds is
// never imposed), and learnt clauses are implied, so every model survives.
//
// Cost: one propagation per probed literal and round; the search is bounded
// by "pp_sat_bdj" conflicts counted from its start.
//
// This is the step that reports unsatisfiability for the pipeline. Before
// compacting it also re-checks the level-0 assignment by a full propagation
// from the start of the trail, so no contradiction hidden in a probe answer
// reaches the compaction.
#include <cstdio>

#include "preprocessor/Preprocessor.h"
#include "preprocessor/TestSolver.h"

namespace Vantrel {

bool Preprocessor::SAT_FLE(bool sat) {
    Quodrel::Instance& in = *ins;
    if (!prepareForSolver()) return false;
    TestSolver solver(in.nVars, in.clauses, in.learnts, in.units);
    if (!solver.okay() || !solver.FailedLiterals()) {
        in.unsat = true;
        return false;
    }
    Sat::lbool result = Sat::LUndef;
    if (sat) {
        solver.conflictLimit = static_cast<int64_t>(solver.conflicts) + satConflictBudget;
        result = solver.solve_();
        solver.cancelUntil(0);
        if (result == Sat::LFalse) {
            in.unsat = true;
            return false;
        }
    }
    if (!settled(solver)) return false;
    finish(solver, true);
    if (in.unsat) return false;

    if (verb >= 1) {
        if (sat) {
            logLine("FLE_SAT");
            if (result == Sat::LUndef)
                printf("c o not yet found a solution\n");
            else
                printf("c o SAT\n");
            fflush(stdout);
        } else {
            logLine("FLE___");
        }
    }
    return true;
}

}  // namespace Vantrel
