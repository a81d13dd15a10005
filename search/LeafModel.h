// The exact leaf test of the counting search.
//
// A leaf of the search is a path; it counts only if the formula has a model
// in which the path's graph variables (its arcs, and in all-pairs mode its
// source vertex) are true and every other graph variable is false. Unit
// propagation at the leaf does not settle that on its own: a clause whose
// literals are false under that assignment may still have an unassigned
// literal in the solver (a must-visit clause over arcs that no decision has
// touched), an arc off the path may have been made true (a side clause that
// forces an arc the walk never reaches), and the auxiliary variables of the
// clauses that remain may have no common value.
//
// The test reads the solver's assignment and never changes it (the search's
// propagation order, learnt clauses and statistics stay as they are):
//  1. Every graph variable the solver made true must lie on the path.
//  2. Only a clause without a true literal under the path's assignment can
//     fail. A clause with the negation of an off-path graph variable is true,
//     so the candidates are the clauses with the negation of a path variable
//     and those without any negative graph literal. A candidate satisfied by
//     the solver's assignment of an auxiliary variable is true: every value
//     the search holds for an auxiliary is implied by the formula and the
//     decisions, which the path's assignment agrees with.
//  3. The candidates left form a residual formula over the auxiliaries the
//     solver left unassigned. Empty: the leaf counts. A residual clause
//     without such a literal: it does not. Otherwise a solver core that
//     holds the whole formula and lives as long as the count decides it,
//     with every graph variable assumed at its value at the leaf and every
//     auxiliary the search assigned at the search's value (the same
//     question as the residual formula over the open auxiliaries: the
//     clauses that are not candidates are true). The core keeps its learnt clauses
//     (implied by the formula alone) and its saved phases, the last model,
//     from leaf to leaf: building a solver for each residual cost most of
//     the time on formulas whose auxiliaries propagate little (binary ranks
//     against cycles, grid 5: 86 % of the count in building and solving
//     fresh residuals).
//     The last model found is tried first: each candidate is tested under
//     the path's values, the search's and the last model's, starting from
//     the literal that made it true at an earlier leaf. Only where that
//     fails is a candidate without an open literal looked for, and then the
//     core called.
// The cost is a test per candidate clause per leaf, mostly of one literal; a
// formula over graph variables only never calls the solver core.
#ifndef Quodrel_LeafModel_h
#define Quodrel_LeafModel_h

#include <cstdint>
#include <memory>
#include <vector>

#include "io/Instance.h"
#include "solver/SolverTypes.h"

namespace Sat {
class Solver;
}

namespace Quodrel {

class LeafModel {
public:
    // Copies the formula the count runs on: the instance's clauses and units,
    // graph variables as the instance marks them.
    void build(const Instance& in, int nVars);

    // Does the formula have a model with exactly the variables of `pathVars`
    // true among the graph variables, agreeing with `assign` (the search's
    // assignment at the leaf)?
    bool hasModel(const Sat::lbool* assign, const int* pathVars, int nPath);

    uint64_t satCalls = 0;  // leaves handed to the solver core

    LeafModel();
    ~LeafModel();
    LeafModel(const LeafModel&) = delete;
    LeafModel& operator=(const LeafModel&) = delete;

    // For tests only: the core drops the assumption of the last off-path
    // graph variable false, so that a leaf may count through a model with
    // an arc off its path true; the differential tests must catch it.
    bool coreDropsAnAssumption = false;

private:
    int nVars = 0;
    std::vector<char> graph;                  // per variable: a graph variable
    std::vector<int> lits;                    // clause literals (Lit codes), clause after clause
    std::vector<int> start;                   // clause c: lits[start[c] .. start[c + 1])
    std::vector<std::vector<int>> negOcc;     // graph variable x: clauses with the literal -x
    std::vector<int> noNegative;              // clauses without a negative graph literal
    std::vector<int> graphVars;
    std::vector<uint32_t> onPath, clauseSeen; // epoch stamps
    uint32_t epoch = 0;
    std::vector<signed char> lastModel;       // per variable: 1 true, 0 false, -1 never set
    std::unique_ptr<Sat::Solver> core;        // built at the first leaf that needs it

    std::vector<int> witness;                 // per clause: where trueUnderLast last found a true literal

    int leafValue(int code, const Sat::lbool* assign) const;
    bool trueUnderLast(int c, const Sat::lbool* assign);
    bool candidateFails(int c, const Sat::lbool* assign) const;
    bool solveWithPath(const Sat::lbool* assign);
    void buildCore();
};

}  // namespace Quodrel

#endif
