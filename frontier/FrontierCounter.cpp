// Counting simple paths by frontier-based search.
//
// The items (arcs, or undirected edges) are decided one at a time in a fixed
// order, used or not. After item i, a set of used items is summarised by its
// configuration on the frontier (the vertices with both decided and
// undecided items): for each frontier vertex whether it is untouched, full,
// or the end of a path fragment, and which frontier vertex is the fragment's
// other end (a label shared by the two ends), or that the other end already
// left the frontier as the path's start (or end). Two partial sets with the
// same configuration extend in exactly the same ways: what the undecided
// items may do depends only on the degrees and the fragment pairing of the
// frontier vertices, since every other vertex is finished. So each level
// keeps one count per configuration, and the next level adds each count into
// the configurations its two choices lead to.
//
// Directed items: a vertex takes at most one arc in and one out; a fragment
// has a tail (no arc in yet) and a head (no arc out yet); an arc from a
// fragment's head to its own tail would close a cycle and is refused. A tail
// that leaves the frontier becomes the start (it must be allowed to start,
// and no start may be placed yet), a head the end. When a fragment's two
// ends are both placed the path is complete: every other frontier vertex
// must be untouched or full (else a second fragment would be left over), and
// the state becomes the single "done" state in which no further item may be
// used. Undirected edges: the same with degrees up to 2 and no orientation;
// an end that leaves is of type A (an allowed start) or B, and a complete
// path counts once per A end (its directed versions from allowed starts).
//
// Side clauses: a clause is open from its first item to its last; the state
// holds one bit per open clause, set once a literal is satisfied; a clause
// that closes with its bit clear kills the state. Length bounds: each state
// holds a vector of counts by the number of used items, truncated at the
// bound; using an item shifts the vector by one. The used items of a state
// form vertex-disjoint paths, fewer than the vertices met so far, and there
// are at most i before item i: a level keeps only the lengths below both
// (and the bound). Under a binding bound a state none of whose lengths
// leaves room for the arcs it still needs is dropped (frontier/FrontierGaps.h).
//
// Counts: multi-word integers, as wide as the partition's largest count
// needs: an addition that carries out of the top word widens that table by
// one word and puts the carry there, so counts are always exact and no level
// is ever redone. Keys pack the frontier codes and the clause bits into KW
// words (KW <= 4). The done states (a path complete, no item may be used any
// more; they differ only in clause bits) are kept in a table of their own:
// the paths they hold are counted so far, a lower bound whenever the sweep
// stops, and the frontier keys need no done bit.
//
// Cost: per level, one decode, up to two successor encodings and hash
// insertions per state, O(frontier) each. Memory: a state costs its key and
// its count, (KW + lengths * limbs) words, plus its index slots while its
// level is built, and exactly its words once the level is sealed
// (frontier/FrontierTable.h). The level being read is given back as it is
// read (one thread: from the front, in whole huge pages; several: by
// partition), so the peak is close to one sealed level plus the one being
// built, not two built ones.
//
// Threads: each expands a consecutive range of the current level, in order,
// into a table of its own, so that a table holds its states in the order one
// thread would have made them; the tables are then merged in parallel by
// hash part, a state met in several keeping its first occurrence with the
// counts of all (frontier/FrontierMerge.h). The sums are exact, so the count
// does not depend on the number of threads nor on the order of the
// additions.
//
// Processes: with an exchange installed (frontier/FrontierExchange.h) the
// levels are spread over its ranks by state hash instead
// (frontier/DistributedSweep.h); the statistics are those of all ranks.
#include "frontier/FrontierCounter.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "frontier/DistributedSweep.h"
#include "frontier/FrontierExchange.h"
#include "frontier/FrontierSweep.h"
#include "frontier/SweepPlan.h"

namespace Quodrel {

using frontier::SweepBase;
using frontier::SweepPlan;

namespace {

constexpr int kMaxThreads = 64;

// The sweep for a key of sp.keyWords words; takes the plan's tables. With
// an exchange, the distributed sweep over its ranks.
std::unique_ptr<SweepBase> makeSweep(const FrontierPlan& pl, SweepPlan& sp, size_t lengths, FrontierCounter& owner,
                                     volatile bool* interrupt, uint64_t budget, int threads,
                                     FrontierExchange* exchange) {
    std::unique_ptr<SweepBase> sweep;
    auto build = [&](auto words) {
        constexpr int KW = decltype(words)::value;
        if (exchange != nullptr)
            sweep.reset(new frontier::DistributedSweep<KW>(pl, sp, lengths, owner, interrupt, budget, *exchange));
        else
            sweep.reset(new frontier::Sweep<KW>(pl, sp, lengths, owner, interrupt, budget, threads));
    };
    switch (sp.keyWords) {
        case 1: build(std::integral_constant<int, 1>()); break;
        case 2: build(std::integral_constant<int, 2>()); break;
        case 3: build(std::integral_constant<int, 3>()); break;
        default: build(std::integral_constant<int, 4>()); break;
    }
    return sweep;
}

}  // namespace

FrontierCounter::FrontierCounter(const PathProblem& p, uint64_t budgetBytes, volatile bool* interrupt)
    : prob(p), budget(budgetBytes), interruptFlag(interrupt) {}

bool FrontierCounter::count(mpz_class& result) {
    result = 0;
    status = Status::Complete;
    FrontierPlan own;
    if (!plan) own = estimateFrontierCost(prob);
    const FrontierPlan& pl = plan ? *plan : own;
    const FrontierInput& in = pl.input;
    undirected = in.undirected;
    maxFrontier = pl.maxFrontier;

    // Lengths kept: the vector is needed under a binding bound or on request.
    const bool frontier = !in.infeasible && in.maxLen >= 1 && !pl.itemOrder.empty();
    size_t lengths = 1;
    int longest = std::max(0, std::min(in.maxLen, in.liveVertices - 1));
    if (frontier && (wantByLength || in.maxLen < in.liveVertices - 1)) lengths = static_cast<size_t>(longest) + 1;
    std::vector<mpz_class> counted(lengths);

    if (frontier) {
        SweepPlan sp;
        const bool fits = frontier::planSweep(pl, sp);
        sp.gapSlack = gapSlack;
        keyWords = sp.keyWords;
        if (!fits) {
            status = Status::OutOfBudget;
            result = 0;
            byLength.clear();
            return false;
        }
        const int nThreads = std::max(1, std::min(threads, kMaxThreads));
        std::unique_ptr<SweepBase> sweep =
            makeSweep(pl, sp, lengths, *this, interruptFlag, budget, nThreads, installedFrontierExchange());
        status = sweep->run(counted);
        transitions = sweep->transitions();
        if (progress) progress->finish();
    }

    // The total, and by length with the prefix in front.
    size_t total = static_cast<size_t>(in.lengthOffset) + lengths;
    byLength.assign(wantByLength ? total : 0, 0);
    if (!in.infeasible) {
        result = static_cast<unsigned long>(in.fixedPaths);
        if (wantByLength) byLength[static_cast<size_t>(in.lengthOffset)] += static_cast<unsigned long>(in.fixedPaths);
    }
    for (size_t l = 0; l < counted.size(); l++) {
        result += counted[l];
        if (wantByLength) byLength[static_cast<size_t>(in.lengthOffset) + l] += counted[l];
    }
    if (wantByLength)
        while (byLength.size() > 1 && byLength.back() == 0) byLength.pop_back();
    return status == Status::Complete;
}

}  // namespace Quodrel
