// See frontier/FrontierEngine.h.
//
// Pieces and their lower bound. The count of a split problem is a product
// (or a convolution by length truncated at the bound) of the pieces' counts,
// so it is only known once every piece is counted. Interrupted, the engine
// replaces each count it lacks by a lower bound of the same shape: the
// interrupted piece's complete paths by length (those its sweep finished),
// raised at the shortest crossing's length to its shortest paths where they
// are more (both are paths of that length, so the larger is still a lower
// bound, their sum is not); a piece not yet counted contributes its shortest
// paths. A path made of one lower-bound path per piece is a path of the
// count (the split's soundness argument), distinct choices give distinct
// paths, and the truncation drops those past the bound, so the combination
// never passes the count. Counting the pieces cheapest first makes the
// interrupted piece most likely the costliest, the others exact.
#include "frontier/FrontierEngine.h"

#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <string>

namespace Quodrel {

namespace {

// The pieces in counting order: bridges first, then by estimated cost.
std::vector<size_t> countingOrder(const FrontierSplit& split) {
    std::vector<size_t> order(split.pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto cost = [&](size_t i) { return split.pieces[i].bridge ? -1.0 : split.pieces[i].plan.cost; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost(a) < cost(b); });
    return order;
}

// acc becomes the paths through the pieces so far and one more piece whose
// paths are `lengths`: by length, truncated at `cap` lengths, or, without
// lengths, their number in [0].
void combine(std::vector<mpz_class>& acc, const std::vector<mpz_class>& lengths, bool byLength, size_t cap) {
    if (!byLength) {
        acc[0] *= lengths[0];
        return;
    }
    std::vector<mpz_class> next(std::min(cap, acc.size() + lengths.size() - 1));
    for (size_t x = 0; x < acc.size(); x++) {
        if (acc[x] == 0) continue;
        for (size_t y = 0; y < lengths.size() && x + y < next.size(); y++)
            if (lengths[y] != 0) next[x + y] += acc[x] * lengths[y];
    }
    acc.swap(next);
}

}  // namespace

FrontierEngine::FrontierEngine(const PathProblem& p, const FrontierPlan& pl, const FrontierEngineSettings& s,
                               volatile bool* interrupt)
    : plan(pl), settings(s), interruptFlag(interrupt), counter(p, s.budgetBytes, interrupt) {}

void FrontierEngine::startProgress() {
    if (!settings.progress) return;
    FILE* out = settings.progressOut != nullptr ? settings.progressOut : stderr;
    progress.reset(new Progress(out, isatty(fileno(out)) != 0, settings.progressClock));
    progress->withoutPaths();
    progress->start();
}

EngineResult FrontierEngine::count() {
    if (plan.split && !plan.split->whole) return countPieces();
    counter.plan = &plan;
    counter.wantByLength = settings.byLength;
    counter.threads = settings.threads;
    if (settings.chunkStates > 0) counter.chunkStates = settings.chunkStates;
    startProgress();
    counter.progress = progress.get();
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
    if (settings.chunkStates > 0) c.chunkStates = settings.chunkStates;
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
    const FrontierEngineFaults faults = settings.faults != nullptr ? *settings.faults : FrontierEngineFaults();
    countedPieces = true;
    startProgress();
    // acc: the paths through the pieces so far, by length (truncated at the
    // bound) or, without lengths, their number in acc[0].
    const bool byLength = settings.byLength || split.truncate;
    const size_t cap = faults.uncappedConvolution ? ~size_t(0) : static_cast<size_t>(split.maxLen) + 1;
    std::vector<mpz_class> acc(1, split.noPath ? 0 : 1);
    // A lower bound on a piece's paths without its count: its shortest
    // paths, raised to `partial` (the paths of an interrupted count) where
    // that is more.
    auto bound = [&](const FrontierPiece& piece, const std::vector<mpz_class>& partial) {
        const mpz_class shortest = shortestCrossings(piece, faults.shortestIgnoresClauses);
        std::vector<mpz_class> b = partial;
        const size_t at = byLength ? static_cast<size_t>(piece.minCross) : 0;
        if (b.size() <= at) b.resize(at + 1, 0);
        if (faults.partialPlusShortest)
            b[at] += shortest;
        else if (b[at] < shortest)
            b[at] = shortest;
        return b;
    };
    FrontierCounter::Status status = FrontierCounter::Status::Complete;
    const std::vector<size_t> order = countingOrder(split);
    for (size_t k = 0; k < order.size() && !split.noPath; k++) {
        std::vector<mpz_class> lengths;
        status = countPiece(split.pieces[order[k]], byLength, lengths);
        if (status == FrontierCounter::Status::OutOfBudget) break;
        if (status == FrontierCounter::Status::Complete) {
            combine(acc, lengths, byLength, cap);
            continue;
        }
        combine(acc, bound(split.pieces[order[k]], lengths), byLength, cap);
        for (size_t j = k + 1; j < order.size(); j++)
            combine(acc, bound(split.pieces[order[j]], std::vector<mpz_class>()), byLength, cap);
        break;
    }
    if (progress) progress->finish();
    progress.reset();
    if (status == FrontierCounter::Status::OutOfBudget)
        return EngineResult::gaveUp("the frontier tables would pass " + std::to_string(settings.budgetBytes >> 20) +
                                    " MB");
    EngineResult r;
    r.status = EngineResult::Status::Complete;
    if (status == FrontierCounter::Status::Interrupted) {
        if (!settings.quiet) {
            printf("c o !!! Interrupted !!!\n");
            fflush(stdout);
        }
        r.status = EngineResult::Status::Interrupted;
    }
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
