// The two preparation steps of a count: the graph index (the head vertex of
// every edge variable and the outgoing edge variables of every vertex) and
// the import of the simplified instance into the solver state.
//
// Import takes the clauses as the preprocessor left them (sorted, without
// duplicates) and attaches them directly, without the sorting and satisfied
// tests of addClause_, and puts the instance's units on the trail at level 0
// without propagating; the first propagation of the counting loop does that.
// The preprocessor's learnt clauses are attached like originals (reduceDB
// never sees them) because they may be reasons at level 0.
//
// Soundness guards: the index and the solver's variables are sized to cover
// every variable and vertex the instance mentions, so an instance that skipped
// compaction (an early stop of the preprocessor) cannot index out of range;
// an edge variable that no clause mentions (the input did, and
// simplification kept it as an arc) is an arc like any other: the walk makes
// it true to take it, and the leaf test finds it false off the path. A clause that compaction left empty, or a unit that
// contradicts another, makes the formula unsatisfiable and the count 0; a
// one-literal clause is put on the trail like a unit. Such clauses cannot be
// attached (attachment watches two literals).
#include <algorithm>

#include "search/Counter.h"

namespace Quodrel {

using namespace Sat;

void Counter::buildGraphIndex() {
    int nHeads = std::max(instance.nPVars, 0);
    int nV = std::max(instance.nVertices, 0);
    nV = std::max(nV, instance.source + 1);
    nV = std::max(nV, static_cast<int>(instance.vertexVar.size()));
    for (const Edge& e : instance.edges) {
        if (e.var < 0) continue;
        nHeads = std::max(nHeads, e.var + 1);
        nV = std::max(nV, std::max(e.from, e.to) + 1);
    }
    graphVertices = nV;
    instance.edgeHead.resize(static_cast<size_t>(nHeads), 0);
    instance.outEdges.resize(static_cast<size_t>(nV));
    for (const Edge& e : instance.edges) {
        if (e.var < 0 || e.from < 0 || e.to < 0) continue;
        instance.edgeHead[static_cast<size_t>(e.var)] = e.to;
        instance.outEdges[static_cast<size_t>(e.from)].push_back(e.var);
    }
}

static int maxVarOf(const ClauseList& cs) {
    int m = -1;
    for (const LitList& c : cs)
        for (Lit p : c) m = std::max(m, var(p));
    return m;
}

void Counter::import() {
    int n = std::max(instance.nVars, 0);
    n = std::max(n, static_cast<int>(instance.edgeHead.size()));
    for (int v : instance.vertexVar) n = std::max(n, v + 1);
    for (Lit p : instance.units) n = std::max(n, var(p) + 1);
    n = std::max(n, maxVarOf(instance.clauses) + 1);
    n = std::max(n, maxVarOf(instance.learnts) + 1);

    // Room for n variables, as n calls of newVar(true, true) would make it.
    int base = nVars();
    if (n > 0) {
        longWatches.init(makeLit(base + n - 1, true));
        binWatches.init(makeLit(base + n - 1, true));
    }
    assignment.growTo(base + n, LUndef);
    varData.growTo(base + n, mkVarData(CRefUndef, 0));
    activity.growTo(base + n, 0.0);
    seenMark.growTo(base + n, 0);
    // One spare stamp: levels run up to the number of variables.
    levelStamp.growTo(base + n + 1, 0);
    savedPhase.growTo(base + n, 1);
    decisionVar.growTo(base + n, 1);
    nbDecisionVars += static_cast<uint64_t>(n);
    for (int v = base; v < base + n; v++) decisionHeap.insert(v);
    trail.capacity(base + n);

    auto enqueueUnit = [this](Lit p) {
        if (value(p) == LUndef)
            uncheckedEnqueue(p);
        else if (value(p) == LFalse)
            importConflict = true;
    };
    for (Lit p : instance.units) enqueueUnit(p);
    for (int pass = 0; pass < 2; pass++) {
        const ClauseList& list = pass == 0 ? instance.clauses : instance.learnts;
        bool learnt = pass == 1;
        for (const LitList& c : list) {
            if (c.empty()) {
                importConflict = true;
            } else if (c.size() == 1) {
                enqueueUnit(c[0]);
            } else {
                mcLearnt.clear();
                for (Lit p : c) mcLearnt.push(p);
                CRef cr = arena.alloc(mcLearnt, learnt);
                clauses.push(cr);
                attachClause(cr);
            }
        }
    }
    if (instance.unsat) importConflict = true;
    satisfiable = !importConflict;
}

}  // namespace Quodrel
