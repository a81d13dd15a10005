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
//     solver left unassigned. A residual clause without such a literal: the
//     leaf does not count. Otherwise pure literals are set until none is
//     left (a literal whose negation no remaining clause holds satisfies
//     its clauses and falsifies none, so the residual has a model iff the
//     rest has one); on formulas whose auxiliaries hang off an arc (the
//     comparator of an arc, binary ranks against cycles) this drops the
//     clauses of every arc off the path. Nothing left: the leaf counts.
//     The rest true under the last model: it counts. Otherwise a solver core
//     that holds the whole formula and lives as long as the count decides
//     it, with every graph variable assumed at its value at the leaf and
//     every auxiliary the search assigned at the search's value (the same
//     question as the residual formula over the open auxiliaries), deciding
//     only the open auxiliaries of the clauses left. The core keeps its
//     learnt clauses (implied by the formula alone), its saved phases (the
//     last model) and the levels of the assumptions that held at the
//     previous call, which go first: consecutive leaves come from one
//     depth-first search and share most of their values. On binary ranks
//     against cycles, grid 6, the core decided about 175 auxiliaries per
//     call, most of them the comparators of arcs off the path; after the
//     pure literals about 40 are left.
//     The last model found is tried first, before step 3: each candidate is
//     tested under the path's values, the search's and the last model's,
//     starting from the literal that made it true at an earlier leaf.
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
    // For tests only: the last model is taken for the residual clauses left
    // after the pure literals without checking them, and the core keeps the
    // levels of its previous assumptions even where they changed; the
    // differential tests must catch each.
    bool lastModelUnchecked = false;
    bool coreKeepsStaleLevels = false;

private:
    int nVars = 0;
    std::vector<char> graph;                  // per variable: a graph variable
    std::vector<int> lits;                    // clause literals (Lit codes), clause after clause
    std::vector<int> start;                   // clause c: lits[start[c] .. start[c + 1])
    std::vector<std::vector<int>> negOcc;     // graph variable x: clauses with the literal -x
    std::vector<int> noNegative;              // clauses without a negative graph literal
    std::vector<int> graphVars;
    std::vector<uint32_t> onPath, clauseSeen, needed; // epoch stamps
    std::vector<uint32_t> pureStamp, inResidual, countStamp;
    std::vector<int> occCount;                // per literal: its residual clauses not yet removed
    std::vector<std::vector<int>> occ;        // per literal: the clauses that hold it
    std::vector<int> residual, opens, pure;
    std::vector<int> assumeOrder, changed;    // the core's assumptions, in the order of their last change
    std::vector<signed char> heldValue;       // per variable: assumedValue at the last core call (-2 before any)
    std::vector<int> heldAssumptions;         // the assumptions (Lit codes) whose levels are on the core's trail
    uint32_t epoch = 0;
    std::vector<signed char> lastModel;       // per variable: 1 true, 0 false, -1 never set
    std::unique_ptr<Sat::Solver> core;        // built at the first leaf that needs it

    std::vector<int> witness;                 // per clause: where trueUnderLast last found a true literal

    int leafValue(int code, const Sat::lbool* assign) const;
    bool trueUnderLast(int c, const Sat::lbool* assign);
    bool residualFails(int c, const Sat::lbool* assign);
    bool eliminatePure(const Sat::lbool* assign);
    bool remainderTrueUnderLast(const Sat::lbool* assign);
    bool solveWithPath(const Sat::lbool* assign);
    Sat::lbool coreSearch();
    int assumedValue(int x, const Sat::lbool* assign) const;
    void buildCore();
};

}  // namespace Quodrel

#endif
