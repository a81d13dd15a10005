// GraphEngine: the graph engine (graph/GraphCounter.h) behind the engine
// contract (utils/Engine.h). It needs a PathProblem (graph/PathProblem.h)
// that says everything the formula says: the driver runs it only on formulas
// whose map declares a plain path encoding, with side clauses over arcs at
// most. The count runs on a thread of its own whose stack is sized for the
// engine's recursion, while the calling thread waits; when that thread
// cannot be started, count gives up (saying so) and the driver counts with
// the next engine of its choice.
#ifndef Quodrel_GraphEngine_h
#define Quodrel_GraphEngine_h

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "graph/GraphCounter.h"
#include "graph/PathProblem.h"
#include "utils/Engine.h"
#include "utils/Progress.h"

namespace Quodrel {

struct GraphEngineSettings {
    bool useCache = true;
    uint64_t cacheBytes = 0;
    bool byLength = false;      // count the paths of each length too
    bool progress = false;      // progress lines (all-pairs: the source bar on standard output)
    FILE* progressOut = nullptr;  // default: standard error
    bool quiet = false;           // no log line while counting (an embedding caller)
};

class GraphEngine : public Engine {
public:
    GraphEngine(const PathProblem& p, const GraphEngineSettings& s, volatile bool* interrupt);
    EngineResult count() override;
    void printStats() override;
    const GraphCounter& counter() const { return engine; }

private:
    // The interrupted line, or the all-pairs bar at 100 %.
    void printEndLines() const;

    const PathProblem& prob;
    GraphEngineSettings settings;
    volatile bool* interruptFlag;
    GraphCounter engine;
    std::unique_ptr<Progress> progress;
    int lastSource = 0;
};

}  // namespace Quodrel

#endif
