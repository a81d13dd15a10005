// Quodrel::Counter: the path-counting engine, a CDCL solver that walks the
// graph edge by edge from the source and sums path counts on a decision stack.
//   core/Counter.cpp    construction, load, graph index, import
//   core/preprocess.cpp preprocess (the bridge to the preprocessor and its output files)
//   core/search.cpp     count_main, findNextEdge, backtrack, cancelCurDL
//   core/backjump.cpp   analyzeMC and the conflict step
//   core/allpairs.cpp   count_main_all and the progress bar
//   core/result.cpp     countPaths, printStats, simplify
//   core/cache.h/.cpp   Cache and BitVec
#ifndef Quodrel_Counter_h
#define Quodrel_Counter_h

#include <gmpxx.h>

#include <cstdint>
#include <istream>

#include "core/Config.h"
#include "core/Instance.h"
#include "core/cache.h"
#include "preprocessor/Preprocessor.h"
#include "solver/Solver.h"

namespace Quodrel {

struct Decision {
    int trailStart;
    uint8_t branch;
    int pathIndex;
    mpz_class branchCount[2];
    bool counted[2];
};

class Counter : public Sat::Solver {
public:
    explicit Counter(Configuration& config);
    ~Counter() override;

    void load(std::istream& cnf, std::istream& map);
    bool preprocess();
    bool countPaths();
    void printStats();
    void import();
    void cancelCurDL();

    // ---- fields
    Vantrel::Preprocessor preprocessor;
    Instance instance;
    Cache cache;
    BitVec cacheKey;
    std::vector<Decision> decisionStack;
    Sat::vec<int> path;
    Sat::vec<Sat::Lit> unitLearnts;
    int jumpFloor;
    int simpLevel;
    bool backjumpOn;
    bool removeSatisfiedOn;
    bool restartOn;
    int state;
    bool sourceActive;
    int sourceVar;
    bool satisfiable;
    mpz_class count;

    struct CountingConfig {
        bool backjump;
        double bjThreshold;
        bool removeSatClauses;
        int removeSatisfiedThd;
        bool restart;
        bool useCache;
        int cacheSize;
        std::string ppOut;
        std::string mapOut;
        std::string graphOut;
        bool allPairs;
        bool progress;
    } config;

    uint64_t backjumps, nonAssertingConflicts, countRestarts, simpDbCount;
    double simpTime;
};

}  // namespace Quodrel

#endif
