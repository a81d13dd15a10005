// The counting search's settings, then (inherited) the preprocessor's block.
// The driver fills them from the options (app/Config.h).
#ifndef Quodrel_CountingSettings_h
#define Quodrel_CountingSettings_h

#include <string>

#include "preprocessor/Settings.h"

namespace Quodrel {

struct CountingSettings : public Vantrel::PreprocessorSettings {
    bool backjump = false;
    double bjThreshold = 0;
    bool removeSatClauses = false;
    int removeSatisfiedThd = 0;
    bool restart = false;
    bool useCache = true;
    int cacheSize = 0;  // megabytes
    std::string ppOut = "NULL";
    std::string mapOut = "NULL";
    std::string graphOut = "NULL";  // the simplified graph, "p di_edge" (io/GraphMap.cpp)
    bool allPairs = false;
    bool progress = false;
};

}  // namespace Quodrel

#endif
