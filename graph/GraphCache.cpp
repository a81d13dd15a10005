// The graph-key engine's cache: open addressing with inline keys (see
// graph/GraphCache.h for the layout and the budget).
#include "graph/GraphCache.h"

#include <algorithm>
#include <cstring>

namespace Quodrel {

namespace {
constexpr size_t kInitialSlots = 1u << 12;
}

// The slot count starts at a power of two and only halves here or doubles in grow, so probing can
// wrap with a mask instead of a division. With keyWords 3 and tails, a slot is 5 words: 4096 slots
// take 163840 bytes, so a budget of 50000 halves twice to 1024 slots (40960 bytes).
void GraphCache::init(int keyWords, uint64_t budgetBytes, bool withTails) {
    kw = keyWords;
    tailed = withTails;
    // A slot is the key words, then the tail reference if tailed, then the value word, which is
    // why the value is found at slotW - 1.
    slotW = keyWords + (tailed ? 2 : 1);
    budget = budgetBytes;
    lookups = hits = stores = reductions = 0;
    size_t slots = kInitialSlots;
    // A budget too small even for the first table still gets one: the cache
    // then empties often but stays correct.
    while (slots > 64 && slots * static_cast<size_t>(slotW) * sizeof(uint64_t) > budget) slots >>= 1;
    allocate(slots);
}

void GraphCache::allocate(size_t slots) {
    capacity = slots;
    count = 0;
    // Swapping with an empty vector frees the old table before the new one is allocated, so the
    // two never coexist.
    std::vector<uint64_t>().swap(table);
    table.assign(capacity * static_cast<size_t>(slotW), 0);
    // Only the first word marks a slot as empty, so no key may have kEmpty as its first word.
    for (size_t i = 0; i < capacity; i++) table[i * static_cast<size_t>(slotW)] = kEmpty;
    big.clear();
    bigBytes = 0;
    tailEnd = 0;
    small.clear();
    lists.clear();
}

uint64_t GraphCache::placeTail(const uint32_t* tail, size_t len) {
    // A tail never straddles two chunks, so it can be hashed and compared as one contiguous run.
    // If chunks held 100 entries, a tail of 10 at position 95 would start at 100 instead, leaving
    // 5 entries unused.
    if (tailEnd % kTailChunk + len > kTailChunk) tailEnd = (tailEnd / kTailChunk + 1) * kTailChunk;
    while (tailChunks.size() * kTailChunk < tailEnd + len) tailChunks.emplace_back(new uint32_t[kTailChunk]);
    const uint64_t place = tailEnd;
    if (len > 0) std::copy(tail, tail + len, tailChunks[tailEnd / kTailChunk].get() + tailEnd % kTailChunk);
    tailEnd += len;
    return place;
}

uint64_t GraphCache::slotHash(const uint64_t* slot) const {
    // Without tails the rehash uses length 0, so callers of find and store must also pass a
    // tailLen of 0 then.
    if (!tailed) return hash(slot, nullptr, 0);
    const uint64_t ref = slot[kw];
    const size_t len = static_cast<size_t>(ref & ((1ull << kTailLenBits) - 1));
    return hash(slot, len == 0 ? nullptr : tailAt(ref >> kTailLenBits), len);
}

bool GraphCache::sameTail(const uint64_t* slot, const uint32_t* tail, size_t tailLen) const {
    const uint64_t ref = slot[kw];
    if ((ref & ((1ull << kTailLenBits) - 1)) != tailLen) return false;
    return tailLen == 0 || memcmp(tailAt(ref >> kTailLenBits), tail, tailLen * sizeof(uint32_t)) == 0;
}

const uint64_t* GraphCache::find(const uint64_t* key, const uint32_t* tail, size_t tailLen) {
    lookups++;
    if (tailLen > kTailChunk) return nullptr;  // never stored
    const size_t mask = capacity - 1;
    size_t i = static_cast<size_t>(hash(key, tail, tailLen)) & mask;
    const size_t bytes = static_cast<size_t>(kw) * sizeof(uint64_t);
    for (;;) {
        const uint64_t* slot = &table[i * static_cast<size_t>(slotW)];
        // The probe ends because store always leaves some slots empty.
        if (slot[0] == kEmpty) return nullptr;
        if (slot[0] == key[0] && memcmp(slot, key, bytes) == 0 && (!tailed || sameTail(slot, tail, tailLen))) {
            hits++;
            // The pointer leads into the table itself, so a later store that grows or clears it
            // makes the result stale.
            return slot + slotW - 1;
        }
        i = (i + 1) & mask;
    }
}

// Keys are not checked for duplicates: the caller stores only what find has missed, or a second
// slot is spent on an entry that find never reaches.
void GraphCache::store(const uint64_t* key, const uint32_t* tail, size_t tailLen, const mpz_class* values, size_t len,
                       bool list) {
    if (tailLen > kTailChunk) return;  // a tail too long to place: not cached
    stores++;
    // Linear probing stays quick up to about 3/4 full; big tables fill to 7/8
    // before doubling, which keeps the memory of large counts (tens of
    // millions of entries) within the budget that their entries need.
    const size_t full = capacity >= (1u << 22) ? capacity / 8 * 7 : capacity / 4 * 3;
    // Room is made before the tail is placed and the slot chosen, as clear resets the tail
    // positions and grow moves the slots. With 4096 slots, the store that finds 3072 entries
    // triggers this.
    if (count + 1 > full) {
        size_t doubled = capacity * 2 * static_cast<size_t>(slotW) * sizeof(uint64_t);
        if (doubled <= budget)
            grow();
        else
            clear();
    } else if ((tailed || list) && sideBytes() > budget / 2) {
        clear();  // the tails and lists fill their half of the budget
    }
    const size_t mask = capacity - 1;
    size_t i = static_cast<size_t>(hash(key, tail, tailLen)) & mask;
    uint64_t* slot;
    for (;;) {
        slot = &table[i * static_cast<size_t>(slotW)];
        if (slot[0] == kEmpty) break;
        i = (i + 1) & mask;
    }
    memcpy(slot, key, static_cast<size_t>(kw) * sizeof(uint64_t));
    if (tailed) {
        slot[kw] = (placeTail(tail, tailLen) << kTailLenBits) | tailLen;
    }
    uint64_t& word = slot[slotW - 1];
    if (list) {
        // The word now indexes lists, not big, and nothing in it tells the two apart: the reader
        // must know that a list was stored.
        word = kBig | static_cast<uint64_t>(lists.size());
        // Zeros at both ends are dropped: 0 0 5 7 0 is kept as len 5, skip 2, run 2. One value
        // over 63 bits sends the whole run to big.
        size_t lo = 0, hi = len;
        while (lo < hi && values[lo] == 0) lo++;
        while (hi > lo && values[hi - 1] == 0) hi--;
        bool fits = true;
        for (size_t k = lo; k < hi && fits; k++) fits = mpz_sizeinbase(values[k].get_mpz_t(), 2) <= 63;
        lists.push_back({fits ? small.size() : big.size(), len, lo, hi - lo, fits});
        for (size_t k = lo; k < hi; k++) {
            if (fits) {
                small.push_back(static_cast<uint64_t>(mpz_get_ui(values[k].get_mpz_t())));
            } else {
                big.push_back(values[k]);
                bigBytes += sizeof(mpz_class) + mpz_size(values[k].get_mpz_t()) * sizeof(mp_limb_t);
            }
        }
    } else if (mpz_sizeinbase(values->get_mpz_t(), 2) <= 63) {
        word = static_cast<uint64_t>(mpz_get_ui(values->get_mpz_t()));
    } else {
        word = kBig | static_cast<uint64_t>(big.size());
        big.push_back(*values);
        bigBytes += sizeof(mpz_class) + mpz_size(values->get_mpz_t()) * sizeof(mp_limb_t);
    }
    count++;
}

void GraphCache::list(uint64_t word, mpz_class* out) const {
    const ListRef& r = lists[static_cast<size_t>(word & ~kBig)];
    for (size_t k = 0; k < r.len; k++) {
        if (k < r.skip || k >= r.skip + r.run)
            out[k] = 0;
        else if (r.inSmall)
            mpz_set_ui(out[k].get_mpz_t(), static_cast<unsigned long>(small[r.first + k - r.skip]));
        else
            out[k] = big[r.first + k - r.skip];
    }
}

// Only slots move. Tails, big values and lists stay put, because slots refer to them by position,
// not by address.
void GraphCache::grow() {
    std::vector<uint64_t> old;
    old.swap(table);
    size_t oldCap = capacity;
    capacity *= 2;
    table.assign(capacity * static_cast<size_t>(slotW), 0);
    for (size_t i = 0; i < capacity; i++) table[i * static_cast<size_t>(slotW)] = kEmpty;
    const size_t mask = capacity - 1;
    for (size_t j = 0; j < oldCap; j++) {
        const uint64_t* src = &old[j * static_cast<size_t>(slotW)];
        if (src[0] == kEmpty) continue;
        size_t i = static_cast<size_t>(slotHash(src)) & mask;
        while (table[i * static_cast<size_t>(slotW)] != kEmpty) i = (i + 1) & mask;
        memcpy(&table[i * static_cast<size_t>(slotW)], src, static_cast<size_t>(slotW) * sizeof(uint64_t));
    }
}

// The table and the tail chunks stay allocated for reuse, but value words read earlier no longer
// resolve.
void GraphCache::clear() {
    reductions++;
    for (size_t i = 0; i < capacity; i++) table[i * static_cast<size_t>(slotW)] = kEmpty;
    count = 0;
    big.clear();
    bigBytes = 0;
    tailEnd = 0;
    small.clear();
    lists.clear();
}

}  // namespace Quodrel
