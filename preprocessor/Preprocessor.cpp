// The preprocessing pipeline (first stage: without the probing solver).
//
// Applies the unit literals read from the CNF, compacts the variables
// (graph variables first) and rewrites the graph, so that the counter sees
// the numbering it relies on. The probing steps follow once the probing
// solver exists.
#include "preprocessor/Preprocessor.h"

#include <cstdio>

#include "preprocessor/subsumer.h"
#include "utils/System.h"

namespace Vantrel {

bool Preprocessor::Simplify(Quodrel::Instance* instance) {
    ins = instance;
    Quodrel::Instance& in = *ins;
    printf("c o [%-7s] %d vars (%d pvars), %d cls\n", "Init", in.nVars, in.nPVars,
           static_cast<int>(in.clauses.size()));
    fflush(stdout);
    if (in.unsat) return false;
    Sat::vec<Sat::lbool> values(in.nVars, Sat::LUndef);
    for (Sat::Lit u : in.units) {
        int v = Sat::var(u);
        if ((values[v].raw() & 2) == 0 && values[v].raw() != static_cast<uint8_t>(Sat::sign(u))) in.unsat = true;
        values[v] = Sat::lbool(static_cast<uint8_t>(Sat::sign(u)));
    }
    if (in.unsat) return false;
    Compact(values);
    kit::SortAndDedup(in.clauses);
    kit::SortAndDedup(in.learnts);
    if (in.unsat) return false;
    Subsume();
    compactGraph();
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

}  // namespace Vantrel
