// The component cache of the counting search.
//
// The search reaches the same situation along different paths: the path ends
// at the same vertex and has visited the same set of vertices, only in
// another order. For the encodings this counter is built for, the number of
// ways to finish the path depends only on that end vertex and that set (the
// set also fixes the path length, which a length bound depends on): edges of
// earlier vertices no longer matter because each vertex already has its one
// outgoing edge on the path. So the count of a finished sub-search is stored
// under (end vertex, vertex set) and reused when the situation recurs.
//
// Stores happen only when the popped decision was made right after its
// parent's first-branch edge, i.e. with no edge of the end vertex excluded by
// a second branch; the stored number is then the full count of the
// situation. A lookup in a second branch cannot hit a wrong entry because its
// situation was looked up (and missed) before the first branch, and the first
// branch only stores strictly larger vertex sets.
//
// Cost: one bit per vertex per key, rebuilt from the path at every lookup and
// store; one hash map per end vertex makes the end vertex part of the key for
// free. Memory is bounded by a rough budget: each store charges the key plus
// a fixed overhead, and over budget the whole cache is emptied and the
// vertices that never produced a hit stop caching for the rest of the count.
// The trap is the budget's roughness: bucket arrays and big-integer digits are
// not charged, so the real footprint can exceed "cs" by a constant factor.
#include "search/cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quodrel {

uint32_t* allocKeyWords(int nbits) {
    size_t words = static_cast<size_t>((nbits + 31) >> 5);
    uint32_t* w = static_cast<uint32_t*>(malloc(words == 0 ? 1 : words * sizeof(uint32_t)));
    if (w == nullptr) {
        printf("c o Malloc Failed : cachekey\n");
        fflush(stdout);
        abort();
    }
    return w;
}

Cache::~Cache() {
    for (Map& m : maps) releaseEntries(m);
}

void Cache::releaseEntries(Map& m) {
    for (auto& e : m) free(e.first.bits);
    m.clear();  // keeps the bucket array
}

void Cache::init(int n, int cacheSizeMB) {
    while (static_cast<int>(maps.size()) > n) {
        releaseEntries(maps.back());
        maps.pop_back();
    }
    maps.resize(static_cast<size_t>(n));
    vertexLookups.resize(static_cast<size_t>(n), 0);
    vertexHits.resize(static_cast<size_t>(n), 0);
    vertexEnabled.clear();
    vertexEnabled.growTo(n, true);
    capacityBytes = static_cast<uint64_t>(cacheSizeMB) << 20;
    keyBytes = 4u * static_cast<uint32_t>((n + 31) / 32);
    entryBytes = keyBytes + 32u;
}

const mpz_class* Cache::lookup(int v, const BitVec& key) {
    lookups++;
    vertexLookups[v]++;
    Map& m = maps[v];
    if (m.empty()) return nullptr;
    auto it = m.find(key);
    if (it == m.end()) return nullptr;
    hits++;
    vertexHits[v]++;
    return &it->second;
}

void Cache::store(int v, const BitVec& key, const mpz_class& value) {
    // The entry is created in place under the scratch key's words, then given
    // its own copy; the copy's content is equal, so its hash and place stay.
    auto res = maps[v].try_emplace(key);
    if (res.second) {
        uint32_t* own = allocKeyWords(key.nbits);
        memcpy(own, key.bits, static_cast<size_t>(key.words()) * sizeof(uint32_t));
        const_cast<BitVec&>(res.first->first).bits = own;
        res.first->second = value;
    }
    usedBytes += entryBytes;
    if (usedBytes > capacityBytes) reduce();
}

void Cache::emptyMaps() {
    for (Map& m : maps) releaseEntries(m);
}

void Cache::reduce() {
    emptyMaps();
    reductions++;
    usedBytes = 0;
    for (size_t u = 0; u < maps.size(); u++) {
        if (vertexEnabled[static_cast<int>(u)] && vertexHits[u] == 0) {
            vertexEnabled[static_cast<int>(u)] = false;
            Map().swap(maps[u]);  // releases the bucket array
        }
    }
}

}  // namespace Quodrel
