// See app/CountRun.h.
#include "app/CountRun.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/Interrupt.h"
#include "frontier/FrontierEngine.h"
#include "graph/GraphEngine.h"
#include "io/OutputFile.h"
#include "io/cube.h"
#include "search/Counter.h"
#include "search/SearchEngine.h"
#include "solver/SolverOptions.h"
#include "utils/Report.h"
#include "utils/System.h"

namespace Quodrel {

namespace {

// Carries one count from the two input files to the printed result: the instance is read, an order
// of engines is chosen, the formula is simplified where that is needed, and the engines are tried
// in turn until one does not give up. The instance lives in the run itself until the counting
// search's Counter is first created, which then takes it over, so code that reads it must ask
// which of the two holds it. Opening a proof creates that Counter before anything is read.
void printElapsed() { printf("c o Elapsed time %.2lf s\nc o\n", Sat::cpuTime()); }

// What the engine choice asks of the counting search.
void applySearchSettings(Counter& c, const EngineChoice& choice) {
    c.targetCut = choice.targetCut;
    c.leafCheck = choice.leafCheck;
    // The residual key needs the leaf check and the race needs the residual key, so a choice
    // without leafCheck turns both off whatever its other fields say.
    c.residualKey = choice.residualKey && choice.leafCheck;
    c.keyRaceAllowed = c.residualKey && choice.keyRace;
}

// The check of a formula whose map declares no plain path encoding, on log
// lines of its own with its time.
PlainRecognition recognizeLogged(const Instance& in) {
    printf("c o Recognition starts...\n");
    // Flushed first, so that the start line shows while the check is still running.
    fflush(stdout);
    PlainRecognition r = recognizePlainEncoding(in);
    if (r.plain)
        printf("c o Recognition finished: a plain path encoding (%d sample paths, %d round%s).\n", r.samples,
               r.rounds, r.rounds == 1 ? "" : "s");
    else
        printf("c o Recognition finished: not a plain path encoding (%s).\n", r.why.c_str());
    printElapsed();
    fflush(stdout);
    return r;
}

// The frontier engine's tables may take what they need: -cs when given,
// else kFrontierMemoryShare of the smaller of the machine's memory and
// -mem-lim (which holds an inherited ulimit -v). Past that the engine gives
// up and the graph engine counts, where it may.
constexpr double kFrontierMemoryShare = 0.6;

// For example, 16 GB of memory with -mem-lim=8000 gives 0.6 * 8000 MB = 4800 MB. Where sysconf
// cannot tell the memory size, 4e9 bytes stand in for it. The -cs value is widened before the
// shift, since 2048 MB in bytes no longer fits an int.
uint64_t frontierBudgetBytes(const Configuration& config) {
    if (config.cacheSizeGiven) return static_cast<uint64_t>(config.cacheSize) << 20;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    double bytes = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 4e9;
    if (config.memLimit != INT32_MAX) bytes = std::min(bytes, static_cast<double>(config.memLimit) * 1048576.0);
    return static_cast<uint64_t>(bytes * kFrontierMemoryShare);
}

}  // namespace

CountRun::CountRun(const Configuration& c, volatile bool* i) : config(c), interrupt(i) {}

// A requested proof forces the Counter into being here, so it must be called before read(), which
// then loads straight into the Counter's own instance.
bool CountRun::openProof() {
    if (!static_cast<bool>(Sat::opt_certified)) return true;
    return !counter().certifiedOpenFailed;
}

// Without a Counter there is no proof to close, which counts as success; error is written only on
// failure.
bool CountRun::closeProof(std::string& error) {
    if (searchCounter == nullptr || searchCounter->closeProof(false)) return true;
    error = OutputFile::message(static_cast<const char*>(Sat::opt_certified_file), searchCounter->proofError, "");
    return false;
}

// The first call moves the instance into the new Counter. From then on the member `instance` is a
// moved-from object, and searchCounter->instance is the one to use.
Counter& CountRun::counter() {
    if (searchCounter == nullptr) {
        searchCounter = new Counter(config);
        searchCounter->setInterruptFlag(interrupt);
        searchCounter->instance = std::move(instance);
    }
    return *searchCounter;
}

void CountRun::read(const std::string& cnfPath, const std::string& mapPath) {
    printf("c o Reading from the files ...\n");
    fflush(stdout);
    Instance& in = searchCounter != nullptr ? searchCounter->instance : instance;
    in.loadFiles(cnfPath, mapPath, config.allPairs);
    in.printGraphStats("original");
    printf("c o instance %s\n", in.fingerprint().c_str());
    if (searchCounter != nullptr) searchCounter->state = 1;
    // Applied after the statistics and the fingerprint, so those lines describe the instance as
    // loaded, before the cube narrows it.
    applyCube(in, config.cube, config.cubesFile, config.cubeIndex);
    printf("c o Reading finished.\n");
    printElapsed();
    fflush(stdout);
}

EngineChoice CountRun::choose(const std::string& mapPath) {
    EngineRequest request;
    request.keyMode = config.keyMode;
    request.engineMode = config.engineMode;
    request.proof = static_cast<bool>(Sat::opt_certified);
    request.byLength = config.byLength;
    const Instance& in = searchCounter != nullptr ? searchCounter->instance : instance;
    EngineChoice choice = chooseEngine(in, request, recognizeLogged);
    for (const std::string& w : choice.warnings) fprintf(stderr, "%s\n", located(mapPath, 0, w).c_str());
    fflush(stderr);
    // Lengths that cannot be had from the first engine end the process before any counting; a
    // later fall back to the search, in run(), merely drops them.
    if (config.byLength && choice.kind == EngineKind::Search) {
        fflush(stdout);
        fprintf(stderr, "quodrel: -by-length: only the frontier and graph engines count paths by length, and neither "
                        "can count this run (%s)\n", choice.reason.c_str());
        exit(1);
    }
    // With no Counter yet, the settings wait until run() or makeEngine() creates or fetches one.
    if (searchCounter != nullptr) applySearchSettings(*searchCounter, choice);
    return choice;
}

// Returns true when preprocessing alone settles the count. The flag is what keeps run() from
// simplifying a second time when the search takes over from another engine.
bool CountRun::simplify() {
    Counter& c = counter();
    simplified = true;
    const bool solved = c.preprocess();
    if (c.mapOutFailed) {
        fflush(stdout);
        exit(1);
    }
    return solved;
}

std::unique_ptr<Engine> CountRun::makeEngine(EngineKind kind, const EngineChoice& choice) {
    if (kind == EngineKind::Frontier) {
        FrontierEngineSettings fs;
        fs.budgetBytes = frontierBudgetBytes(config);
        fs.byLength = config.byLength;
        fs.threads = config.threads;
        fs.progress = config.progress;
        return std::unique_ptr<Engine>(new FrontierEngine(choice.problem, choice.plan, fs, interrupt));
    }
    if (kind == EngineKind::Graph) {
        GraphEngineSettings gs;
        gs.useCache = config.useCache;
        gs.cacheBytes = static_cast<uint64_t>(config.cacheSize) << 20;
        gs.byLength = config.byLength;
        gs.progress = config.progress;
        return std::unique_ptr<Engine>(new GraphEngine(choice.problem, gs, interrupt));
    }
    Counter& c = counter();
    // After a skipped simplification, simplify() may have created the Counter without these
    // settings, so they are applied here at the latest, before the search counts.
    applySearchSettings(c, choice);
    return std::unique_ptr<Engine>(new SearchEngine(c));
}

// The engine is null when simplification settled the count, and then no engine statistics appear.
// The index into byLength is the path length itself, starting at 0; an empty vector prints no
// length lines.
void CountRun::printResult(Engine* engine, const EngineResult& r) {
    if (engine != nullptr) engine->printStats();
    for (size_t k = 0; k < r.byLength.size(); k++) gmp_printf("c o length %zu: %Zd\n", k, r.byLength[k].get_mpz_t());
    printf("c o [Result]\n");
    gmp_printf("c %s path count %Zd\n", r.complete() ? "complete" : "incomplete", r.count.get_mpz_t());
    fflush(stdout);
}

void CountRun::run(const std::string& cnfPath, const std::string& mapPath) {
    read(cnfPath, mapPath);
    EngineChoice choice = choose(mapPath);
    // Taken before the loop below starts to overwrite choice.kind, so the sequence stays the one
    // first chosen.
    const std::vector<EngineKind> order = choice.order();

    printf("c o Simplification starts...\n");
    // The graph engines count on the graph as the map states it: simplifying
    // the formula would be work thrown away, unless its outputs are asked for.
    const bool outputs = config.ppOut != "NULL" || config.mapOut != "NULL" || config.graphOut != "NULL";
    const bool onGraph = choice.kind != EngineKind::Search;
    bool solved = false;
    // A formula already known to be unsatisfiable still goes through simplification, even when a
    // graph engine was chosen.
    if (onGraph && !outputs && !instance.unsat) {
        printf("c o Simplification skipped: the graph key counts on the graph itself.\n");
        instance.printGraphStats("simplied");
    } else {
        applySearchSettings(counter(), choice);
        solved = simplify();
    }
    printf("c o Simplification finished.\n");
    printElapsed();
    fflush(stdout);

    EngineResult settled;  // a count that simplification settles
    if (!solved) {
        countingStarts();
        printf("c o Counting starts ...\n");
        if (choice.announce) printf("%s\n", engineLine(choice).c_str());
        fflush(stdout);
        for (size_t i = 0; i < order.size(); i++) {
            // The counting search works on the simplified formula, which the
            // graph engines did without.
            if (order[i] == EngineKind::Search && !simplified && (solved = simplify())) break;
            std::unique_ptr<Engine> engine = makeEngine(order[i], choice);
            EngineResult r = engine->count();
            // An incomplete count also ends the loop and is printed as such; giving up is the one
            // status that passes the work on.
            if (r.status != EngineResult::Status::GaveUp) {
                printResult(engine.get(), r);
                return;
            }
            // The next engine takes over (the counting search ends every order).
            choice.kind = order[i + 1];
            // The next announcement thus states why the previous engine gave up. With the order
            // frontier, graph, search, a frontier that gives up at i = 0 makes graph the announced
            // kind.
            choice.reason = r.reason;
            printf("%s\n", engineLine(choice).c_str());
            fflush(stdout);
            if (config.byLength && choice.kind == EngineKind::Search)
                fprintf(stderr, "quodrel: -by-length: the count goes on without the lengths (%s)\n",
                        r.reason.c_str());
        }
    }
    // Reached when simplify() returned true, before the loop or inside it, so the Counter exists.
    // An unsatisfiable formula gives 0 whatever the Counter's count field holds.
    printf("c o Solved by simplification.\n");
    const Counter& c = *searchCounter;
    settled.count = c.satisfiable ? c.count : mpz_class(0);
    printResult(nullptr, settled);
}

}  // namespace Quodrel
