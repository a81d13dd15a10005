// The preprocessing pipeline.
//
// Simplify runs, in order: failed-literal probing, strengthening, up to
// "ppreps" rounds of equivalent-literal merging, variable elimination and
// strengthening (stopping at a fixpoint, when the clause count grows by more
// than 10 per cent, or at the time limit), pruning of long learnt clauses, a
// bounded SAT search with probing, and the graph rewrite (the arcs that no
// counted path can use made false, then the forced arcs contracted). Every step leaves
// the clause lists in normal form (sorted clauses, sorted lists without
// duplicates, no subsumed clause) and the variables compacted, graph
// variables first.
//
// Soundness for counting: each step keeps the model count projected onto
// the graph variables, up to the factor 2^nFreeVars for graph variables left
// unconstrained (see the essays of the steps). Learnt clauses are implied, so
// pruning them changes nothing. For a path count (SimplifyForPaths) a free
// graph variable is one that no clause of the input mentions, noted first
// from the instance as handed in: one that only simplification leaves
// unmentioned is still an arc or vertex variable that a path uses or not, and
// the graph rewrite makes false the arcs that no counted path can use, which
// keeps the path count (unusable.cpp).
//
// Cost: dominated by the probing solvers; the time limit is checked between
// steps only, so a started step always finishes.
//
// Traps: any step may discover that the formula is unsatisfiable; the
// pipeline stops there and returns false with `unsat` set, because a
// half-simplified formula built on a contradiction could otherwise be
// counted. The graph is rewritten also when the variable limit stops the
// pipeline early, since compaction has already turned fixed edge variables
// into graph changes that the counter cannot see otherwise.
#include "preprocessor/Preprocessor.h"

#include <cstdio>
#include <tuple>

#include "preprocessor/TestSolver.h"
#include "preprocessor/subsumer.h"
#include "utils/System.h"

namespace Vantrel {

using Quodrel::ClauseList;
using Quodrel::LitList;

namespace {

// Removes every clause longer than maxLen, walking from the last clause to
// the first and moving the current last clause into each hole.
void dropLongerThan(ClauseList& list, size_t maxLen) {
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].size() <= maxLen) continue;
        if (i + 1 != list.size()) list[i] = std::move(list.back());
        list.pop_back();
    }
}

}  // namespace

bool Preprocessor::Simplify(Quodrel::Instance* instance) {
    ins = instance;
    Quodrel::Instance& in = *ins;
    printf("c o [%-7s] %d vars (%d pvars), %d cls\n", "Init", in.nVars, in.nPVars,
           static_cast<int>(in.clauses.size()));
    fflush(stdout);
    if (in.unsat) return false;
    if (forPaths) noteMentions();

    if (!SAT_FLE(false)) return false;
    if (in.nVars > varLimit) return rewriteGraph();
    if (doStrengthen && !Strengthen()) return false;

    const size_t c0 = in.clauses.size();
    int prevVars = in.nVars;
    size_t prevClauses = c0;
    if (reps > 0) {
        // Equivalence merging probes every pair of variables that share a
        // clause, strengthening every literal of every clause: the costly
        // steps of a round. A pass that changed nothing is not repeated in
        // the rounds that follow. Elimination rarely creates equivalences
        // that the first pass could not see, and on encodings without any
        // (most of those from other tools) the repeats took a third of the
        // preprocessing time. A strengthening pass that finds nothing is
        // mostly followed by eliminations of a few variables a round, each
        // of which ran another fruitless pass (up to 20 rounds).
        bool equivPays = doEquiv, strengthenPays = doStrengthen;
        // Whether a step changed the formula: a step only removes literals
        // or clauses, or adds clauses or units, so the sizes tell.
        auto size = [&] {
            size_t lits = 0;
            for (const LitList& c : in.clauses) lits += c.size();
            return std::make_tuple(in.nVars, in.clauses.size(), lits, in.units.size());
        };
        for (int iteration = 0;;) {
            if (Sat::cpuTime() > timeLimit) break;
            if (equivPays && in.nVars < equivVarLimit) {
                const auto before = size();
                if (!MergeAdjEquivs()) return false;
                equivPays = size() != before;
            }
            if (doElim && !VariableEliminate(false)) return false;
            if (strengthenPays) {
                const auto before = size();
                if (!Strengthen()) return false;
                strengthenPays = size() != before;
            }
            if (in.unsat) return false;
            if (Sat::cpuTime() > timeLimit) break;
            if (in.nVars == prevVars && in.clauses.size() == prevClauses) break;
            if (static_cast<double>(in.clauses.size()) > static_cast<double>(c0) * 1.1) break;
            iteration++;
            if (!(reps > iteration)) break;
            prevVars = in.nVars;
            prevClauses = in.clauses.size();
        }
    }

    const size_t l0 = in.learnts.size();
    dropLongerThan(in.learnts, 3);
    if (Sat::cpuTime() < timeLimit) SAT_FLE(true);
    if (in.learnts.size() > (3 * l0) / 2 && in.nVars > 0) {
        size_t maxLen = std::max<size_t>(3, in.clauses.size() / static_cast<size_t>(in.nVars) + 1);
        dropLongerThan(in.learnts, maxLen);
    }
    if (!rewriteGraph()) return false;
    logLine("Simp");
    ins = nullptr;
    return true;
}

void Preprocessor::logLine(const char* tag) const {
    printf("c o [%-7s] %d vars (%d pvars), %d cls, %d lrnts, %d fvars, elap. %.2lf s\n", tag, ins->nVars,
           ins->nPVars, static_cast<int>(ins->clauses.size()), static_cast<int>(ins->learnts.size()),
           ins->nFreeVars, Sat::cpuTime());
    fflush(stdout);
}

void Preprocessor::finish(TestSolver& solver, bool exportLearnts) {
    if (exportLearnts) solver.exportLearnts(ins->learnts);
    Compact(solver.assignment);
    kit::SortAndDedup(ins->clauses);
    kit::SortAndDedup(ins->learnts);
    if (ins->unsat) return;
    Subsume();
}

bool Preprocessor::rewriteGraph() {
    if (forPaths && !FalsifyUnusableArcs()) return false;
    compactGraph();
    return true;
}

bool Preprocessor::SimplifyForPaths(Quodrel::Instance* instance) {
    forPaths = true;
    const bool result = Simplify(instance);
    forPaths = false;
    return result;
}

void Preprocessor::noteMentions() {
    Quodrel::Instance& in = *ins;
    if (static_cast<int>(in.mentioned.size()) < in.nVars) in.mentioned.resize(static_cast<size_t>(in.nVars), 0);
    for (const ClauseList* list : {&in.clauses, &in.learnts})
        for (const LitList& c : *list)
            for (Sat::Lit p : c) in.mentioned[static_cast<size_t>(Sat::var(p))] = 1;
    for (Sat::Lit p : in.units) in.mentioned[static_cast<size_t>(Sat::var(p))] = 1;
}

bool Preprocessor::settled(TestSolver& solver) {
    if (solver.okay() && solver.decisionLevel() == 0) {
        // Propagating again from the first trail entry finds any clause that
        // the level-0 assignment falsifies and any implication still missing.
        solver.propagationHead = 0;
        if (solver.propagate() == Sat::CRefUndef) return true;
    }
    ins->unsat = true;
    return false;
}

bool Preprocessor::prepareForSolver() {
    Quodrel::Instance& in = *ins;
    if (in.unsat) return false;
    for (ClauseList* list : {&in.clauses, &in.learnts}) {
        for (size_t i = 0; i < list->size();) {
            LitList& c = (*list)[i];
            if (c.size() >= 2) {
                i++;
                continue;
            }
            if (c.empty()) {
                in.unsat = true;
                return false;
            }
            in.units.push_back(c[0]);
            if (i + 1 != list->size()) c = std::move(list->back());
            list->pop_back();
        }
    }
    kit::SortAndDedup(in.units);
    for (size_t i = 1; i < in.units.size(); i++)
        if (Sat::var(in.units[i]) == Sat::var(in.units[i - 1])) {
            in.unsat = true;
            return false;
        }
    return true;
}

}  // namespace Vantrel
