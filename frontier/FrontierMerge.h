// FrontierMerge: the private tables of a level, filled by several threads
// from consecutive ranges of the level before, made into one level.
//
// One thread fills a level's table in the order it reads its parents, so
// that neighbouring states are alike and their expansion branches well:
// hash partitions of the next level, shared by the threads, lose that order
// and cost 1.7x the time (grid 13, one thread in 4 partitions: 18.9 s
// instead of 11.3 s). So each thread expands a consecutive range of the
// level into a table of its own, in the one-thread order restricted to that
// range; a state reached from two ranges is then in two tables. The merge
// keeps its first occurrence (the earliest table) and adds the counts of the
// later ones into it, marking those dead: the tables read one after the
// other without their dead states are the one-thread level, state for state
// and count for count.
//
// The merge is parallel by merge part (the hash's high bits): while a table
// is filled, each new state's position goes on the table's list for its
// part. The merge of part p reads the lists of p table by table, in order,
// and looks every state up in the indexes of the tables before its own.
// Two parts never share a state, so no two merges add into the same count.
// A sum that carries out of its top word is kept aside (MergeCarry), as
// widening a table another merge adds into would race: the caller widens
// afterwards, one table per thread.
//
// Cost: the lists hold 4 bytes per state until their part is merged,
// counted in the budget; the tables keep their indexes until the merge is
// done. A state of table j takes up to j look-ups.
#ifndef Quodrel_FrontierMerge_h
#define Quodrel_FrontierMerge_h

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frontier/FrontierLimbs.h"
#include "frontier/FrontierMemory.h"
#include "frontier/FrontierTable.h"

namespace Quodrel {
namespace frontier {

// For tests only: a state found in an earlier table loses its counts
// instead of adding them there, to show that the tests catch a wrong merge.
inline bool mergeDropsDuplicates = false;

// A carry out of the top word of a count: the count of `length` of state
// `pos` of table `table` is `carry` times 2^(64 words) more than it holds.
struct MergeCarry {
    uint32_t table;
    uint32_t length;
    size_t pos;
    uint64_t carry;
};

// Per private table, per merge part: the positions of the states the table
// entered, in order.
using PartLists = std::vector<std::vector<uint32_t>>;

// The merge part of a state among `parts`: from the hash's high bits.
inline int mergePartOf(uint64_t h, int parts) {
    return static_cast<int>(((h >> 32) * static_cast<uint64_t>(parts)) >> 32);
}

// The states of one merge part, for many tables: an open-addressing index
// (linear probing, at most half full) whose slot holds the position plus
// one (low 32 bits), the table (6 bits) and 26 more hash bits as a tag, so
// that a probe reads a key mostly only when it is the one looked for.
template <int KW>
class MergeIndex {
public:
    MergeIndex(const FrontierTable<KW>* tables, FrontierBudget* budget) : tables(tables), budget(budget) {}
    MergeIndex(const MergeIndex&) = delete;
    MergeIndex& operator=(const MergeIndex&) = delete;
    ~MergeIndex() {
        frontierFree(slots, bytes);
        if (budget) budget->give(bytes);
    }

    // Room for `states` states. False beyond the budget.
    bool open(size_t states) {
        cap = std::max<size_t>(16, 2 * states);
        const uint64_t want = cap * sizeof(uint64_t);
        if (budget && !budget->take(want)) return false;
        slots = static_cast<uint64_t*>(frontierAllocZeroed(want));
        if (!slots) {
            if (budget) budget->give(want);
            return false;
        }
        bytes = want;
        return true;
    }

    void prefetch(uint64_t h) const { __builtin_prefetch(slots + home(h)); }

    // After prefetch(h): prefetches the state in h's home slot.
    void prefetchState(uint64_t h) const {
        const uint64_t e = slots[home(h)];
        if (e != 0) __builtin_prefetch(tables[(e >> 32) & kTableMask].key((e & 0xffffffffull) - 1));
    }

    // The first occurrence of key k (hash h) as (table << 32 | position),
    // or kNew after entering k as `pos` of `table`.
    static constexpr uint64_t kNew = ~static_cast<uint64_t>(0);
    uint64_t findOrEnter(const uint64_t* k, uint64_t h, uint32_t table, size_t pos) {
        const uint64_t tag = (h >> 32) & kTagMask;
        for (size_t s = home(h);; s = s + 1 == cap ? 0 : s + 1) {
            const uint64_t e = slots[s];
            if (e == 0) {
                slots[s] = tag << 38 | static_cast<uint64_t>(table) << 32 | (pos + 1);
                return kNew;
            }
            if ((e >> 38) != tag) continue;
            const uint64_t t = (e >> 32) & kTableMask, q = (e & 0xffffffffull) - 1;
            const uint64_t* d = tables[t].key(q);
            bool same = true;
            for (int i = 0; i < KW; i++) same &= d[i] == k[i];
            if (same) return t << 32 | q;
        }
    }

private:
    static constexpr uint64_t kTableMask = 63, kTagMask = (1ull << 26) - 1;
    size_t home(uint64_t h) const { return static_cast<size_t>(((h & 0xffffffffull) * cap) >> 32); }

    const FrontierTable<KW>* tables;
    FrontierBudget* budget;
    uint64_t* slots = nullptr;
    size_t cap = 0;
    uint64_t bytes = 0;
};

// From this many tables on, a part is merged through an index of its own
// (every state entered once) rather than by looking up in the tables
// before (table j's states take up to j look-ups).
constexpr int kMergeIndexFrom = 4;

// Adds the counts of state `pos` of table t into the first occurrence
// `at` of table `ft`; the carries go to `carries`.
template <int KW>
inline void addInto(FrontierTable<KW>& f, uint32_t ft, size_t at, const FrontierTable<KW>& t, size_t pos,
                    bool dropCarries, std::vector<MergeCarry>& carries) {
    const size_t lengths = t.lengthCount(), limbs = t.limbCount();
    uint64_t* d = f.valueAt(at);
    const uint64_t* s = t.value(pos);
    for (size_t l = 0; l < lengths; l++) {
        const uint64_t carry = addScaledLimbs(d + l * limbs, limbs, s + l * limbs, limbs, 1);
        if (carry && !dropCarries) carries.push_back({ft, static_cast<uint32_t>(l), at, carry});
    }
}

// mergePart through an index of the part: every state of every table
// entered, or added into the first occurrence it finds. False when the
// index is beyond the budget.
template <int KW>
bool mergeThroughIndex(FrontierTable<KW>* tables, int n, std::vector<PartLists>& lists,
                       std::vector<std::vector<uint8_t>>& dead, size_t p, bool dropCarries,
                       std::vector<MergeCarry>& carries, FrontierBudget* budget) {
    size_t states = 0;
    for (int j = 0; j < n; j++) states += lists[static_cast<size_t>(j)][p].size();
    MergeIndex<KW> index(tables, budget);
    if (!index.open(states)) return false;
    constexpr size_t kBatch = 512, kAhead = 32;
    uint64_t hs[kBatch];
    for (int j = 0; j < n; j++) {
        const std::vector<uint32_t>& list = lists[static_cast<size_t>(j)][p];
        FrontierTable<KW>& t = tables[j];
        for (size_t b = 0; b < list.size(); b += kBatch) {
            const size_t e = std::min(list.size(), b + kBatch);
            for (size_t x = b; x < e; x++) {
                if (x + kAhead < e) __builtin_prefetch(t.key(list[x + kAhead]));
                hs[x - b] = frontierHash(t.key(list[x]), KW);
            }
            const size_t m = e - b;
            for (size_t y = 0; y < std::min(m, kAhead); y++) index.prefetch(hs[y]);
            for (size_t y = 0; y < std::min(m, kAhead / 2); y++) index.prefetchState(hs[y]);
            for (size_t y = 0; y < m; y++) {
                if (y + kAhead < m) index.prefetch(hs[y + kAhead]);
                if (y + kAhead / 2 < m) index.prefetchState(hs[y + kAhead / 2]);
                const size_t pos = list[b + y];
                const uint64_t first = index.findOrEnter(t.key(pos), hs[y], static_cast<uint32_t>(j), pos);
                if (first == MergeIndex<KW>::kNew) continue;
                dead[static_cast<size_t>(j)][pos] = 1;
                if (mergeDropsDuplicates) continue;
                const uint32_t ft = static_cast<uint32_t>(first >> 32);
                addInto(tables[ft], ft, static_cast<size_t>(first & 0xffffffffull), t, pos, dropCarries, carries);
            }
        }
    }
    return true;
}

// Merges part `part` of the private tables tables[0..n), each still with
// its index: the states of the part, table by table in order, each looked
// up in the tables before its own, first to last (from kMergeIndexFrom
// tables on: in the part's index); found, it is added into that first
// occurrence and marked in `dead`. Every table's counts must have the same
// words; the carries out of their top words go to `carries` (dropped when
// `dropCarries`). The part's lists are freed and their bytes given back.
// False when the part's index is beyond the budget. Looking up in the
// tables' own indexes instead of entering every state into an index of the
// part's own: 3.1 s of CPU instead of 4.2 s on 2 threads (grid 13), and no
// memory; but table j's states take up to j look-ups.
template <int KW>
bool mergePart(FrontierTable<KW>* tables, int n, std::vector<PartLists>& lists, std::vector<std::vector<uint8_t>>& dead,
               int part, bool dropCarries, std::vector<MergeCarry>& carries, FrontierBudget* budget) {
    const size_t p = static_cast<size_t>(part);
    const bool ok = n < kMergeIndexFrom || mergeThroughIndex(tables, n, lists, dead, p, dropCarries, carries, budget);
    // Batches of states, each looked up table by table; within a table the
    // index lines are fetched kAhead states ahead of the look-ups, the
    // states in the home slots half as far ahead, and the keys read for the
    // hashes kAhead ahead, so that the cache misses overlap (batches of 16
    // through the stages one after the other: 3.1 s of CPU on 2 threads,
    // grid 13; this: 1.9 s).
    constexpr size_t kBatch = 512, kAhead = 32;
    uint64_t hs[kBatch];
    uint32_t open[kBatch];
    for (int j = 1; j < n && n < kMergeIndexFrom; j++) {
        const std::vector<uint32_t>& list = lists[static_cast<size_t>(j)][p];
        FrontierTable<KW>& t = tables[j];
        for (size_t b = 0; b < list.size(); b += kBatch) {
            const size_t e = std::min(list.size(), b + kBatch);
            size_t left = e - b;
            for (size_t x = b; x < e; x++) {
                if (x + kAhead < e) __builtin_prefetch(t.key(list[x + kAhead]));
                hs[x - b] = frontierHash(t.key(list[x]), KW);
                open[x - b] = static_cast<uint32_t>(x - b);
            }
            for (int i = 0; i < j && left; i++) {
                FrontierTable<KW>& f = tables[i];
                for (size_t y = 0; y < std::min(left, kAhead); y++) f.prefetch(hs[open[y]]);
                for (size_t y = 0; y < std::min(left, kAhead / 2); y++) f.prefetchState(hs[open[y]]);
                size_t still = 0;
                for (size_t y = 0; y < left; y++) {
                    if (y + kAhead < left) f.prefetch(hs[open[y + kAhead]]);
                    if (y + kAhead / 2 < left) f.prefetchState(hs[open[y + kAhead / 2]]);
                    const size_t pos = list[b + open[y]];
                    const size_t at = f.find(t.key(pos), hs[open[y]]);
                    if (at == FrontierTable<KW>::kFull) {
                        open[still++] = open[y];
                        continue;
                    }
                    dead[static_cast<size_t>(j)][pos] = 1;
                    if (mergeDropsDuplicates) continue;
                    addInto(f, static_cast<uint32_t>(i), at, t, pos, dropCarries, carries);
                }
                left = still;
            }
        }
    }
    for (int j = 0; j < n; j++) {
        std::vector<uint32_t>& list = lists[static_cast<size_t>(j)][p];
        if (budget) budget->give(list.capacity() * sizeof(uint32_t));
        std::vector<uint32_t>().swap(list);
    }
    return ok;
}

}  // namespace frontier
}  // namespace Quodrel

#endif
