// FrontierEngine: the frontier counter (frontier/FrontierCounter.h) behind the
// engine contract (utils/Engine.h). It needs what the graph engine needs (a
// PathProblem that says everything the formula says) and the plan of
// estimateFrontierCost, or of planFrontierBlocks (frontier/FrontierBlocks.h):
// a plan that splits the problem into pieces is counted piece by piece, and
// the pieces' counts are multiplied, or convolved by length under a binding
// bound. Its state tables are bounded by a budget (each piece's in turn):
// when they would pass it, count gives up (saying so), and the driver counts
// with the next engine of its choice. Interrupted while counting pieces, the
// lower bound it gives is 0.
#ifndef Quodrel_FrontierEngine_h
#define Quodrel_FrontierEngine_h

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "frontier/FrontierBlocks.h"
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
    // The pieces of plan.split, one counter each.
    EngineResult countPieces();
    // Counts one piece by length (or only its total, in lengths[0]).
    FrontierCounter::Status countPiece(const FrontierPiece& piece, bool byLength, std::vector<mpz_class>& lengths);

    const FrontierPlan& plan;
    FrontierEngineSettings settings;
    volatile bool* interruptFlag;
    FrontierCounter counter;
    std::unique_ptr<Progress> progress;
    // Pieces: their statistics together (sum of transitions, the largest
    // table and state count).
    uint64_t pieceTransitions = 0, pieceMaxStates = 0, piecePeakBytes = 0;
    bool countedPieces = false;
};

}  // namespace Quodrel

#endif
