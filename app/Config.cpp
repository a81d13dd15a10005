// The program's option table and the Configuration record built from it.
//
// The table's lines are listed in the help in this order within each
// section and type (utils/Options.h sorts by section, then type). Three
// options change nothing ("vs", "dve_reps", "dve_timelim"): callers of the
// command line may pass them, so they are parsed, range-checked and listed,
// marked as kept for compatibility.
#include "app/Config.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "utils/Options.h"

namespace Quodrel {

namespace {

using Sat::DoubleRange;
using Sat::IntRange;

// One line of the table: the option object that parses and lists it, how its
// value reaches the record, and how it returns to its default.
class ProgramOption {
public:
    // Flag ("-name", "-no-name").
    template <class C>
    ProgramOption(const char* cat, const char* name, bool C::*field, bool def, const char* desc) {
        auto* o = new Sat::BoolOption(cat, name, desc, def);
        store = [o, field](Configuration& c) { c.*field = *o; };
        reset = [o, def] { *o = def; };
    }
    // Integer, into an integer field or any field an integer converts to.
    template <class F, class C>
    ProgramOption(const char* cat, const char* name, F C::*field, int def, IntRange range, const char* desc) {
        auto* o = new Sat::IntOption(cat, name, desc, def, range);
        store = [o, field](Configuration& c) { c.*field = static_cast<F>(static_cast<int32_t>(*o)); };
        reset = [o, def] { *o = def; };
    }
    // Floating-point value.
    template <class C>
    ProgramOption(const char* cat, const char* name, double C::*field, double def, DoubleRange range,
                  const char* desc) {
        auto* o = new Sat::DoubleOption(cat, name, desc, def, range);
        store = [o, field](Configuration& c) { c.*field = *o; };
        reset = [o, def] { *o = def; };
    }
    // Integer that no field receives: parsed and range-checked only.
    ProgramOption(const char* cat, const char* name, int def, IntRange range, const char* desc) {
        auto* o = new Sat::IntOption(cat, name, desc, def, range);
        store = [](Configuration&) {};
        reset = [o, def] { *o = def; };
    }
    // Text, owned by the record.
    template <class C>
    ProgramOption(const char* cat, const char* name, std::string C::*field, const char* def, const char* desc) {
        auto* o = new Sat::StringOption(cat, name, desc, def);
        store = [o, field](Configuration& c) { c.*field = static_cast<const char*>(*o); };
        reset = [o, def] { *o = def; };
    }
    // Text that may be absent (nullptr), pointing into the command line.
    template <class C>
    ProgramOption(const char* cat, const char* name, const char* C::*field, std::nullptr_t, const char* desc) {
        auto* o = new Sat::StringOption(cat, name, desc, nullptr);
        store = [o, field](Configuration& c) { c.*field = *o; };
        reset = [o] { *o = nullptr; };
    }

    // Type erasure lets rows for flags, numbers and text share one vector; the field's type is
    // known only inside the closure.
    std::function<void(Configuration&)> store;
    std::function<void()> reset;
};

using C = Configuration;
const char* const kDriver = "MAIN";
const char* const kMain = "Quodrel -- MAIN";
const char* const kPre = "Quodrel -- Preprocessor";
// Zero is allowed because some options give it a meaning, such as cube-index, where 0 stands for
// not given. The upper end must stay INT32_MAX, which cpu-lim and mem-lim use as their "no limit"
// default.
const IntRange kNonNegative(0, INT32_MAX);
// Keeps cacheSize at 1 MB or more. main holds to the same floor when it shrinks the cache under a
// memory limit: with mem-lim 1, half is 0 and std::max lifts it back to 1.
const IntRange kPositive(1, INT32_MAX);
// The flag after each bound says whether the bound itself is allowed, so 0 is accepted here,
// whereas the bjthd row excludes both 0 and 1.
const DoubleRange kSeconds(0, true, DBL_MAX, true);

// The options are made (and so registered with the parser) on first use;
// they live as long as the process.
const std::vector<ProgramOption>& table() {
    // One line per option, kept so by hand.
    // clang-format off
    static const std::vector<ProgramOption>* options = new std::vector<ProgramOption>{
        // section, name,      field,                    default, range,        description
        {kDriver, "verb",        &C::verbosity,          1,       IntRange(0, 1), "Verbosity level (0=silent, 1=some)."},
        {kDriver, "cpu-lim",     &C::cpuLimit,           INT32_MAX, kNonNegative, "Limit on CPU time allowed in seconds.\n"},
        {kDriver, "mem-lim",     &C::memLimit,           INT32_MAX, kNonNegative, "Limit on memory usage in megabytes.\n"},

        {kMain, "vs",                                    1,       IntRange(0, 1), "Variable Selection Heuristics" " (kept for compatibility; no effect)"},
        {kMain, "cc",            &C::useCache,           true,                    "Use cache"},
        {kMain, "cs",            &C::cacheSize,          4000,    kPositive,      "Maximum component cache size (MB) (not strict)"},
        {kMain, "bj",            &C::backjump,           false,                   "Backjumping"},
        {kMain, "bjthd",         &C::bjThreshold,        0.5,     DoubleRange(0, false, 1, false), "Backjumping threshold"},
        {kMain, "rmvsatcl",      &C::removeSatClauses,   true,                    "Remove satisfied clauses"},
        {kMain, "rmvsatclthd",   &C::removeSatisfiedThd, 2,       kNonNegative,   "Threshold of removing satisfied clauses"},
        {kMain, "restart",       &C::restart,            false,                   "Restarting"},
        {kMain, "mapout",        &C::mapOut,             "NULL",  "Outfile for map between the original input and the preprocessed one."},
        {kMain, "gout",          &C::graphOut,           "NULL",  "Outfile for graph."},
        {kMain, "allpairs",      &C::allPairs,           false,                   "Count paths of all pairs"},
        {kMain, "progress",      &C::progress,           false,                   "Progress bar for allpairs counting"},
        {kMain, "key",           &C::keyMode,            "auto",  "Cache key: auto (graph key when the map declares a plain path encoding of the CNF, "
                                                                  "otherwise residual raced against visited), visited, residual (the formula left after the path), "
                                                                  "or graph (you vouch that the CNF is a plain path encoding)"},
        {kMain, "engine",        &C::engineMode,         "auto",  "Engine for a formula that declares a plain path encoding: auto (chosen by the "
                                                                  "frontier's cost estimate), frontier, graph, or search (the counting search)"},
        {kMain, "threads",       &C::threads,            1,       IntRange(1, 64), "Threads of the frontier engine (the count is the same for any number)"},
        {kMain, "by-length",     &C::byLength,           false,                   "Also print the number of paths of each length ('c o length K: N')"},
        {kMain, "cube",          &C::cube,               nullptr, "Count only the paths that agree with these graph literals (e.g. 3,-7,12)"},
        {kMain, "cubes",         &C::cubesFile,          nullptr, "File of cubes, one per line (with -cube-index)"},
        {kMain, "cube-index",    &C::cubeIndex,          0,       kNonNegative,   "Count the cube on this line of the -cubes file (from 1)"},

        {kPre, "ppout",          &C::ppOut,              "NULL",  "Outfile for Simplified CNF"},
        {kPre, "varlim",         &C::varLimit,           200000,  kNonNegative,   "limit on #Vars in Preprocessing."},
        {kPre, "pptimelim",      &C::timeLimit,          120.0,   kSeconds,       "Time threshold of preprocessing (not precise)."},
        {kPre, "ppreps",         &C::reps,               20,      kPositive,      "#reps of the main loop of preprocessing."},
        {kPre, "ppverb",         &C::verb,               0,       IntRange(0, 1), "Preprocessing verbosity level (0=some, 1=more)."},
        {kPre, "pp_ee",          &C::doEquiv,            true,                    "Use equivalent literal elimination."},
        {kPre, "ee-varlim",      &C::equivVarLimit,      150000,  kNonNegative,   "limit on #Vars in equivalent literal elimination."},
        {kPre, "pp_ve",          &C::doElim,             true,                    "Use variable elimination."},
        {kPre, "ve_reps",        &C::veReps,             400,     kNonNegative,   "VE: the number of repetitions"},
        {kPre, "dve_reps",       &C::dveReps,            10,      kNonNegative,   "DefVE: the number of repetitions" " (kept for compatibility; no effect)"},
        {kPre, "ve_more",        &C::veMore,             true,                    "VE: target more variables"},
        {kPre, "dve_timelim",    &C::dveTimeLimit,       60.0,    kSeconds,       "DefVE: time limit" " (kept for compatibility; no effect)"},
        {kPre, "pp_cs",          &C::doStrengthen,       true,                    "Clause Strengthening"},
        {kPre, "pp_sat_bdj",     &C::satConflictBudget,  50000,   kPositive,      "conflict budget for the last sat solving"},
    };
    // clang-format on
    return *options;
}

}  // namespace

// Was -cs given? The parser keeps no such record, so parseOptions looks for
// it before the parser takes the arguments away.
static bool cacheSizeOnCommandLine = false;

Configuration::Configuration() {
    for (const ProgramOption& o : table()) o.store(*this);
    cacheSizeGiven = cacheSizeOnCommandLine;
}

// Covers the two word-valued options, whose choices a numeric range cannot express. Only the first
// problem is returned, the key before the engine; main prints it and exits with status 1.
std::string Configuration::check() const {
    // The comparison is exact and case-sensitive, so "Auto" is refused.
    if (keyMode != "auto" && keyMode != "visited" && keyMode != "residual" && keyMode != "graph")
        return "option -key: \"" + keyMode + "\" is not one of auto, visited, residual, graph";
    // chooseEngine compares against these same words and has no error branch: a word accepted here
    // but not handled there would mostly be treated like "auto". Extend both together.
    if (engineMode != "auto" && engineMode != "frontier" && engineMode != "graph" && engineMode != "search")
        return "option -engine: \"" + engineMode + "\" is not one of auto, frontier, graph, search";
    return std::string();
}

void parseOptions(int& argc, char** argv) {
    table();
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "-cs=", 4) == 0 || strncmp(argv[i], "--cs=", 5) == 0) cacheSizeOnCommandLine = true;
    Sat::parseOptions(argc, argv, true);
}

void resetOptions() {
    cacheSizeOnCommandLine = false;
    for (const ProgramOption& o : table()) o.reset();
}

}  // namespace Quodrel
