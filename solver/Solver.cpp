// Solver state: construction, variables, and the clause operations that keep
// the watch lists and the literal counts in step.
//
// Every clause of two or more literals is watched by the negations of its
// first two literals: binary clauses in `binWatches` (propagated without
// touching the arena), longer ones in `longWatches`. Adding an original
// clause sorts it, drops false and repeated literals and discards it when it
// is already satisfied or tautological; none of this changes the set of
// models, so the path counter can build on it.
//
// Removal is lazy: a removed clause is marked and its watchers are dropped
// by the next `cleanAll`, so deleting half of the learnt clauses costs one
// pass per dirty list instead of one search per clause. The trap is a clause
// that is still the reason of an assignment: `removeClause` clears that
// reason first, so nothing ever refers to freed arena words.
#include "solver/Solver.h"

#include <cstring>

#include "solver/SolverOptions.h"

namespace Sat {

Solver::Solver()
    : verbosity(0),
      progressInterval(10000),
      K(opt_K),
      R(opt_R),
      szLBDQueue(static_cast<double>(static_cast<int>(opt_size_lbd_queue))),
      szTrailQueue(static_cast<double>(static_cast<int>(opt_size_trail_queue))),
      firstReduceDB(opt_first_reduce_db),
      incReduceDB(opt_inc_reduce_db),
      specialIncReduceDB(opt_spec_inc_reduce_db),
      minLBDFrozenClause(static_cast<unsigned int>(static_cast<int>(opt_lb_lbd_frozen_clause))),
      minSizeMinimizingClause(opt_lb_size_minimzing_clause),
      minLBDMinimizingClause(static_cast<unsigned int>(static_cast<int>(opt_lb_lbd_minimzing_clause))),
      varDecay(opt_var_decay),
      claDecay(opt_clause_decay),
      rndFreq(opt_random_var_freq),
      rndSeed(opt_random_seed),
      ccminMode(opt_ccmin_mode),
      phaseSaving(opt_phase_saving),
      rndPolarity(false),
      rndInitAct(opt_rnd_init_act),
      gcFrac(opt_garbage_frac),
      certifiedOutput(nullptr),
      certified(opt_certified),
      certifiedOpenFailed(false),
      proofError(0),
      nbRemovedClauses(0),
      nbBinMinimized(0),
      nbLearntsDL2(0),
      nbLearntsSize2(0),
      nbLearntsSize1(0),
      nbReduceDB(0),
      nbSolves(0),
      restarts(0),
      decisions(0),
      rndDecisions(0),
      propagations(0),
      conflicts(0),
      conflictsSinceRestartCheck(0),
      nbBlockedRestarts(0),
      nbBlockedOncePerRestart(0),
      lastBlockAtRestart(0),
      nbDecisionVars(0),
      originalLiterals(0),
      learntLiterals(0),
      learntLitsBeforeMin(0),
      learntLitsAfterMin(0),
      reduceRound(1),
      ok(true),
      clauseActivityInc(1.0),
      varActivityInc(1.0),
      longWatches(WatcherDeleted(arena)),
      binWatches(WatcherDeleted(arena)),
      propagationHead(0),
      simplifiedAtTrail(-1),
      simplifyBudget(0),
      decisionHeap(activity),
      progressValue(0),
      purgeSatisfied(true),
      nextReduceAt(firstReduceDB),
      sumLBD(0),
      lbdStamp(0),
      conflictLimit(-1),
      propagationLimit(-1),
      ownInterrupt(false),
      interruptFlag(&ownInterrupt),
      incremental(opt_incremental ? 1 : 0),
      nbInitialVars(2147483647),
      totalTimeSat(0),
      totalTimeUnsat(0),
      nbSatCalls(0),
      nbUnsatCalls(0) {
    trailQueue.initSize(static_cast<int>(szTrailQueue));
    lbdQueue.initSize(static_cast<int>(szLBDQueue));
    if (certified) {
        const char* name = opt_certified_file;
        if (std::strcmp(name, "NULL") == 0) name = "/dev/stdout";
        certifiedOutput = std::fopen(name, "wb");
        certifiedOpenFailed = certifiedOutput == nullptr;
    }
}

// The proof output is normally closed by solve_; a solver that never solved
// closes it here so that its lines are flushed and the handle is not leaked.
Solver::~Solver() {
    if (certifiedOutput != nullptr) std::fclose(certifiedOutput);
}

Var Solver::newVar(bool polarity, bool dvar) {
    Var v = nVars();
    longWatches.init(makeLit(v, false));
    longWatches.init(makeLit(v, true));
    binWatches.init(makeLit(v, false));
    binWatches.init(makeLit(v, true));
    assignment.push(LUndef);
    varData.push(mkVarData(CRefUndef, 0));
    activity.push(rndInitAct ? drand(rndSeed) * 0.00001 : 0);
    levelStamp.growTo(v + 1, 0);
    seenMark.push(0);
    savedPhase.push(polarity ? 1 : 0);
    decisionVar.push(0);
    trail.capacity(v + 1);
    if (dvar && !decisionVar[v])
        nbDecisionVars++;
    else if (!dvar && decisionVar[v])
        nbDecisionVars--;
    decisionVar[v] = dvar ? 1 : 0;
    insertVarOrder(v);
    return v;
}

bool Solver::addClause_(vec<Lit>& ps) {
    if (!ok) return false;
    sort(ps);

    vec<Lit> original;
    if (certified) ps.copyTo(original);

    bool droppedFalse = false;
    Lit p = LitUndef;
    int i, j;
    for (i = j = 0; i < ps.size(); i++) {
        lbool v = value(ps[i]);
        if (v == LTrue || ps[i] == ~p) return true;
        if (v == LFalse) {
            droppedFalse = true;
        } else if (ps[i] != p) {
            ps[j++] = p = ps[i];
        }
    }
    ps.shrink(i - j);

    if (certified && droppedFalse) {
        proofAdd(ps);
        proofDelete(original);
    }

    if (ps.size() == 0) return ok = false;
    if (ps.size() == 1) {
        uncheckedEnqueue(ps[0]);
        return ok = (propagate() == CRefUndef);
    }
    CRef cr = arena.alloc(ps, false);
    clauses.push(cr);
    attachClause(cr);
    return true;
}

void Solver::attachClause(CRef cr) {
    const Clause& c = arena[cr];
    assert(c.size() > 1);
    OccLists<Lit, vec<Watcher>, WatcherDeleted>& ws = c.size() == 2 ? binWatches : longWatches;
    ws[~c[0]].push(Watcher(cr, c[1]));
    ws[~c[1]].push(Watcher(cr, c[0]));
    if (c.learnt())
        learntLiterals += c.size();
    else
        originalLiterals += c.size();
}

static void removeWatcher(vec<Solver::Watcher>& ws, CRef cr) {
    int k = 0;
    while (k < ws.size() && ws[k].cref != cr) k++;
    assert(k < ws.size());
    if (k == ws.size()) return;
    for (; k + 1 < ws.size(); k++) ws[k] = ws[k + 1];
    ws.pop();
}

void Solver::detachClause(CRef cr, bool strict) {
    const Clause& c = arena[cr];
    assert(c.size() > 1);
    OccLists<Lit, vec<Watcher>, WatcherDeleted>& ws = c.size() == 2 ? binWatches : longWatches;
    if (strict) {
        removeWatcher(ws[~c[0]], cr);
        removeWatcher(ws[~c[1]], cr);
    } else {
        ws.smudge(~c[0]);
        ws.smudge(~c[1]);
    }
    if (c.learnt())
        learntLiterals -= c.size();
    else
        originalLiterals -= c.size();
}

void Solver::removeClause(CRef cr) {
    Clause& c = arena[cr];
    if (certified) proofDelete(c);
    detachClause(cr, false);
    if (locked(c)) {
        // The implied literal is c[0], or c[1] for a binary clause kept the other way round.
        Var x = var(c[0]);
        if (!(value(c[0]) == LTrue && reason(x) == cr)) x = var(c[1]);
        varData[x].reason = CRefUndef;
    }
    c.mark(1);
    arena.free(cr);
}

bool Solver::satisfied(const Clause& c) const {
    if (incremental) return value(c[0]) == LTrue || value(c[1]) == LTrue;
    for (int i = 0; i < c.size(); i++)
        if (value(c[i]) == LTrue) return true;
    return false;
}

}  // namespace Sat
