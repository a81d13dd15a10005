// Learnt-clause database reduction.
//
// Learnt clauses speed up propagation but cost memory and watch-list
// traffic; every `nextReduceAt` conflicts half of them are deleted. The
// order puts binary clauses last (never deleted), then sorts from high LBD
// to low LBD and, within one LBD, from low to high activity, so the clauses
// least likely to take part in future conflicts go first. Clauses with LBD
// at most 2 ("glue" clauses), binary clauses, reasons of current
// assignments and clauses protected by analysis (their LBD just improved)
// are kept; a protected clause does not count towards the deleted half and
// becomes deletable again for the next round.
//
// Deleting learnt clauses is sound for counting: they are implied by the
// original clauses, so the models do not change. When the schedule sees
// many low-LBD clauses (the clause at the median, or the last one, has a
// small LBD) it lengthens the interval, as the database is then valuable.
//
// Trap: `Sat::sort` is not stable; which clauses of equal rank are deleted
// depends on its exact steps, so keep the sort and the order together.
#include "solver/Solver.h"

namespace Sat {

namespace {

struct reduceDB_lt {
    const ClauseAllocator& ca;
    explicit reduceDB_lt(const ClauseAllocator& ca_) : ca(ca_) {}
    bool operator()(CRef x, CRef y) const {
        const Clause& cx = ca[x];
        const Clause& cy = ca[y];
        if (cx.size() > 2 && cy.size() == 2) return true;
        if (cy.size() > 2 && cx.size() == 2) return false;
        if (cx.size() == 2 && cy.size() == 2) return false;
        if (cx.lbd() > cy.lbd()) return true;
        if (cx.lbd() < cy.lbd()) return false;
        return cx.activity() < cy.activity();
    }
};

}  // namespace

void Solver::reduceDB() {
    nbReduceDB++;
    sort(learnts, reduceDB_lt(arena));

    int limit = learnts.size() / 2;
    if (learnts.size() > 0) {
        if (arena[learnts[limit]].lbd() <= 3) growReduceInterval(specialIncReduceDB);
        if (arena[learnts.last()].lbd() <= 5) growReduceInterval(specialIncReduceDB);
    }

    int i, j;
    for (i = j = 0; i < learnts.size(); i++) {
        Clause& c = arena[learnts[i]];
        if (c.lbd() > 2 && c.size() > 2 && c.canBeDel() && !locked(c) && i < limit) {
            removeClause(learnts[i]);
            nbRemovedClauses++;
        } else {
            if (!c.canBeDel()) limit++;
            c.setCanBeDel(true);
            learnts[j++] = learnts[i];
        }
    }
    learnts.shrink_(i - j);
    checkGarbage();
}

}  // namespace Sat
