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

// Merges part `part` of the private tables tables[0..n), each still with
// its index: the states of the part, table by table in order, each looked
// up in the tables before its own, first to last; found, it is added into
// that first occurrence and marked in `dead`. Every table's counts must
// have the same words; the carries out of their top words go to `carries`
// (dropped when `dropCarries`). The part's lists are freed and their bytes
// given back. Looking up in the tables' own indexes instead of entering
// every state into an index of the part's own: 3.1 s of CPU instead of 4.2
// s on 2 threads (grid 13), and no memory (but table j's states take up to
// j look-ups, which grows with the threads).
template <int KW>
void mergePart(FrontierTable<KW>* tables, int n, std::vector<PartLists>& lists, std::vector<std::vector<uint8_t>>& dead,
               int part, bool dropCarries, std::vector<MergeCarry>& carries, FrontierBudget* budget) {
    const size_t p = static_cast<size_t>(part);
    // Batches of states, each looked up table by table; within a table the
    // index lines are fetched kAhead states ahead of the look-ups, the
    // states in the home slots half as far ahead, and the keys read for the
    // hashes kAhead ahead, so that the cache misses overlap (batches of 16
    // through the stages one after the other: 3.1 s of CPU on 2 threads,
    // grid 13; this: 1.9 s).
    constexpr size_t kBatch = 512, kAhead = 32;
    uint64_t hs[kBatch];
    uint32_t open[kBatch];
    for (int j = 1; j < n; j++) {
        const std::vector<uint32_t>& list = lists[static_cast<size_t>(j)][p];
        FrontierTable<KW>& t = tables[j];
        const size_t lengths = t.lengthCount(), limbs = t.limbCount();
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
                    uint64_t* d = f.valueAt(at);
                    const uint64_t* s = t.value(pos);
                    for (size_t l = 0; l < lengths; l++) {
                        const uint64_t carry = addScaledLimbs(d + l * limbs, limbs, s + l * limbs, limbs, 1);
                        if (carry && !dropCarries)
                            carries.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(l), at, carry});
                    }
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
}

}  // namespace frontier
}  // namespace Quodrel

#endif
