// FrontierTable: the states of one hash partition of a frontier level and
// their counts.
//
// One flat array of slots, each a key of KW 64-bit words followed by its
// count: `lengths` numbers of `limbs` words each. While a level is built the
// array is an open-addressing table (linear probing, at most two thirds full, the
// home slot chosen from the hash's low 32 bits by a multiply, so that any
// capacity works and growth is by half, not doubling); a slot whose first
// key word is all ones is empty (no state's key has that word: the frontier
// has at least two slots and no two of them can carry that code). When the
// level is complete, seal() moves the states to the front in slot order and
// gives the rest back, so the level is scanned in memory order at its exact
// size. A level is read once: each partition is released as soon as its
// states are expanded, so the tables of two levels are never both whole.
//
// Per state: (KW + lengths * limbs) words, divided by the fill (0.44 to 0.67)
// while building and exact once sealed. A partition is a small share of a
// level: its growth (old and new array together for a moment) costs little.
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

template <int KW>
class FrontierTable {
public:
    static constexpr size_t kFull = ~static_cast<size_t>(0);
    static constexpr uint64_t kEmpty = ~0ull;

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
        sealed = false;
        return allocate(std::max<size_t>(16, expect + expect / 2 + expect / 8 + 1));
    }

    size_t size() const { return n; }
    size_t limbCount() const { return limbs; }
    size_t countWords() const { return lengths * limbs; }
    uint64_t bytes() const { return charged; }

    // Sealed: the i-th state's key and count, i < size().
    const uint64_t* key(size_t i) const { return slots + i * stride; }
    const uint64_t* value(size_t i) const { return slots + i * stride + KW; }
    // Building: the count at a slot findOrInsert returned.
    uint64_t* valueAt(size_t slot) { return slots + slot * stride + KW; }

    void prefetch(uint64_t h) const {
        if (cap) __builtin_prefetch(slots + home(h) * stride);
    }

    // Room for `more` insertions without growth, so that the slots that
    // findOrInsert returns stay valid over that many calls. False when the
    // table cannot grow within the budget.
    bool makeRoom(size_t more) {
        return n + more <= maxFill || allocate(std::max(cap + cap / 2, 2 * (n + more)) + 16);
    }

    // The slot of key k (hash h), inserted with a zero count when new;
    // kFull when the table cannot grow within the budget. The slots found
    // before stay valid when makeRoom was called for them.
    size_t findOrInsert(const uint64_t* k, uint64_t h) {
        if (n + 1 > maxFill && !grow()) return kFull;
        for (size_t s = home(h);; s = s + 1 == cap ? 0 : s + 1) {
            uint64_t* e = slots + s * stride;
            if (e[0] == kEmpty) {
                for (int i = 0; i < KW; i++) e[i] = k[i];
                std::memset(e + KW, 0, lengths * limbs * sizeof(uint64_t));
                n++;
                return s;
            }
            bool same = true;
            for (int i = 0; i < KW; i++) same &= e[i] == k[i];
            if (same) return s;
        }
    }

    // One more word per count (the new top word zero). False beyond the
    // budget.
    bool widen() {
        const size_t nl = limbs + 1, ns = KW + lengths * nl;
        const uint64_t nb = static_cast<uint64_t>(cap) * ns * sizeof(uint64_t);
        if (budget && !budget->take(nb)) return false;
        uint64_t* w = static_cast<uint64_t*>(std::malloc(nb));
        if (!w) {
            if (budget) budget->give(nb);
            return false;
        }
        for (size_t s = 0; s < cap; s++) {
            const uint64_t* from = slots + s * stride;
            uint64_t* to = w + s * ns;
            to[0] = from[0];
            if (from[0] == kEmpty) continue;
            for (int i = 1; i < KW; i++) to[i] = from[i];
            for (size_t l = 0; l < lengths; l++) {
                std::memcpy(to + KW + l * nl, from + KW + l * limbs, limbs * sizeof(uint64_t));
                to[KW + l * nl + limbs] = 0;
            }
        }
        std::free(slots);
        if (budget) budget->give(charged);
        slots = w;
        charged = nb;
        limbs = nl;
        stride = ns;
        return true;
    }

    // The level is complete: the states move to the front in slot order and
    // the memory beyond them is given back.
    void seal() {
        size_t j = 0;
        for (size_t s = 0; s < cap; s++) {
            const uint64_t* e = slots + s * stride;
            if (e[0] == kEmpty) continue;
            if (j != s) std::memmove(slots + j * stride, e, stride * sizeof(uint64_t));
            j++;
        }
        cap = n;
        maxFill = n;
        sealed = true;
        const uint64_t nb = static_cast<uint64_t>(n) * stride * sizeof(uint64_t);
        if (n == 0) {
            release();
            sealed = true;
            return;
        }
        void* r = std::realloc(slots, nb);
        if (r) slots = static_cast<uint64_t*>(r);
        if (budget) budget->give(charged - nb);
        charged = nb;
    }

    void release() {
        std::free(slots);
        slots = nullptr;
        if (budget) budget->give(charged);
        charged = 0;
        cap = n = maxFill = 0;
    }

private:
    size_t home(uint64_t h) const { return static_cast<size_t>(((h & 0xffffffffull) * cap) >> 32); }

    bool allocate(size_t ncap) {
        if (ncap >= (size_t(1) << 32)) return false;
        const uint64_t nb = static_cast<uint64_t>(ncap) * stride * sizeof(uint64_t);
        if (budget && !budget->take(nb)) return false;
        uint64_t* w = static_cast<uint64_t*>(std::malloc(nb));
        if (!w) {
            if (budget) budget->give(nb);
            return false;
        }
        for (size_t s = 0; s < ncap; s++) w[s * stride] = kEmpty;
        uint64_t* old = slots;
        const size_t oldCap = cap;
        const uint64_t oldBytes = charged;
        slots = w;
        cap = ncap;
        charged = nb;
        maxFill = ncap - ncap / 3;
        for (size_t s = 0; s < oldCap; s++) {
            const uint64_t* e = old + s * stride;
            if (e[0] == kEmpty) continue;
            size_t t = home(frontierHash(e, KW));
            while (slots[t * stride] != kEmpty) t = t + 1 == cap ? 0 : t + 1;
            std::memcpy(slots + t * stride, e, stride * sizeof(uint64_t));
        }
        std::free(old);
        if (budget) budget->give(oldBytes);
        return true;
    }

    bool grow() { return allocate(cap + cap / 2 + 16); }

    uint64_t* slots = nullptr;
    size_t cap = 0, n = 0, maxFill = 0;
    size_t stride = KW, lengths = 1, limbs = 1;
    bool sealed = false;
    uint64_t charged = 0;
    FrontierBudget* budget = nullptr;
};

}  // namespace Quodrel

#endif
