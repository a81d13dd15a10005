// Conflict analysis and backjumping in the counting search.
//
// A conflict in the counting search is analysed like the solver's (first UIP,
// minimisation, LBD), with two differences. A conflict clause with no literal
// at the current level (a learnt unit re-asserted at this level, or a clause
// learnt earlier and found false later) yields nothing to learn: the search
// jumps to one level below the highest level in the clause and re-explores
// that branch. And a literal of the current level without a reason that is
// not the last one left (the second-branch literal of a flipped decision, or
// a literal whose reason clause was removed as satisfied) is kept in the
// learnt clause instead of being resolved, since it has nothing to resolve
// with. Every learnt clause is a resolvent of clauses implied by the formula
// (removal of satisfied clauses only shrinks the clause set), so it prunes no
// path.
//
// After a learnt clause the search normally steps back chronologically: the
// branch counts 0 and the decision of the current level is flipped or popped.
// Backjumping (option "bj") is optional because a jump throws away the counts
// held by the records it pops, which must then be counted again; it is only
// taken when it skips a large share of the stack ("bjthd"), never below the
// jump floor (a level whose first branch counted paths), and is switched off
// after as many backjumps as the graph has edges.
//
// The trap: the counter's simplification removes clauses satisfied by the
// assignment of levels that are final, and never restores them. A jump that
// undid one of those levels would re-explore assignments under which the
// removed clauses are no longer satisfied, with those clauses missing: too
// many paths. So no jump lands below `removalLevel`, the highest level at
// which clauses were removed:
//  - A backjump's target is raised to `removalLevel`; the learnt clause's
//    other literals lie at or below its backjump level, so its asserting
//    literal is still implied at the raised target.
//  - A non-asserting conflict whose clause lies entirely at or below
//    `removalLevel` means the formula (which implies the clause) has no model
//    under the assignment of those levels. That assignment holds for the whole
//    rest of the count (every record up to it is in its final branch, and
//    nothing jumps below it), so nothing is left to count: the branch at
//    `removalLevel` is closed with 0 and the stack unwinds, keeping the first
//    branches already counted. Jumping to `removalLevel` and re-exploring
//    instead would meet the same clause again and loop.
#include <algorithm>

#include "search/Counter.h"

namespace Quodrel {

using namespace Sat;

bool Counter::analyzeMC(CRef confl, vec<Lit>& outLearnt, vec<Lit>& selectors, int& outBtLevel, unsigned int& outLbd,
                        unsigned int& outNonSelectorSize) {
    int pathC = 0;
    Lit p = LitUndef;
    outLearnt.push();  // room for the asserting literal
    int index = trail.size() - 1;
    bool firstClause = true;

    do {
        Clause& c = arena[confl];
        if (p != LitUndef && c.size() == 2 && value(c[0]) == LFalse) {
            Lit tmp = c[0];
            c[0] = c[1];
            c[1] = tmp;
        }
        if (c.learnt()) bumpReasonClause(c);
        pathC += markClauseLiterals(c, p == LitUndef ? 0 : 1, outLearnt, selectors);

        if (firstClause) {
            firstClause = false;
            if (pathC == 0) {
                // No literal at the current level: nothing to learn.
                outBtLevel = 0;
                int m = 0;
                for (int i = 1; i < outLearnt.size(); i++) {
                    Var x = var(outLearnt[i]);
                    seenMark[x] = 0;
                    m = std::max(m, level(x));
                }
                if (m > 0) outBtLevel = m - 1;
                for (int i = 0; i < selectors.size(); i++) seenMark[var(selectors[i])] = 0;
                return false;
            }
        }

        // Next marked literal of the current level; reasonless ones that are
        // not the last stay in the clause.
        for (;;) {
            while (!seenMark[var(trail[index--])]) {
            }
            p = trail[index + 1];
            confl = reason(var(p));
            seenMark[var(p)] = 0;
            pathC--;
            if (confl == CRefUndef && pathC > 0) {
                outLearnt.push(~p);
                continue;
            }
            break;
        }
    } while (pathC > 0);

    finishLearnt(p, outLearnt, selectors, outBtLevel, outLbd, outNonSelectorSize);
    return true;
}

bool Counter::conflictStep(CRef confl) {
    mcLearnt.clear();
    mcSelectors.clear();
    int btLevel = 0;
    unsigned int lbd = 0, nonSelectorSize = 0;
    bool learnt = analyzeMC(confl, mcLearnt, mcSelectors, btLevel, lbd, nonSelectorSize);

    if (!learnt) {
        nonAssertingConflicts++;
        if (btLevel < removalLevel) {
            // The clause is false under the permanent levels: nothing is left
            // to count below them (see the essay above).
            permanentConflicts++;
            jumpTo(removalLevel);
            return backtrack();
        }
        jumpTo(btLevel);
        if (btLevel < jumpFloor) jumpFloor = btLevel;
        return true;
    }

    lbdQueue.push(lbd);
    sumLBD += static_cast<float>(lbd);
    CRef cr = CRefUndef;
    if (mcLearnt.size() == 1) {
        unitLearnts.push(mcLearnt[0]);
        nbLearntsSize1++;
    } else {
        cr = storeLearnt(mcLearnt, lbd, nonSelectorSize);
        if (lbd <= 2) nbLearntsDL2++;
        if (mcLearnt.size() == 2) nbLearntsSize2++;
    }
    varDecayActivity();
    claDecayActivity();

    if (backjumpOn) {
        int d = decisionLevel();
        int target = std::max(btLevel, jumpFloor);
        if (target < removalLevel) {
            target = removalLevel;
            if (target + 1 < d && static_cast<double>(target) / d < config.bjThreshold) clampedBackjumps++;
        }
        if (target + 1 < d && static_cast<double>(target) / d < config.bjThreshold) {
            backjumps++;
            jumpTo(target);
            if (cr != CRefUndef) uncheckedEnqueue(mcLearnt[0], cr);
            if (backjumps > static_cast<uint64_t>(instance.nEdges)) backjumpOn = false;
            return true;
        }
    }
    closeBranch(false);
    return backtrack();
}

}  // namespace Quodrel
