// FrontierEngine: the frontier counter (frontier/FrontierCounter.h) behind the
// engine contract (utils/Engine.h). It needs what the graph engine needs (a
// PathProblem that says everything the formula says) and the plan of
// estimateFrontierCost, or of planFrontierBlocks (frontier/FrontierBlocks.h):
// a plan that splits the problem into pieces is counted piece by piece, and
// the pieces' counts are multiplied, or convolved by length under a binding
// bound. Its state tables are bounded by a budget (each piece's in turn):
// when they would pass it, count gives up (saying so), and the driver counts
// with the next engine of its choice. The pieces are counted cheapest first
// (bridges, then by estimated cost), so that an interruption most likely
// comes in the costliest one with the others complete: the lower bound it
// gives then combines the complete pieces' counts, the interrupted piece's
// complete paths (or its shortest paths, where they are more) and the
// shortest paths of each piece not yet counted (shortestCrossings in
// frontier/FrontierBlocks.h), by length and truncated at the bound as the
// count would be.
#ifndef Quodrel_FrontierEngine_h
#define Quodrel_FrontierEngine_h

#include <cstddef>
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

// Deliberate faults in the combination of the pieces, for the tests to show
// that they are caught.
struct FrontierEngineFaults {
    bool shortestIgnoresClauses = false;  // an uncounted piece's shortest paths taken whatever its clauses say
    bool partialPlusShortest = false;     // an interrupted piece's complete paths added to its shortest ones
    bool uncappedConvolution = false;     // the pieces' lengths convolved past the bound
};

struct FrontierEngineSettings {
    uint64_t budgetBytes = 0;
    bool byLength = false;        // keep the count of each path length
    int threads = 1;              // threads sharing each level
    bool progress = false;        // progress lines on standard error
    FILE* progressOut = nullptr;  // default: standard error
    bool quiet = false;           // no log line while counting (an embedding caller)
    // For tests only: the progress lines' clock (the default: the steady
    // clock), the counter's states between two polls of the interrupt flag
    // (0: its default) and planted faults.
    Progress::Clock progressClock;
    size_t chunkStates = 0;
    const FrontierEngineFaults* faults = nullptr;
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
    // The progress lines, when asked for.
    void startProgress();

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
