// FrontierTable: the states of one frontier level and their counts.
//
// Keys of KW 64-bit words and counts of `valueWords` words each live in two
// dense arrays, in insertion order; an open-addressing index of 32-bit
// positions (linear probing, at most half full) finds a key. Dense storage
// keeps the counts, which may be long (a vector of lengths, several words
// each), out of the probed memory, and lets a level be scanned in order.
// Growth doubles the arrays; it asks the shared budget first and refuses
// (findOrInsert returns kFull) when the tables together would pass it.
// Nothing is allocated per insertion.
#ifndef Quodrel_FrontierTable_h
#define Quodrel_FrontierTable_h

#include <cstdint>
#include <cstring>
#include <vector>

namespace Quodrel {

// The bytes all tables of a count hold, against a limit.
struct FrontierBudget {
    uint64_t limit = 0;
    uint64_t used = 0;
    uint64_t peak = 0;
    bool take(uint64_t add) {
        if (used + add > limit) return false;
        used += add;
        if (used > peak) peak = used;
        return true;
    }
    void give(uint64_t sub) { used -= sub; }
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

    FrontierTable() = default;
    FrontierTable(const FrontierTable&) = delete;
    FrontierTable& operator=(const FrontierTable&) = delete;
    ~FrontierTable() { release(); }

    void attach(FrontierBudget* b) { budget = b; }

    // Empties the table and sets the count width; the memory is kept when
    // the width is unchanged.
    void reset(size_t valueWords) {
        if (valueWords != VL) release();
        VL = valueWords;
        n = 0;
        if (!index.empty()) std::memset(index.data(), 0xff, index.size() * sizeof(uint32_t));
    }

    size_t size() const { return n; }
    const uint64_t* key(size_t i) const { return keys.data() + i * KW; }
    uint64_t* value(size_t i) { return vals.data() + i * VL; }
    const uint64_t* value(size_t i) const { return vals.data() + i * VL; }
    size_t valueWords() const { return VL; }
    uint64_t bytes() const { return charged; }

    // The position of key k (hash h), inserted with a zero count when new;
    // kFull when the table cannot grow within the budget.
    size_t findOrInsert(const uint64_t* k, uint64_t h) {
        if (n == cap && !grow()) return kFull;
        size_t mask = index.size() - 1;
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            uint32_t at = index[s];
            if (at == kEmpty) {
                index[s] = static_cast<uint32_t>(n);
                std::memcpy(keys.data() + n * KW, k, KW * sizeof(uint64_t));
                std::memset(vals.data() + n * VL, 0, VL * sizeof(uint64_t));
                return n++;
            }
            const uint64_t* o = keys.data() + static_cast<size_t>(at) * KW;
            bool same = true;
            for (int i = 0; i < KW; i++) same &= o[i] == k[i];
            if (same) return at;
        }
    }

    // Re-lays the counts with `wider` words per count; `limbs` old words per
    // length become `limbs + 1` (the new top word zero). False beyond budget.
    bool widen(size_t lengths, size_t limbs) {
        size_t nv = lengths * (limbs + 1);
        uint64_t add = static_cast<uint64_t>(cap) * (nv - VL) * sizeof(uint64_t);
        if (budget && !budget->take(add)) return false;
        charged += add;
        std::vector<uint64_t> w(cap * nv, 0);
        for (size_t i = 0; i < n; i++)
            for (size_t l = 0; l < lengths; l++)
                std::memcpy(&w[i * nv + l * (limbs + 1)], &vals[i * VL + l * limbs], limbs * sizeof(uint64_t));
        vals.swap(w);
        VL = nv;
        return true;
    }

    void release() {
        if (budget) budget->give(charged);
        charged = 0;
        keys = std::vector<uint64_t>();
        vals = std::vector<uint64_t>();
        index = std::vector<uint32_t>();
        cap = n = 0;
    }

private:
    static constexpr uint32_t kEmpty = 0xffffffffu;

    bool grow() {
        size_t ncap = cap == 0 ? 1024 : cap * 2;
        if (ncap > (size_t(1) << 31)) return false;
        uint64_t nbytes = static_cast<uint64_t>(ncap) * ((KW + VL) * sizeof(uint64_t) + 2 * sizeof(uint32_t));
        if (budget && !budget->take(nbytes - charged)) return false;
        charged = nbytes;
        keys.resize(ncap * KW);
        vals.resize(ncap * VL);
        index.assign(2 * ncap, kEmpty);
        size_t mask = index.size() - 1;
        for (size_t i = 0; i < n; i++) {
            size_t s = frontierHash(keys.data() + i * KW, KW) & mask;
            while (index[s] != kEmpty) s = (s + 1) & mask;
            index[s] = static_cast<uint32_t>(i);
        }
        cap = ncap;
        return true;
    }

    std::vector<uint64_t> keys, vals;
    std::vector<uint32_t> index;
    size_t n = 0, cap = 0, VL = 0;
    uint64_t charged = 0;
    FrontierBudget* budget = nullptr;
};

}  // namespace Quodrel

#endif
