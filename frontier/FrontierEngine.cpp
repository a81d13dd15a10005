// See frontier/FrontierEngine.h.
#include "frontier/FrontierEngine.h"

#include <unistd.h>

#include <string>

namespace Quodrel {

FrontierEngine::FrontierEngine(const PathProblem& p, const FrontierPlan& pl, const FrontierEngineSettings& s,
                               volatile bool* interrupt)
    : plan(pl), settings(s), interruptFlag(interrupt), counter(p, s.budgetBytes, interrupt) {}

EngineResult FrontierEngine::count() {
    counter.plan = &plan;
    counter.wantByLength = settings.byLength;
    counter.threads = settings.threads;
    if (settings.progress) {
        FILE* out = settings.progressOut != nullptr ? settings.progressOut : stderr;
        progress.reset(new Progress(out, isatty(fileno(out)) != 0));
        progress->withoutPaths();
        progress->start();
        counter.progress = progress.get();
    }
    EngineResult r;
    const bool complete = counter.count(r.count);
    if (progress) progress->finish();
    counter.progress = nullptr;
    progress.reset();
    if (counter.status == FrontierCounter::Status::OutOfBudget)
        return EngineResult::gaveUp("the frontier tables would pass " + std::to_string(settings.budgetBytes >> 20) +
                                    " MB");
    if (counter.status == FrontierCounter::Status::Interrupted && !settings.quiet) {
        printf("c o !!! Interrupted !!!\n");
        fflush(stdout);
    }
    r.status = complete ? EngineResult::Status::Complete : EngineResult::Status::Interrupted;
    r.byLength = counter.byLength;
    return r;
}

void FrontierEngine::printStats() {
    printf("c o [Statistics]\n");
    printf("c o frontier order        = %s (widest frontier %d, estimated cost %.3g)\n", plan.heuristic.c_str(),
           plan.maxFrontier, plan.cost);
    printf("c o frontier states       = %-11llu (most at one step)\n",
           static_cast<unsigned long long>(counter.maxStates));
    printf("c o frontier transitions  = %-11llu\n", static_cast<unsigned long long>(counter.transitions));
    printf("c o frontier tables       = %-6.2f MB\n", static_cast<double>(counter.peakBytes) / 1048576.0);
    printf("c o\n");
    fflush(stdout);
}

}  // namespace Quodrel
