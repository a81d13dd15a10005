// The bridge from the counter to the preprocessor: simplify, settle the runs
// that simplification decides (unsatisfiable, or no variable left), write the
// optional simplified formula and graph.
#include <cstdio>

#include "search/Counter.h"
#include "io/MapWriter.h"
#include "io/OutputFile.h"

namespace Quodrel {

namespace {

// Writes one optional output file. A file that cannot be opened, written or
// closed ends the run through an OutputError naming it (io/OutputFile.h).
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
    // Decided on the formula as read (with a cube's units), before
    // simplification blurs its shape; only the counting search asks, so a
    // run on the graph engines never pays for it.
    if (arcKeyNeeded < 0) arcKeyNeeded = needsArcKey() ? 1 : 0;
    satisfiable = preprocessor.SimplifyForPaths(&instance) && !instance.unsat;
    if (instance.unsat) {
        count = 0;
        state = 3;
        instance.printGraphStats("simplied");
        return true;
    }
    // Each arc that simplification forced true was taken off the length
    // bound: more forced arcs than the bound allows leave no path at all,
    // whatever else the formula says.
    if (instance.maxPathLen < 0) {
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

void Counter::writeMapOut() {
    if (config.mapOut == "NULL") return;
    printf("c o outputing simplified graph map...");
    fflush(stdout);
    std::string error;
    if (!writeGraphMapFile(instance, config.mapOut, error)) {
        printf("\n");
        fflush(stdout);
        fprintf(stderr, "%s\n", error.c_str());
        fflush(stderr);
        mapOutFailed = true;
        return;
    }
    printf("done\n");
    fflush(stdout);
}

}  // namespace Quodrel
