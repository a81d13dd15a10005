// The simplified formula in DIMACS form (option "ppout"): a line with the
// number of free graph variables, the header, the projection line naming the
// graph variables 1 to nPVars (compaction numbers them first), then one line
// per clause. Units and learnt clauses are not written. The header's
// variable count includes the free graph variables, which occur in no
// clause, so that a model counter reading the file sees them.
//
// A graph variable that the input mentioned but that no clause mentions any
// more (simplification for a path count keeps it as an arc) is written in a
// tautology "x -x 0": it constrains nothing, yet a run that reads the file
// back finds the variable mentioned and counts it as an arc, as this run
// does, instead of as a free variable that doubles the count.
#include <algorithm>

#include "io/Instance.h"

namespace Quodrel {

void Instance::toDimacs(std::ostream& out) const {
    std::vector<char> inClause(static_cast<size_t>(std::max(nPVars, 0)), 0);
    for (const LitList& c : clauses)
        for (Sat::Lit p : c)
            if (Sat::var(p) < nPVars) inClause[static_cast<size_t>(Sat::var(p))] = 1;
    std::vector<int> keptArcs;
    for (int x = 0; x < nPVars && x < static_cast<int>(mentioned.size()); x++)
        if (mentioned[static_cast<size_t>(x)] && !inClause[static_cast<size_t>(x)]) keptArcs.push_back(x);

    out << "c free vars: " << nFreeVars << '\n';
    out << "p cnf " << static_cast<long long>(nFreeVars) + nVars << ' ' << clauses.size() + keptArcs.size() << '\n';
    out << "c p show ";
    for (int i = 1; i <= nPVars; i++) out << i << ' ';
    out << "0\n";
    for (const LitList& c : clauses) {
        for (Sat::Lit p : c) {
            if (Sat::sign(p)) out << '-';
            out << Sat::var(p) + 1 << ' ';
        }
        out << "0\n";
    }
    for (int x : keptArcs) out << x + 1 << " -" << x + 1 << " 0\n";
}

}  // namespace Quodrel
