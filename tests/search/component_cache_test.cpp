// The component cache driven directly: key layout and hash, store and lookup,
// the budget and its reductions, vertex disabling, and re-initialisation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "search/cache.h"

using Quodrel::BitVec;
using Quodrel::Cache;

namespace {

// A key that owns its words for the length of a test.
struct Key {
    BitVec k;
    explicit Key(int nbits, std::vector<int> members = {}) {
        k.nbits = nbits;
        k.bits = Quodrel::allocKeyWords(nbits);
        memset(k.bits, 0, static_cast<size_t>(k.words()) * 4);
        for (int v : members) k.bits[v >> 5] |= 1u << (v & 31);
    }
    ~Key() { free(k.bits); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    void setWord(int i, uint32_t w) { k.bits[i] = w; }
};

}  // namespace

TEST(CacheKey, LayoutHashAndEquality) {
    Key a(40, {0, 33});
    ASSERT_EQ(a.k.words(), 2);
    EXPECT_EQ(a.k.bits[0], 1u);
    EXPECT_EQ(a.k.bits[1], 2u);
    // h = 0 ^ (0 + 0 + 0x9e3779b9 + 1); h ^= (h << 6) + (h >> 2) + 0x9e3779b9 + 2; plus 2 words.
    uint64_t h = 0;
    h ^= (h << 6) + (h >> 2) + 0x9e3779b9ull + 1;
    h ^= (h << 6) + (h >> 2) + 0x9e3779b9ull + 2;
    EXPECT_EQ(a.k.hash(), h + 2);

    Key b(40, {0, 33});
    Key c(40, {0, 34});
    Key d(41, {0, 33});
    EXPECT_TRUE(a.k == b.k);
    EXPECT_FALSE(a.k == c.k);
    EXPECT_FALSE(a.k == d.k);  // same words, other width
    Key empty(0);
    EXPECT_EQ(empty.k.words(), 0);
    EXPECT_EQ(empty.k.hash(), 0u);
}

TEST(Cache, StoreLookupAndFirstValueWins) {
    Cache c;
    c.init(40, 4000);
    EXPECT_EQ(c.keyBytes, 8u);
    EXPECT_EQ(c.entryBytes, 40u);
    EXPECT_EQ(c.capacityBytes, 4000ull << 20);
    Key k(40, {0, 3, 33});
    EXPECT_EQ(c.lookup(3, k.k), nullptr);
    c.store(3, k.k, mpz_class("123456789012345678901234567890"));
    c.store(3, k.k, mpz_class(7));  // present: keeps the first value, still charged
    EXPECT_EQ(c.usedBytes, 80u);
    const mpz_class* v = c.lookup(3, k.k);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, mpz_class("123456789012345678901234567890"));
    EXPECT_EQ(c.lookup(4, k.k), nullptr);  // the end vertex selects the map
    // The entry owns its words: changing the scratch key does not reach it.
    k.setWord(0, 0xffffffffu);
    EXPECT_EQ(c.lookup(3, k.k), nullptr);
    EXPECT_EQ(c.lookups, 4u);
    EXPECT_EQ(c.hits, 1u);
    EXPECT_EQ(c.vertexLookups[3], 3);
    EXPECT_EQ(c.vertexHits[3], 1);
}

// With at most 32 vertices and "cs" 1 an entry is charged 36 bytes: the
// 29128th store brings the estimate to 1048608 > 1048576 and empties the
// cache; the 29127th does not.
TEST(Cache, BudgetReductionAtTheExactStore) {
    Cache c;
    c.init(32, 1);
    ASSERT_EQ(c.entryBytes, 36u);
    Key k(32);
    for (uint32_t i = 1; i <= 29127; i++) {
        k.setWord(0, i);
        c.store(0, k.k, mpz_class(1));
    }
    EXPECT_EQ(c.reductions, 0u);
    EXPECT_EQ(c.usedBytes, 29127u * 36u);
    EXPECT_EQ(c.maps[0].size(), 29127u);
    k.setWord(0, 29128);
    c.store(0, k.k, mpz_class(1));
    EXPECT_EQ(c.reductions, 1u);
    EXPECT_EQ(c.usedBytes, 0u);
    EXPECT_EQ(c.maps[0].size(), 0u);
}

TEST(Cache, ReductionDisablesVerticesWithoutHitsUntilInit) {
    Cache c;
    c.init(3, 1);
    c.capacityBytes = 36 * 3;  // the fourth store reduces
    Key k(3, {0, 1});
    c.store(1, k.k, mpz_class(5));
    ASSERT_NE(c.lookup(1, k.k), nullptr);  // vertex 1 has a hit
    Key k2(3, {0, 2});
    c.store(2, k2.k, mpz_class(6));
    c.store(2, k.k, mpz_class(6));
    EXPECT_EQ(c.reductions, 0u);
    c.store(0, k.k, mpz_class(6));
    EXPECT_EQ(c.reductions, 1u);
    EXPECT_FALSE(c.vertexEnabled[0]);
    EXPECT_TRUE(c.vertexEnabled[1]);
    EXPECT_FALSE(c.vertexEnabled[2]);
    for (const Cache::Map& m : c.maps) EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(c.lookup(1, k.k), nullptr);  // emptied
    // A second reduction keeps vertex 1 (it had a hit once) and disables nothing new.
    c.reduce();
    EXPECT_TRUE(c.vertexEnabled[1]);
    EXPECT_EQ(c.reductions, 2u);
    // init re-enables every vertex, keeps the per-vertex counters and resizes.
    c.init(5, 1);
    EXPECT_EQ(c.maps.size(), 5u);
    for (int v = 0; v < 5; v++) EXPECT_TRUE(c.vertexEnabled[v]);
    EXPECT_EQ(c.vertexHits[1], 1);
    EXPECT_EQ(c.vertexLookups[4], 0);
    EXPECT_EQ(c.lookups, 2u);
}

TEST(Cache, InitShrinksTheMapsAndReleasesTheirEntries) {
    Cache c;
    c.init(64, 10);
    Key k(64, {1, 63});
    c.store(63, k.k, mpz_class(3));
    c.init(10, 10);  // the map of vertex 63 goes with its entry (the sanitizer checks the release)
    EXPECT_EQ(c.maps.size(), 10u);
    EXPECT_EQ(c.keyBytes, 4u);
}
