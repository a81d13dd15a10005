// The probing solver: failed literals and assumption-only search.
//
// A literal is "falsified" when assuming it makes unit propagation (or, for
// a set of literals, propagation plus conflict-driven learning without free
// decisions) reach a conflict. Then its negation holds in every model of the
// clause set, so the preprocessor may add it, merge literals proven
// equivalent, or drop literals from clauses, without changing the models
// and hence the projected count. Learnt clauses are implied by the clauses,
// so handing them back to the preprocessor is sound as well.
//
// Cost: falsifiedBy(p) is one propagation undone by truncating the trail (no
// decision level, no phase saving, no heap work), so probing every variable
// of a large formula is cheap. falsifiedBy(lits) opens one decision level per
// literal and learns from conflicts, which makes repeated probes over the
// same region faster. FailedLiterals repeats rounds over the first
// 1,000,000 variables until a round finds nothing new.
//
// Traps: clauses are stored exactly as given (no sorting, no simplification)
// and must already be in normal form; a clause of fewer than two literals is
// turned into a level-0 fact because it cannot be watched. A conflict found
// at level 0 makes the solver unsatisfiable for good (`ok` false): forgetting
// it would let later probes answer as if the clause set were satisfiable.
#include "preprocessor/TestSolver.h"

namespace Vantrel {

using Sat::CRef;
using Sat::CRefUndef;
using Sat::Lit;
using Sat::LitUndef;
using Sat::LFalse;
using Sat::LTrue;
using Sat::LUndef;
using Sat::vec;

TestSolver::TestSolver(int nVars, Quodrel::ClauseList clauses_, Quodrel::ClauseList learnts_,
                       std::vector<Lit> units) {
    newVars(nVars);
    bool pending = false;
    for (Lit u : units) {
        assert(Sat::var(u) >= 0 && Sat::var(u) < this->nVars());
        if (value(u) == LUndef) {
            uncheckedEnqueue(u);
            pending = true;
        } else if (value(u) == LFalse) {
            ok = false;  // the units contradict each other
        }
    }
    for (const Quodrel::LitList& c : clauses_) {
        if (c.size() < 2) pending = true;
        storeClause(c, false);
    }
    for (const Quodrel::LitList& c : learnts_) {
        if (c.size() < 2) pending = true;
        storeClause(c, true);
    }
    if (pending && ok) ok = propagate() == CRefUndef;
}

void TestSolver::newVars(int n) {
    const int old = nVars();
    for (Sat::Var v = old; v < n; v++) {
        longWatches.init(Sat::makeLit(v, false));
        longWatches.init(Sat::makeLit(v, true));
        binWatches.init(Sat::makeLit(v, false));
        binWatches.init(Sat::makeLit(v, true));
        assignment.push(LUndef);
        varData.push(mkVarData(CRefUndef, 0));
        activity.push(0);
        levelStamp.growTo(v + 1, 0);
        seenMark.push(0);
        savedPhase.push(1);
        decisionVar.push(0);
    }
    trail.capacity(n);
    for (Sat::Var v = 0; v < n; v++) {
        if (!decisionVar[v]) {
            decisionVar[v] = 1;
            nbDecisionVars++;
        }
        insertVarOrder(v);
    }
}

void TestSolver::storeClause(const std::vector<Lit>& lits, bool learnt) {
    for (Lit l : lits) {
        (void)l;
        assert(Sat::var(l) >= 0 && Sat::var(l) < nVars());
    }
    if (lits.size() >= 2) {
        CRef cr = arena.alloc(lits, learnt);
        if (learnt) {
            arena[cr].setLBD(0);
            learnts.push(cr);
        } else {
            clauses.push(cr);
        }
        attachClause(cr);
        return;
    }
    if (lits.empty()) {
        ok = false;
        return;
    }
    if (value(lits[0]) == LUndef)
        uncheckedEnqueue(lits[0]);
    else if (value(lits[0]) == LFalse)
        ok = false;
}

void TestSolver::resetClauses(const Quodrel::ClauseList& cs) {
    for (int i = 0; i < clauses.size(); i++) removeClause(clauses[i]);
    clauses.clear();
    vec<Lit> lits;
    for (const Quodrel::LitList& c : cs) {
        lits.clear();
        for (Lit l : c) lits.push(l);
        addClause_(lits);
    }
}

void TestSolver::addClauseWith(const std::vector<Lit>& lits, bool learnt) { storeClause(lits, learnt); }

bool TestSolver::probe(Lit p) {
    const int trailBefore = trail.size();
    const int headBefore = propagationHead;
    uncheckedEnqueue(p);
    const bool conflict = propagate() != CRefUndef;
    for (int c = trail.size() - 1; c >= trailBefore; c--) assignment[Sat::var(trail[c])] = LUndef;
    trail.shrink_(trail.size() - trailBefore);
    propagationHead = headBefore;
    return conflict;
}

bool TestSolver::falsifiedBy(Lit p) {
    // An assigned literal needs no probe: a false one is refuted already,
    // and assigning a true one again would corrupt the trail.
    if (value(p) != LUndef) return value(p) == LFalse;
    return probe(p);
}

// Pair probes run thousands of times per merging step: the pair lives in a
// member so that a probe allocates nothing.
bool TestSolver::falsifiedBy(Lit a, Lit b) {
    vec<Lit>& lits = pairScratch;
    lits.clear();
    lits.push(a);
    lits.push(b);
    return falsifiedBy(lits);
}

bool TestSolver::falsifiedBy(vec<Lit>& lits) {
    vec<Lit>& learnt = learntScratch;
    vec<Lit>& selectors = selectorScratch;
    // The clause learnt from a false literal takes the LBD of the last
    // analysed conflict of this call; without one, its size (the weakest rating).
    bool analysed = false;
    unsigned int lastLbd = 0, lastNonSelectorSize = 0;
    bool answer = false;

    for (;;) {
        CRef confl = propagate();
        if (confl != CRefUndef) {
            if (decisionLevel() == 0) {
                ok = false;
                answer = true;
                break;
            }
            int btLevel;
            unsigned int lbd, nonSelectorSize;
            learnt.clear();
            selectors.clear();
            analyze(confl, learnt, selectors, btLevel, lbd, nonSelectorSize);
            analysed = true;
            lastLbd = lbd;
            lastNonSelectorSize = nonSelectorSize;
            cancelUntil(btLevel);
            if (learnt.size() == 1) {
                uncheckedEnqueue(learnt[0]);
            } else {
                uncheckedEnqueue(learnt[0], storeLearnt(learnt, lbd, nonSelectorSize));
            }
            claDecayActivity();
            continue;
        }

        Lit next = LitUndef;
        Lit falseLit = LitUndef;
        while (decisionLevel() < lits.size()) {
            const Lit l = lits[decisionLevel()];
            if (value(l) == LTrue) {
                newDecisionLevel();
            } else if (value(l) == LFalse) {
                falseLit = l;
                break;
            } else {
                next = l;
                break;
            }
        }

        if (falseLit != LitUndef) {
            vec<Lit>& tmp = learnt;
            analyzeFinal(~falseLit, tmp);
            if (tmp.size() == 1) {
                cancelUntil(0);
                if (value(tmp[0]) == LUndef) {
                    uncheckedEnqueue(tmp[0]);
                    if (propagate() != CRefUndef) ok = false;
                }
            } else if (!(tmp.size() == 2 && tmp[0] == ~tmp[1])) {
                // (A literal probed together with its negation yields the
                // tautology l | ~l, which is not worth storing.)
                if (analysed)
                    storeLearnt(tmp, lastLbd, lastNonSelectorSize);
                else
                    storeLearnt(tmp, static_cast<unsigned int>(tmp.size()), static_cast<unsigned int>(tmp.size()));
            }
            claDecayActivity();
            answer = true;
            break;
        }
        if (next == LitUndef) {
            answer = false;
            break;
        }
        newDecisionLevel();
        uncheckedEnqueue(next);
    }
    cancelUntil(0);
    return answer;
}

bool TestSolver::FailedLiterals() {
    if (!ok) return false;
    const int n = nVars();
    const int limit = n < 1000000 ? n : 1000000;
    while (n > 0) {
        const int trailBefore = trail.size();
        for (Sat::Var x = 0; x < limit; x++) {
            if (value(x) != LUndef) continue;
            Lit forced;
            if (probe(Sat::makeLit(x, true)))
                forced = Sat::makeLit(x, false);
            else if (probe(Sat::makeLit(x, false)))
                forced = Sat::makeLit(x, true);
            else
                continue;
            uncheckedEnqueue(forced);
            if (propagate() != CRefUndef) {
                ok = false;
                return false;
            }
        }
        if (trail.size() <= trailBefore) break;
    }
    return true;
}

void TestSolver::exportLearnts(Quodrel::ClauseList& out) {
    out.clear();
    if (learnts.size() > 0 && learnts.size() >= clauses.size()) reduceDB();
    for (int i = 0; i < learnts.size(); i++) {
        const Sat::Clause& c = arena[learnts[i]];
        bool sat = false;
        for (int k = 0; k < c.size() && !sat; k++) sat = value(c[k]) == LTrue;
        if (sat) continue;
        Quodrel::LitList lits;
        for (int k = 0; k < c.size(); k++)
            if (value(c[k]) == LUndef) lits.push_back(c[k]);
        out.push_back(std::move(lits));
    }
}

}  // namespace Vantrel
