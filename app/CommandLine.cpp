// The driver's command line: options, limits and signal handling around
// one run (read -> choose -> simplify -> count -> report, app/CountRun.h).
#include "app/CommandLine.h"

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
#include "app/CountRun.h"
#include "app/Interrupt.h"
#include "io/Instance.h"
#include "io/OutputFile.h"
#include "solver/SolverOptions.h"
#include "solver/SolverTypes.h"
#include "utils/Options.h"
#include "utils/Report.h"
#include "utils/System.h"

namespace Quodrel {

namespace {

double startRealTime = 0;

void setDoublePrecision(bool say) {
#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
    fpu_control_t oldcw, newcw;
    _FPU_GETCW(oldcw);
    newcw = (oldcw & ~_FPU_EXTENDED) | _FPU_DOUBLE;
    _FPU_SETCW(newcw);
#endif
    if (say) printf("c o WARNING: for repeatability, setting FPU to use double precision\n");
}

// Standard output carries the count: a write that failed (a full disk, a
// closed pipe) must not end the run with status 0.
void checkStandardOutput() {
    if (fflush(stdout) == 0 && ferror(stdout) == 0) return;
    const int err = errno != 0 ? errno : EIO;
    fprintf(stderr, "%s\n", OutputFile::message("standard output", err, "write error").c_str());
    fflush(stderr);
    _exit(1);
}

// The soft address-space limit in megabytes, INT32_MAX when there is none.
int inheritedMemLimitMB() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return INT32_MAX;
    const uint64_t mb = static_cast<uint64_t>(rl.rlim_cur) >> 20;
    return mb >= static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : std::max(1, static_cast<int>(mb));
}

void setLimit(int resource, rlim_t value, bool verbose, const char* what) {
    struct rlimit rl;
    getrlimit(resource, &rl);
    if (rl.rlim_max == RLIM_INFINITY || value < rl.rlim_max) {
        rl.rlim_cur = value;
        if (setrlimit(resource, &rl) == -1 && verbose)
            printf("c o WARNING! Could not set resource limit: %s.\n", what);
    }
}

}  // namespace

int runQuodrel(int argc, char** argv, const DriverHooks& hooks) {
    setProgramName("quodrel");
    startRealTime = Sat::realTime();
    const char* usage = "c USAGE: %s [options] <input-CNFfile> <input-GraphMapfile>\n";
    Sat::setUsageHelp(usage);
    Sat::setHelpIntro(
        "Counts the simple paths of a directed graph, exactly. The CNF file is a DIMACS formula whose models\n"
        "describe the paths; the graph map file ties each arc to a variable and names the source, the target\n"
        "and the length bound. The output ends with \"c complete path count N\" (\"incomplete\" when the count\n"
        "was stopped: N is then a lower bound).\n"
        "\n"
        "Engines: -engine=auto (the default) chooses the frontier engine or the graph engine for a formula\n"
        "that declares a plain path encoding or is recognized as one, and the counting search for every other\n"
        "formula; -engine=frontier|graph|search names one. The options used most: -allpairs, -by-length,\n"
        "-threads=N, -cpu-lim=S, -mem-lim=MB, -cs=MB (cache budget), -progress, -key=auto|visited|residual|graph\n"
        "(the counting search's cache key), -cube=LITS or -cubes=FILE -cube-index=I (one part of a count).\n"
        "The solver core's knobs (the CORE sections) come last.\n");
    // The listing of "--help" opens with the usage line: no warning before it.
    bool help = false;
    for (int i = 1; i < argc; i++)
        help = help || strcmp(argv[i], "--help") == 0 || strncmp(argv[i], "--help-verb", 11) == 0;
    setDoublePrecision(!help);

    try {
        Quodrel::parseOptions(argc, argv);
        Configuration config;
        std::string bad = config.check();
        if (!bad.empty()) {
            report("", 0, bad);
            return 1;
        }

        // Without -mem-lim, the address-space limit the process was started
        // under (ulimit -v, a batch system's) is the limit: the caches must
        // stay within it too.
        if (config.memLimit == INT32_MAX) config.memLimit = inheritedMemLimitMB();

        // Under a memory limit the cache gives way before the limit is
        // reached: it may take half of it (a count that runs out of memory
        // ends without a result; one with a smaller cache only takes longer).
        if (config.memLimit != INT32_MAX && config.cacheSize > config.memLimit / 2)
            config.cacheSize = std::max(1, config.memLimit / 2);

        if (argc < 3) {
            fflush(stdout);
            fprintf(stderr, usage, argv[0]);
            return 1;
        }
        std::string cnfPath = argv[1];
        std::string mapPath = argv[2];

        const int verb = config.verbosity;
        if (verb) {
            printf("c o Quodrel-0.1\n");
            fflush(stdout);
        }

        installInterruptHandlers();

        if (config.cpuLimit != INT32_MAX)
            setLimit(RLIMIT_CPU, static_cast<rlim_t>(config.cpuLimit), verb != 0, "CPU-time");
        if (config.memLimit != INT32_MAX) {
            rlim_t bytes = static_cast<rlim_t>(static_cast<uint64_t>(config.memLimit) * 1048576ull);
            setLimit(RLIMIT_AS, bytes, verb != 0, "Virtual memory");
        }

        // Never torn down (the process exits after the report), but kept
        // reachable in a list that is never destroyed either, so that a
        // leak checker, which looks after the static destructors, does not
        // take it for a leak.
        static std::vector<CountRun*>* runs = new std::vector<CountRun*>;
        runs->push_back(new CountRun(config, interruptFlag()));
        CountRun* run = runs->back();
        if (!run->openProof()) {
            report(static_cast<const char*>(Sat::opt_certified_file), 0, "cannot open the proof output file");
            return 1;
        }
        run->run(cnfPath, mapPath);
        // The count stands, but a proof that was asked for and lost fails the run.
        std::string proofError;
        if (!run->closeProof(proofError)) {
            fflush(stdout);
            fprintf(stderr, "%s\n", proofError.c_str());
            return 1;
        }

        if (hooks.afterCount) hooks.afterCount();

        printf("c o \n");
        printf("c o CPU time    = %.2lf s\n", Sat::cpuTime());
        printf("c o Real time   = %.2lf s\n", Sat::realTime() - startRealTime);
        double mem = Sat::memUsedPeak();
        if (mem != 0) printf("c o Memory used = %.2f MB\n", mem);
        checkStandardOutput();
        return 0;
    } catch (const InputError& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const OutputError& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::invalid_argument& e) {
        printf("c o Invalid argument\n");
        fflush(stdout);
        // The reader's own message names the file, the line and the token.
        if (dynamic_cast<const InvalidArgument*>(&e) != nullptr) fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Sat::OutOfMemoryException&) {
        printf("c o INDETERMINATE (out of memory)\n");
        return 1;
    } catch (const std::bad_alloc&) {
        printf("c o INDETERMINATE (bad_alloc exception)\n");
        printf("c o Elapsed time %.2lf s\n", Sat::cpuTime());
        double mem = Sat::memUsedPeak();
        if (mem != 0) printf("c o Memory used = %.2f MB\n", mem);
        return 1;
    }
}

}  // namespace Quodrel
