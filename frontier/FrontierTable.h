// FrontierTable: the states of one frontier level (or of one hash partition
// of it) and their counts.
//
// An open-addressing index (linear probing, at most half full) holds the
// keys of KW 64-bit words with the position of their count; the keys again
// and the counts, of `valueWords` words each and possibly long (a vector of
// lengths, several words each), live in dense arrays in insertion order,
// out of the probed memory. A level is scanned through the dense arrays, in
// memory order.
// Growth doubles the arrays; it asks the shared budget first and refuses
// (findOrInsert returns kFull) when the tables together would pass it. The
// budget is shared by the tables of all threads and takes a lock; growth is
// rare. Nothing is allocated per insertion.
#ifndef Quodrel_FrontierTable_h
#define Quodrel_FrontierTable_h

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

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
    static constexpr uint32_t kEmpty = 0xffffffffu;

    // One slot of the index: the key itself (so that a probe touches one
    // cache line) and the position of its count.
    struct Entry {
        uint64_t k[KW];
        uint32_t at;
    };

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
        if (n > 0)
            for (Entry& e : index) e.at = kEmpty;
        n = 0;
    }

    size_t size() const { return n; }
    // The key and the count of the i-th state inserted, i < size().
    const uint64_t* key(size_t i) const { return keys.data() + i * KW; }
    uint64_t* value(size_t i) { return vals.data() + i * VL; }
    const uint64_t* value(size_t i) const { return vals.data() + i * VL; }
    size_t valueWords() const { return VL; }
    uint64_t bytes() const { return charged; }

    void prefetch(uint64_t h) const {
        if (!index.empty()) __builtin_prefetch(&index[h & (index.size() - 1)]);
    }

    // The position of the count of key k (hash h), inserted with a zero
    // count when new; kFull when the table cannot grow within the budget.
    size_t findOrInsert(const uint64_t* k, uint64_t h) {
        if (n == cap && !grow()) return kFull;
        size_t mask = index.size() - 1;
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            Entry& e = index[s];
            if (e.at == kEmpty) {
                for (int i = 0; i < KW; i++) e.k[i] = k[i];
                e.at = static_cast<uint32_t>(n);
                for (int i = 0; i < KW; i++) keys[n * KW + static_cast<size_t>(i)] = k[i];
                std::memset(vals.data() + n * VL, 0, VL * sizeof(uint64_t));
                return n++;
            }
            bool same = true;
            for (int i = 0; i < KW; i++) same &= e.k[i] == k[i];
            if (same) return e.at;
        }
    }

    // Re-lays the counts: `limbs` words per length become `limbs + 1` (the
    // new top word zero). False beyond the budget.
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
        vals = std::vector<uint64_t>();
        keys = std::vector<uint64_t>();
        index = std::vector<Entry>();
        cap = n = 0;
    }

private:
    bool grow() {
        size_t ncap = cap == 0 ? 1024 : cap * 2;
        if (ncap > (size_t(1) << 31)) return false;
        uint64_t nbytes = static_cast<uint64_t>(ncap) * ((VL + KW) * sizeof(uint64_t) + 2 * sizeof(Entry));
        if (budget && !budget->take(nbytes - charged)) return false;
        charged = nbytes;
        vals.resize(ncap * VL);
        keys.resize(ncap * KW);
        // The index is rebuilt from the dense keys, the old one freed first.
        index = std::vector<Entry>();
        Entry empty;
        for (int i = 0; i < KW; i++) empty.k[i] = 0;
        empty.at = kEmpty;
        index.assign(2 * ncap, empty);
        size_t mask = index.size() - 1;
        for (size_t j = 0; j < n; j++) {
            const uint64_t* k = key(j);
            size_t s = frontierHash(k, KW) & mask;
            while (index[s].at != kEmpty) s = (s + 1) & mask;
            for (int i = 0; i < KW; i++) index[s].k[i] = k[i];
            index[s].at = static_cast<uint32_t>(j);
        }
        cap = ncap;
        return true;
    }

    std::vector<Entry> index;
    std::vector<uint64_t> vals;
    std::vector<uint64_t> keys;
    size_t n = 0, cap = 0, VL = 0;
    uint64_t charged = 0;
    FrontierBudget* budget = nullptr;
};

}  // namespace Quodrel

#endif
