// Builds Quodrel::Instance objects in memory for the preprocessor tests,
// without the file readers: clauses are normalised the way the CNF reader
// stores them (sorted, duplicates and tautologies dropped, one-literal
// clauses as units), and the graph fields are filled directly.
#ifndef QUODREL_TEST_PPINSTANCE_H
#define QUODREL_TEST_PPINSTANCE_H

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "io/Instance.h"

namespace testsupport {

// DIMACS-style literal: 3 is variable 2 positive, -1 is variable 0 negative.
inline Sat::Lit dimacsLit(int d) { return Sat::makeLit(std::abs(d) - 1, d < 0); }

inline std::vector<Sat::Lit> dimacsClause(std::initializer_list<int> c) {
    std::vector<Sat::Lit> out;
    for (int d : c) out.push_back(dimacsLit(d));
    return out;
}

// Stores one clause in normal form. Returns false when the formula became
// unsatisfiable (an empty clause, or a unit contradicting an earlier one).
inline bool addNormalised(Quodrel::Instance& in, std::vector<Sat::Lit> lits) {
    if (static_cast<int>(in.assigns.size()) < in.nVars) in.assigns.resize(in.nVars, Sat::LUndef);
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    for (size_t i = 1; i < lits.size(); i++)
        if (Sat::var(lits[i]) == Sat::var(lits[i - 1])) return true;  // tautology
    if (lits.empty()) {
        in.unsat = true;
        return false;
    }
    if (lits.size() == 1) {
        Sat::Lit u = lits[0];
        Sat::lbool v = in.assigns[Sat::var(u)];
        if (v.raw() & 2) {
            in.assigns[Sat::var(u)] = Sat::lbool(static_cast<uint8_t>(Sat::sign(u)));
            in.units.push_back(u);
        } else if (v.raw() != static_cast<uint8_t>(Sat::sign(u))) {
            in.unsat = true;
            return false;
        }
        return true;
    }
    in.clauses.push_back(lits);
    return true;
}

// An instance over nVars variables with the given DIMACS clauses.
inline Quodrel::Instance makeFormula(int nVars, std::initializer_list<std::initializer_list<int>> clauses) {
    Quodrel::Instance in;
    in.nVars = nVars;
    in.assigns.assign(nVars, Sat::LUndef);
    in.isGraphVar.assign(nVars, false);
    for (auto c : clauses) addNormalised(in, dimacsClause(c));
    return in;
}

// Adds an edge whose variable (0-based) becomes a graph variable.
inline void addEdge(Quodrel::Instance& in, int var, int from, int to) {
    in.edges.push_back(Quodrel::Edge{var, from, to});
    in.nEdges = static_cast<int>(in.edges.size());
    if (static_cast<int>(in.isGraphVar.size()) < in.nVars) in.isGraphVar.resize(in.nVars, false);
    in.isGraphVar[var] = true;
    in.nPVars = 0;
    for (bool b : in.isGraphVar) in.nPVars += b;
}

// Graph variables in increasing order.
inline std::vector<int> graphVars(const Quodrel::Instance& in) {
    std::vector<int> out;
    for (int v = 0; v < static_cast<int>(in.isGraphVar.size()); v++)
        if (in.isGraphVar[v]) out.push_back(v);
    return out;
}

}  // namespace testsupport

#endif
