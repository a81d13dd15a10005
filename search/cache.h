// Component cache: per end vertex, a hash map from the set of vertices on the
// path (a BitVec) to the number of paths counted below that situation.
// The implementation and its rationale are in search/cache.cpp.
#ifndef Quodrel_cache_h
#define Quodrel_cache_h

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "solver/Vec.h"

namespace Quodrel {

// A set of vertices, one bit per vertex in 32-bit words. Bit i is bit (i mod
// 32) of word i / 32; bits at and above nbits are 0. A BitVec does not free
// its words: the counter's scratch key and the cache entries manage them.
struct BitVec {
    int nbits = 0;
    uint32_t* bits = nullptr;

    int words() const { return (nbits + 31) >> 5; }
    bool operator==(const BitVec& o) const {
        if (nbits != o.nbits) return false;
        for (int i = 0, n = words(); i < n; i++)
            if (bits[i] != o.bits[i]) return false;
        return true;
    }
    uint64_t hash() const {
        uint64_t h = 0;
        int n = words();
        for (int i = 0; i < n; i++) h ^= (h << 6) + (h >> 2) + 0x9e3779b9ull + bits[i];
        return h + static_cast<uint64_t>(n);
    }
};

struct BitVecHash {
    size_t operator()(const BitVec& b) const { return static_cast<size_t>(b.hash()); }
};

class Cache {
public:
    typedef std::unordered_map<BitVec, mpz_class, BitVecHash> Map;

    Cache() = default;
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    std::vector<Map> maps;
    uint64_t capacityBytes = 0;
    uint64_t usedBytes = 0;
    uint32_t keyBytes = 0;
    uint32_t entryBytes = 0;
    uint64_t lookups = 0;
    uint64_t hits = 0;
    std::vector<int> vertexLookups;
    std::vector<int> vertexHits;
    uint32_t reductions = 0;
    Sat::vec<bool> vertexEnabled;

    // Prepares the cache for a count over n vertices with a budget of
    // cacheSizeMB megabytes.
    void init(int n, int cacheSizeMB);
    // The stored count of `key` at end vertex v, or null. Counts the lookup.
    const mpz_class* lookup(int v, const BitVec& key);
    // Stores `value` for `key` at end vertex v unless the key is present;
    // charges entryBytes either way and reduces when over budget.
    void store(int v, const BitVec& key, const mpz_class& value);
    // Empties every map and disables the vertices that never had a hit.
    void reduce();
    // Releases every entry; the maps keep their bucket arrays.
    void emptyMaps();

private:
    static void releaseEntries(Map& m);
};

// Allocates the words of a key of nbits bits, or prints "c o Malloc Failed :
// cachekey" and aborts: the count cannot go on without its keys.
uint32_t* allocKeyWords(int nbits);

}  // namespace Quodrel

#endif
