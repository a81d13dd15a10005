// FrontierEngine: the frontier counter (frontier/FrontierCounter.h) behind the
// engine contract (utils/Engine.h). It needs what the graph engine needs (a
// PathProblem that says everything the formula says) and the plan of
// estimateFrontierCost. Its state tables are bounded by a budget: when they
// would pass it, count gives up (saying so), and the driver counts with the
// next engine of its choice.
#ifndef Quodrel_FrontierEngine_h
#define Quodrel_FrontierEngine_h

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "frontier/FrontierCounter.h"
#include "frontier/FrontierOrder.h"
#include "graph/PathProblem.h"
#include "utils/Engine.h"
#include "utils/Progress.h"

namespace Quodrel {

struct FrontierEngineSettings {
    uint64_t budgetBytes = 0;
    bool byLength = false;        // keep the count of each path length
    int threads = 1;              // threads sharing each level
    bool progress = false;        // progress lines on standard error
    FILE* progressOut = nullptr;  // default: standard error
    bool quiet = false;           // no log line while counting (an embedding caller)
};

class FrontierEngine : public Engine {
public:
    FrontierEngine(const PathProblem& p, const FrontierPlan& plan, const FrontierEngineSettings& s,
                   volatile bool* interrupt);
    EngineResult count() override;
    void printStats() override;

private:
    const FrontierPlan& plan;
    FrontierEngineSettings settings;
    volatile bool* interruptFlag;
    FrontierCounter counter;
    std::unique_ptr<Progress> progress;
};

}  // namespace Quodrel

#endif
