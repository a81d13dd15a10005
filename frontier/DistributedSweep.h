// DistributedSweep: one frontier count spread over the ranks of a
// FrontierExchange (the method is described in frontier/FrontierCounter.cpp).
//
// Each state of a level is owned by one rank, chosen from its hash's top
// bits (the tables choose slots from the low 32 bits and keep tags from the
// bits just above them, so ownership and slot choice are independent). A
// level is done in rounds: each rank expands the next chunk of its own
// states with the moves of frontier/FrontierMoves.h, packs every successor
// for its owner (key words, then its count already multiplied and shifted,
// trimmed to the words it needs) and one all-to-all exchange delivers them;
// each rank adds what it receives into its share of the next level. The
// number of rounds of a level is the most any rank needs (agreed by a
// reduction), so the ranks that run out of states take part with empty
// buffers. The done states are owned like the others, so that every state
// of the one-process sweep exists on exactly one rank and the statistics
// (the largest level, the transitions) are the one-process figures.
//
// Counts are exact whatever the number of ranks: the sums are the same sums
// in another order, and a carry out of a count's top word widens that rank's
// table (a packed count may also be wider than the receiving table, which
// widens first). Memory per rank: its share of two levels plus the send and
// receive buffers of one round (about two successors per state of a chunk).
//
// Stops: after every round the ranks combine their reasons to stop (the
// interrupt flag, a table past this rank's budget) by a reduction, so they
// all stop at the same round with the same status; the paths completed so
// far are summed over the ranks, a lower bound as in one process.
// Threads are not used: each rank is one thread.
#ifndef Quodrel_DistributedSweep_h
#define Quodrel_DistributedSweep_h

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frontier/FrontierCounter.h"
#include "frontier/FrontierExchange.h"
#include "frontier/FrontierKey.h"
#include "frontier/FrontierLimbs.h"
#include "frontier/FrontierMoves.h"
#include "frontier/FrontierSweep.h"
#include "frontier/FrontierTable.h"
#include "frontier/SweepPlan.h"

namespace Quodrel {
namespace frontier {

template <int KW>
class DistributedSweep : public SweepBase {
public:
    // Takes the plan's tables.
    DistributedSweep(const FrontierPlan& plan, SweepPlan& sp, size_t lengths, FrontierCounter& owner,
                     volatile bool* interrupt, uint64_t budgetBytes, FrontierExchange& ex)
        : mv(plan.input, sp, owner.forgetSatisfiedClauses), stepCost(std::move(sp.stepCost)),
          seenAfter(std::move(sp.seenAfter)), lengths(lengths), owner(owner), interrupt(interrupt), ex(ex),
          me(ex.rank()), nRanks(std::max(1, ex.ranks())), chunk(std::max<size_t>(1, ex.chunkStates)),
          outBuf(static_cast<size_t>(nRanks)) {
        budget.limit = budgetBytes;
        for (FrontierTable<KW>& t : tables) t.attach(&budget);
        for (FrontierTable<KW>& t : doneTables) t.attach(&budget);
        for (int& r : relabel) r = -1;
    }

    FrontierCounter::Status run(std::vector<mpz_class>& out) override {
        FrontierTable<KW>* cur = &tables[0];
        FrontierTable<KW>* next = &tables[1];
        FrontierTable<KW>* curDone = &doneTables[0];
        FrontierTable<KW>* nextDone = &doneTables[1];
        curLen = 1;
        uint64_t stop = 0;
        if (!cur->open(curLen, 1, 0) || !curDone->open(curLen, 1, 0)) stop = kOutOfBudget;
        uint64_t k0[KW] = {};
        const uint64_t h0 = frontierHash(k0, KW);
        if (stop == 0 && ownerOf(h0) == me) {
            size_t at = cur->findOrInsert(k0, h0);
            if (at == FrontierTable<KW>::kFull)
                stop = kOutOfBudget;
            else
                cur->valueAt(at)[0] = 1;  // the empty set of items, length 0
        }
        ex.maxOverRanks(&stop, 1);
        if (stop) return stopWith(stop, *curDone, 0, out);
        cur->seal();
        curDone->seal();
        if (owner.progress && me == 0) owner.progress->start();
        double growth[3] = {2.0, 2.0, 2.0};
        uint64_t levelStates = 1;  // the states of the current level over all ranks
        for (size_t i = 0; i < mv.steps.size(); i++) {
            const uint64_t states = cur->size();
            const size_t width = std::max(curDone->limbCount(), cur->limbCount());
            const int kind = mv.steps[i].leaveA + mv.steps[i].leaveB;
            nextLen = std::min({lengths, curLen + 1, static_cast<size_t>(seenAfter[i])});
            const size_t expect = static_cast<size_t>(static_cast<double>(states) * growth[kind]);
            if (!next->open(nextLen, width, expect) || !nextDone->open(nextLen, width, curDone->size() + 1))
                stop = kOutOfBudget;
            // The rounds of this level: enough for the rank with the most
            // states, at least one for the done states.
            uint64_t agree[2] = {stop, std::max<uint64_t>(1, (cur->size() + chunk - 1) / chunk)};
            ex.maxOverRanks(agree, 2);
            if (agree[0]) return stopWith(agree[0], *curDone, i, out);
            const uint64_t rounds = agree[1];
            for (uint64_t r = 0; r < rounds; r++) {
                for (std::vector<uint64_t>& b : outBuf) b.clear();
                if (r == 0) expand(i, *curDone, 0, curDone->size(), true);
                const size_t from = std::min<size_t>(cur->size(), static_cast<size_t>(r) * chunk);
                const size_t to = std::min(cur->size(), from + chunk);
                expand(i, *cur, from, to, false);
                ex.allToAll(outBuf, inBuf);
                if (!insert(inBuf, *next, *nextDone)) stop = kOutOfBudget;
                cur->releaseBefore(to);
                if (stop == 0 && *interrupt) stop = kInterrupted;
                ex.maxOverRanks(&stop, 1);
                if (stop) return stopWith(stop, *curDone, i, out);
                if (owner.progress && me == 0)
                    owner.progress->maybeReportSweep([&] {
                        Progress::SweepFigures f;
                        f.item = i;
                        f.items = mv.steps.size();
                        f.shareDone = shareDone(i, static_cast<size_t>(r), static_cast<size_t>(rounds));
                        f.states = levelStates;
                        return f;
                    });
            }
            cur->release();
            next->seal();
            nextDone->seal();
            std::swap(cur, next);
            std::swap(curDone, nextDone);
            curLen = nextLen;
            uint64_t sizes[2] = {cur->size(), curDone->size()};
            ex.sumOverRanks(sizes, 2);
            levelStates = sizes[0] + sizes[1];
            owner.maxStates = std::max<uint64_t>(owner.maxStates, levelStates);
            growth[kind] = std::min(2.0, std::max(0.25, 1.02 * static_cast<double>(cur->size()) /
                                                            static_cast<double>(std::max<uint64_t>(1, states))));
        }
        finishStatistics(*curDone);
        collectOverRanks(*curDone, mv.steps.size(), out);
        return FrontierCounter::Status::Complete;
    }

    uint64_t transitions() const override { return totalTransitions; }

private:
    // Reasons to stop, combined by their maximum: running out of budget
    // outweighs an interruption (the caller then counts with another engine).
    static constexpr uint64_t kInterrupted = 1, kOutOfBudget = 2;

    // The owner of a state: from the hash's top bits.
    int ownerOf(uint64_t h) const { return static_cast<int>(((h >> 32) * static_cast<uint64_t>(nRanks)) >> 32); }

    FrontierCounter::Status stopWith(uint64_t stop, const FrontierTable<KW>& done, size_t level,
                                     std::vector<mpz_class>& out) {
        finishStatistics(done);
        collectOverRanks(done, level, out);
        return stop == kOutOfBudget ? FrontierCounter::Status::OutOfBudget : FrontierCounter::Status::Interrupted;
    }

    // The statistics over all ranks: transitions and table bytes summed,
    // the widest count.
    void finishStatistics(const FrontierTable<KW>& done) {
        uint64_t sums[2] = {localTransitions, budget.peak};
        ex.sumOverRanks(sums, 2);
        totalTransitions = sums[0];
        owner.peakBytes = sums[1];
        uint64_t words = done.limbCount();
        ex.maxOverRanks(&words, 1);
        owner.valueWords = static_cast<int>(words);
    }

    // The paths of the done states before item `level` on every rank, by
    // length, into `out` (the same on every rank).
    void collectOverRanks(const FrontierTable<KW>& done, size_t level, std::vector<mpz_class>& out) {
        std::vector<mpz_class> mine(out.size());
        mv.collect(done, level, mine);
        std::vector<uint64_t> words;
        for (const mpz_class& x : mine) {
            const size_t n = (mpz_sizeinbase(x.get_mpz_t(), 2) + 63) / 64;
            words.push_back(n);
            const size_t at = words.size();
            words.resize(at + n);
            size_t written = 0;
            mpz_export(words.data() + at, &written, -1, sizeof(uint64_t), 0, 0, x.get_mpz_t());
            std::fill(words.begin() + static_cast<std::ptrdiff_t>(at + written), words.end(), 0);
        }
        std::vector<std::vector<uint64_t>> all;
        ex.gatherAll(words, all);
        mpz_class v;
        for (const std::vector<uint64_t>& w : all) {
            size_t at = 0;
            for (size_t l = 0; l < out.size() && at < w.size(); l++) {
                const size_t n = w[at++];
                limbsToMpz(w.data() + at, n, v);
                out[l] += v;
                at += n;
            }
        }
    }

    double shareDone(size_t i, size_t c, size_t n) const {
        if (stepCost.empty() || stepCost.back() <= 0) return 0;
        double before = i ? stepCost[i - 1] : 0;
        double within = n ? static_cast<double>(c) / static_cast<double>(n) : 0;
        return (before + (stepCost[i] - before) * within) / stepCost.back();
    }

    // A successor packed for its owner: its key, a word with its count's
    // width and whether it is done, then nextLen numbers of that width (the
    // source count times `mult`, moved up by `shift` lengths).
    void emit(const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs, uint64_t mult, int shift) {
        if (lengths == 1) shift = 0;  // lengths not kept: one count for all
        if (shift && nextLen == curLen && !keepsBelowTop(val, srcLimbs, curLen)) return;
        const uint64_t h = frontierHash(k, KW);
        const int dest = ownerOf(h);
        const FrontierExchange::Fault fault = ex.plantedFault;
        if (fault == FrontierExchange::Fault::DropForeign && dest != me && (++planted & 3) == 0) return;
        pack(outBuf[static_cast<size_t>(dest)], e, k, val, srcLimbs, mult, static_cast<size_t>(shift));
        if (fault == FrontierExchange::Fault::KeepForeign && dest != me)
            pack(outBuf[static_cast<size_t>(me)], e, k, val, srcLimbs, mult, static_cast<size_t>(shift));
    }

    void pack(std::vector<uint64_t>& b, const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs,
              uint64_t mult, size_t shift) const {
        const size_t wide = srcLimbs + (mult != 1);
        const size_t at = b.size();
        b.resize(at + KW + 1 + nextLen * wide, 0);
        uint64_t* p = b.data() + at;
        for (int j = 0; j < KW; j++) p[j] = k[j];
        uint64_t* v = p + KW + 1;
        size_t used = 1;
        for (size_t l = 0; l < curLen && l + shift < nextLen; l++) {
            uint64_t* d = v + (l + shift) * wide;
            addScaledLimbs(d, wide, val + l * srcLimbs, srcLimbs, mult);  // no carry: `wide` words hold the product
            for (size_t j = wide; j > used; j--)
                if (d[j - 1] != 0) {
                    used = j;
                    break;
                }
        }
        if (used < wide) {  // the top words are zero at every length: send only `used` words each
            for (size_t l = 1; l < nextLen; l++)
                for (size_t j = 0; j < used; j++) v[l * used + j] = v[l * wide + j];
            b.resize(at + KW + 1 + nextLen * used);
        }
        p[KW] = static_cast<uint64_t>(used) | (e.done ? kDoneBit : 0);
    }

    void expand(size_t i, const FrontierTable<KW>& t, size_t from, size_t to, bool done) {
        if (from >= to) return;
        mv.expand(i, t, from, to, done, relabel,
                  [&](const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs, uint64_t mult,
                      int shift) { emit(e, k, val, srcLimbs, mult, shift); });
        localTransitions += to - from;
    }

    // Adds the received successors into the next level (the done ones into
    // its done table), a batch at a time with the probes prefetched first
    // so that their cache misses overlap. False past the budget.
    bool insert(const std::vector<uint64_t>& in, FrontierTable<KW>& next, FrontierTable<KW>& nextDone) const {
        constexpr size_t kBatch = 32;
        // The successors are added in the order they arrive: by sender, and
        // from each in the order its parents were read. Sorting them by key
        // first (so that neighbours in the table are alike) cost more than
        // it saved: grid 13, 4 ranks, 6.5 to 7.2 s per rank against 6.0 to
        // 6.7 s; and so did an owner chosen from the frontier's shape
        // instead of the hash, so that alike states meet on one rank (14 s).
        size_t rec[kBatch];
        uint64_t hash[kBatch];
        size_t pos = 0;
        while (pos < in.size()) {
            size_t n = 0;
            for (; n < kBatch && pos < in.size(); n++) {
                rec[n] = pos;
                hash[n] = frontierHash(in.data() + pos, KW);
                const uint64_t meta = in[pos + KW];
                (meta & kDoneBit ? nextDone : next).prefetch(hash[n]);
                pos += KW + 1 + nextLen * static_cast<size_t>(meta & kWidthMask);
            }
            for (size_t j = 0; j < n; j++) {
                const uint64_t* p = in.data() + rec[j];
                const uint64_t meta = p[KW];
                FrontierTable<KW>& t = meta & kDoneBit ? nextDone : next;
                const size_t w = static_cast<size_t>(meta & kWidthMask);
                const size_t at = t.findOrInsert(p, hash[j]);
                if (at == FrontierTable<KW>::kFull) return false;
                while (t.limbCount() < w)
                    if (!t.widen()) return false;
                const uint64_t* v = p + KW + 1;
                for (size_t l = 0; l < nextLen; l++) {
                    const size_t dl = t.limbCount();
                    uint64_t* d = t.valueAt(at) + l * dl;
                    const uint64_t carry = addScaledLimbs(d, dl, v + l * w, w, 1);
                    if (carry == 0 || owner.dropCarries) continue;
                    if (!t.widen()) return false;
                    t.valueAt(at)[l * (dl + 1) + dl] = carry;
                }
            }
        }
        return true;
    }

    static constexpr uint64_t kDoneBit = 1ull << 32;
    static constexpr uint64_t kWidthMask = kDoneBit - 1;

    const FrontierMoves<KW> mv;
    std::vector<double> stepCost;  // per step: its estimated share of the work
    std::vector<int> seenAfter;    // per step: the vertices met up to it
    size_t lengths;                  // the most lengths kept: 1, or the bound + 1
    size_t curLen = 1, nextLen = 1;  // the lengths kept by the current and the next level
    FrontierCounter& owner;
    volatile bool* interrupt;
    FrontierExchange& ex;
    int me, nRanks;
    size_t chunk;
    FrontierBudget budget;
    FrontierTable<KW> tables[2];
    FrontierTable<KW> doneTables[2];
    std::vector<std::vector<uint64_t>> outBuf;  // by destination rank
    std::vector<uint64_t> inBuf;
    int relabel[kRelabelSize];
    uint64_t localTransitions = 0, totalTransitions = 0;
    uint64_t planted = 0;  // successors the planted fault has looked at
};

}  // namespace frontier
}  // namespace Quodrel

#endif
