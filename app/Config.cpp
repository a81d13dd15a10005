// Registration of the program's options, in listing order, and the
// Configuration record built from their values.
#include "app/Config.h"

#include <cfloat>

namespace Quodrel {

using Sat::BoolOption;
using Sat::DoubleOption;
using Sat::DoubleRange;
using Sat::IntOption;
using Sat::IntRange;
using Sat::StringOption;

static const char* cat = "Quodrel -- MAIN";
static const char* catpp = "Quodrel -- Preprocessor";

IntOption opt_vs(cat, "vs", "Variable Selection Heuristics", 1, IntRange(0, 1));
BoolOption opt_cache(cat, "cc", "Use cache", true);
IntOption opt_cachesize(cat, "cs", "Maximum component cache size (MB) (not strict)", 4000, IntRange(1, INT32_MAX));
BoolOption opt_bj(cat, "bj", "Backjumping", false);
DoubleOption opt_bj_thd(cat, "bjthd", "Backjumping threshold", 0.5, DoubleRange(0, false, 1, false));
BoolOption opt_simp(cat, "rmvsatcl", "Remove satisfied clauses", true);
IntOption opt_simp_thd(cat, "rmvsatclthd", "Threshold of removing satisfied clauses", 2, IntRange(0, INT32_MAX));
BoolOption opt_restart(cat, "restart", "Restarting", false);
StringOption opt_mapout(cat, "mapout", "Outfile for map between the original input and the preprocessed one.",
                        "NULL");
StringOption opt_graphout(cat, "gout", "Outfile for graph.", "NULL");
BoolOption opt_allpairs(cat, "allpairs", "Count paths of all pairs", false);
BoolOption opt_progress(cat, "progress", "Progress bar for allpairs counting", false);
StringOption opt_key(cat, "key",
                     "Cache key: auto (graph key when the map declares a plain path encoding of the CNF), "
                     "visited, or graph (you vouch that the CNF is a plain path encoding)",
                     "auto");
StringOption opt_engine(cat, "engine",
                        "Engine for a formula that declares a plain path encoding: auto (chosen by the "
                        "frontier's cost estimate), frontier, graph, or search (the counting search)",
                        "auto");
BoolOption opt_by_length(cat, "by-length", "Also print the number of paths of each length ('c o length K: N')",
                         false);
StringOption opt_cube(cat, "cube", "Count only the paths that agree with these graph literals (e.g. 3,-7,12)");
StringOption opt_cubes(cat, "cubes", "File of cubes, one per line (with -cube-index)");
IntOption opt_cube_index(cat, "cube-index", "Count the cube on this line of the -cubes file (from 1)", 0,
                         IntRange(0, INT32_MAX));

StringOption opt_ppout(catpp, "ppout", "Outfile for Simplified CNF", "NULL");
IntOption opt_varlimit(catpp, "varlim", "limit on #Vars in Preprocessing.", 200000, IntRange(0, INT32_MAX));
DoubleOption opt_pptimelim(catpp, "pptimelim", "Time threshold of preprocessing (not precise).", 120,
                           DoubleRange(0, true, DBL_MAX, true));
IntOption opt_pprep(catpp, "ppreps", "#reps of the main loop of preprocessing.", 20, IntRange(1, INT32_MAX));
IntOption opt_ppverb(catpp, "ppverb", "Preprocessing verbosity level (0=some, 1=more).", 0, IntRange(0, 1));
BoolOption opt_ee(catpp, "pp_ee", "Use equivalent literal elimination.", true);
IntOption opt_ee_varlim(catpp, "ee-varlim", "limit on #Vars in equivalent literal elimination.", 150000,
                        IntRange(0, INT32_MAX));
BoolOption opt_ve(catpp, "pp_ve", "Use variable elimination.", true);
IntOption opt_vereps(catpp, "ve_reps", "VE: the number of repetitions", 400, IntRange(0, INT32_MAX));
IntOption opt_dvereps(catpp, "dve_reps", "DefVE: the number of repetitions", 10, IntRange(0, INT32_MAX));
BoolOption opt_vemore(catpp, "ve_more", "VE: target more variables", true);
DoubleOption opt_dvetimelim(catpp, "dve_timelim", "DefVE: time limit", 60, DoubleRange(0, true, DBL_MAX, true));
BoolOption opt_cs(catpp, "pp_cs", "Clause Strengthening", true);
IntOption opt_sat_bdj(catpp, "pp_sat_bdj", "conflict budget for the last sat solving", 50000, IntRange(1, INT32_MAX));

Configuration::Configuration() {
    backjump = opt_bj;
    bjThreshold = opt_bj_thd;
    removeSatClauses = opt_simp;
    removeSatisfiedThd = opt_simp_thd;
    restart = opt_restart;
    useCache = opt_cache;
    cacheSize = opt_cachesize;
    ppOut = static_cast<const char*>(opt_ppout);
    mapOut = static_cast<const char*>(opt_mapout);
    graphOut = static_cast<const char*>(opt_graphout);
    allPairs = opt_allpairs;
    progress = opt_progress;
    keyMode = static_cast<const char*>(opt_key);
    engineMode = static_cast<const char*>(opt_engine);
    byLength = opt_by_length;
    cube = opt_cube;
    cubesFile = opt_cubes;
    cubeIndex = opt_cube_index;

    varLimit = opt_varlimit;
    timeLimit = opt_pptimelim;
    reps = static_cast<double>(static_cast<int>(opt_pprep));
    verb = opt_ppverb;
    satConflictBudget = static_cast<int64_t>(static_cast<int>(opt_sat_bdj));
    doEquiv = opt_ee;
    equivVarLimit = opt_ee_varlim;
    doElim = opt_ve;
    veReps = opt_vereps;
    dveReps = opt_dvereps;
    veMore = opt_vemore;
    dveTimeLimit = opt_dvetimelim;
    doStrengthen = opt_cs;
}

std::string Configuration::check() const {
    if (keyMode != "auto" && keyMode != "visited" && keyMode != "graph")
        return "option -key: \"" + keyMode + "\" is not one of auto, visited, graph";
    if (engineMode != "auto" && engineMode != "frontier" && engineMode != "graph" && engineMode != "search")
        return "option -engine: \"" + engineMode + "\" is not one of auto, frontier, graph, search";
    return std::string();
}

}  // namespace Quodrel
