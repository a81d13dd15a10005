// GraphCache: the cache of the graph engine (graph/GraphCounter.h).
//
// A key is a fixed number of machine words that the engine packs
// (GraphCounter::makeKey): the entry vertex, the exit vertex and the
// remaining length in three narrow bit fields, then the usable vertex set as
// a bitset. With side clauses a key also has a tail of variable length (the
// residual clauses, graph/GraphSideClauses.cpp): a run of 32-bit codes kept
// in an arena beside the table, the slot holding its place and length, and
// compared in full on every probe, so two keys share an entry only when they
// are equal. The cache sees only words. Entries live inline in one
// open-addressing table with linear probing: a lookup hashes the key and
// compares it with the slots in one contiguous run of memory, no per-entry
// allocation. Counts below 2^63 are stored in the slot; larger ones in a
// side table of big integers, which the slot indexes; counts by length (a
// list) go beside the table as the run from the first nonzero count to the
// last, in words when every count fits 63 bits. The first key word is
// never all ones (the entry field is a vertex): that marks a free slot.
//
// The budget (bytes) caps the table: it doubles while the doubled table
// fits the budget, and when a full table cannot grow, or (with tails or
// lists) what lies beside the table passes half the budget, it is emptied (a
// reduction). Real memory is the table plus the big integers, tails and
// lists, so it stays within about 1.5x of the budget (plus the few big
// counts of a table without tails or lists) even while a doubling copies the
// old table.
#ifndef Quodrel_GraphCache_h
#define Quodrel_GraphCache_h

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quodrel {

class GraphCache {
public:
    static constexpr uint64_t kEmpty = ~0ull;  // header word of a free slot
    static constexpr uint64_t kBig = 1ull << 63;

    // Keys of `keyWords` words, with a tail when `tailed`; at most
    // `budgetBytes` of table.
    void init(int keyWords, uint64_t budgetBytes, bool tailed = false);
    // The value word stored for `key` (and its tail of `tailLen` codes), or
    // null. Counts the lookup.
    const uint64_t* find(const uint64_t* key, const uint32_t* tail = nullptr, size_t tailLen = 0);
    // Stores `value` under `key` (the key must be absent).
    void store(const uint64_t* key, const mpz_class& value) { store(key, nullptr, 0, &value, 1, false); }
    // Stores the `len` values at `values` under `key` and its tail: one count
    // (`list` false) or a list of counts (`list` true: read back by `list`).
    void store(const uint64_t* key, const uint32_t* tail, size_t tailLen, const mpz_class* values, size_t len,
               bool list);
    // Reads a value word into `out`.
    void value(uint64_t word, mpz_class& out) const {
        if (word & kBig)
            out = big[static_cast<size_t>(word & ~kBig)];
        else
            mpz_set_ui(out.get_mpz_t(), static_cast<unsigned long>(word));
    }
    // The list stored under a value word into out[0 .. its length).
    void list(uint64_t word, mpz_class* out) const;

    uint64_t bytes() const { return table.size() * sizeof(uint64_t) + sideBytes(); }
    uint64_t entries() const { return count; }

    uint64_t lookups = 0;
    uint64_t hits = 0;
    uint64_t stores = 0;
    uint64_t reductions = 0;
    uint64_t budget = 0;

private:
    // A list as its run of counts from the first nonzero one (`skip`
    // zeros before it) to the last, in `small` when every count fits 63
    // bits, else in `big`; `len` is the whole list's length.
    struct ListRef {
        size_t first, len, skip, run;
        bool inSmall;
    };
    static constexpr int kTailLenBits = 24;  // a tail's length in the slot's tail word

    int kw = 0;     // key words
    int slotW = 0;  // key words (+ 1 tail word) + 1 value word
    bool tailed = false;
    size_t capacity = 0;
    size_t count = 0;
    std::vector<uint64_t> table;
    std::vector<mpz_class> big;
    uint64_t bigBytes = 0;
    // The tails, one after the other, in chunks that never move (a vector
    // would copy them all at each doubling): a tail's place is
    // chunk * kTailChunk + offset, and no tail spans two chunks, so a tail
    // longer than a chunk is not stored. A reduction keeps the chunks.
    static constexpr size_t kTailChunk = size_t{1} << 18;
    std::vector<std::unique_ptr<uint32_t[]>> tailChunks;
    size_t tailEnd = 0;  // the place after the last tail
    const uint32_t* tailAt(uint64_t place) const {
        return tailChunks[static_cast<size_t>(place / kTailChunk)].get() + place % kTailChunk;
    }
    uint64_t placeTail(const uint32_t* tail, size_t len);
    std::vector<uint64_t> small;  // counts of lists that fit 63 bits
    std::vector<ListRef> lists;

    uint64_t hash(const uint64_t* key, const uint32_t* tail, size_t tailLen) const {
        uint64_t h = 0x243f6a8885a308d3ull;
        for (int i = 0; i < kw; i++) {
            h ^= key[i];
            h *= 0x9e3779b97f4a7c15ull;
            h ^= h >> 32;
        }
        for (size_t i = 0; i < tailLen; i++) {
            h ^= tail[i];
            h *= 0x9e3779b97f4a7c15ull;
            h ^= h >> 29;
        }
        return h;
    }
    uint64_t sideBytes() const {
        return bigBytes + tailEnd * sizeof(uint32_t) + small.size() * sizeof(uint64_t) + lists.size() * sizeof(ListRef);
    }
    // The hash of a stored slot (its tail read from the arena).
    uint64_t slotHash(const uint64_t* slot) const;
    bool sameTail(const uint64_t* slot, const uint32_t* tail, size_t tailLen) const;
    void allocate(size_t slots);
    void grow();
    void clear();
};

}  // namespace Quodrel

#endif
