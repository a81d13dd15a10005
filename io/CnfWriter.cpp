// The simplified formula in DIMACS form (option "ppout"): a line with the
// number of free graph variables, the header, the projection line naming the
// graph variables 1 to nPVars (compaction numbers them first), then one line
// per clause. Units and learnt clauses are not written. The header's
// variable count includes the free graph variables, which occur in no
// clause, so that a model counter reading the file sees them.
#include "io/Instance.h"

namespace Quodrel {

void Instance::toDimacs(std::ostream& out) const {
    out << "c free vars: " << nFreeVars << '\n';
    out << "p cnf " << static_cast<long long>(nFreeVars) + nVars << ' ' << clauses.size() << '\n';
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
}

}  // namespace Quodrel
