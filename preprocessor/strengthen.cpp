// Clause strengthening.
//
// For a clause D and one of its literals l: if assuming the negations of the
// other literals of D is refuted by the probing solver, the formula implies
// D without l, which replaces D. Literals false at level 0 go without a
// test, clauses true at level 0 go entirely, and a clause that shrinks to one
// literal becomes a level-0 fact of the solver (and leaves the list; the
// compaction at the end removes its variable).
//
// Soundness for counting: the shortened clause is implied by the formula and
// implies the original clause, so the formula keeps exactly its models.
//
// Cost: at most one refutation call (propagation plus conflict learning, no
// free decisions) per literal position; clauses are visited once, from the
// last to the first, and a removed clause is replaced by the last one.
//
// Traps: the solver keeps the clauses as it was built with them; the
// shortened ones are not handed back. A fact derived here whose propagation
// conflicts, or a clause shrinking to a literal that is already false, proves
// the formula unsatisfiable: this is recorded (unsat set, false returned) and
// never passed on as a simplified formula, since the refutation answers of an
// inconsistent solver would make every literal look redundant.
#include "preprocessor/Preprocessor.h"
#include "preprocessor/TestSolver.h"

namespace Vantrel {

using Quodrel::LitList;
using Sat::Lit;

bool Preprocessor::Strengthen() {
    Quodrel::Instance& in = *ins;
    if (!prepareForSolver()) return false;
    TestSolver solver(in.nVars, in.clauses, in.learnts, in.units);
    if (!solver.okay()) {
        in.unsat = true;
        return false;
    }

    Quodrel::ClauseList& cls = in.clauses;
    Sat::vec<Lit> assumptions;
    for (int i = static_cast<int>(cls.size()) - 1; i >= 0; i--) {
        bool clauseGone = false;
        for (int j = static_cast<int>(cls[i].size()) - 1; j >= 0 && !clauseGone; j--) {
            LitList& d = cls[i];
            assumptions.clear();
            bool satisfied = false;
            bool drop = false;
            for (int k = 0; k < static_cast<int>(d.size()); k++) {
                Sat::lbool v = solver.value(d[k]);
                if (v == Sat::LTrue) {
                    satisfied = true;
                    break;
                }
                if (k == j) {
                    if (v == Sat::LFalse) drop = true;
                } else if (v == Sat::LUndef) {
                    assumptions.push(~d[k]);
                }
            }
            if (satisfied) {
                clauseGone = true;
            } else {
                if (!drop) drop = solver.falsifiedBy(assumptions);
                if (!drop) continue;
                d.erase(d.begin() + j);
                if (d.size() <= 1) {
                    if (d.empty()) {
                        in.unsat = true;
                        return false;
                    }
                    Lit unit = d[0];
                    if (solver.value(unit) == Sat::LUndef) {
                        solver.uncheckedEnqueue(unit);
                        if (solver.propagate() != Sat::CRefUndef) {
                            in.unsat = true;
                            return false;
                        }
                    } else if (solver.value(unit) == Sat::LFalse) {
                        in.unsat = true;
                        return false;
                    }
                    clauseGone = true;
                }
            }
            if (clauseGone) {
                if (i + 1 != static_cast<int>(cls.size())) cls[i] = std::move(cls.back());
                cls.pop_back();
            }
        }
    }

    if (!settled(solver)) return false;
    finish(solver, true);
    if (in.unsat) return false;
    if (verb >= 1) logLine("ClStrg");
    return true;
}

}  // namespace Vantrel
