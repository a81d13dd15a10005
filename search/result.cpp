// The count's entry point and result, the statistics block, and the removal
// of satisfied clauses between counts.
//
// countPaths prepares the solver state (graph index, import), runs the
// single-source or all-pairs search and reads the root record: its count,
// times 2 to the number of free graph variables (edges that simplification
// left unconstrained double every path), is the result.
//
// simplify removes the clauses satisfied by the current assignment. The
// counting loop calls it when the decision level equals `simpLevel` and the
// level's record is in its second branch: every record up to that level is
// then in its final branch, so their assignments hold for the rest of the
// count and the removed clauses could never propagate again. That holds only
// as long as no jump goes below the level of the removal; the level is kept in
// `removalLevel` and the jump code respects it (search/backjump.cpp). Removal
// pays off early (many clauses become satisfied once the first edges are
// fixed), so it switches itself off after "rmvsatclthd" removals. A removed
// clause that was a reason leaves its literal without reason; analysis then
// treats that literal like a decision (search/backjump.cpp).
#include <cstdio>

#include "search/Counter.h"
#include "utils/System.h"

namespace Quodrel {

using namespace Sat;

bool Counter::countPaths() {
    if (state != 2) {
        printf("c o preprocessing is not done yet, or model counting is already done.\n");
        return false;
    }
    buildGraphIndex();
    import();
    nbSolves = 0;
    restarts = 0;
    if (importConflict) {
        // The formula is unsatisfiable as imported: there is no path.
        decisionStack.clear();
        decisionStack.push(0, -1).branch = 1;
    } else if (instance.allPairs) {
        count_main_all();
    } else {
        count_main(instance.source, instance.target);
    }
    Decision& root = decisionStack[0];
    satisfiable = root.counted[0] ? root.counted[0] : root.counted[1];
    count = root.branchCount[0] + root.branchCount[1];
    if (instance.nFreeVars > 0) count <<= static_cast<mp_bitcnt_t>(instance.nFreeVars);
    cancelUntil(0);
    state = interrupted() ? 5 : 4;
    return !interrupted();
}

void Counter::printStats() {
    if (state == 4 || state == 5) {
        printf("c o [Statistics]\n");
        printf("c o conflicts             = %-11lu\n", static_cast<unsigned long>(conflicts));
        printf("c o decisions             = %-11lu\n", static_cast<unsigned long>(decisions));
        printf("c o propagations          = %-11lu\n", static_cast<unsigned long>(propagations));
        printf("c o simp dbs              = %-11lu (%.3f s)\n", static_cast<unsigned long>(simpDbCount), simpTime);
        printf("c o reduce dbs            = %-11lu\n", static_cast<unsigned long>(nbReduceDB));
        printf("c o learnts (uni/bin/lbd2)= %lu/%lu/%lu\n", static_cast<unsigned long>(nbLearntsSize1),
               static_cast<unsigned long>(nbLearntsSize2), static_cast<unsigned long>(nbLearntsDL2));
        // Without a conflict nothing was learnt or removed: 0 %, not 0/0.
        const double removedShare =
            conflicts == 0 ? 0.0 : static_cast<double>(nbRemovedClauses * 100) / static_cast<double>(conflicts);
        printf("c o last learnts          = %-11d (%lu learnts removed, %4.2f%%)\n", learnts.size(),
               static_cast<unsigned long>(nbRemovedClauses), removedShare);
        printf("c o backjumps             = %-11lu (sp %lu)\n",
               static_cast<unsigned long>(backjumps + nonAssertingConflicts),
               static_cast<unsigned long>(nonAssertingConflicts));
        printf("c o restarts              = %-11lu\n", static_cast<unsigned long>(countRestarts));
        if (targetCut)
            printf("c o target cuts           = %-11lu\n", static_cast<unsigned long>(targetCuts));
        if (residualKey) {
            int off = 0;
            // Lengths where the first state at a vertex, or a later one,
            // is not keyed at the end of the count.
            for (size_t d = 0; d + 1 < depthKeys.size(); d += 2) off += depthKeys[d].on() && depthKeys[d + 1].on() ? 0 : 1;
            printf("c o unusable arcs         = %-11lu (%lu states without a completion)\n",
                   static_cast<unsigned long>(prunedArcs), static_cast<unsigned long>(deadStates));
            printf("c o uncached lengths      = %-11d (%lu times a length stopped caching)\n", off,
                   static_cast<unsigned long>(uncachedSpells));
            if (keyRace != KeyRace::Off) {
                const char* kept = keyRace == KeyRace::VisitedOnly   ? "visited set"
                                   : keyRace == KeyRace::ResidualOnly ? "residual formula"
                                                                      : "both (race not over)";
                printf("c o key race              = %-11s (%lu first states: %lu visited-set hits, %lu residual hits)\n",
                       kept, static_cast<unsigned long>(raceStates), static_cast<unsigned long>(raceVisitedHits),
                       static_cast<unsigned long>(raceResidualHits));
                printf("c o visited-set cache     = %-11lu hits (%lu searches)\n",
                       static_cast<unsigned long>(visitedCache.hits), static_cast<unsigned long>(visitedCache.lookups));
            }
        }
        if (config.useCache) {
            printf("c o cacheHitRate          = %-6.2f %%    (%lu searches, %lu hits)\n",
                   static_cast<double>(cache.hits) * 100.0 / static_cast<double>(cache.lookups),
                   static_cast<unsigned long>(cache.lookups), static_cast<unsigned long>(cache.hits));
            printf("c o last cacheSize        = %-6.2f MB   (rough estimate)\n",
                   static_cast<double>(cache.usedBytes) / 1048576.0);
            printf("c o #cacheReductions      = %-11d (capacity lim: around %lu MB)\n",
                   static_cast<int>(cache.reductions),
                   static_cast<unsigned long>((keyRace != KeyRace::Off ? raceBudget : cache.capacityBytes) >> 20));
        }
        printf("c o\n");
    }
    fflush(stdout);
}

bool Counter::simplify() {
    if (!ok || propagate() != CRefUndef) {
        ok = false;
        return false;
    }
    if (nAssigns() == simplifiedAtTrail || simplifyBudget > 0) return true;
    double t0 = cpuTime();
    removeSatisfied(learnts);
    if (purgeSatisfied) removeSatisfied(clauses);
    removalLevel = decisionLevel();
    simpDbCount++;
    simplifiedAtTrail = nAssigns();
    simplifyBudget = static_cast<int64_t>(originalLiterals + learntLiterals);
    simpTime += cpuTime() - t0;
    if (simpDbCount >= static_cast<uint64_t>(config.removeSatisfiedThd)) removeSatisfiedOn = false;
    return true;
}

}  // namespace Quodrel
