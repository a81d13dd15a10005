// The program's options and the Configuration record built from them once
// the command line is parsed. Nothing reads the option objects afterwards.
#ifndef Quodrel_Config_h
#define Quodrel_Config_h

#include <string>

#include "search/CountingSettings.h"
#include "utils/Options.h"

namespace Quodrel {

extern Sat::IntOption opt_vs;
extern Sat::BoolOption opt_cache;
extern Sat::IntOption opt_cachesize;
extern Sat::BoolOption opt_bj;
extern Sat::DoubleOption opt_bj_thd;
extern Sat::BoolOption opt_simp;
extern Sat::IntOption opt_simp_thd;
extern Sat::BoolOption opt_restart;
extern Sat::StringOption opt_mapout;
extern Sat::StringOption opt_graphout;
extern Sat::BoolOption opt_allpairs;
extern Sat::BoolOption opt_progress;
extern Sat::StringOption opt_key;
extern Sat::StringOption opt_engine;
extern Sat::BoolOption opt_by_length;
extern Sat::StringOption opt_cube;
extern Sat::StringOption opt_cubes;
extern Sat::IntOption opt_cube_index;
extern Sat::StringOption opt_ppout;
extern Sat::IntOption opt_varlimit;
extern Sat::DoubleOption opt_pptimelim;
extern Sat::IntOption opt_pprep;
extern Sat::IntOption opt_ppverb;
extern Sat::BoolOption opt_ee;
extern Sat::IntOption opt_ee_varlim;
extern Sat::BoolOption opt_ve;
extern Sat::IntOption opt_vereps;
extern Sat::IntOption opt_dvereps;
extern Sat::BoolOption opt_vemore;
extern Sat::DoubleOption opt_dvetimelim;
extern Sat::BoolOption opt_cs;
extern Sat::IntOption opt_sat_bdj;

// The run's settings: the counting search's (with the preprocessor's), then
// the driver's own.
struct Configuration : public CountingSettings {
    std::string keyMode;  // "auto", "visited" or "graph"
    std::string engineMode;  // "auto", "frontier", "graph" or "search"
    bool byLength = false;   // print the paths of each length
    const char* cube;       // cube text, nullptr when not given (io/cube.h)
    const char* cubesFile;  // cubes file, nullptr when not given
    int cubeIndex;          // line of the cubes file, 0 when not given

    Configuration();  // from the current option values
    // Empty when every value is acceptable, else what is wrong.
    std::string check() const;  // from the current option values
};

}  // namespace Quodrel

#endif
