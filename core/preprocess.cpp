// The bridge from the counter to the preprocessor: simplify, settle the runs
// that simplification decides (unsatisfiable, or no variable left), write the
// optional simplified formula and graph.
#include <cstdio>

#include "core/Counter.h"
#include "core/OutputFile.h"

namespace Quodrel {

namespace {

// Writes one optional output file. A file that cannot be opened, written or
// closed ends the run through an OutputError naming it (core/OutputFile.h).
template <class Writer>
void writeOutput(const std::string& name, const char* what, Writer write) {
    if (name == "NULL") return;
    OutputFile out(name);
    printf("c o outputing simplified %s...", what);
    fflush(stdout);
    try {
        write(out.stream());
        out.close();
    } catch (const OutputError&) {
        printf("failed\n");
        fflush(stdout);
        throw;
    }
    printf("done\n");
    fflush(stdout);
}

}  // namespace

bool Counter::preprocess() {
    // The graph key counts on the graph as the map states it: simplifying
    // the formula would be work thrown away, unless its outputs are asked for.
    if (config.ppOut == "NULL" && config.graphOut == "NULL" && config.mapOut == "NULL" && !instance.unsat) {
        chooseKey();
        if (keyKind == KeyKind::Graph) {
            printf("c o Simplification skipped: the graph key counts on the graph itself.\n");
            satisfiable = true;
            state = 2;
            instance.printGraphStats("simplied");
            return false;
        }
    }
    satisfiable = preprocessor.Simplify(&instance) && !instance.unsat;
    if (instance.unsat) {
        count = 0;
        state = 3;
        instance.printGraphStats("simplied");
        return true;
    }
    if (instance.nVars == 0) {
        // Every remaining graph variable is free: 2^nFreeVars paths.
        count = 1;
        mpz_mul_2exp(count.get_mpz_t(), count.get_mpz_t(), static_cast<mp_bitcnt_t>(instance.nFreeVars));
        state = 3;
        instance.printGraphStats("simplied");
        return true;
    }
    state = 2;
    writeOutput(config.ppOut, "CNF", [this](std::ostream& out) { instance.toDimacs(out); });
    writeOutput(config.graphOut, "graph", [this](std::ostream& out) { instance.writeGraph(out); });
    writeMapOut();
    instance.printGraphStats("simplied");
    return false;
}

}  // namespace Quodrel
