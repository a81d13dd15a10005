// Conflict analysis: first-UIP learning, LBD, and clause minimisation.
//
// Starting from the conflicting clause, literals of the current level are
// resolved away along the trail (newest first) until one is left: the first
// unique implication point. The learnt clause is the negation of that point
// plus the literals of lower levels met on the way; it is implied by the
// clause set (it is a chain of resolutions), so adding it keeps every model,
// which is why the path counter may keep learnt clauses across branches.
//
// Minimisation drops literals implied by the others: recursively through
// their reasons (ccmin-mode 2), one step deep (mode 1), or through binary
// clauses containing the asserting literal (small, low-LBD clauses only).
// The literal block distance (number of distinct levels) rates a clause:
// the reduction keeps low-LBD clauses, and a clause whose LBD drops while it
// takes part in analysis is protected from the next reduction.
//
// Cost: linear in the resolved reasons; all scratch vectors are members,
// cleared and never released. `levelStamp` is shared by the LBD count
// (indexed by level) and binary minimisation (indexed by variable), each
// time with a fresh stamp. Trap: binary reasons are not kept with the
// implied literal first, so they are turned round before being resolved.
#include "solver/Solver.h"

namespace Sat {

// A learnt reason clause met during analysis: bump it, and when its LBD
// measured now is clearly better than the stored one, lower it (protecting
// the clause for one reduction if it was already good).
void Solver::bumpReasonClause(Clause& c) {
    claBumpActivity(c);
    if (c.lbd() > 2) {
        unsigned int nblevels = computeLBD(c, static_cast<int>(c.sizeWithoutSelectors()));
        if (nblevels + 1 < c.lbd()) {
            if (c.lbd() <= minLBDFrozenClause) c.setCanBeDel(false);
            c.setLBD(nblevels);
        }
    }
}

// Marks the unseen literals of c from position `from`: literals of the
// current level are counted (returned) and left for the trail walk, the
// others go to the learnt clause or, for selectors, to `selectors`.
int Solver::markClauseLiterals(const Clause& c, int from, vec<Lit>& outLearnt, vec<Lit>& selectors) {
    const int curLevel = decisionLevel();
    int atCurrent = 0;
    for (int j = from; j < c.size(); j++) {
        const Lit q = c[j];
        const Var x = var(q);
        if (!seenMark[x] && level(x) > 0) {
            const bool sel = isSelector(x);
            if (!sel) varBumpActivity(x);
            seenMark[x] = 1;
            if (level(x) >= curLevel) {
                atCurrent++;
                if (!sel && reason(x) != CRefUndef && arena[reason(x)].learnt()) conflictLevelImplied.push(q);
            } else if (sel) {
                selectors.push(q);
            } else {
                outLearnt.push(q);
            }
        }
    }
    return atCurrent;
}

void Solver::analyze(CRef confl, vec<Lit>& outLearnt, vec<Lit>& selectors, int& outBtLevel, unsigned int& outLbd,
                     unsigned int& outNonSelectorSize) {
    int pathC = 0;
    Lit p = LitUndef;
    outLearnt.push();
    int index = trail.size() - 1;

    do {
        assert(confl != CRefUndef);
        Clause& c = arena[confl];
        if (p != LitUndef && c.size() == 2 && value(c[0]) == LFalse) {
            Lit tmp = c[0];
            c[0] = c[1], c[1] = tmp;
        }
        if (c.learnt()) bumpReasonClause(c);
        pathC += markClauseLiterals(c, p == LitUndef ? 0 : 1, outLearnt, selectors);

        while (!seenMark[var(trail[index--])]) {
        }
        p = trail[index + 1];
        confl = reason(var(p));
        seenMark[var(p)] = 0;
        pathC--;
    } while (pathC > 0);

    finishLearnt(p, outLearnt, selectors, outBtLevel, outLbd, outNonSelectorSize);
}

// Everything after resolution: the asserting literal ~uip, minimisation, the
// backjump level, the sizes and LBD, the extra bumps, and clearing the marks.
void Solver::finishLearnt(Lit uip, vec<Lit>& outLearnt, vec<Lit>& selectors, int& outBtLevel, unsigned int& outLbd,
                          unsigned int& outNonSelectorSize) {
    outLearnt[0] = ~uip;
    for (int i = 0; i < selectors.size(); i++) outLearnt.push(selectors[i]);

    // Minimisation.
    outLearnt.copyTo(toClear);
    int i, j;
    if (ccminMode == 2) {
        uint32_t abstractLevels = 0;
        for (i = 1; i < outLearnt.size(); i++) abstractLevels |= abstractLevel(var(outLearnt[i]));
        for (i = j = 1; i < outLearnt.size(); i++)
            if (reason(var(outLearnt[i])) == CRefUndef || !litRedundant(outLearnt[i], abstractLevels))
                outLearnt[j++] = outLearnt[i];
    } else if (ccminMode == 1) {
        for (i = j = 1; i < outLearnt.size(); i++) {
            const Var x = var(outLearnt[i]);
            if (reason(x) == CRefUndef) {
                outLearnt[j++] = outLearnt[i];
            } else {
                const Clause& c = arena[reason(x)];
                for (int k = c.size() == 2 ? 0 : 1; k < c.size(); k++)
                    if (!seenMark[var(c[k])] && level(var(c[k])) > 0) {
                        outLearnt[j++] = outLearnt[i];
                        break;
                    }
            }
        }
    } else {
        i = j = outLearnt.size();
    }
    learntLitsBeforeMin += outLearnt.size();
    outLearnt.shrink_(i - j);
    learntLitsAfterMin += outLearnt.size();

    if (!incremental && outLearnt.size() <= minSizeMinimizingClause) minimisationWithBinaryResolution(outLearnt);

    // Backjump level: the highest level among the other literals, moved to position 1.
    if (outLearnt.size() == 1) {
        outBtLevel = 0;
    } else {
        int maxI = 1;
        for (int k = 2; k < outLearnt.size(); k++)
            if (level(var(outLearnt[k])) > level(var(outLearnt[maxI]))) maxI = k;
        Lit tmp = outLearnt[maxI];
        outLearnt[maxI] = outLearnt[1];
        outLearnt[1] = tmp;
        outBtLevel = level(var(tmp));
    }

    if (!incremental) {
        outNonSelectorSize = static_cast<unsigned int>(outLearnt.size());
    } else {
        unsigned int n = 0;
        for (int k = 0; k < outLearnt.size(); k++) {
            if (isSelector(var(outLearnt[k]))) {
                if (k == 0) continue;
                break;
            }
            n++;
        }
        outNonSelectorSize = n;
    }

    outLbd = computeLBD(outLearnt, outLearnt.size() - selectors.size());

    // Literals of the conflict level implied by learnt clauses of better
    // quality than the new clause get one more bump.
    for (int k = 0; k < conflictLevelImplied.size(); k++) {
        const Var x = var(conflictLevelImplied[k]);
        if (arena[reason(x)].lbd() < outLbd) varBumpActivity(x);
    }
    conflictLevelImplied.clear();

    for (int k = 0; k < toClear.size(); k++) seenMark[var(toClear[k])] = 0;
    for (int k = 0; k < selectors.size(); k++) seenMark[var(selectors[k])] = 0;
}

bool Solver::litRedundant(Lit p, uint32_t abstractLevels) {
    redundancyStack.clear();
    redundancyStack.push(p);
    const int top = toClear.size();
    while (redundancyStack.size() > 0) {
        const Lit l = redundancyStack.last();
        redundancyStack.pop();
        assert(reason(var(l)) != CRefUndef);
        Clause& c = arena[reason(var(l))];
        if (c.size() == 2 && value(c[0]) == LFalse) {
            Lit tmp = c[0];
            c[0] = c[1], c[1] = tmp;
        }
        for (int i = 1; i < c.size(); i++) {
            const Lit q = c[i];
            const Var x = var(q);
            if (seenMark[x] || level(x) == 0) continue;
            if (reason(x) != CRefUndef && (abstractLevel(x) & abstractLevels) != 0) {
                seenMark[x] = 1;
                redundancyStack.push(q);
                toClear.push(q);
            } else {
                for (int k = top; k < toClear.size(); k++) seenMark[var(toClear[k])] = 0;
                toClear.shrink_(toClear.size() - top);
                return false;
            }
        }
    }
    return true;
}

void Solver::minimisationWithBinaryResolution(vec<Lit>& outLearnt) {
    const unsigned int lbd = computeLBD(outLearnt);
    if (lbd > minLBDMinimizingClause) return;

    const Lit p = ~outLearnt[0];
    lbdStamp++;
    for (int i = 1; i < outLearnt.size(); i++) levelStamp[var(outLearnt[i])] = lbdStamp;

    vec<Watcher>& wbin = binWatches[p];
    int nb = 0;
    for (int k = 0; k < wbin.size(); k++) {
        const Lit imp = wbin[k].blocker;
        if (levelStamp[var(imp)] == lbdStamp && value(imp) == LTrue) {
            nb++;
            levelStamp[var(imp)] = lbdStamp - 1;
        }
    }
    if (nb > 0) {
        nbBinMinimized++;
        int l = outLearnt.size() - 1;
        for (int i = 1; i < outLearnt.size() - nb; i++) {
            if (levelStamp[var(outLearnt[i])] != lbdStamp) {
                Lit tmp = outLearnt[l];
                outLearnt[l] = outLearnt[i];
                outLearnt[i] = tmp;
                l--;
                i--;
            }
        }
        outLearnt.shrink_(nb);
    }
}

void Solver::analyzeFinal(Lit p, vec<Lit>& outConflict) {
    outConflict.clear();
    outConflict.push(p);
    if (decisionLevel() == 0) return;

    seenMark[var(p)] = 1;
    for (int i = trail.size() - 1; i >= levelStarts[0]; i--) {
        const Var x = var(trail[i]);
        if (!seenMark[x]) continue;
        if (reason(x) == CRefUndef) {
            assert(level(x) > 0);
            outConflict.push(~trail[i]);
        } else {
            const Clause& c = arena[reason(x)];
            for (int j = c.size() == 2 ? 0 : 1; j < c.size(); j++)
                if (level(var(c[j])) > 0) seenMark[var(c[j])] = 1;
        }
        seenMark[x] = 0;
    }
    seenMark[var(p)] = 0;
}

}  // namespace Sat
