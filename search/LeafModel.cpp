// The exact leaf test; the method and its soundness are described in
// search/LeafModel.h.
#include "search/LeafModel.h"

#include <algorithm>

#include "solver/Solver.h"

namespace Quodrel {

using namespace Sat;

LeafModel::LeafModel() = default;
LeafModel::~LeafModel() = default;

void LeafModel::build(const Instance& in, int n) {
    nVars = n;
    graph.assign(static_cast<size_t>(n), 0);
    graphVars.clear();
    for (int x = 0; x < n && x < static_cast<int>(in.isGraphVar.size()); x++)
        if (in.isGraphVar[static_cast<size_t>(x)]) graph[static_cast<size_t>(x)] = 1, graphVars.push_back(x);
    lits.clear();
    start.assign(1, 0);
    negOcc.assign(static_cast<size_t>(n), std::vector<int>());
    noNegative.clear();
    auto add = [&](const LitList& c) {
        int id = static_cast<int>(start.size()) - 1;
        bool negative = false;
        for (Lit p : c) {
            lits.push_back(toInt(p));
            Var x = var(p);
            if (x < n && graph[static_cast<size_t>(x)] && sign(p)) {
                std::vector<int>& occ = negOcc[static_cast<size_t>(x)];
                if (occ.empty() || occ.back() != id) occ.push_back(id);
                negative = true;
            }
        }
        start.push_back(static_cast<int>(lits.size()));
        if (!negative) noNegative.push_back(id);
    };
    for (const LitList& c : in.clauses) add(c);
    for (Lit p : in.units) add(LitList{p});
    onPath.assign(static_cast<size_t>(n), 0);
    clauseSeen.assign(start.size(), 0);
    needed.assign(static_cast<size_t>(n), 0);
    pureStamp.assign(static_cast<size_t>(n), 0);
    inResidual.assign(start.size(), 0);
    countStamp.assign(2 * static_cast<size_t>(n), 0);
    occCount.assign(2 * static_cast<size_t>(n), 0);
    occ.assign(2 * static_cast<size_t>(n), std::vector<int>());
    for (size_t c = 0; c + 1 < start.size(); c++)
        for (int i = start[c]; i < start[c + 1]; i++) {
            std::vector<int>& o = occ[static_cast<size_t>(lits[static_cast<size_t>(i)])];
            if (o.empty() || o.back() != static_cast<int>(c)) o.push_back(static_cast<int>(c));
        }
    witness.assign(start.begin(), start.end() - 1);
    epoch = 0;
    lastModel.assign(static_cast<size_t>(n), -1);
    heldValue.assign(static_cast<size_t>(n), -2);
    assumeOrder.clear();
    for (int x = 0; x < n; x++) assumeOrder.push_back(x);
    heldAssumptions.clear();
    core.reset();
}

// A literal's value at the leaf: 1 true, 0 false, 2 over an auxiliary the
// search left unassigned. Graph variables take the path's values, assigned
// auxiliaries the search's.
int LeafModel::leafValue(int code, const lbool* assign) const {
    const size_t x = static_cast<size_t>(code >> 1);
    const bool neg = code & 1;
    if (graph[x]) return (onPath[x] == epoch) != neg;
    const uint8_t a = assign[x].raw();
    if (a & 2) return 2;
    return (a == 0) != neg;
}

// Does clause c fail at the leaf whatever the open auxiliaries are: no true
// literal under the path's assignment and the search's auxiliary values, and
// no literal over an auxiliary the search left unassigned?
bool LeafModel::residualFails(int c, const lbool* assign) {
    const int b = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1];
    bool open = false;
    for (int i = b; i < e; i++) {
        const int v = leafValue(lits[static_cast<size_t>(i)], assign);
        if (v == 1) return false;
        if (v == 2) open = true;
    }
    if (!open) return true;
    residual.push_back(c);
    return false;
}

// Sets pure literals of the residual formula (the candidates without a true
// literal at the leaf) until none is left: a literal whose negation no
// residual clause holds satisfies its clauses and falsifies none, so the
// residual has a model iff the clauses without it have one (an autarky).
// Marks in `needed` the open auxiliaries of the clauses that remain; returns
// whether any remains.
bool LeafModel::eliminatePure(const lbool* assign) {
    auto touch = [&](int code) {
        if (countStamp[static_cast<size_t>(code)] != epoch) {
            countStamp[static_cast<size_t>(code)] = epoch;
            occCount[static_cast<size_t>(code)] = 0;
        }
    };
    auto count = [&](int code) { return countStamp[static_cast<size_t>(code)] == epoch ? occCount[static_cast<size_t>(code)] : 0; };
    opens.clear();
    for (int c : residual) {
        inResidual[static_cast<size_t>(c)] = epoch;
        for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++) {
            const int code = lits[static_cast<size_t>(i)];
            if (leafValue(code, assign) != 2) continue;
            touch(code);
            touch(code ^ 1);
            if (occCount[static_cast<size_t>(code)]++ == 0 && occCount[static_cast<size_t>(code ^ 1)] == 0)
                opens.push_back(code >> 1);
        }
    }
    pure.clear();
    for (int x : opens) {
        const int pos = 2 * x, neg = 2 * x + 1;
        if (count(pos) == 0 || count(neg) == 0) {
            pureStamp[static_cast<size_t>(x)] = epoch;
            pure.push_back(count(pos) == 0 ? neg : pos);
        }
    }
    size_t left = residual.size();
    for (size_t q = 0; q < pure.size(); q++) {
        for (int c : occ[static_cast<size_t>(pure[q])]) {
            if (inResidual[static_cast<size_t>(c)] != epoch) continue;
            inResidual[static_cast<size_t>(c)] = 0;
            left--;
            for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++) {
                const int code = lits[static_cast<size_t>(i)];
                if (leafValue(code, assign) != 2) continue;
                const int x = code >> 1;
                if (--occCount[static_cast<size_t>(code)] == 0 && pureStamp[static_cast<size_t>(x)] != epoch &&
                    occCount[static_cast<size_t>(code ^ 1)] > 0) {
                    pureStamp[static_cast<size_t>(x)] = epoch;
                    pure.push_back(code ^ 1);
                }
            }
        }
    }
    if (left == 0) return false;
    for (int x : opens)
        if (pureStamp[static_cast<size_t>(x)] != epoch) needed[static_cast<size_t>(x)] = epoch;
    return true;
}

// Are the residual clauses that eliminatePure left all true with their open
// auxiliaries at the last model's values?
bool LeafModel::remainderTrueUnderLast(const lbool* assign) {
    if (lastModelUnchecked) return true;
    for (int c : residual)
        if (inResidual[static_cast<size_t>(c)] == epoch && !trueUnderLast(c, assign)) return false;
    return true;
}

// Is clause c true at the leaf with the unassigned auxiliaries taken from
// the last model found? The literal found true is remembered and tried first
// next time.
bool LeafModel::trueUnderLast(int c, const lbool* assign) {
    const size_t e = static_cast<size_t>(start[static_cast<size_t>(c) + 1]);
    auto isTrue = [&](int code) {
        const int v = leafValue(code, assign);
        if (v != 2) return v == 1;
        const signed char m = lastModel[static_cast<size_t>(code >> 1)];
        return m >= 0 && (m == 1) != (code & 1);
    };
    int& w = witness[static_cast<size_t>(c)];
    if (static_cast<size_t>(w) < e && isTrue(lits[static_cast<size_t>(w)])) return true;
    for (size_t i = static_cast<size_t>(start[static_cast<size_t>(c)]); i < e; i++)
        if (isTrue(lits[i])) {
            w = static_cast<int>(i);
            return true;
        }
    return false;
}

bool LeafModel::hasModel(const lbool* assign, const int* pathVars, int nPath) {
    if (++epoch == 0) {
        std::fill(onPath.begin(), onPath.end(), 0);
        std::fill(clauseSeen.begin(), clauseSeen.end(), 0);
        std::fill(needed.begin(), needed.end(), 0);
        std::fill(pureStamp.begin(), pureStamp.end(), 0);
        std::fill(inResidual.begin(), inResidual.end(), 0);
        std::fill(countStamp.begin(), countStamp.end(), 0);
        epoch = 1;
    }
    for (int i = 0; i < nPath; i++) {
        int x = pathVars[i];
        if (x < 0 || x >= nVars) continue;
        onPath[static_cast<size_t>(x)] = epoch;
        if (assign[x] == LFalse) return false;
    }
    // 1. No graph variable off the path may be true.
    for (int x : graphVars)
        if (assign[x] == LTrue && onPath[static_cast<size_t>(x)] != epoch) return false;

    // 2. Most leaves are models under the search's values with the
    // auxiliaries it left open taken from the last model found: try that
    // first, one remembered literal per candidate clause. Where it fails,
    // some candidate is false there: it has no true literal under the
    // path's and the search's values, and none of its open auxiliaries is
    // true in the last model, so the solver core decides.
    {
        bool all = true;
        for (int i = 0; i < nPath && all; i++) {
            int x = pathVars[i];
            if (x < 0 || x >= nVars || !graph[static_cast<size_t>(x)]) continue;
            for (int c : negOcc[static_cast<size_t>(x)])
                if (!trueUnderLast(c, assign)) {
                    all = false;
                    break;
                }
        }
        for (size_t k = 0; k < noNegative.size() && all; k++) all = trueUnderLast(noNegative[k], assign);
        if (all) return true;
    }

    // 3. A candidate false whatever the open auxiliaries are settles it.
    residual.clear();
    auto fails = [&](int c) {
        if (clauseSeen[static_cast<size_t>(c)] == epoch) return false;
        clauseSeen[static_cast<size_t>(c)] = epoch;
        return residualFails(c, assign);
    };
    for (int i = 0; i < nPath; i++) {
        int x = pathVars[i];
        if (x < 0 || x >= nVars || !graph[static_cast<size_t>(x)]) continue;
        for (int c : negOcc[static_cast<size_t>(x)])
            if (fails(c)) return false;
    }
    for (int c : noNegative)
        if (fails(c)) return false;
    if (!eliminatePure(assign) || remainderTrueUnderLast(assign)) return true;
    // 4. The solver core with the leaf's graph values and the search's
    // auxiliary values assumed.
    return solveWithPath(assign);
}

void LeafModel::buildCore() {
    core = std::make_unique<Solver>();
    core->verbosity = 0;
    for (int x = 0; x < nVars; x++) core->newVar(true, !graph[static_cast<size_t>(x)]);
    vec<Lit> clause;
    for (size_t c = 0; c + 1 < start.size(); c++) {
        clause.clear();
        for (int i = start[c]; i < start[c + 1]; i++) clause.push(toLit(lits[static_cast<size_t>(i)]));
        if (!core->addClause_(clause)) break;
    }
}

// The core's own search loop: assumptions first, one level each, then
// decisions over the decision variables with their saved phases, conflicts
// learnt as in Solver::search. Unlike Solver::solve_ it neither starts from
// nor returns to level 0: the levels of the assumptions it shares with the
// previous call stay on the trail.
lbool LeafModel::coreSearch() {
    Solver& s = *core;
    vec<Lit>& learnt = s.learntScratch;
    vec<Lit>& selectors = s.selectorScratch;
    const vec<Lit>& as = s.assumptions;
    for (;;) {
        const CRef confl = s.propagate();
        if (confl != CRefUndef) {
            s.conflicts++;
            if (s.decisionLevel() == 0) {
                s.ok = false;
                return LFalse;
            }
            int btLevel;
            unsigned int lbd, nonSelectorSize;
            learnt.clear();
            selectors.clear();
            s.analyze(confl, learnt, selectors, btLevel, lbd, nonSelectorSize);
            s.cancelUntil(btLevel);
            if (learnt.size() == 1) {
                s.uncheckedEnqueue(learnt[0]);
            } else {
                const CRef cr = s.storeLearnt(learnt, lbd, nonSelectorSize);
                s.uncheckedEnqueue(learnt[0], cr);
            }
            s.varDecayActivity();
            s.claDecayActivity();
            continue;
        }
        s.reduceOnSchedule();
        Lit next = LitUndef;
        while (s.decisionLevel() < as.size()) {
            const Lit a = as[s.decisionLevel()];
            if (s.value(a) == LTrue) {
                s.newDecisionLevel();
            } else if (s.value(a) == LFalse) {
                return LFalse;
            } else {
                next = a;
                break;
            }
        }
        if (next == LitUndef) {
            s.decisions++;
            next = s.pickBranchLit();
            if (next == LitUndef) return LTrue;
        }
        s.newDecisionLevel();
        s.uncheckedEnqueue(next);
    }
}

// The value each variable is assumed at in the core: 1 true, 0 false, -1
// not assumed (an auxiliary the search left open).
int LeafModel::assumedValue(int x, const lbool* assign) const {
    if (graph[static_cast<size_t>(x)]) return onPath[static_cast<size_t>(x)] == epoch ? 1 : 0;
    const uint8_t a = assign[x].raw();
    return (a & 2) ? -1 : a == 0 ? 1 : 0;
}

bool LeafModel::solveWithPath(const lbool* assign) {
    satCalls++;
    if (!core) buildCore();
    if (!core->okay()) return false;
    // The assumptions go in the order of their last change: those that hold
    // as at the previous call first, in their order, then those that changed.
    // Consecutive leaves come from one depth-first search and share most of
    // their values, so the levels of the first part are kept on the core's
    // trail and only the rest is propagated again.
    size_t kept = 0;
    changed.clear();
    for (int x : assumeOrder) {
        const int v = assumedValue(x, assign);
        if (v == heldValue[static_cast<size_t>(x)]) {
            assumeOrder[kept++] = x;
        } else {
            heldValue[static_cast<size_t>(x)] = static_cast<signed char>(v);
            changed.push_back(x);
        }
    }
    for (int x : changed) assumeOrder[kept++] = x;
    vec<Lit>& as = core->assumptions;
    as.clear();
    for (int x : assumeOrder) {
        const int v = heldValue[static_cast<size_t>(x)];
        if (v >= 0) as.push(makeLit(x, v == 0));
    }
    if (coreDropsAnAssumption) {
        int k = as.size() - 1;
        while (k >= 0 && !(graph[static_cast<size_t>(var(as[k]))] && sign(as[k]))) k--;
        if (k >= 0) {
            const Var dropped = var(as[k]);
            for (int i = k; i + 1 < as.size(); i++) as[i] = as[i + 1];
            as.pop();
            core->decisionVar[dropped] = 1;
            core->insertVarOrder(dropped);
        }
    }
    // Only the open auxiliaries of the residual clauses that remain after
    // eliminatePure are decided: every other clause is true under the
    // assumptions or the pure literals, whatever its open variables are.
    for (int x = 0; x < nVars; x++) {
        if (graph[static_cast<size_t>(x)] || heldValue[static_cast<size_t>(x)] >= 0) {
            if (!graph[static_cast<size_t>(x)]) core->decisionVar[x] = 0;
            continue;
        }
        const bool need = needed[static_cast<size_t>(x)] == epoch;
        core->decisionVar[x] = need;
        if (need) core->insertVarOrder(x);
    }
    int same = 0;
    const int held = std::min(core->decisionLevel(), static_cast<int>(heldAssumptions.size()));
    while (same < held && same < as.size() &&
           (coreKeepsStaleLevels || heldAssumptions[static_cast<size_t>(same)] == toInt(as[same])))
        same++;
    core->cancelUntil(same);
    const lbool status = coreSearch();
    const bool sat = status == LTrue;
    if (sat)
        for (int x = 0; x < nVars; x++)
            if (!graph[static_cast<size_t>(x)] && core->value(x) != LUndef)
                lastModel[static_cast<size_t>(x)] = core->value(x) == LTrue ? 1 : 0;
    // Keep the levels of the assumptions: all of them after a model, those
    // before the one found false otherwise.
    const int keep = core->okay() ? std::min(core->decisionLevel(), as.size()) : 0;
    core->cancelUntil(keep);
    heldAssumptions.clear();
    for (int i = 0; i < keep; i++) heldAssumptions.push_back(toInt(as[i]));
    as.clear();
    return sat;
}

}  // namespace Quodrel
