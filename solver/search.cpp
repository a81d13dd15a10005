// The CDCL search loop, restarts, top-level simplification and solve_.
//
// Loop: propagate; on a conflict learn a clause, backjump to the level where
// it asserts, and assert it; otherwise decide the most active variable with
// its saved phase. Restarts follow moving averages: when the LBD of the last
// clauses is clearly worse than the lifetime average (factor K) the search
// restarts, and when the trail is much longer than usual (factor R) a
// pending restart is postponed because the solver may be close to a model.
// The learnt-clause database is halved on a schedule counted in conflicts.
//
// Sound for counting because nothing here changes the models of the clause
// set: learnt clauses are implied, restarts only undo decisions, and
// `simplify` drops clauses that are satisfied at level 0 (level-0 facts hold
// in every model). `sumLBD` and `conflictsSinceRestartCheck` are never reset,
// so restarts compare recent clauses with the solver's whole history.
//
// Trap: budgets and the interrupt only take effect between two calls of
// `search`, i.e. at the next restart, and always leave the solver at level 0.
#include <cstdio>
#include <cstdlib>

#include "solver/Solver.h"
#include "utils/System.h"

namespace Sat {

void Solver::printProgressLine() {
    const int assignedAtZero = decisionLevel() == 0 ? trail.size() : levelStarts[0];
    printf("c | %8d   %7d    %5d | %7d %8d %8d | %5d %8d   %6d %8d | %6.3f %% |\n", static_cast<int>(restarts),
           static_cast<int>(nbBlockedRestarts), static_cast<int>(restarts == 0 ? 0 : conflicts / restarts),
           static_cast<int>(nbDecisionVars) - assignedAtZero, nClauses(), static_cast<int>(originalLiterals),
           static_cast<int>(nbReduceDB), nLearnts(), static_cast<int>(nbLearntsDL2),
           static_cast<int>(nbRemovedClauses), progressEstimate() * 100);
    fflush(stdout);
}

// Halves the learnt clauses when the conflict count reaches the next point
// of the schedule. A zero interval (firstReduceDB 0) reduces at once instead
// of dividing by zero.
void Solver::reduceOnSchedule() {
    if (conflicts >= reduceRound * static_cast<uint64_t>(nextReduceAt)) {
        reduceRound = conflicts / static_cast<uint64_t>(nextReduceAt > 0 ? nextReduceAt : 1) + 1;
        reduceDB();
        growReduceInterval(incReduceDB);
    }
}

// Records the trail size of a conflict and postpones the next restart when
// the trail is much longer than usual (the search may be close to a model).
void Solver::blockRestartOnLongTrail(bool& blockedOnce) {
    trailQueue.push(static_cast<unsigned>(trail.size()));
    if (conflictsSinceRestartCheck > 10000 && lbdQueue.isValid() &&
        static_cast<double>(trail.size()) > R * trailQueue.getAvg()) {
        lbdQueue.fastClear();
        nbBlockedRestarts++;
        if (!blockedOnce) {
            lastBlockAtRestart = restarts;
            nbBlockedOncePerRestart++;
            blockedOnce = true;
        }
    }
}

lbool Solver::search(int /*nofConflicts*/) {
    restarts++;
    bool blocked = false;
    vec<Lit>& learnt = learntScratch;
    vec<Lit>& selectors = selectorScratch;
    int btLevel;
    unsigned int lbd;
    unsigned int nonSelectorSize;

    for (;;) {
        CRef confl = propagate();
        if (confl != CRefUndef) {
            conflicts++;
            conflictsSinceRestartCheck++;
            if (conflicts % 5000 == 0 && varDecay < 0.95) varDecay += 0.01;
            if (verbosity >= 1 && progressInterval > 0 && conflicts % static_cast<uint64_t>(progressInterval) == 0)
                printProgressLine();
            if (decisionLevel() == 0) return LFalse;

            blockRestartOnLongTrail(blocked);

            learnt.clear();
            selectors.clear();
            analyze(confl, learnt, selectors, btLevel, lbd, nonSelectorSize);

            lbdQueue.push(lbd);
            sumLBD += lbd;

            cancelUntil(btLevel);

            if (certified) proofAdd(learnt);

            if (learnt.size() == 1) {
                uncheckedEnqueue(learnt[0]);
                nbLearntsSize1++;
            } else {
                CRef cr = storeLearnt(learnt, lbd, nonSelectorSize);
                if (lbd <= 2) nbLearntsDL2++;
                if (learnt.size() == 2) nbLearntsSize2++;
                uncheckedEnqueue(learnt[0], cr);
            }
            varDecayActivity();
            claDecayActivity();
        } else {
            if (lbdQueue.isValid() && (lbdQueue.getAvg() * K) > sumLBD / static_cast<float>(conflictsSinceRestartCheck)) {
                lbdQueue.fastClear();
                progressValue = progressEstimate();
                int bt = 0;
                if (incremental) bt = decisionLevel() < assumptions.size() ? decisionLevel() : assumptions.size();
                cancelUntil(bt);
                return LUndef;
            }

            if (decisionLevel() == 0 && !simplify()) return LFalse;

            reduceOnSchedule();

            Lit next = LitUndef;
            while (decisionLevel() < assumptions.size()) {
                Lit a = assumptions[decisionLevel()];
                if (value(a) == LTrue) {
                    newDecisionLevel();
                } else if (value(a) == LFalse) {
                    analyzeFinal(~a, finalConflict);
                    return LFalse;
                } else {
                    next = a;
                    break;
                }
            }

            if (next == LitUndef) {
                decisions++;
                next = pickBranchLit();
                if (next == LitUndef) return LTrue;
            }
            newDecisionLevel();
            uncheckedEnqueue(next);
        }
    }
}

bool Solver::simplify() {
    assert(decisionLevel() == 0);
    if (!ok || propagate() != CRefUndef) return ok = false;
    if (nAssigns() == simplifiedAtTrail || simplifyBudget > 0) return true;

    removeSatisfied(learnts);
    if (purgeSatisfied) removeSatisfied(clauses);
    checkGarbage();
    rebuildOrderHeap();

    simplifiedAtTrail = nAssigns();
    simplifyBudget = static_cast<int64_t>(originalLiterals + learntLiterals);
    return true;
}

void Solver::removeSatisfied(vec<CRef>& cs) {
    int i, j;
    for (i = j = 0; i < cs.size(); i++) {
        const Clause& c = arena[cs[i]];
        if (satisfied(c))
            removeClause(cs[i]);
        else
            cs[j++] = cs[i];
    }
    cs.shrink_(i - j);
}

double Solver::progressEstimate() const {
    if (nVars() == 0) return 0;
    double progress = 0;
    const double F = 1.0 / nVars();
    for (int i = 0; i <= decisionLevel(); i++) {
        int beg = i == 0 ? 0 : levelStarts[i - 1];
        int end = i == decisionLevel() ? trail.size() : levelStarts[i];
        double term = 1;
        for (int k = 0; k < i; k++) term *= F;
        progress += term * (end - beg);
    }
    return progress / nVars();
}

static const char* const bannerRule =
    "c =========================================================================================================";

lbool Solver::solve_() {
    if (incremental && certified) {
        printf("Can not use incremental and certified unsat in the same time\n");
        exit(-1);
    }
    model.clear();
    finalConflict.clear();
    if (!ok) {
        // Unsatisfiable before any search (an empty clause or a conflicting
        // unit while adding): the proof still has to end with the empty clause.
        if (certified) closeProof(true);
        return LFalse;
    }

    const double startTime = cpuTime();
    nbSolves++;

    if (!incremental && verbosity >= 1) {
        printf("c ========================================[ SEARCH SETTINGS ]==============================================\n");
        printf("c | Settings of the search loop; each one can be changed on the command line.                             |\n");
        printf("c | Restarts, clause-database reduction and minimisation of learnt clauses:                               |\n");
        printf("c |-------------------------------------------------------------------------------------------------------|\n");
        printf("c |                                |                                |                                     |\n");
        printf("c | - Restarts:                    | - Reduce Clause DB:            | - Minimize Asserting:               |\n");
        printf("c |   * LBD Queue    : %6d      |   * First     : %6d         |    * size < %3d                     |\n",
               lbdQueue.capacity(), nextReduceAt, minSizeMinimizingClause);
        printf("c |   * Trail  Queue : %6d      |   * Inc       : %6d         |    * lbd  < %3d                     |\n",
               trailQueue.capacity(), incReduceDB, minLBDMinimizingClause);
        printf("c |   * K            : %6.2f      |   * Special   : %6d         |                                     |\n", K,
               specialIncReduceDB);
        printf("c |   * R            : %6.2f      |   * Protected :  (lbd)< %2d     |                                     |\n", R,
               minLBDFrozenClause);
        printf("c |                                |                                |                                     |\n");
        printf("c ==================================[ Search Statistics (every %6d conflicts) ]=========================\n",
               progressInterval);
        printf("c |                                                                                                       |\n");
        printf("c |          RESTARTS           |          ORIGINAL         |              LEARNT              | Progress |\n");
        printf("c |       NB   Blocked  Avg Cfc |    Vars  Clauses Literals |   Red   Learnts    LBD2  Removed |          |\n");
        printf("%s\n", bannerRule);
        fflush(stdout);
    }

    lbool status = LUndef;
    for (;;) {
        status = search(0);
        if (interrupted()) break;
        if (conflictLimit >= 0 && conflicts >= static_cast<uint64_t>(conflictLimit)) break;
        if (propagationLimit >= 0 && propagations >= static_cast<uint64_t>(propagationLimit)) break;
        if (status != LUndef) break;
    }

    if (!incremental && verbosity >= 1) {
        printf("%s\n", bannerRule);
        fflush(stdout);
    }

    if (certified) closeProof(status == LFalse);

    if (status == LTrue) {
        model.growTo(nVars());
        for (int i = 0; i < nVars(); i++) model[i] = value(i);
        cancelUntil(0);
        nbSatCalls++;
        totalTimeSat += cpuTime() - startTime;
    } else if (status == LFalse) {
        if (finalConflict.size() == 0) ok = false;
        cancelUntil(0);
        nbUnsatCalls++;
        totalTimeUnsat += cpuTime() - startTime;
    } else {
        cancelUntil(0);
    }
    return status;
}

void Solver::printIncrementalStats() {
    printf("c---------- Solver Stats --------------------------\n");
    printf("c restarts              : %lld\n", static_cast<long long>(restarts));
    printf("c nb ReduceDB           : %lld\n", static_cast<long long>(nbReduceDB));
    printf("c nb removed Clauses    : %lld\n", static_cast<long long>(nbRemovedClauses));
    printf("c nb learnts DL2        : %lld\n", static_cast<long long>(nbLearntsDL2));
    printf("c nb learnts size 2     : %lld\n", static_cast<long long>(nbLearntsSize2));
    printf("c nb learnts size 1     : %lld\n", static_cast<long long>(nbLearntsSize1));
    printf("c conflicts             : %lld \n", static_cast<long long>(conflicts));
    printf("c decisions             : %lld\n", static_cast<long long>(decisions));
    printf("c propagations          : %lld\n", static_cast<long long>(propagations));
    printf("c SAT Calls             : %d in %g seconds\n", nbSatCalls, totalTimeSat);
    printf("c UNSAT Calls           : %d in %g seconds\n", nbUnsatCalls, totalTimeUnsat);
    printf("c--------------------------------------------------\n");
    fflush(stdout);
}

}  // namespace Sat
