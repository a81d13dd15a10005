// FrontierTable: the states of one hash partition of a frontier level and
// their counts.
//
// The states live in a dense array in insertion order, each its key of KW
// 64-bit words followed by its count: `lengths` numbers of `limbs` words
// each. An open-addressing index (linear probing, at most half full, the
// home slot chosen from the hash's low 32 bits by a multiply, so that any
// capacity works) holds per slot 4 bytes: the state's position and, in the
// bits the position does not need, more hash bits, so that a probe reads a
// key mostly only when it is the one looked for.
// A level is scanned through the dense array in insertion order, which
// keeps states of one parent together: storing the states in the probed
// slots themselves and scanning those in slot order made the expansion
// twice as slow on grid 12 (branches and relabelling follow no pattern).
// When the level is complete, seal() frees the index and the unused room,
// so a level is read at its exact size, and releaseBefore() gives back the
// front of a level already read.
//
// Per state: (KW + lengths * limbs) words, plus 8 to 16 bytes of index
// while building; exactly the words once sealed. The budget counts what the
// system really holds: the index whole (it is written all over), the dense
// array up to the huge page its last state is in (the room reserved beyond
// stays unmapped; counting it overstated grid 16's tables by two thirds).
// Growth copies the dense array (old and new together for a moment) and
// rebuilds the index; the caller sizes a table by its guess of the level so
// that growth is rare.
//
// A count that carries out of its top word makes widen() add a word to
// every count of the partition; the carry goes into the new word, so no
// addition is ever redone. The budget is shared by all tables of a count
// and takes a lock; growth is rare.
#ifndef Quodrel_FrontierTable_h
#define Quodrel_FrontierTable_h

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "frontier/FrontierMemory.h"

namespace Quodrel {

// The bytes all tables of a count hold, against a limit.
struct FrontierBudget {
    uint64_t limit = 0;
    uint64_t used = 0;
    uint64_t peak = 0;
    bool take(uint64_t add) {
        std::lock_guard<std::mutex> hold(lock);
        if (used + add > limit) return false;
        used += add;
        if (used > peak) peak = used;
        return true;
    }
    void give(uint64_t sub) {
        std::lock_guard<std::mutex> hold(lock);
        used -= sub;
    }

private:
    std::mutex lock;
};

inline uint64_t frontierHash(const uint64_t* k, int kw) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < kw; i++) {
        h ^= k[i];
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    h *= 0x94d049bb133111ebull;
    h ^= h >> 29;
    return h;
}

// On cache lines of its own: a table's fields are read at every probe and
// its size written at every new state, by the one thread that fills it (a
// line shared with the next table's would bounce between two threads).
template <int KW>
class alignas(64) FrontierTable {
public:
    static constexpr size_t kFull = ~static_cast<size_t>(0);

    FrontierTable() = default;
    FrontierTable(const FrontierTable&) = delete;
    FrontierTable& operator=(const FrontierTable&) = delete;
    ~FrontierTable() { release(); }

    void attach(FrontierBudget* b) { budget = b; }

    // Empties the table for a level with counts of `lengths` numbers of
    // `limbWords` words, with room for about `expect` states. False beyond
    // the budget.
    bool open(size_t lengthCount, size_t limbWords, size_t expect) {
        release();
        lengths = lengthCount;
        limbs = limbWords;
        stride = KW + lengths * limbs;
        const size_t want = std::max<size_t>(16, expect + expect / 8);
        return resizeDense(want) && resizeIndex(2 * want);
    }

    size_t size() const { return n; }
    size_t limbCount() const { return limbs; }
    size_t lengthCount() const { return lengths; }
    uint64_t bytes() const { return denseBytes + indexBytes; }

    // The i-th state inserted: its key and its count, i < size().
    const uint64_t* key(size_t i) const { return dense + i * stride; }
    const uint64_t* value(size_t i) const { return dense + i * stride + KW; }
    uint64_t* valueAt(size_t i) { return dense + i * stride + KW; }

    void prefetch(uint64_t h) const {
        if (icap) __builtin_prefetch(index + home(h));
    }

    // After prefetch(h), once the index line is near: prefetches the state
    // in k's home slot, the likely match.
    void prefetchState(uint64_t h) const {
        const uint32_t e = icap ? index[home(h)] : 0;
        if (e != 0) __builtin_prefetch(dense + static_cast<size_t>((e & posMask) - 1) * stride);
    }

    // The position of key k (hash h), or kFull when it is not in the table
    // (which must not be sealed).
    size_t find(const uint64_t* k, uint64_t h) const {
        const uint32_t t = tagOf(h);
        for (size_t s = home(h);; s = s + 1 == icap ? 0 : s + 1) {
            const uint32_t e = index[s];
            if (e == 0) return kFull;
            if ((e & ~posMask) != t) continue;
            const uint64_t* d = dense + static_cast<size_t>((e & posMask) - 1) * stride;
            bool same = true;
            for (int i = 0; i < KW; i++) same &= d[i] == k[i];
            if (same) return (e & posMask) - 1;
        }
    }

    // The position of key k (hash h), inserted with a zero count when new;
    // kFull when the table cannot grow within the budget. Positions stay
    // valid when the table grows.
    size_t findOrInsert(const uint64_t* k, uint64_t h) {
        const uint32_t t = tagOf(h);
        for (size_t s = home(h);; s = s + 1 == icap ? 0 : s + 1) {
            const uint32_t e = index[s];
            if (e == 0) break;
            if ((e & ~posMask) != t) continue;
            const uint64_t* d = dense + static_cast<size_t>((e & posMask) - 1) * stride;
            bool same = true;
            for (int i = 0; i < KW; i++) same &= d[i] == k[i];
            if (same) return (e & posMask) - 1;
        }
        if (n + 1 >= posMask && !(posBits < 32 && widenPositions())) return kFull;
        if (n == dcap && !resizeDense(dcap + dcap / 2 + 16)) return kFull;
        if ((n + 1) * stride * sizeof(uint64_t) > denseHeld && !holdDense((n + 1) * stride * sizeof(uint64_t)))
            return kFull;
        if (2 * (n + 1) > icap && !resizeIndex(2 * icap)) return kFull;
        size_t s = home(h);
        while (index[s] != 0) s = s + 1 == icap ? 0 : s + 1;
        index[s] = tagOf(h) | static_cast<uint32_t>(n + 1);
        uint64_t* d = dense + n * stride;
        for (int i = 0; i < KW; i++) d[i] = k[i];
        std::memset(d + KW, 0, lengths * limbs * sizeof(uint64_t));
        return n++;
    }

    // One more word per count (the new top word zero). False beyond the
    // budget.
    bool widen() {
        const size_t nl = limbs + 1, ns = KW + lengths * nl;
        const uint64_t nb = static_cast<uint64_t>(dcap) * ns * sizeof(uint64_t);
        const uint64_t held = frontierHeldBytes(nb, n * ns * sizeof(uint64_t));
        if (budget && !budget->take(held)) return false;
        uint64_t* w = static_cast<uint64_t*>(frontierAllocZeroed(nb));
        if (!w) {
            if (budget) budget->give(held);
            return false;
        }
        for (size_t i = 0; i < n; i++) {
            const uint64_t* from = dense + i * stride;
            uint64_t* to = w + i * ns;
            for (int j = 0; j < KW; j++) to[j] = from[j];
            for (size_t l = 0; l < lengths; l++)
                std::memcpy(to + KW + l * nl, from + KW + l * limbs, limbs * sizeof(uint64_t));
        }
        frontierFree(dense, denseBytes);
        if (budget) budget->give(denseHeld);
        dense = w;
        denseBytes = nb;
        denseHeld = held;
        limbs = nl;
        stride = ns;
        return true;
    }

    // Sealed: the states before i are read and will not be again; the
    // whole huge pages they fill go back to the system (a level read from
    // the front is released as it is read). release() frees the rest.
    void releaseBefore(size_t i) {
        if (denseBytes < kFrontierHugePage) return;
        const size_t upTo = (i * stride * sizeof(uint64_t)) & ~(kFrontierHugePage - 1);
        if (upTo <= given) return;
        madvise(reinterpret_cast<char*>(dense) + given, upTo - given, MADV_DONTNEED);
        if (budget) budget->give(upTo - given);
        given = upTo;
    }

    // The level is complete: the index and the unused room go back.
    void seal() {
        freeIndex();
        if (n == 0) {
            release();
            return;
        }
        const uint64_t nb = static_cast<uint64_t>(n) * stride * sizeof(uint64_t);
        if (nb == denseBytes) return;  // sealed already
        void* r = frontierShrink(dense, denseBytes, nb);
        if (!r) return;  // kept whole
        dense = static_cast<uint64_t*>(r);
        const uint64_t held = frontierHeldBytes(nb, nb);
        if (budget) budget->give(denseHeld - held);
        denseBytes = nb;
        denseHeld = held;
        dcap = n;
    }

    // The level is complete but for the states drop(i) says are counted in
    // another table: they go, the others keep their order, and the table
    // is sealed.
    template <class Drop>
    void sealWithout(Drop&& drop) {
        freeIndex();
        size_t kept = 0;
        for (size_t i = 0; i < n; i++) {
            if (drop(i)) continue;
            if (kept != i) std::memcpy(dense + kept * stride, dense + i * stride, stride * sizeof(uint64_t));
            kept++;
        }
        n = kept;
        seal();
    }

    void release() {
        freeIndex();
        frontierFree(dense, denseBytes);
        dense = nullptr;
        if (budget) budget->give(denseHeld - given);
        denseBytes = denseHeld = given = 0;
        dcap = n = 0;
        posBits = 24;
        posMask = (1u << 24) - 1;
    }

private:
    // An index slot: 0 empty, else the position plus one in the low
    // `posBits` bits, and above them as many hash bits (not those that
    // choose the slot or the partition) as are left: a tag. A table that
    // outgrows its positions takes a bit from the tag.
    uint32_t tagOf(uint64_t h) const { return posBits == 32 ? 0 : static_cast<uint32_t>(h >> 32) << posBits; }
    size_t home(uint64_t h) const { return static_cast<size_t>(((h & 0xffffffffull) * icap) >> 32); }

    void freeIndex() {
        frontierFree(index, indexBytes);
        index = nullptr;
        if (budget) budget->give(indexBytes);
        indexBytes = 0;
        icap = 0;
    }

    bool resizeDense(size_t ncap) {
        const uint64_t nb = static_cast<uint64_t>(ncap) * stride * sizeof(uint64_t);
        const uint64_t held = frontierHeldBytes(nb, n * stride * sizeof(uint64_t));
        if (budget && !budget->take(held)) return false;
        uint64_t* w = static_cast<uint64_t*>(frontierAllocZeroed(nb));
        if (!w) {
            if (budget) budget->give(held);
            return false;
        }
        if (n) std::memcpy(w, dense, n * stride * sizeof(uint64_t));
        frontierFree(dense, denseBytes);
        if (budget) budget->give(denseHeld);
        dense = w;
        denseBytes = nb;
        denseHeld = held;
        dcap = ncap;
        return true;
    }

    // The dense array is about to be written up to `touched` bytes: the
    // huge pages that takes are counted. False beyond the budget.
    bool holdDense(uint64_t touched) {
        const uint64_t held = frontierHeldBytes(denseBytes, touched);
        if (held <= denseHeld) return true;
        if (budget && !budget->take(held - denseHeld)) return false;
        denseHeld = held;
        return true;
    }

    // One more bit for positions, one less for the tag.
    bool widenPositions() {
        posBits++;
        posMask = posBits == 32 ? ~0u : (1u << posBits) - 1;
        return resizeIndex(icap);
    }

    // A new index of `ncap` slots, filled from the dense keys.
    bool resizeIndex(size_t ncap) {
        if (ncap >= (size_t(1) << 32)) return false;
        const uint64_t nb = static_cast<uint64_t>(ncap) * sizeof(uint32_t);
        if (budget && !budget->take(nb)) return false;
        uint32_t* w = static_cast<uint32_t*>(frontierAllocWritten(nb));
        if (!w) {
            if (budget) budget->give(nb);
            return false;
        }
        freeIndex();
        index = w;
        indexBytes = nb;
        icap = ncap;
        for (size_t i = 0; i < n; i++) {
            const uint64_t h = frontierHash(dense + i * stride, KW);
            size_t s = home(h);
            while (index[s] != 0) s = s + 1 == icap ? 0 : s + 1;
            index[s] = tagOf(h) | static_cast<uint32_t>(i + 1);
        }
        return true;
    }

    uint64_t* dense = nullptr;  // n states of `stride` words, room for dcap
    uint32_t* index = nullptr;  // icap slots, at most half full
    int posBits = 24;
    uint32_t posMask = (1u << 24) - 1;
    size_t n = 0, dcap = 0, icap = 0;
    size_t stride = KW, lengths = 1, limbs = 1;
    uint64_t denseBytes = 0, indexBytes = 0;
    uint64_t denseHeld = 0;  // bytes of the dense array counted: those written, by huge page
    uint64_t given = 0;  // bytes at the front of a sealed dense array given back
    FrontierBudget* budget = nullptr;
};

}  // namespace Quodrel

#endif
