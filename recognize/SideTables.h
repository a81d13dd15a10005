// Side constraints through auxiliary variables, read as tables over arc
// signals (graph/PathProblem.h's SideTable), so that the graph engine can
// take them.
//
// Clauses after a declared plain path encoding may bring variables of their
// own: "at most k of these vertices" written as a counter over "v is
// visited" variables, say. The graph engine searches on arcs only, but what
// such clauses say about the arcs is often a function of a few signals,
// each "the path uses one of these arcs". The clauses are read as follows
// (x an auxiliary, a an arc):
//  - (-a | x) says x >= a; the arcs of x's clauses of this form are its up set;
//  - (-x | a1 | ... | ak), when it is x's only clause of this form and its
//    arcs are x's up set or x has none, says x <= a1 | ... | ak: its down set;
//  - an auxiliary with an up or a down set is a signal variable:
//    x >= OR(up set) (up only), x <= OR(down set) (down only), or
//    x = OR(set) (both);
//  - in every other clause with an auxiliary, each arc a stands for a
//    proxy signal variable z = a (both sets {a}), so that those clauses are
//    over auxiliaries alone. The auxiliaries they share form components,
//    each with its signal variables as its interface.
// For a component with at most kMaxSignals signal variables, one SAT call
// per assignment ρ of them tells whether its clauses hold for some
// assignment of its other auxiliaries: a table f over 2^m rows. The paths
// it admits are those whose signal values σ have some ρ with f(ρ) and, per
// signal variable, ρ_i = σ_i (both sets), ρ_i >= σ_i (up) or ρ_i <= σ_i
// (down). No other clause uses these auxiliaries, so that is exactly what
// the clauses say about the arcs once every auxiliary is quantified away.
// A table that admits every σ is dropped.
//
// The clauses are not read (false, with why) when an auxiliary is one the
// caller reserves (used by the declared encoding, or a graph variable), or
// a component has more signal variables or more work than the limits.
#ifndef Quodrel_SideTables_h
#define Quodrel_SideTables_h

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graph/PathProblem.h"

namespace Quodrel {

// Reads `clauses` (DIMACS literals, each clause with at least one variable
// that is not an arc) into `tables`. `arcOf` maps a 0-based variable to its
// arc; `reserved(x)` says that variable x may not serve as an auxiliary.
bool readSideTables(const std::vector<std::vector<int>>& clauses, const std::map<int, int>& arcOf,
                    const std::function<bool(int)>& reserved, std::vector<SideTable>& tables, std::string& why);

}  // namespace Quodrel

#endif
