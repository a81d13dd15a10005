// The quodrel driver: options, limits, signal handling, and the fixed run
// sequence read -> simplify -> count -> report.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
#include <fpu_control.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/EngineChoice.h"
#include "frontier/FrontierEngine.h"
#include "graph/GraphEngine.h"
#include "io/OutputFile.h"
#include "io/cube.h"
#include "search/Counter.h"
#include "search/SearchEngine.h"
#include "solver/SolverOptions.h"
#include "utils/Options.h"
#include "utils/Report.h"
#include "utils/SignalWrite.h"
#include "utils/System.h"

using namespace Quodrel;

// Set while counting runs: SIGINT/SIGTERM then only ask for an orderly stop.
static Counter* volatile counter = nullptr;
static double startRealTime = 0;

// Writes the three interrupt lines with write(2) only: the handler may run
// while the main path is inside stdio, so stdio must not be used here.
static void printInterruptLines(int signum) {
    char buf[160];
    SignalWrite w(buf, sizeof(buf));
    w.str("c o\nc o *** INTERRUPTED by signal ");
    w.integer(signum);
    w.str(" ***\nc o Elapsed time ");
    w.fixed2(Sat::cpuTime());
    w.str(" s\n");
    w.flushTo(STDOUT_FILENO);
}

static void SIGINT_interrupt(int signum) {
    printInterruptLines(signum);
    Counter* c = counter;
    if (c == nullptr) _exit(1);
    c->interrupt();
}

// The CPU-time limit: during counting it ends the count like an interrupt,
// so that the paths counted so far are reported as a lower bound; the
// kernel repeats the signal every second, which changes nothing then.
static void SIGXCPU_interrupt(int signum) {
    Counter* c = counter;
    if (c != nullptr && c->interrupted()) return;
    printInterruptLines(signum);
    if (c == nullptr) _exit(1);
    c->interrupt();
}

static void SIGINT_exit(int signum) {
    printInterruptLines(signum);
    _exit(1);
}

static void installHandler(int signum, void (*handler)(int)) {
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(signum, &sa, nullptr);
}

static void setDoublePrecision() {
#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
    fpu_control_t oldcw, newcw;
    _FPU_GETCW(oldcw);
    newcw = (oldcw & ~_FPU_EXTENDED) | _FPU_DOUBLE;
    _FPU_SETCW(newcw);
#endif
    printf("c o WARNING: for repeatability, setting FPU to use double precision\n");
}

static void printElapsed() { printf("c o Elapsed time %.2lf s\nc o\n", Sat::cpuTime()); }

// Prints the statistics and the result lines.
static void report(Engine* engine, bool complete, const mpz_class& count) {
    if (engine != nullptr) engine->printStats();
    printf("c o [Result]\n");
    gmp_printf("c %s path count %Zd\n", complete ? "complete" : "incomplete", count.get_mpz_t());
    fflush(stdout);
}

// The run: read -> apply the cube -> choose the engine -> (graph engine:
// count on the graph | counting search: simplify, then count) -> report.
static void main_mc(Counter& cnt, const Configuration& config, std::string cnfPath, std::string mapPath) {
    printf("c o Reading from the files ...\n");
    fflush(stdout);
    {
        errno = 0;
        std::ifstream cnf(cnfPath);
        std::ifstream map;
        int err = errno;
        if (cnf.is_open()) {
            errno = 0;
            map.open(mapPath);
            err = errno;
        }
        if (!cnf.is_open() || !map.is_open()) {
            fflush(stdout);
            fprintf(stderr, "%s\n", OutputFile::message(cnf.is_open() ? mapPath : cnfPath, err, "cannot open the file").c_str());
            fflush(stderr);
            exit(1);
        }
        cnt.load(cnf, map, cnfPath, mapPath);
    }
    applyCube(cnt.instance, config.cube, config.cubesFile, config.cubeIndex);
    printf("c o Reading finished.\n");
    printElapsed();
    fflush(stdout);

    EngineRequest request;
    request.keyMode = config.keyMode;
    request.engineMode = config.engineMode;
    request.proof = cnt.certified;
    request.byLength = config.byLength;
    EngineChoice choice = chooseEngine(cnt.instance, request);
    for (const std::string& w : choice.warnings) fprintf(stderr, "%s\n", located(mapPath, 0, w).c_str());
    fflush(stderr);
    if (config.byLength && choice.kind == EngineKind::Search) {
        fflush(stdout);
        fprintf(stderr, "quodrel: -by-length: only the frontier and graph engines count paths by length, and neither "
                        "can count this run (%s)\n", choice.reason.c_str());
        exit(1);
    }
    cnt.targetCut = choice.targetCut;
    cnt.leafCheck = choice.leafCheck;
    cnt.residualKey = choice.residualKey && choice.leafCheck;
    cnt.keyRaceAllowed = cnt.residualKey && choice.keyRace;

    printf("c o Simplification starts...\n");
    // The graph engine counts on the graph as the map states it: simplifying
    // the formula would be work thrown away, unless its outputs are asked for.
    const bool outputs = config.ppOut != "NULL" || config.mapOut != "NULL";
    bool solved = false;
    const bool onGraph = choice.kind != EngineKind::Search;
    if (onGraph && !outputs && !cnt.instance.unsat) {
        printf("c o Simplification skipped: the graph key counts on the graph itself.\n");
        cnt.instance.printGraphStats("simplied");
    } else {
        solved = cnt.preprocess();
    }
    if (cnt.mapOutFailed) {
        fflush(stdout);
        exit(1);
    }
    printf("c o Simplification finished.\n");
    printElapsed();
    fflush(stdout);

    if (solved) {
        printf("c o Solved by simplification.\n");
        report(nullptr, true, cnt.satisfiable ? cnt.count : mpz_class(0));
        return;
    }
    counter = &cnt;
    printf("c o Counting starts ...\n");
    fflush(stdout);
    if (choice.announce) printf("%s\n", engineLine(choice).c_str());
    fflush(stdout);
    mpz_class count;
    bool complete = false;
    std::unique_ptr<Engine> engine;
    std::vector<mpz_class> byLength;
    if (choice.kind == EngineKind::Frontier) {
        FrontierEngineSettings fs;
        // Chosen by its estimate, the frontier engine may use at most 1 GB
        // of the cache budget before the graph engine takes over: the
        // estimate can be far off on wide random graphs.
        uint64_t budgetMB = static_cast<uint64_t>(config.cacheSize);
        if (config.engineMode != "frontier" && budgetMB > 1024) budgetMB = 1024;
        fs.budgetBytes = budgetMB << 20;
        fs.byLength = config.byLength;
        fs.threads = config.threads;
        fs.progress = config.progress;
        FrontierEngine* fe = new FrontierEngine(choice.problem, choice.plan, fs, cnt.interruptFlag);
        engine.reset(fe);
        complete = fe->count(count);
        if (fe->outOfBudget()) {
            choice.kind = choice.graphFallback ? EngineKind::Graph : EngineKind::Search;
            choice.reason = "the frontier tables would pass " + std::to_string(budgetMB) + " MB";
            printf("%s\n", engineLine(choice).c_str());
            fflush(stdout);
            if (config.byLength && choice.kind == EngineKind::Search)
                fprintf(stderr, "quodrel: -by-length: the frontier engine ran out of its budget; the count "
                                "goes on without the lengths\n");
            engine.reset();
        } else {
            byLength = fe->byLength();
        }
    }
    if (choice.kind == EngineKind::Graph && !engine) {
        GraphEngineSettings gs;
        gs.useCache = config.useCache;
        gs.cacheBytes = static_cast<uint64_t>(config.cacheSize) << 20;
        gs.byLength = config.byLength;
        gs.progress = config.progress;
        GraphEngine* ge = new GraphEngine(choice.problem, gs, cnt.interruptFlag);
        engine.reset(ge);
        complete = ge->count(count);
        if (!ge->started()) {
            choice.kind = EngineKind::Search;
            choice.reason = "the graph search could not get a stack of its own";
            printf("%s\n", engineLine(choice).c_str());
            if (config.byLength)
                fprintf(stderr, "quodrel: -by-length: the count goes on without the lengths (%s)\n",
                        choice.reason.c_str());
            engine.reset();
        } else {
            byLength = ge->byLength();
        }
    }
    if (!engine) {
        // The counting search works on the simplified formula, which the
        // graph engines did without.
        if (onGraph && !outputs) solved = cnt.preprocess();
        if (solved) {
            printf("c o Solved by simplification.\n");
            report(nullptr, true, cnt.satisfiable ? cnt.count : mpz_class(0));
            return;
        }
        engine.reset(new SearchEngine(cnt));
        complete = engine->count(count);
    }
    if (!byLength.empty()) {
        engine->printStats();
        for (size_t k = 0; k < byLength.size(); k++)
            gmp_printf("c o length %zu: %Zd\n", k, byLength[k].get_mpz_t());
        printf("c o [Result]\n");
        gmp_printf("c %s path count %Zd\n", complete ? "complete" : "incomplete", count.get_mpz_t());
        fflush(stdout);
        counter = nullptr;
        return;
    }
    report(engine.get(), complete, count);
    counter = nullptr;
}

static void setLimit(int resource, rlim_t value, bool verbose, const char* what) {
    struct rlimit rl;
    getrlimit(resource, &rl);
    if (rl.rlim_max == RLIM_INFINITY || value < rl.rlim_max) {
        rl.rlim_cur = value;
        if (setrlimit(resource, &rl) == -1 && verbose)
            printf("c o WARNING! Could not set resource limit: %s.\n", what);
    }
}

int main(int argc, char** argv) {
    // "--version" answers alone, before the run's first line.
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel %s\n", QUODREL_VERSION);
            exit(0);
        }
    setProgramName("quodrel");
    startRealTime = Sat::realTime();
    const char* usage = "c USAGE: %s [options] <input-CNFfile> <input-GraphMapfile>\n";
    Sat::setUsageHelp(usage);
    setDoublePrecision();

    try {
        Quodrel::parseOptions(argc, argv);
        Configuration config;
        std::string bad = config.check();
        if (!bad.empty()) {
            report("", 0, bad);
            exit(1);
        }

        // Under a memory limit the cache gives way before the limit is
        // reached: it may take half of it (a count that runs out of memory
        // ends without a result; one with a smaller cache only takes longer).
        if (config.memLimit != INT32_MAX && config.cacheSize > config.memLimit / 2)
            config.cacheSize = std::max(1, config.memLimit / 2);

        if (argc < 3) {
            fflush(stdout);
            fprintf(stderr, usage, argv[0]);
            exit(1);
        }
        std::string cnfPath = argv[1];
        std::string mapPath = argv[2];

        const int verb = config.verbosity;
        if (verb) {
            printf("c o Quodrel-0.1\n");
            fflush(stdout);
        }

        installHandler(SIGINT, SIGINT_interrupt);
        installHandler(SIGTERM, SIGINT_interrupt);
        installHandler(SIGSEGV, SIGINT_exit);
        installHandler(SIGXCPU, SIGXCPU_interrupt);

        if (config.cpuLimit != INT32_MAX)
            setLimit(RLIMIT_CPU, static_cast<rlim_t>(config.cpuLimit), verb != 0, "CPU-time");
        if (config.memLimit != INT32_MAX) {
            rlim_t bytes = static_cast<rlim_t>(static_cast<uint64_t>(config.memLimit) * 1048576ull);
            setLimit(RLIMIT_AS, bytes, verb != 0, "Virtual memory");
        }

        Counter* cnt = new Counter(config);  // never torn down: the process exits right after the report
        if (cnt->certifiedOpenFailed) {
            report(static_cast<const char*>(Sat::opt_certified_file), 0, "cannot open the proof output file");
            exit(1);
        }
        main_mc(*cnt, config, cnfPath, mapPath);
        // The count stands, but a proof that was asked for and lost fails the run.
        if (!cnt->closeProof(false)) {
            fflush(stdout);
            fprintf(stderr, "%s\n",
                    OutputFile::message(static_cast<const char*>(Sat::opt_certified_file), cnt->proofError, "").c_str());
            exit(1);
        }

        printf("c o \n");
        printf("c o CPU time    = %.2lf s\n", Sat::cpuTime());
        printf("c o Real time   = %.2lf s\n", Sat::realTime() - startRealTime);
        double mem = Sat::memUsedPeak();
        if (mem != 0) printf("c o Memory used = %.2f MB\n", mem);
        fflush(stdout);
        exit(0);
    } catch (const InputError& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", e.what());
        exit(1);
    } catch (const OutputError& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", e.what());
        exit(1);
    } catch (const std::invalid_argument& e) {
        printf("c o Invalid argument\n");
        fflush(stdout);
        // The reader's own message names the file, the line and the token.
        if (dynamic_cast<const InvalidArgument*>(&e) != nullptr) fprintf(stderr, "%s\n", e.what());
        exit(1);
    } catch (const Sat::OutOfMemoryException&) {
        printf("c o INDETERMINATE (out of memory)\n");
        exit(1);
    } catch (const std::bad_alloc&) {
        printf("c o INDETERMINATE (bad_alloc exception)\n");
        printf("c o Elapsed time %.2lf s\n", Sat::cpuTime());
        double mem = Sat::memUsedPeak();
        if (mem != 0) printf("c o Memory used = %.2f MB\n", mem);
        exit(1);
    }
}
