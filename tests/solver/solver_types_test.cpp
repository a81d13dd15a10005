// The solver's value types and containers: growth rules, arena accounting,
// the activity heap, the moving-average queue, literal order and the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solver/BoundedQueue.h"
#include "solver/Heap.h"
#include "solver/SolverTypes.h"

using namespace Sat;

namespace {

// Exercises the solver's containers and value types on their own, without building a Solver. Many
// expectations are exact capacities, word offsets or orders of equal keys, so a changed growth
// rule or sort fails here even if it would still work correctly. Each test creates its own objects
// and shares no state with the others. Small helper types stand in for the callbacks that the sort
// and the occurrence lists take.
TEST(CoreTypesVec, GrowthSequence) {
    struct Case {
        int from, to, expected;
    };
    // The capacity grows by the larger of two even steps: the shortfall rounded up, or half the
    // capacity plus 2 rounded down. From 10 to 11 these are 2 and 6, giving 16; from 2 to 9 they
    // are 8 and 2, giving 10.
    const Case cases[] = {{0, 1, 2}, {2, 3, 4}, {10, 11, 16}, {4, 5, 8}, {16, 17, 26}, {0, 7, 8}, {2, 9, 10}};
    for (const Case& c : cases) {
        vec<int> v;
        v.capacity(c.from);
        // The starting capacities are even because an odd request would be rounded up and miss
        // this check.
        ASSERT_EQ(v.capacity(), c.from) << c.from;
        v.capacity(c.to);
        EXPECT_EQ(v.capacity(), c.expected) << c.from << " -> " << c.to;
    }
    // Pushing one at a time: 2, 4, 8, 14, 22, ...
    vec<int> v;
    std::vector<int> caps;
    for (int i = 0; i < 30; i++) {
        v.push(i);
        if (caps.empty() || caps.back() != v.capacity()) caps.push_back(v.capacity());
    }
    EXPECT_EQ(caps, (std::vector<int>{2, 4, 8, 14, 22, 34}));
    for (int i = 0; i < 30; i++) ASSERT_EQ(v[i], i);
}

TEST(CoreTypesVec, GrowToPadsAndNeverShrinks) {
    vec<int> v;
    v.growTo(3, 7);
    // Asking for fewer elements than are present must neither shrink the vector nor overwrite with
    // the new pad value.
    v.growTo(2, 9);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v[2], 7);
    v.clear();
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 4);  // the buffer is kept
}

TEST(CoreTypesVec, ImpossibleCapacityThrows) {
    vec<char> v;
    // Rounding to an even size would need 2147483648 elements, one more than an int can hold. The
    // failed request must leave the old capacity in place.
    EXPECT_THROW(v.capacity(INT32_MAX), OutOfMemoryException);
    EXPECT_EQ(v.capacity(), 0);
    vec<char> w;
    w.capacity(1000);
    EXPECT_THROW(w.capacity(INT32_MAX), OutOfMemoryException);
    EXPECT_EQ(w.capacity(), 1000);
}

TEST(CoreTypesArena, GrowsByThirteenEighthsToTheRequest) {
    // Repeats the growth rule independently: each step adds a half, an eighth and 2, rounded down
    // to even, giving 2, 4, 8, 14 and so on until the request is covered.
    uint32_t cap = 0;
    while (cap < 1048576u) cap += ((cap >> 1) + (cap >> 3) + 2) & ~1u;
    RegionAllocator<uint32_t> a(1048576u);
    EXPECT_EQ(a.getCap(), cap);
    EXPECT_EQ(a.size(), 0u);
    ClauseAllocator ca;  // the solver's initial request
    EXPECT_EQ(ca.getCap(), cap);

    RegionAllocator<uint32_t> small(1);
    EXPECT_EQ(small.getCap(), 2u);
    EXPECT_EQ(small.alloc(3), 0u);  // 2 -> 4
    EXPECT_EQ(small.getCap(), 4u);
    // The returned reference is the offset of the first new word: 3 words are in use, and the
    // fourth fills the region without growth.
    EXPECT_EQ(small.alloc(1), 3u);
    EXPECT_EQ(small.size(), 4u);
}

TEST(CoreTypesArena, ClauseLayoutAndWaste) {
    ClauseAllocator ca(16);
    vec<Lit> lits;
    for (int i = 0; i < 5; i++) lits.push(makeLit(i, i % 2 == 1));
    CRef learnt = ca.alloc(lits, true);
    CRef orig = ca.alloc(lits, false);
    EXPECT_EQ(orig - learnt, 9u);  // 3 header words, 5 literals, activity
    EXPECT_EQ(ca.size(), 9u + 8u);
    const Clause& c = ca[learnt];
    EXPECT_TRUE(c.learnt());
    EXPECT_TRUE(c.has_extra());
    EXPECT_TRUE(c.canBeDel());
    EXPECT_EQ(c.mark(), 0u);
    EXPECT_EQ(c.lbd(), 0u);
    EXPECT_EQ(c.activity(), 0.0f);
    EXPECT_FALSE(ca[orig].has_extra());
    // Freeing only counts the words as wasted, 9 here and 8 more for the original clause. The
    // contents stay in place, and the LBD checks below use this clause again.
    ca.free(learnt);
    EXPECT_EQ(ca.wasted(), 9u);
    ca.free(orig);
    EXPECT_EQ(ca.wasted(), 17u);

    ClauseAllocator withAbs(16);
    withAbs.extraWordForOriginals = true;
    CRef a = withAbs.alloc(lits, false);
    // One bit per variable: variables 0 to 4 set bits 0 to 4, whatever the signs of the literals.
    EXPECT_EQ(withAbs[a].abstraction(), 0x1Fu);

    // The LBD has 26 bits and leaves the flags alone.
    Clause& d = ca[learnt];
    // Only the low 26 bits are kept, so the excess bit is dropped and 5 remains instead of
    // spilling into a flag.
    d.setLBD((1u << 26) + 5);
    EXPECT_EQ(d.lbd(), 5u);
    d.setCanBeDel(false);
    d.setLBD(12345);
    EXPECT_FALSE(d.canBeDel());
    EXPECT_TRUE(d.learnt());
    EXPECT_EQ(d.lbd(), 12345u);
}

TEST(CoreTypesLit, EncodingAndValues) {
    Lit p = makeLit(5, true);
    // The code is twice the variable plus the sign, 2 * 5 + 1; negation flips the lowest bit and
    // gives 10.
    EXPECT_EQ(toInt(p), 11);
    EXPECT_EQ(var(p), 5);
    EXPECT_TRUE(sign(p));
    EXPECT_EQ(toInt(~p), 10);
    // Both special literals map to variable -1, so neither may be used to index a per-variable
    // array.
    EXPECT_EQ(var(LitUndef), -1);
    EXPECT_EQ(var(LitError), -1);
    EXPECT_TRUE(sign(LitError));

    EXPECT_TRUE(lbool(uint8_t(2)) == lbool(uint8_t(3)));  // any undefined equals any undefined
    EXPECT_FALSE(LTrue == LFalse);
    EXPECT_TRUE((LTrue ^ true) == LFalse);
    // Flipping the sign swaps true and false but must leave an undefined value undefined.
    EXPECT_TRUE((LUndef ^ true) == LUndef);
}

TEST(CoreTypesHeap, OrderRemoveMinAndBuild) {
    vec<double> act;
    const double values[] = {3, 9, 1, 7, 5, 8};
    for (double v : values) act.push(v);
    Heap h(act);
    for (int v = 0; v < 6; v++) h.insert(v);
    std::vector<int> order;
    while (!h.empty()) order.push_back(h.removeMin());
    // Despite its name, removeMin returns the variable with the highest activity: 9 belongs to
    // variable 1, 8 to variable 5, and so on.
    EXPECT_EQ(order, (std::vector<int>{1, 5, 3, 4, 0, 2}));
    for (int v = 0; v < 6; v++) EXPECT_FALSE(h.inHeap(v));

    // A bump moves a variable up.
    for (int v = 0; v < 6; v++) h.insert(v);
    act[2] = 100;
    // The heap reads act directly and cannot notice the change by itself, so it must be told after
    // every increase; here it moves variable 2 to the top.
    h.decrease(2);
    EXPECT_EQ(h.removeMin(), 2);

    vec<int> vs;
    vs.push(0);
    vs.push(3);
    vs.push(4);
    // Five variables are still in the heap; build must discard them and keep only the three
    // listed.
    h.build(vs);
    EXPECT_EQ(h.size(), 3);
    EXPECT_FALSE(h.inHeap(1));
    EXPECT_EQ(h.removeMin(), 3);
    EXPECT_EQ(h.removeMin(), 4);

    Heap one(act);
    one.insert(4);
    // Removing the sole element is an edge case, as the root is also the last entry and nothing is
    // left to sift down.
    EXPECT_EQ(one.removeMin(), 4);
    EXPECT_TRUE(one.empty());
    EXPECT_FALSE(one.inHeap(4));
    // An index the heap has never seen must answer false rather than read out of bounds.
    EXPECT_FALSE(one.inHeap(99));
}

TEST(CoreTypesBoundedQueue, MovingAverage) {
    BoundedQueue q;
    q.initSize(3);
    q.push(1);
    q.push(2);
    EXPECT_FALSE(q.isValid());
    EXPECT_EQ(q.getAvg(), 1u);  // 3 / 2, truncated
    q.push(3);
    EXPECT_TRUE(q.isValid());
    EXPECT_EQ(q.getAvg(), 2u);
    q.push(10);  // drops 1
    // The window now holds 2, 3 and 10: 15 / 3.
    EXPECT_EQ(q.getAvg(), 5u);
    q.push(0);  // drops 2
    q.push(0);  // drops 3
    EXPECT_EQ(q.getAvg(), 3u);
    q.fastClear();
    EXPECT_FALSE(q.isValid());
    q.push(4);
    q.push(4);
    q.push(7);
    // 15 / 3 again, which shows that fastClear emptied the sum as well and kept the window size of
    // 3.
    EXPECT_EQ(q.getAvg(), 5u);
}

// The name tells elements with equal keys apart, so the test can see how ties are ordered.
struct Keyed {
    int key;
    char name;
};
struct KeyLess {
    bool operator()(const Keyed& a, const Keyed& b) const { return a.key < b.key; }
};

TEST(CoreTypesSort, SelectionSortOrderOfEqualKeys) {
    Keyed a[] = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}};
    Sat::sort(a, 4, KeyLess());
    std::string names;
    for (const Keyed& k : a) names += k.name;
    // The sort is not stable: moving d to the second place swaps a to the end, behind c.
    EXPECT_EQ(names, "bdca");
}

TEST(CoreTypesSort, SortsEverySizeAndPositiveLiteralFirst) {
    uint64_t s = 12345;
    for (int size = 0; size <= 60; size++) {
        vec<int> v;
        std::vector<int> ref;
        for (int i = 0; i < size; i++) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            // Takes high bits of the generator, whose low bits have short periods. Only 20 values
            // exist, so larger sizes are sure to contain duplicates.
            int x = static_cast<int>((s >> 33) % 20);
            v.push(x);
            ref.push_back(x);
        }
        Sat::sort(v);
        std::sort(ref.begin(), ref.end());
        for (int i = 0; i < size; i++) ASSERT_EQ(v[i], ref[i]) << "size " << size;
    }
    vec<Lit> lits;
    lits.push(makeLit(3, true));
    lits.push(makeLit(1, true));
    lits.push(makeLit(3, false));
    // Literals sort by their integer code: 7, 3 and 6 become 3, 6 and 7.
    Sat::sort(lits);
    EXPECT_TRUE(lits[0] == makeLit(1, true));
    EXPECT_TRUE(lits[1] == makeLit(3, false));
    EXPECT_TRUE(lits[2] == makeLit(3, true));
}

// Holds a pointer, so entries marked dead after the lists were built still count. The vector must
// outlive the lists.
struct FakeDeleted {
    const std::vector<bool>* dead;
    bool operator()(int x) const { return (*dead)[x]; }
};

TEST(CoreTypesOccLists, CleanAllDropsDeletedAndKeepsOrder) {
    std::vector<bool> dead(10, false);
    OccLists<Lit, vec<int>, FakeDeleted> occ(FakeDeleted{&dead});
    Lit p = makeLit(1, false);
    occ.init(p);
    for (int i = 0; i < 6; i++) occ[p].push(i);
    dead[1] = dead[4] = true;
    occ.smudge(p);
    // Marking the same list twice must not upset the cleaning: 1 and 4 go, and 0, 2, 3 and 5
    // remain in order.
    occ.smudge(p);
    occ.cleanAll();
    ASSERT_EQ(occ[p].size(), 4);
    EXPECT_EQ(occ[p][0], 0);
    EXPECT_EQ(occ[p][1], 2);
    EXPECT_EQ(occ[p][2], 3);
    EXPECT_EQ(occ[p][3], 5);
}

}  // namespace
