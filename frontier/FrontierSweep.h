// Sweep: one frontier count in one process (the method is described in
// frontier/FrontierCounter.cpp): the levels item by item, each expanded by
// the moves of frontier/FrontierMoves.h into the next level's tables, by
// one thread or by several sharing the level: each then expands a
// consecutive range of it into a table of its own, and the tables are
// merged (frontier/FrontierMerge.h).
#ifndef Quodrel_FrontierSweep_h
#define Quodrel_FrontierSweep_h

#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frontier/FrontierCounter.h"
#include "frontier/FrontierKey.h"
#include "frontier/FrontierLimbs.h"
#include "frontier/FrontierMerge.h"
#include "frontier/FrontierMoves.h"
#include "frontier/FrontierTable.h"
#include "frontier/SweepPlan.h"

namespace Quodrel {
namespace frontier {

class SweepBase {
public:
    virtual ~SweepBase() = default;
    virtual FrontierCounter::Status run(std::vector<mpz_class>& lengths) = 0;
    virtual uint64_t transitions() const = 0;
};

template <int KW>
class Sweep : public SweepBase {
public:
    // Takes the plan's tables.
    Sweep(const FrontierPlan& plan, SweepPlan& sp, size_t lengths, FrontierCounter& owner, volatile bool* interrupt,
          uint64_t budgetBytes, int threads)
        : mv(plan.input, sp, owner.forgetSatisfiedClauses), stepCost(std::move(sp.stepCost)),
          seenAfter(std::move(sp.seenAfter)), lengths(lengths), owner(owner), interrupt(interrupt), nThreads(threads),
          parts(std::max(1, threads)), chunk(std::max<size_t>(1, owner.chunkStates)),
          tables(2 * static_cast<size_t>(parts)), partLocks(new std::mutex[static_cast<size_t>(parts)]),
          unread(new std::atomic<size_t>[static_cast<size_t>(parts)]), workers(static_cast<size_t>(threads)) {
        budget.limit = budgetBytes;
        for (FrontierTable<KW>& t : tables) t.attach(&budget);
        for (FrontierTable<KW>& t : doneTables) t.attach(&budget);
        for (Worker& w : workers) {
            for (int& r : w.relabel) r = -1;
            w.out.resize(static_cast<size_t>(parts) + 1);
        }
    }

    FrontierCounter::Status run(std::vector<mpz_class>& out) override {
        // The level before the current item is cur[0..curParts), the next
        // one next[0..nextParts): read one partition after the other, they
        // are the states in the order one thread makes them. The done
        // states (a path complete, no item may be used any more) are kept
        // apart, in curDone and nextDone.
        FrontierTable<KW>* cur = &tables[0];
        FrontierTable<KW>* next = &tables[static_cast<size_t>(parts)];
        FrontierTable<KW>* curDone = &doneTables[0];
        FrontierTable<KW>* nextDone = &doneTables[1];
        curParts = nextParts = 1;
        // Before item i no state has used more than i items: a level keeps
        // the lengths 0 .. min(i, bound) only.
        curLen = 1;
        if (!cur[0].open(curLen, 1, 0)) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        if (!curDone->open(curLen, 1, 0)) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        uint64_t k0[KW] = {};
        uint64_t h0 = frontierHash(k0, KW);
        FrontierTable<KW>& first = cur[0];
        size_t at = first.findOrInsert(k0, h0);
        if (at == FrontierTable<KW>::kFull) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        first.valueAt(at)[0] = 1;  // the empty set of items, length 0
        cur[0].seal();
        curDone->seal();
        if (owner.progress) owner.progress->start();
        // The states of a level over those of the one before, by the kind of
        // item (how many of its ends leave the frontier): the best guess of
        // the next level's size, as the sizes rise and fall in a pattern.
        double growth[3] = {2.0, 2.0, 2.0};
        for (size_t i = 0; i < mv.steps.size(); i++) {
            const uint64_t states = statesOf(cur, curParts);
            size_t width = curDone->limbCount();
            for (int p = 0; p < curParts; p++) width = std::max(width, cur[p].limbCount());
            const int kind = mv.steps[i].leaveA + mv.steps[i].leaveB;
            nextLen = std::min({lengths, curLen + 1, static_cast<size_t>(seenAfter[i])});
            const double guess = static_cast<double>(states) * growth[kind];
            // States in the order their parents were read, so that
            // neighbours in the table are alike (the expansion follows the
            // same branches, relabels alike): 256 partitions by hash cost
            // 1.7x the time on grid 12, 40 of 2 MB each 1.65x, 2 of 32 MB
            // 1.15x. So one partition for one thread; several threads: one
            // per thread, its private table, merged in that order.
            nextParts = nThreads > 1 ? nThreads : 1;
            const size_t expect = static_cast<size_t>(guess / nextParts);
            for (int p = 0; p < nextParts; p++)
                if (!next[p].open(nextLen, width, expect))
                    return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, i, out);
            if (!nextDone->open(nextLen, width, curDone->size() + 1))
                return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, i, out);
            FrontierCounter::Status st = level(i, cur, *curDone, next, *nextDone);
            if (st != FrontierCounter::Status::Complete) return stopWith(st, *curDone, i, out);
            for (int p = 0; p < curParts; p++) cur[p].release();
            for (int p = 0; p < nextParts; p++) next[p].seal();
            nextDone->seal();
            std::swap(cur, next);
            std::swap(curDone, nextDone);
            curParts = nextParts;
            curLen = nextLen;
            const uint64_t now = statesOf(cur, curParts);
            owner.maxStates = std::max<uint64_t>(owner.maxStates, now + curDone->size());
            growth[kind] = std::min(2.0, std::max(0.25, 1.02 * static_cast<double>(now) /
                                                            static_cast<double>(std::max<uint64_t>(1, states))));
        }
        owner.peakBytes = budget.peak;
        owner.valueWords = static_cast<int>(curDone->limbCount());
        mv.collect(*curDone, mv.steps.size(), out);
        return FrontierCounter::Status::Complete;
    }

private:
    static uint64_t statesOf(const FrontierTable<KW>* t, int n) {
        uint64_t sum = 0;
        for (int p = 0; p < n; p++) sum += t[p].size();
        return sum;
    }

    FrontierCounter::Status stopWith(FrontierCounter::Status st, const FrontierTable<KW>& done, size_t level,
                                     std::vector<mpz_class>& out) {
        owner.peakBytes = budget.peak;
        owner.valueWords = static_cast<int>(done.limbCount());
        mv.collect(done, level, out);
        return st;
    }

    // The share of the work done at chunk c of n of item i, from the
    // estimated cost of each item.
    double shareDone(size_t i, size_t c, size_t n) const {
        if (stepCost.empty() || stepCost.back() <= 0) return 0;
        double before = i ? stepCost[i - 1] : 0;
        double within = n ? static_cast<double>(c) / static_cast<double>(n) : 0;
        return (before + (stepCost[i] - before) * within) / stepCost.back();
    }

    // The paths counted so far (for progress lines).
    mpz_class pathsSoFar(const FrontierTable<KW>& done, size_t level) const {
        std::vector<mpz_class> by(lengths);
        mv.collect(done, level, by);
        mpz_class sum = 0;
        for (const mpz_class& x : by) sum += x;
        return sum;
    }

    // A successor to add into the next level: `src` (a count of the current
    // level, `srcLimbs` words per length) times `mult`, the lengths shifted
    // up by `shift`, into state k.
    struct Record {
        uint64_t k[KW];
        uint64_t h;
        const uint64_t* src;
        uint32_t mult;
        uint16_t shift;
        uint16_t srcLimbs;
    };

    // Each on cache lines of its own: threads write them all the time (a
    // line shared with another thread's would bounce between the cores).
    struct alignas(64) Bucket {
        std::vector<Record> recs;
    };
    struct alignas(64) Worker {
        int relabel[kRelabelSize];
        // Successors by partition of the next level; the last bucket holds
        // the done ones.
        std::vector<Bucket> out;
        // Partitions of the current level whose chunks this thread expanded
        // since its buckets were last all empty, one entry per chunk.
        std::vector<int> expanded;
        uint64_t transitions = 0;
    };

    void emit(Worker& w, const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs, uint64_t mult,
              int shift) const {
        if (lengths == 1) shift = 0;  // lengths not kept: one count for all
        if (shift && nextLen == curLen && !keepsBelowTop(val, srcLimbs, curLen)) return;
        Record r;
        for (int i = 0; i < KW; i++) r.k[i] = k[i];
        r.h = frontierHash(k, KW);
        r.src = val;
        r.mult = static_cast<uint32_t>(mult);
        r.shift = static_cast<uint16_t>(shift);
        r.srcLimbs = static_cast<uint16_t>(srcLimbs);
        w.out[e.done ? static_cast<size_t>(nextParts) : 0].recs.push_back(r);
    }

    // Expands states [from, to) of table `t` for item i into the worker's
    // buckets; `done`: t holds done states.
    void expand(Worker& w, size_t i, const FrontierTable<KW>& t, size_t from, size_t to, bool done) const {
        mv.expand(i, t, from, to, done, w.relabel,
                  [&](const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs, uint64_t mult,
                      int shift) { emit(w, e, k, val, srcLimbs, mult, shift); });
        w.transitions += to - from;
    }

    // Adds the records into table t in batches: first every probe address is
    // prefetched, then the states in the home slots, then the keys are
    // found, then their counts are prefetched and added, so that the cache misses of a batch overlap (one insertion
    // at a time: 1.5x slower on grid 12). A carry out of a count's top word
    // widens the table and lands in the new word. Each state entered is
    // told to onNew(position, hash). False when t is over budget.
    template <class OnNew>
    bool insert(const std::vector<Record>& recs, FrontierTable<KW>& t, OnNew&& onNew) const {
        constexpr size_t kBatch = 32;
        size_t at[kBatch];
        for (size_t b = 0; b < recs.size(); b += kBatch) {
            size_t e = std::min(recs.size(), b + kBatch);
            for (size_t j = b; j < e; j++) t.prefetch(recs[j].h);
            for (size_t j = b; j < e; j++) t.prefetchState(recs[j].h);
            for (size_t j = b; j < e; j++) {
                const size_t before = t.size();
                at[j - b] = t.findOrInsert(recs[j].k, recs[j].h);
                if (at[j - b] == FrontierTable<KW>::kFull) return false;
                if (at[j - b] == before) onNew(before, recs[j].h);
                __builtin_prefetch(t.valueAt(at[j - b]), 1);
            }
            for (size_t j = b; j < e; j++) {
                const Record& r = recs[j];
                const size_t sl = r.srcLimbs;
                for (size_t l = 0; l < curLen && l + r.shift < nextLen; l++) {
                    size_t dl = t.limbCount();
                    uint64_t* d = t.valueAt(at[j - b]) + (l + r.shift) * dl;
                    uint64_t carry = addScaledLimbs(d, dl, r.src + l * sl, sl, r.mult);
                    if (carry == 0 || owner.dropCarries) continue;
                    if (!t.widen()) return false;
                    t.valueAt(at[j - b])[(l + r.shift) * (dl + 1) + dl] = carry;
                }
            }
        }
        return true;
    }
    bool insert(const std::vector<Record>& recs, FrontierTable<KW>& t) const {
        return insert(recs, t, [](size_t, uint64_t) {});
    }

    // What the threads of one level share: the chunks of the current level
    // (partition, first and end state), the next chunk to take, and why
    // they stop early (0: they do not).
    struct Chunk {
        int part;
        size_t from, to;
    };
    struct PrivateLevel;
    struct LevelShare {
        std::vector<Chunk> chunks;
        std::atomic<size_t> nextChunk{0};
        std::atomic<int> stop{0};
        uint64_t states = 0;
        const FrontierTable<KW>* curDone = nullptr;
        FrontierTable<KW>* nextDone = nullptr;
        const FrontierTable<KW>* curTables = nullptr;
        PrivateLevel* priv = nullptr;  // several threads: their tables and the merge
    };

    // A progress line, when one is due, at chunk c of item i.
    void reportProgress(size_t i, size_t c, const LevelShare& sh) const {
        if (!owner.progress) return;
        owner.progress->maybeReportSweep([&] {
            Progress::SweepFigures f;
            f.item = i;
            f.items = mv.steps.size();
            f.shareDone = shareDone(i, c, sh.chunks.size());
            f.states = sh.states;
            f.paths = pathsSoFar(*sh.curDone, i);
            return f;
        });
    }

    // A level over several threads goes in four steps, each a set of jobs
    // that the threads take in turn; a step starts when the one before is
    // complete (the last job of a step closes it). Expand: job j expands the
    // chunks [firstChunk[j], firstChunk[j + 1]) of the current level into
    // next[j]. Widen: job j gives next[j] the words of the widest table (so
    // that merged counts add word for word). Merge: job p merges part p.
    // Seal: job j adds the carries of the merge into next[j], widening it,
    // and seals it without its dead states.
    enum Step { Expand, Widen, Merge, Seal, Steps };
    struct alignas(64) StepJobs {
        std::atomic<size_t> next{0}, done{0};
        std::atomic<bool> closed{false};
        size_t jobs = 0;
    };
    struct PrivateLevel {
        int tables = 0, mergeParts = 0;
        std::vector<size_t> firstChunk;
        std::vector<PartLists> lists;              // per table
        std::vector<std::vector<uint8_t>> dead;    // per table: states counted in an earlier table
        std::vector<std::vector<MergeCarry>> carries;  // per merge part
        size_t width = 0;  // the words per count of the widest table
        StepJobs steps[Steps];
    };

    // Adds a thread's successors of partition p (p == parts: the done ones)
    // into the next level's table under its lock; with `wait` false only
    // when the lock is free. False when the lock was busy.
    bool handOver(Worker& w, int p, FrontierTable<KW>* next, LevelShare& sh, bool wait) {
        std::vector<Record>& recs = w.out[static_cast<size_t>(p)].recs;
        std::mutex& m = p == nextParts ? doneLock : partLocks[static_cast<size_t>(p)];
        if (wait)
            m.lock();
        else if (!m.try_lock())
            return false;
        bool ok = sh.stop.load(std::memory_order_relaxed) != 0 || insert(recs, p == nextParts ? *sh.nextDone : next[p]);
        m.unlock();
        recs.clear();
        if (!ok) sh.stop.store(static_cast<int>(FrontierCounter::Status::OutOfBudget) + 1);
        return true;
    }

    // The chunks a thread expanded are read once all their successors are
    // handed over: a partition whose chunks are all read is released.
    void markRead(Worker& w, const FrontierTable<KW>* cur) {
        for (int p : w.expanded)
            if (unread[static_cast<size_t>(p)].fetch_sub(1) == 1) const_cast<FrontierTable<KW>&>(cur[p]).release();
        w.expanded.clear();
    }

    // Item i by one thread: it takes the chunks of the current level in
    // order, expands each into successors and hands them over to the next
    // level's table and the done table, releasing what it has read.
    void work(int me, size_t i, const FrontierTable<KW>* cur, FrontierTable<KW>* next, LevelShare& sh) {
        Worker& w = workers[static_cast<size_t>(me)];
        const size_t pile = 4 * chunk;
        int lastPart = -1;
        for (;;) {
            if (sh.stop.load(std::memory_order_relaxed)) return;
            if (*interrupt) {
                sh.stop.store(static_cast<int>(FrontierCounter::Status::Interrupted) + 1);
                return;
            }
            size_t c = sh.nextChunk.fetch_add(1);
            if (c >= sh.chunks.size()) break;
            const Chunk& ch = sh.chunks[c];
            if (ch.part != lastPart && !w.expanded.empty()) {
                flush(w, next, sh);
                if (sh.stop.load(std::memory_order_relaxed)) return;
            }
            lastPart = ch.part;
            expand(w, i, cur[ch.part], ch.from, ch.to, false);
            w.expanded.push_back(ch.part);
            if (me == 0) reportProgress(i, c, sh);
            bool empty = true;
            for (int p = 0; p <= nextParts; p++)
                if (!w.out[static_cast<size_t>(p)].recs.empty()) {
                    handOver(w, p, next, sh, w.out[static_cast<size_t>(p)].recs.size() >= pile);
                    empty &= w.out[static_cast<size_t>(p)].recs.empty();
                }
            if (empty) {
                markRead(w, cur);
                // One thread reads the level in order: what it has read goes.
                if (nThreads == 1) const_cast<FrontierTable<KW>&>(cur[ch.part]).releaseBefore(ch.to);
            }
        }
        flush(w, next, sh);
    }

    // One thread's share of item i over several threads: the jobs of each
    // step in turn (see PrivateLevel), waiting between the steps for the
    // jobs others are doing.
    void privateWork(int me, size_t i, const FrontierTable<KW>* cur, FrontierTable<KW>* next, LevelShare& sh) {
        PrivateLevel& pl = *sh.priv;
        Worker& w = workers[static_cast<size_t>(me)];
        for (int step = 0; step < Steps; step++) {
            StepJobs& sj = pl.steps[step];
            for (size_t k; (k = sj.next.fetch_add(1)) < sj.jobs;) {
                if (sh.stop.load(std::memory_order_relaxed) == 0) privateJob(static_cast<Step>(step), k, w, me, i, cur, next, sh);
                if (sj.done.fetch_add(1) + 1 == sj.jobs) {
                    if (step == Expand) {
                        pl.width = 0;
                        for (int j = 0; j < pl.tables; j++) pl.width = std::max(pl.width, next[j].limbCount());
                    }
                    sj.closed.store(true, std::memory_order_release);
                }
            }
            while (!sj.closed.load(std::memory_order_acquire)) std::this_thread::yield();
        }
    }

    void privateJob(Step step, size_t k, Worker& w, int me, size_t i, const FrontierTable<KW>* cur,
                    FrontierTable<KW>* next, LevelShare& sh) {
        PrivateLevel& pl = *sh.priv;
        const auto outOfBudget = [&] { sh.stop.store(static_cast<int>(FrontierCounter::Status::OutOfBudget) + 1); };
        FrontierTable<KW>& t = next[k];
        switch (step) {
        case Expand:
            expandRange(w, me, i, k, cur, next, sh);
            break;
        case Widen:
            while (t.limbCount() < pl.width)
                if (!t.widen()) return outOfBudget();
            if (k > 0) {
                if (!budget.take(t.size())) return outOfBudget();
                pl.dead[k].assign(t.size(), 0);
            }
            break;
        case Merge:
            if (!mergePart(next, pl.tables, pl.lists, pl.dead, static_cast<int>(k), owner.dropCarries, pl.carries[k],
                           &budget))
                outOfBudget();
            break;
        case Seal: {
            bool widened = false;
            for (const std::vector<MergeCarry>& cs : pl.carries)
                for (const MergeCarry& c : cs) {
                    if (c.table != k) continue;
                    if (!widened && !t.widen()) return outOfBudget();
                    widened = true;
                    const size_t limbs = t.limbCount();
                    t.valueAt(c.pos)[c.length * limbs + limbs - 1] += c.carry;
                }
            if (k == 0) {
                t.seal();
                break;
            }
            const std::vector<uint8_t>& dead = pl.dead[k];
            t.sealWithout([&](size_t x) { return dead[x] != 0; });
            budget.give(dead.size());
            std::vector<uint8_t>().swap(pl.dead[k]);
            break;
        }
        default:
            break;
        }
    }

    // Expands the chunks of job j into the private table next[j], noting
    // each new state on the table's list of its merge part (but in the
    // first table); the done
    // successors go to the shared done table as one thread's do.
    void expandRange(Worker& w, int me, size_t i, size_t j, const FrontierTable<KW>* cur, FrontierTable<KW>* next,
                     LevelShare& sh) {
        PrivateLevel& pl = *sh.priv;
        FrontierTable<KW>& t = next[j];
        PartLists& lists = pl.lists[j];
        const int mergeParts = pl.mergeParts;
        std::vector<Record>& recs = w.out[0].recs;
        std::vector<Record>& doneRecs = w.out[static_cast<size_t>(nextParts)].recs;
        const size_t pile = 4 * chunk;
        // The lists' bytes are taken from the budget as they grow; stopped
        // early, the lists go at once.
        uint64_t listBytes = 0;
        const auto stopWith = [&](FrontierCounter::Status st) {
            sh.stop.store(static_cast<int>(st) + 1);
            budget.give(listBytes);
            for (std::vector<uint32_t>& l : lists) std::vector<uint32_t>().swap(l);
        };
        for (size_t c = pl.firstChunk[j]; c < pl.firstChunk[j + 1]; c++) {
            if (sh.stop.load(std::memory_order_relaxed)) return stopWith(static_cast<FrontierCounter::Status>(sh.stop.load() - 1));
            if (*interrupt) return stopWith(FrontierCounter::Status::Interrupted);
            const Chunk& ch = sh.chunks[c];
            expand(w, i, cur[ch.part], ch.from, ch.to, false);
            w.expanded.push_back(ch.part);
            if (me == 0) reportProgress(i, c, sh);
            // The first table's states are never looked up but entered
            // into an index: lists only for that.
            const bool ok = j == 0 && pl.tables < kMergeIndexFrom ? insert(recs, t) : insert(recs, t, [&](size_t at, uint64_t h) {
                lists[static_cast<size_t>(mergePartOf(h, mergeParts))].push_back(static_cast<uint32_t>(at));
            });
            recs.clear();
            uint64_t held = 0;
            for (const std::vector<uint32_t>& l : lists) held += l.capacity() * sizeof(uint32_t);
            if (!ok || !budget.take(held - listBytes)) return stopWith(FrontierCounter::Status::OutOfBudget);
            listBytes = held;
            if (!doneRecs.empty()) handOver(w, nextParts, next, sh, doneRecs.size() >= pile);
            if (doneRecs.empty()) markRead(w, cur);
        }
        flush(w, next, sh);
    }

    void flush(Worker& w, FrontierTable<KW>* next, LevelShare& sh) {
        for (int p = 0; p <= nextParts; p++)
            if (!w.out[static_cast<size_t>(p)].recs.empty()) handOver(w, p, next, sh, true);
        if (sh.stop.load(std::memory_order_relaxed) == 0) markRead(w, sh.curTables);
    }

    FrontierCounter::Status level(size_t i, const FrontierTable<KW>* cur, const FrontierTable<KW>& curDone,
                                  FrontierTable<KW>* next, FrontierTable<KW>& nextDone) {
        LevelShare sh;
        for (int p = 0; p < curParts; p++) {
            size_t nc = 0;
            for (size_t from = 0; from < cur[p].size(); from += chunk, nc++)
                sh.chunks.push_back({p, from, std::min(cur[p].size(), from + chunk)});
            unread[static_cast<size_t>(p)].store(nc);
        }
        sh.states = statesOf(cur, curParts) + curDone.size();
        sh.curDone = &curDone;
        sh.nextDone = &nextDone;
        sh.curTables = cur;
        for (Worker& w : workers) {
            w.expanded.clear();
            for (Bucket& o : w.out) o.recs.clear();
        }
        // The done states first: few, and their successors are done.
        Worker& w0 = workers[0];
        expand(w0, i, curDone, 0, curDone.size(), true);
        if (!insert(w0.out[static_cast<size_t>(nextParts)].recs, nextDone)) return FrontierCounter::Status::OutOfBudget;
        w0.out[static_cast<size_t>(nextParts)].recs.clear();
        if (nThreads > 1) {
            // Ranges of about equal numbers of states, in the level's order.
            PrivateLevel pl;
            pl.tables = nextParts;
            pl.mergeParts = 4 * nThreads;
            const size_t nc = sh.chunks.size();
            for (int j = 0; j <= pl.tables; j++)
                pl.firstChunk.push_back(nc * static_cast<size_t>(j) / static_cast<size_t>(pl.tables));
            pl.lists.assign(static_cast<size_t>(pl.tables), PartLists(static_cast<size_t>(pl.mergeParts)));
            pl.dead.resize(static_cast<size_t>(pl.tables));
            pl.carries.resize(static_cast<size_t>(pl.mergeParts));
            pl.steps[Expand].jobs = pl.steps[Widen].jobs = pl.steps[Seal].jobs = static_cast<size_t>(pl.tables);
            pl.steps[Merge].jobs = static_cast<size_t>(pl.mergeParts);
            sh.priv = &pl;
            if (!crew) crew.reset(new Crew(*this));
            crew->runLevel(i, cur, next, sh);
            // Stopped early: what the lists and flags still hold goes back.
            for (PartLists& ls : pl.lists)
                for (std::vector<uint32_t>& l : ls) budget.give(l.capacity() * sizeof(uint32_t));
            for (std::vector<uint8_t>& d : pl.dead) budget.give(d.size());
        } else {
            work(0, i, cur, next, sh);
        }
        int stop = sh.stop.load();
        return stop ? static_cast<FrontierCounter::Status>(stop - 1) : FrontierCounter::Status::Complete;
    }

    // The helper threads, kept from level to level. A level is opened with
    // a new generation; a helper joins it only while it is open (a helper
    // that wakes late, when the calling thread has done every chunk and
    // closed the level, stays out), so the calling thread waits only for
    // the helpers at work, never for one the scheduler has not run yet.
    class Crew {
    public:
        explicit Crew(Sweep& e) : eng(e) {
            for (int t = 1; t < e.nThreads; t++) helpers.emplace_back([this, t] { loop(t); });
        }
        ~Crew() {
            {
                std::lock_guard<std::mutex> hold(lock);
                quit = true;
            }
            wake.notify_all();
            for (std::thread& th : helpers) th.join();
        }

        void runLevel(size_t i, const FrontierTable<KW>* cur, FrontierTable<KW>* next, LevelShare& sh) {
            {
                std::lock_guard<std::mutex> hold(lock);
                generation++;
                job = Job{i, cur, next, &sh};
                gate.store(generation << 32);  // open, no helper in
            }
            wake.notify_all();
            eng.privateWork(0, i, cur, next, sh);
            gate.fetch_or(kClosed);
            std::unique_lock<std::mutex> hold(lock);
            idle.wait(hold, [&] { return (gate.load() & kInside) == 0; });
        }

    private:
        struct Job {
            size_t step;
            const FrontierTable<KW>* cur;
            FrontierTable<KW>* next;
            LevelShare* share;
        };
        // gate: the generation (high 32 bits), closed (bit 31), helpers in.
        static constexpr uint64_t kClosed = 1ull << 31;
        static constexpr uint64_t kInside = kClosed - 1;

        void loop(int me) {
            uint64_t seen = 0;
            for (;;) {
                Job j;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    wake.wait(hold, [&] { return quit || generation != seen; });
                    if (quit) return;
                    seen = generation;
                    j = job;
                }
                if (!enter(seen)) continue;
                eng.privateWork(me, j.step, j.cur, j.next, *j.share);
                if (((gate.fetch_sub(1) - 1) & kInside) == 0) {
                    std::lock_guard<std::mutex> hold(lock);
                    idle.notify_all();
                }
            }
        }

        bool enter(uint64_t gen) {
            uint64_t g = gate.load();
            while ((g >> 32) == (gen & 0xffffffffull) && !(g & kClosed))
                if (gate.compare_exchange_weak(g, g + 1)) return true;
            return false;
        }

        Sweep& eng;
        std::mutex lock;
        std::condition_variable wake, idle;
        std::atomic<uint64_t> gate{0};
        uint64_t generation = 0;
        bool quit = false;
        Job job{};
        std::vector<std::thread> helpers;
    };
    const FrontierMoves<KW> mv;
    std::vector<double> stepCost;  // per step: its estimated share of the work
    std::vector<int> seenAfter;    // per step: the vertices met up to it
    size_t lengths;                  // the most lengths kept: 1, or the bound + 1
    size_t curLen = 1, nextLen = 1;  // the lengths kept by the current and the next level
    FrontierCounter& owner;
    volatile bool* interrupt;
    int nThreads;
    int parts;  // the most partitions a level may have: one per thread
    // Partitions of the current and of the next level, chosen per level.
    int curParts = 1, nextParts = 1;
    // States expanded between two exchanges of successors: small enough for
    // the records to stay in cache, large enough for waits to be rare.
    size_t chunk;
    FrontierBudget budget;
    std::vector<FrontierTable<KW>> tables;  // two levels of `parts` partitions
    std::unique_ptr<std::mutex[]> partLocks;  // one per partition of the next level (one thread: one)
    std::mutex doneLock;                      // for the done states of the next level
    // Per partition of the current level: its chunks not yet read.
    std::unique_ptr<std::atomic<size_t>[]> unread;
    FrontierTable<KW> doneTables[2];
    std::vector<Worker> workers;
    std::unique_ptr<Crew> crew;  // last: its threads stop before the rest goes

public:
    uint64_t transitions() const override {
        uint64_t n = 0;
        for (const Worker& w : workers) n += w.transitions;
        return n;
    }
};

}  // namespace frontier
}  // namespace Quodrel

#endif
