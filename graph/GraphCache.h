// GraphCache: the cache of the graph engine (graph/GraphCounter.h).
//
// A key is a fixed number of machine words that the engine packs
// (GraphCounter::makeKey): the entry vertex, the exit vertex and the
// remaining length in three narrow bit fields, then the usable vertex set as
// a bitset, and, with side clauses, the clauses' state (touched clauses and
// banned arcs, two more bitsets). The cache sees only words. Entries live
// inline in one open-addressing table with linear probing: a lookup hashes
// the key and compares it with the slots in one contiguous run of memory, no
// per-entry allocation. Counts below 2^63 are stored in the slot; larger
// ones in a side table of big integers, which the slot indexes. The first
// key word is never all ones (the entry field is a vertex): that marks a
// free slot.
//
// The budget (bytes) caps the table: it doubles while the doubled table fits
// the budget, and when a full table cannot grow it is emptied (a reduction).
// Real memory is the table plus the few big integers, so it stays within
// about 1.5x of the budget even while a doubling copies the old table.
#ifndef Quodrel_GraphCache_h
#define Quodrel_GraphCache_h

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace Quodrel {

class GraphCache {
public:
    static constexpr uint64_t kEmpty = ~0ull;  // header word of a free slot
    static constexpr uint64_t kBig = 1ull << 63;

    // Keys of `keyWords` words; at most `budgetBytes` of table.
    void init(int keyWords, uint64_t budgetBytes);
    // The value word stored for `key`, or null. Counts the lookup.
    const uint64_t* find(const uint64_t* key);
    // Stores `value` under `key` (the key must be absent).
    void store(const uint64_t* key, const mpz_class& value);
    // Reads a value word into `out`.
    void value(uint64_t word, mpz_class& out) const {
        if (word & kBig)
            out = big[static_cast<size_t>(word & ~kBig)];
        else
            mpz_set_ui(out.get_mpz_t(), static_cast<unsigned long>(word));
    }

    uint64_t bytes() const { return table.size() * sizeof(uint64_t) + bigBytes; }
    uint64_t entries() const { return count; }

    uint64_t lookups = 0;
    uint64_t hits = 0;
    uint64_t stores = 0;
    uint64_t reductions = 0;
    uint64_t budget = 0;

private:
    int kw = 0;     // key words
    int slotW = 0;  // key words + 1 value word
    size_t capacity = 0;
    size_t count = 0;
    std::vector<uint64_t> table;
    std::vector<mpz_class> big;
    uint64_t bigBytes = 0;

    uint64_t hash(const uint64_t* key) const {
        uint64_t h = 0x243f6a8885a308d3ull;
        for (int i = 0; i < kw; i++) {
            h ^= key[i];
            h *= 0x9e3779b97f4a7c15ull;
            h ^= h >> 32;
        }
        return h;
    }
    void allocate(size_t slots);
    void grow();
    void clear();
};

}  // namespace Quodrel

#endif
