// See frontier/FrontierEngine.h.
#include "frontier/FrontierEngine.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace Quodrel {

FrontierEngine::FrontierEngine(const PathProblem& p, const FrontierPlan& pl, const FrontierEngineSettings& s,
                               volatile bool* interrupt)
    : plan(pl), settings(s), interruptFlag(interrupt), counter(p, s.budgetBytes, interrupt) {}

EngineResult FrontierEngine::count() {
    if (plan.split && !plan.split->whole) return countPieces();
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

FrontierCounter::Status FrontierEngine::countPiece(const FrontierPiece& piece, bool byLength,
                                                   std::vector<mpz_class>& lengths) {
    if (piece.bridge) {
        lengths.assign(byLength ? 2 : 1, 0);
        lengths.back() = static_cast<unsigned long>(piece.bridgeArcs);
        return FrontierCounter::Status::Complete;
    }
    FrontierCounter c(piece.problem, settings.budgetBytes, interruptFlag);
    c.plan = &piece.plan;
    c.wantByLength = byLength;
    c.threads = settings.threads;
    c.progress = progress.get();
    mpz_class total;
    c.count(total);
    pieceTransitions += c.transitions;
    pieceMaxStates = std::max(pieceMaxStates, c.maxStates);
    piecePeakBytes = std::max(piecePeakBytes, c.peakBytes);
    if (byLength) lengths = c.byLength;
    else lengths.assign(1, total);
    return c.status;
}

EngineResult FrontierEngine::countPieces() {
    const FrontierSplit& split = *plan.split;
    countedPieces = true;
    if (settings.progress) {
        FILE* out = settings.progressOut != nullptr ? settings.progressOut : stderr;
        progress.reset(new Progress(out, isatty(fileno(out)) != 0));
        progress->withoutPaths();
        progress->start();
    }
    // acc: the paths through the pieces so far, by length (truncated at the
    // bound) or, without lengths, their number in acc[0].
    const bool byLength = settings.byLength || split.truncate;
    std::vector<mpz_class> acc(1, split.noPath ? 0 : 1);
    FrontierCounter::Status status = FrontierCounter::Status::Complete;
    for (size_t i = 0; i < split.pieces.size() && !split.noPath; i++) {
        std::vector<mpz_class> lengths;
        status = countPiece(split.pieces[i], byLength, lengths);
        if (status != FrontierCounter::Status::Complete) break;
        if (!byLength) {
            acc[0] *= lengths[0];
            continue;
        }
        const size_t cap = static_cast<size_t>(split.maxLen) + 1;
        std::vector<mpz_class> next(std::min(cap, acc.size() + lengths.size() - 1));
        for (size_t x = 0; x < acc.size(); x++) {
            if (acc[x] == 0) continue;
            for (size_t y = 0; y < lengths.size() && x + y < next.size(); y++)
                if (lengths[y] != 0) next[x + y] += acc[x] * lengths[y];
        }
        acc.swap(next);
    }
    if (progress) progress->finish();
    progress.reset();
    if (status == FrontierCounter::Status::OutOfBudget)
        return EngineResult::gaveUp("the frontier tables would pass " + std::to_string(settings.budgetBytes >> 20) +
                                    " MB");
    EngineResult r;
    if (status == FrontierCounter::Status::Interrupted) {
        if (!settings.quiet) {
            printf("c o !!! Interrupted !!!\n");
            fflush(stdout);
        }
        r.status = EngineResult::Status::Interrupted;
        r.count = 0;  // a lower bound: the pieces not yet counted are unknown
        return r;
    }
    r.status = EngineResult::Status::Complete;
    r.count = 0;
    for (const mpz_class& x : acc) r.count += x;
    if (settings.byLength) {
        r.byLength.assign(static_cast<size_t>(split.lengthOffset), 0);
        r.byLength.insert(r.byLength.end(), acc.begin(), acc.end());
        while (r.byLength.size() > 1 && r.byLength.back() == 0) r.byLength.pop_back();
    }
    return r;
}

void FrontierEngine::printStats() {
    printf("c o [Statistics]\n");
    printf("c o frontier order        = %s (widest frontier %d, estimated cost %.3g)\n", plan.heuristic.c_str(),
           plan.maxFrontier, plan.cost);
    const uint64_t states = countedPieces ? pieceMaxStates : counter.maxStates;
    const uint64_t transitions = countedPieces ? pieceTransitions : counter.transitions;
    const uint64_t peak = countedPieces ? piecePeakBytes : counter.peakBytes;
    printf("c o frontier states       = %-11llu (most at one step)\n", static_cast<unsigned long long>(states));
    printf("c o frontier transitions  = %-11llu\n", static_cast<unsigned long long>(transitions));
    printf("c o frontier tables       = %-6.2f MB\n", static_cast<double>(peak) / 1048576.0);
    printf("c o\n");
    fflush(stdout);
}

}  // namespace Quodrel
