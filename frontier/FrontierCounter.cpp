// Counting simple paths by frontier-based search.
//
// The items (arcs, or undirected edges) are decided one at a time in a fixed
// order, used or not. After item i, a set of used items is summarised by its
// configuration on the frontier (the vertices with both decided and
// undecided items): for each frontier vertex whether it is untouched, full,
// or the end of a path fragment, and which frontier vertex is the fragment's
// other end (a label shared by the two ends), or that the other end already
// left the frontier as the path's start (or end). Two partial sets with the
// same configuration extend in exactly the same ways: what the undecided
// items may do depends only on the degrees and the fragment pairing of the
// frontier vertices, since every other vertex is finished. So each level
// keeps one count per configuration, and the next level adds each count into
// the configurations its two choices lead to.
//
// Directed items: a vertex takes at most one arc in and one out; a fragment
// has a tail (no arc in yet) and a head (no arc out yet); an arc from a
// fragment's head to its own tail would close a cycle and is refused. A tail
// that leaves the frontier becomes the start (it must be allowed to start,
// and no start may be placed yet), a head the end. When a fragment's two
// ends are both placed the path is complete: every other frontier vertex
// must be untouched or full (else a second fragment would be left over), and
// the state becomes the single "done" state in which no further item may be
// used. Undirected edges: the same with degrees up to 2 and no orientation;
// an end that leaves is of type A (an allowed start) or B, and a complete
// path counts once per A end (its directed versions from allowed starts).
//
// Side clauses: a clause is open from its first item to its last; the state
// holds one bit per open clause, set once a literal is satisfied; a clause
// that closes with its bit clear kills the state. Length bounds: each state
// holds a vector of counts by the number of used items, truncated at the
// bound; using an item shifts the vector by one. The used items of a state
// form vertex-disjoint paths, fewer than the vertices met so far, and there
// are at most i before item i: a level keeps only the lengths below both
// (and the bound).
//
// Counts: multi-word integers, as wide as the partition's largest count
// needs: an addition that carries out of the top word widens that table by
// one word and puts the carry there, so counts are always exact and no level
// is ever redone. Keys pack the frontier codes and the clause bits into KW
// words (KW <= 4). The done states (a path complete, no item may be used any
// more; they differ only in clause bits) are kept in a table of their own:
// the paths they hold are counted so far, a lower bound whenever the sweep
// stops, and the frontier keys need no done bit.
//
// Cost: per level, one decode, up to two successor encodings and hash
// insertions per state, O(frontier) each. Memory: a state costs its key and
// its count, (KW + lengths * limbs) words, plus its index slots while its
// level is built, and exactly its words once the level is sealed
// (frontier/FrontierTable.h). The level being read is given back as it is
// read (one thread: from the front, in whole huge pages; several: by
// partition), so the peak is close to one sealed level plus the one being
// built, not two built ones.
//
// Threads: each level is split into four partitions per thread by the
// hash's high bits (one thread keeps one, in the order the states were
// made). The threads take chunks of the current level in turn, expand
// them into successors sorted by their partition in the next level, and add
// those into the partition's table under its lock, trying the free locks
// first; a thread hands over all it holds before it moves on to another
// partition of the current level. No table is written by two threads at
// once, and the sums are exact, so the count does not depend on the number
// of threads nor on the order of the additions.
#include "frontier/FrontierCounter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "frontier/FrontierTable.h"

namespace Quodrel {

namespace {

constexpr int kMaxSlots = 64;
constexpr int kMaxKeyWords = 4;
constexpr int kMaxThreads = 64;

// Codes of a frontier vertex.
enum : uint8_t {
    kUntouched = 0,
    kFull = 1,
    kToPlacedA = 2,  // directed: a head whose fragment starts at the placed start; undirected: an end tied to a placed A end
    kToPlacedB = 3,  // directed: a tail whose fragment ends at the placed end; undirected: tied to a placed B end
    kFirstLabel = 4  // directed: 4 + 2k tail, 5 + 2k head of free fragment k; undirected: 4 + k
};

// One item's processing plan.
struct Step {
    int a = -1, b = -1;  // slots of the two endpoints
    int u = 0, v = 0;    // the vertices (u -> v when directed)
    uint32_t mult = 1;
    bool leaveA = false, leaveB = false;
    int litBegin = 0, litEnd = 0;      // clause literals on this item
    int closeBegin = 0, closeEnd = 0;  // clause slots closing after it
};

struct Decoded {
    uint8_t c[kMaxSlots];
    uint64_t cl[kMaxKeyWords];  // open clause bits, by clause slot
    bool done;
};

struct Layout {
    int slots = 0, bits = 1, clauseBits = 0;
};

inline uint64_t getBits(const uint64_t* w, int pos, int nb) {
    int i = pos >> 6, o = pos & 63;
    uint64_t x = w[i] >> o;
    if (o + nb > 64) x |= w[i + 1] << (64 - o);
    return nb == 64 ? x : x & ((1ull << nb) - 1);
}

inline void putBits(uint64_t* w, int pos, int nb, uint64_t x) {
    int i = pos >> 6, o = pos & 63;
    w[i] |= x << o;
    if (o + nb > 64) w[i + 1] |= x >> (64 - o);
}

// Adds mult * src (`sl` words) into dst (`dl` >= sl words) and returns
// the carry out of dst's top word.
inline uint64_t addScaledLimbs(uint64_t* d, size_t dl, const uint64_t* s, size_t sl, uint64_t mult) {
    if (mult == 1) {
        uint64_t carry = 0;
        size_t k = 0;
        for (; k < sl; k++) {
            uint64_t t = d[k] + carry;
            carry = t < carry;
            d[k] = t + s[k];
            carry += d[k] < t;
        }
        for (; carry && k < dl; k++) carry = ++d[k] == 0;
        return carry;
    }
    unsigned __int128 carry = 0;
    size_t k = 0;
    for (; k < sl; k++) {
        unsigned __int128 t = static_cast<unsigned __int128>(s[k]) * mult + d[k] + carry;
        d[k] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    for (; carry && k < dl; k++) {
        unsigned __int128 t = static_cast<unsigned __int128>(d[k]) + carry;
        d[k] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    return static_cast<uint64_t>(carry);
}

inline void limbsToMpz(const uint64_t* x, size_t limbs, mpz_class& out) {
    mpz_import(out.get_mpz_t(), limbs, -1, sizeof(uint64_t), 0, 0, x);
}

class SweepBase {
public:
    virtual ~SweepBase() = default;
    virtual FrontierCounter::Status run(std::vector<mpz_class>& lengths) = 0;
    virtual uint64_t transitions() const = 0;
};

template <int KW>
class Sweep : public SweepBase {
public:
    Sweep(const FrontierPlan& plan, const Layout& lay, std::vector<Step> steps, std::vector<int> litSlot,
           std::vector<char> litPositive, std::vector<int> closeSlot, const std::vector<std::vector<int>>& clauseSlots,
           size_t lengths, FrontierCounter& owner, volatile bool* interrupt, uint64_t budgetBytes, int threads)
        : in(plan.input), lay(lay), steps(std::move(steps)), litSlot(std::move(litSlot)),
          litPositive(std::move(litPositive)), closeSlot(std::move(closeSlot)), clauseSlots(clauseSlots),
          lengths(lengths), owner(owner), interrupt(interrupt), nThreads(threads),
          parts(std::max(kMaxParts, 4 * threads)), chunk(std::max<size_t>(1, owner.chunkStates)),
          tables(2 * static_cast<size_t>(parts)), partLocks(new std::mutex[static_cast<size_t>(parts)]),
          unread(new std::atomic<size_t>[static_cast<size_t>(parts)]), workers(static_cast<size_t>(threads)) {
        budget.limit = budgetBytes;
        for (FrontierTable<KW>& t : tables) t.attach(&budget);
        for (FrontierTable<KW>& t : doneTables) t.attach(&budget);
        for (Worker& w : workers) {
            for (int& r : w.relabel) r = -1;
            w.out.resize(static_cast<size_t>(parts) + 1);
        }
        directed = !in.undirected;
    }

    FrontierCounter::Status run(std::vector<mpz_class>& out) override {
        // The level before the current item is cur[0..parts), the next one
        // next[0..parts): partition p holds the states whose hash falls in
        // p. The done states (a path complete, no item may be used any
        // more) are kept apart, in curDone and nextDone.
        FrontierTable<KW>* cur = &tables[0];
        FrontierTable<KW>* next = &tables[static_cast<size_t>(parts)];
        FrontierTable<KW>* curDone = &doneTables[0];
        FrontierTable<KW>* nextDone = &doneTables[1];
        curParts = nextParts = 1;
        // Before item i no state has used more than i items: a level keeps
        // the lengths 0 .. min(i, bound) only.
        curLen = 1;
        if (!cur[0].open(curLen, 1, 0)) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        if (!curDone->open(curLen, 1, 0)) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        uint64_t k0[KW] = {};
        uint64_t h0 = frontierHash(k0, KW);
        FrontierTable<KW>& first = cur[partitionOf(h0)];
        size_t at = first.findOrInsert(k0, h0);
        if (at == FrontierTable<KW>::kFull) return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, 0, out);
        first.valueAt(at)[0] = 1;  // the empty set of items, length 0
        cur[0].seal();
        curDone->seal();
        if (owner.progress) owner.progress->start();
        // The states of a level over those of the one before, by the kind of
        // item (how many of its ends leave the frontier): the best guess of
        // the next level's size, as the sizes rise and fall in a pattern.
        double growth[3] = {2.0, 2.0, 2.0};
        for (size_t i = 0; i < steps.size(); i++) {
            const uint64_t states = statesOf(cur, curParts);
            size_t width = curDone->limbCount();
            for (int p = 0; p < curParts; p++) width = std::max(width, cur[p].limbCount());
            const int kind = steps[i].leaveA + steps[i].leaveB;
            nextLen = std::min({lengths, curLen + 1, static_cast<size_t>(seenAfter[i])});
            const double guess = static_cast<double>(states) * growth[kind];
            // One partition for one thread: states in the order their
            // parents were read, so that neighbours in the table are alike
            // (the expansion follows the same branches, relabels alike): 256
            // partitions by hash cost 1.7x the time on grid 12, 40 of 2 MB
            // each 1.65x, 2 of 32 MB 1.15x. Several threads: four per thread.
            nextParts = nThreads > 1 ? 4 * nThreads : 1;
            const size_t expect = static_cast<size_t>(guess / nextParts);
            for (int p = 0; p < nextParts; p++)
                if (!next[p].open(nextLen, width, expect))
                    return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, i, out);
            if (!nextDone->open(nextLen, width, curDone->size() + 1))
                return stopWith(FrontierCounter::Status::OutOfBudget, *curDone, i, out);
            FrontierCounter::Status st = level(i, cur, *curDone, next, *nextDone);
            if (st != FrontierCounter::Status::Complete) return stopWith(st, *curDone, i, out);
            for (int p = 0; p < curParts; p++) cur[p].release();
            for (int p = 0; p < nextParts; p++) next[p].seal();
            nextDone->seal();
            std::swap(cur, next);
            std::swap(curDone, nextDone);
            curParts = nextParts;
            curLen = nextLen;
            const uint64_t now = statesOf(cur, curParts);
            owner.maxStates = std::max<uint64_t>(owner.maxStates, now + curDone->size());
            growth[kind] = std::min(2.0, std::max(0.25, 1.02 * static_cast<double>(now) /
                                                            static_cast<double>(std::max<uint64_t>(1, states))));
        }
        owner.peakBytes = budget.peak;
        owner.valueWords = static_cast<int>(curDone->limbCount());
        collect(*curDone, steps.size(), out);
        return FrontierCounter::Status::Complete;
    }

private:
    static constexpr int kMaxParts = 64;

    static uint64_t statesOf(const FrontierTable<KW>* t, int n) {
        uint64_t sum = 0;
        for (int p = 0; p < n; p++) sum += t[p].size();
        return sum;
    }

    // The partition of a state: from the hash's high bits (its low bits
    // choose the slot within a table).
    int partitionOf(uint64_t h) const { return static_cast<int>(((h >> 32) * static_cast<uint64_t>(nextParts)) >> 32); }

    FrontierCounter::Status stopWith(FrontierCounter::Status st, const FrontierTable<KW>& done, size_t level,
                                     std::vector<mpz_class>& out) {
        owner.peakBytes = budget.peak;
        owner.valueWords = static_cast<int>(done.limbCount());
        collect(done, level, out);
        return st;
    }

    // The clause bits a done state before item `level` needs so that its
    // remaining clauses all hold with every remaining item unused; false
    // when no done state can satisfy them.
    bool doneNeeds(size_t level, uint64_t* need) const {
        for (int w = 0; w < KW; w++) need[w] = 0;
        for (size_t c = 0; c < in.clauses.size(); c++) {
            int first = clauseFirst[c], last = clauseLast[c];
            if (last < static_cast<int>(level)) continue;  // closed
            bool futureNeg = false;
            for (int l : in.clauses[c])
                if (l < 0 && itemPos[static_cast<size_t>(-l - 1)] >= static_cast<int>(level)) futureNeg = true;
            if (futureNeg) continue;
            if (first >= static_cast<int>(level)) return false;
            int pos = lay.slots * lay.bits + clauseSlots[c][0];
            need[pos >> 6] |= 1ull << (pos & 63);
        }
        return true;
    }

    // The paths of the done states before item `level` that every remaining
    // item unused completes, added into `out` by length: at the end the
    // count, before it a lower bound.
    void collect(const FrontierTable<KW>& t, size_t level, std::vector<mpz_class>& out) const {
        uint64_t need[KW];
        if (!doneNeeds(level, need)) return;
        mpz_class v;
        const size_t limbs = t.limbCount();
        for (size_t i = 0; i < t.size(); i++) {
            const uint64_t* k = t.key(i);
            bool ok = true;
            for (int w = 0; w < KW; w++) ok &= (k[w] & need[w]) == need[w];
            if (!ok) continue;
            const uint64_t* val = t.value(i);
            for (size_t l = 0; l < t.lengthCount(); l++) {
                limbsToMpz(val + l * limbs, limbs, v);
                out[l] += v;
            }
        }
    }

    // The share of the work done at chunk c of n of item i, from the
    // estimated cost of each item.
    double shareDone(size_t i, size_t c, size_t n) const {
        if (stepCost.empty() || stepCost.back() <= 0) return 0;
        double before = i ? stepCost[i - 1] : 0;
        double within = n ? static_cast<double>(c) / static_cast<double>(n) : 0;
        return (before + (stepCost[i] - before) * within) / stepCost.back();
    }

    // The paths counted so far (for progress lines).
    mpz_class pathsSoFar(const FrontierTable<KW>& done, size_t level) const {
        std::vector<mpz_class> by(lengths);
        collect(done, level, by);
        mpz_class sum = 0;
        for (const mpz_class& x : by) sum += x;
        return sum;
    }

    void decode(const uint64_t* k, Decoded& d) const {
        const int bits = lay.bits;
        if (KW == 1) {
            uint64_t x = k[0];
            const uint64_t mask = (1ull << bits) - 1;
            for (int s = 0; s < lay.slots; s++, x >>= bits) d.c[s] = static_cast<uint8_t>(x & mask);
            d.cl[0] = lay.clauseBits ? x & ((1ull << lay.clauseBits) - 1) : 0;
            d.done = false;
            return;
        }
        for (int s = 0; s < lay.slots; s++) d.c[s] = static_cast<uint8_t>(getBits(k, s * bits, bits));
        const int base = lay.slots * bits;
        for (int w = 0; w < kMaxKeyWords; w++) {
            int nb = std::min(64, lay.clauseBits - 64 * w);
            d.cl[w] = nb > 0 ? getBits(k, base + 64 * w, nb) : 0;
        }
        d.done = false;
    }

    // Relabels the free fragments by first appearance and packs the state.
    void encode(Decoded& d, uint64_t* k, size_t stepIndex, int* relabel) const {
        int next = 0;
        int touched[kMaxSlots];
        int nt = 0;
        const int bits = lay.bits;
        for (int w = 0; w < KW; w++) k[w] = 0;
        uint64_t x = 0;
        for (int s = 0; s < lay.slots; s++) {
            int c = d.c[s];
            if (c >= kFirstLabel) {
                int lab = directed ? (c - kFirstLabel) >> 1 : c - kFirstLabel;
                if (relabel[lab] < 0) {
                    relabel[lab] = next++;
                    touched[nt++] = lab;
                }
                c = directed ? kFirstLabel + 2 * relabel[lab] + ((c - kFirstLabel) & 1) : kFirstLabel + relabel[lab];
            }
            if (KW == 1)
                x |= static_cast<uint64_t>(c) << (s * bits);
            else if (c)
                putBits(k, s * bits, bits, static_cast<uint64_t>(c));
        }
        for (int i = 0; i < nt; i++) relabel[touched[i]] = -1;
        if (KW == 1) k[0] = x;
        if (lay.clauseBits) {
            if (owner.forgetSatisfiedClauses)
                for (int w = 0; w < kMaxKeyWords; w++) d.cl[w] |= openAfter[stepIndex][static_cast<size_t>(w)];
            const int base = lay.slots * bits;
            for (int w = 0; w < kMaxKeyWords; w++) {
                int nb = std::min(64, lay.clauseBits - 64 * w);
                if (nb > 0 && d.cl[w]) putBits(k, base + 64 * w, nb, d.cl[w]);
            }
        }
    }

    int partner(const Decoded& d, int slot) const {
        int c = d.c[slot];
        int want = directed ? (c ^ 1) : c;  // the other end: tail <-> head, or the same label
        for (int s = 0; s < lay.slots; s++)
            if (s != slot && d.c[s] == want) return s;
        return -1;  // not reached: a free label always has two ends
    }

    // Every slot but a and b untouched or full: the path may close.
    bool othersIdle(const Decoded& d, int a, int b) const {
        for (int s = 0; s < lay.slots; s++)
            if (s != a && s != b && d.c[s] > kFull) return false;
        return true;
    }

    void makeDone(Decoded& d) const {
        for (int s = 0; s < lay.slots; s++) d.c[s] = kUntouched;
        d.done = true;
    }

    // Uses the item: false when that breaks a simple path. `weight` is
    // multiplied by the completed path's end weight.
    bool useItem(Decoded& d, const Step& st, uint64_t& weight) const {
        int a = st.a, b = st.b;
        int cu = d.c[a], cv = d.c[b];
        if (directed) {
            bool uOutFree = cu == kUntouched || cu == kToPlacedA || (cu >= kFirstLabel && ((cu - kFirstLabel) & 1));
            bool vInFree = cv == kUntouched || cv == kToPlacedB || (cv >= kFirstLabel && !((cv - kFirstLabel) & 1));
            if (!uOutFree || !vInFree) return false;
            if (cu == kUntouched && cv == kUntouched) {
                int fresh = lay.slots;  // beyond every label in use; relabelled on encoding
                d.c[a] = static_cast<uint8_t>(kFirstLabel + 2 * fresh);
                d.c[b] = static_cast<uint8_t>(kFirstLabel + 2 * fresh + 1);
                return true;
            }
            if (cu == kUntouched) {  // v: a tail (free or tied to the end)
                d.c[a] = static_cast<uint8_t>(cv);
                d.c[b] = kFull;
                return true;
            }
            if (cv == kUntouched) {  // u: a head
                d.c[b] = static_cast<uint8_t>(cu);
                d.c[a] = kFull;
                return true;
            }
            if (cu == kToPlacedA && cv == kToPlacedB) {
                if (!othersIdle(d, a, b)) return false;
                makeDone(d);
                return true;
            }
            if (cu == kToPlacedA) {  // v: a free tail; its head now runs back to the start
                int h = partner(d, b);
                d.c[h] = kToPlacedA;
            } else if (cv == kToPlacedB) {  // u: a free head; its tail now runs on to the end
                int t = partner(d, a);
                d.c[t] = kToPlacedB;
            } else {
                if ((cu ^ 1) == cv) return false;  // u is the head of v's own fragment: a cycle
                int h = partner(d, b);             // the head of v's fragment joins u's fragment
                d.c[h] = static_cast<uint8_t>(cu);
            }
            d.c[a] = kFull;
            d.c[b] = kFull;
            return true;
        }
        // Undirected: degree 0 (untouched), 2 (full) or 1 (any other code).
        auto deg = [](int c) { return c == kUntouched ? 0 : c == kFull ? 2 : 1; };
        if (deg(cu) >= in.maxDeg[static_cast<size_t>(st.u)] || deg(cv) >= in.maxDeg[static_cast<size_t>(st.v)])
            return false;
        if (cu == kUntouched && cv == kUntouched) {
            d.c[a] = d.c[b] = static_cast<uint8_t>(kFirstLabel + lay.slots);
            return true;
        }
        if (cu == kUntouched || cv == kUntouched) {
            int ext = cu == kUntouched ? b : a, fresh = cu == kUntouched ? a : b;
            d.c[fresh] = d.c[ext];
            d.c[ext] = kFull;
            return true;
        }
        if (cu < kFirstLabel && cv < kFirstLabel) {  // two placed ends joined: complete
            uint64_t w = (cu == kToPlacedA) + (cv == kToPlacedA);
            if (w == 0 || !othersIdle(d, a, b)) return false;
            weight *= w;
            makeDone(d);
            return true;
        }
        if (cu == cv) return false;  // the two ends of one fragment: a cycle
        if (cu < kFirstLabel || cv < kFirstLabel) {
            int placed = cu < kFirstLabel ? cu : cv;
            int freeSlot = cu < kFirstLabel ? b : a;
            d.c[partner(d, freeSlot)] = static_cast<uint8_t>(placed);
        } else {
            d.c[partner(d, b)] = static_cast<uint8_t>(cu);
        }
        d.c[a] = kFull;
        d.c[b] = kFull;
        return true;
    }

    // Vertex w (slot s) leaves the frontier.
    bool leave(Decoded& d, int s, int w, uint64_t& weight) const {
        const int c = d.c[s];
        const size_t ww = static_cast<size_t>(w);
        if (c == kUntouched) return !in.mustUse[ww];
        const int p = c >= kFirstLabel ? partner(d, s) : -1;
        d.c[s] = kUntouched;
        if (c == kFull) return true;
        if (directed) {
            bool isTail = c == kToPlacedB || (c >= kFirstLabel && !((c - kFirstLabel) & 1));
            if (isTail ? !in.canStart[ww] : !in.canEnd[ww]) return false;
            if (p < 0) {  // the other end is placed: complete
                if (!othersIdle(d, s, s)) return false;
                makeDone(d);
                return true;
            }
            uint8_t mark = isTail ? kToPlacedA : kToPlacedB;
            for (int x = 0; x < lay.slots; x++)
                if (d.c[x] == mark) return false;  // a start (an end) is placed already
            d.c[p] = mark;
            return true;
        }
        uint8_t type = in.endType[ww];
        if (type == FrontierInput::kNoEnd) return false;
        if (p < 0) {  // tied to a placed end: complete
            uint64_t wgt = (c == kToPlacedA) + (type == FrontierInput::kEndA);
            if (wgt == 0 || !othersIdle(d, s, s)) return false;
            weight *= wgt;
            makeDone(d);
            return true;
        }
        d.c[p] = type == FrontierInput::kEndA ? kToPlacedA : kToPlacedB;
        int nA = 0, nB = 0;
        for (int x = 0; x < lay.slots; x++) {
            nA += d.c[x] == kToPlacedA;
            nB += d.c[x] == kToPlacedB;
        }
        // Three ends, or two B ends (a path worth nothing), cannot complete.
        return nA + nB <= 2 && nB <= 1;
    }

    // The choice made (used or not) on the item's clauses: sets bits, closes.
    bool clauses(Decoded& d, const Step& st, bool used) const {
        for (int i = st.litBegin; i < st.litEnd; i++)
            if (used == (litPositive[static_cast<size_t>(i)] != 0)) {
                int c = litSlot[static_cast<size_t>(i)];
                d.cl[c >> 6] |= 1ull << (c & 63);
            }
        for (int i = st.closeBegin; i < st.closeEnd; i++) {
            int c = closeSlot[static_cast<size_t>(i)];
            if (!((d.cl[c >> 6] >> (c & 63)) & 1)) return false;
            d.cl[c >> 6] &= ~(1ull << (c & 63));
        }
        return true;
    }

    bool finishChoice(Decoded& d, const Step& st, bool used, uint64_t& weight) const {
        if (!d.done && st.leaveA && !leave(d, st.a, st.u, weight)) return false;
        if (!d.done && st.leaveB && !leave(d, st.b, st.v, weight)) return false;
        if (d.done) {  // free the slots (already untouched) of a path completed just now
            if (st.leaveA) d.c[st.a] = kUntouched;
            if (st.leaveB) d.c[st.b] = kUntouched;
        }
        return clauses(d, st, used);
    }

    // A successor to add into the next level: `src` (a count of the current
    // level, `srcLimbs` words per length) times `mult`, the lengths shifted
    // up by `shift`, into state k.
    struct Record {
        uint64_t k[KW];
        uint64_t h;
        const uint64_t* src;
        uint32_t mult;
        uint16_t shift;
        uint16_t srcLimbs;
    };

    // Each on cache lines of its own: threads write them all the time (a
    // line shared with another thread's would bounce between the cores).
    struct alignas(64) Bucket {
        std::vector<Record> recs;
    };
    struct alignas(64) Worker {
        int relabel[2 * kMaxSlots + 8];
        // Successors by partition of the next level; the last bucket holds
        // the done ones.
        std::vector<Bucket> out;
        // Partitions of the current level whose chunks this thread expanded
        // since its buckets were last all empty, one entry per chunk.
        std::vector<int> expanded;
        uint64_t transitions = 0;
    };

    void emit(Worker& w, const Decoded& e, const uint64_t* k, const uint64_t* val, size_t srcLimbs, uint64_t mult,
              int shift) const {
        if (lengths == 1) shift = 0;  // lengths not kept: one count for all
        // The vector moves up at the bound: nothing left when only the top was set.
        if (shift && nextLen == curLen) {
            bool any = false;
            for (size_t x = 0; x + 1 < curLen && !any; x++)
                for (size_t j = 0; j < srcLimbs; j++) any |= val[x * srcLimbs + j] != 0;
            if (!any) return;
        }
        Record r;
        for (int i = 0; i < KW; i++) r.k[i] = k[i];
        r.h = frontierHash(k, KW);
        r.src = val;
        r.mult = static_cast<uint32_t>(mult);
        r.shift = static_cast<uint16_t>(shift);
        r.srcLimbs = static_cast<uint16_t>(srcLimbs);
        w.out[e.done ? static_cast<size_t>(nextParts) : static_cast<size_t>(partitionOf(r.h))].recs.push_back(r);
    }

    // Expands states [from, to) of table `t` for item i; `done`: t holds
    // done states.
    void expand(Worker& w, size_t i, const FrontierTable<KW>& t, size_t from, size_t to, bool done) const {
        const Step& st = steps[i];
        const bool keyStays = !st.leaveA && !st.leaveB && st.litBegin == st.litEnd && st.closeBegin == st.closeEnd &&
                              !owner.forgetSatisfiedClauses;
        const size_t limbs = t.limbCount();
        Decoded d, e;
        uint64_t k[KW];
        for (size_t x = from; x < to; x++) {
            const uint64_t* key = t.key(x);
            const uint64_t* val = t.value(x);
            decode(key, d);
            d.done = done;
            // Not used.
            if (keyStays) {
                emit(w, d, key, val, limbs, 1, 0);
            } else {
                e = d;
                uint64_t wt = 1;
                if (finishChoice(e, st, false, wt)) {
                    encode(e, k, i, w.relabel);
                    emit(w, e, k, val, limbs, wt, 0);
                }
            }
            // Used.
            if (d.done) continue;
            e = d;
            uint64_t wt = st.mult;
            if (useItem(e, st, wt) && finishChoice(e, st, true, wt)) {
                encode(e, k, i, w.relabel);
                emit(w, e, k, val, limbs, wt, 1);
            }
        }
        w.transitions += to - from;
    }

    // Adds the records into table t in batches: first every probe address is
    // prefetched, then the states in the home slots, then the keys are
    // found, then their counts are prefetched and added, so that the cache misses of a batch overlap (one insertion
    // at a time: 1.5x slower on grid 12). A carry out of a count's top word
    // widens the table and lands in the new word. False when t is over
    // budget.
    bool insert(const std::vector<Record>& recs, FrontierTable<KW>& t) const {
        constexpr size_t kBatch = 32;
        size_t at[kBatch];
        for (size_t b = 0; b < recs.size(); b += kBatch) {
            size_t e = std::min(recs.size(), b + kBatch);
            for (size_t j = b; j < e; j++) t.prefetch(recs[j].h);
            for (size_t j = b; j < e; j++) t.prefetchState(recs[j].h);
            for (size_t j = b; j < e; j++) {
                at[j - b] = t.findOrInsert(recs[j].k, recs[j].h);
                if (at[j - b] == FrontierTable<KW>::kFull) return false;
                __builtin_prefetch(t.valueAt(at[j - b]), 1);
            }
            for (size_t j = b; j < e; j++) {
                const Record& r = recs[j];
                const size_t sl = r.srcLimbs;
                for (size_t l = 0; l < curLen && l + r.shift < nextLen; l++) {
                    size_t dl = t.limbCount();
                    uint64_t* d = t.valueAt(at[j - b]) + (l + r.shift) * dl;
                    uint64_t carry = addScaledLimbs(d, dl, r.src + l * sl, sl, r.mult);
                    if (carry == 0 || owner.dropCarries) continue;
                    if (!t.widen()) return false;
                    t.valueAt(at[j - b])[(l + r.shift) * (dl + 1) + dl] = carry;
                }
            }
        }
        return true;
    }

    // What the threads of one level share: the chunks of the current level
    // (partition, first and end state), the next chunk to take, and why
    // they stop early (0: they do not).
    struct Chunk {
        int part;
        size_t from, to;
    };
    struct LevelShare {
        std::vector<Chunk> chunks;
        std::atomic<size_t> nextChunk{0};
        std::atomic<int> stop{0};
        uint64_t states = 0;
        const FrontierTable<KW>* curDone = nullptr;
        FrontierTable<KW>* nextDone = nullptr;
        const FrontierTable<KW>* curTables = nullptr;
    };

    // Adds a thread's successors of partition p (p == parts: the done ones)
    // into the next level's table under its lock; with `wait` false only
    // when the lock is free. False when the lock was busy.
    bool handOver(Worker& w, int p, FrontierTable<KW>* next, LevelShare& sh, bool wait) {
        std::vector<Record>& recs = w.out[static_cast<size_t>(p)].recs;
        std::mutex& m = p == nextParts ? doneLock : partLocks[static_cast<size_t>(p)];
        if (wait)
            m.lock();
        else if (!m.try_lock())
            return false;
        bool ok = sh.stop.load(std::memory_order_relaxed) != 0 || insert(recs, p == nextParts ? *sh.nextDone : next[p]);
        m.unlock();
        recs.clear();
        if (!ok) sh.stop.store(static_cast<int>(FrontierCounter::Status::OutOfBudget) + 1);
        return true;
    }

    // The chunks a thread expanded are read once all their successors are
    // handed over: a partition whose chunks are all read is released.
    void markRead(Worker& w, const FrontierTable<KW>* cur) {
        for (int p : w.expanded)
            if (unread[static_cast<size_t>(p)].fetch_sub(1) == 1) const_cast<FrontierTable<KW>&>(cur[p]).release();
        w.expanded.clear();
    }

    // One thread's share of item i: it takes chunks of the current level
    // until none is left, expands each into successors by partition of the
    // next level, and hands them over to the tables whose locks are free; a
    // partition whose successors pile up is waited for, and so is every
    // partition when the thread moves on to another partition of the
    // current level (which may then be released). At the end every
    // successor is handed over. No thread waits for another but at a lock.
    void work(int me, size_t i, const FrontierTable<KW>* cur, FrontierTable<KW>* next, LevelShare& sh) {
        Worker& w = workers[static_cast<size_t>(me)];
        const size_t pile = 4 * chunk;
        int lastPart = -1;
        for (;;) {
            if (sh.stop.load(std::memory_order_relaxed)) return;
            if (*interrupt) {
                sh.stop.store(static_cast<int>(FrontierCounter::Status::Interrupted) + 1);
                return;
            }
            size_t c = sh.nextChunk.fetch_add(1);
            if (c >= sh.chunks.size()) break;
            const Chunk& ch = sh.chunks[c];
            if (ch.part != lastPart && !w.expanded.empty()) {
                flush(w, next, sh);
                if (sh.stop.load(std::memory_order_relaxed)) return;
            }
            lastPart = ch.part;
            expand(w, i, cur[ch.part], ch.from, ch.to, false);
            w.expanded.push_back(ch.part);
            if (me == 0 && owner.progress)
                owner.progress->maybeReportSweep([&] {
                    Progress::SweepFigures f;
                    f.item = i;
                    f.items = steps.size();
                    f.shareDone = shareDone(i, c, sh.chunks.size());
                    f.states = sh.states;
                    f.paths = pathsSoFar(*sh.curDone, i);
                    return f;
                });
            bool empty = true;
            for (int p = 0; p <= nextParts; p++)
                if (!w.out[static_cast<size_t>(p)].recs.empty()) {
                    handOver(w, p, next, sh, w.out[static_cast<size_t>(p)].recs.size() >= pile);
                    empty &= w.out[static_cast<size_t>(p)].recs.empty();
                }
            if (empty) {
                markRead(w, cur);
                // One thread reads the level in order: what it has read goes.
                if (nThreads == 1) const_cast<FrontierTable<KW>&>(cur[ch.part]).releaseBefore(ch.to);
            }
        }
        flush(w, next, sh);
    }

    void flush(Worker& w, FrontierTable<KW>* next, LevelShare& sh) {
        for (int p = 0; p <= nextParts; p++)
            if (!w.out[static_cast<size_t>(p)].recs.empty()) handOver(w, p, next, sh, true);
        if (sh.stop.load(std::memory_order_relaxed) == 0) markRead(w, sh.curTables);
    }

    FrontierCounter::Status level(size_t i, const FrontierTable<KW>* cur, const FrontierTable<KW>& curDone,
                                  FrontierTable<KW>* next, FrontierTable<KW>& nextDone) {
        LevelShare sh;
        for (int p = 0; p < curParts; p++) {
            size_t nc = 0;
            for (size_t from = 0; from < cur[p].size(); from += chunk, nc++)
                sh.chunks.push_back({p, from, std::min(cur[p].size(), from + chunk)});
            unread[static_cast<size_t>(p)].store(nc);
        }
        sh.states = statesOf(cur, curParts) + curDone.size();
        sh.curDone = &curDone;
        sh.nextDone = &nextDone;
        sh.curTables = cur;
        for (Worker& w : workers) {
            w.expanded.clear();
            for (Bucket& o : w.out) o.recs.clear();
        }
        // The done states first: few, and their successors are done.
        Worker& w0 = workers[0];
        expand(w0, i, curDone, 0, curDone.size(), true);
        if (!insert(w0.out[static_cast<size_t>(nextParts)].recs, nextDone)) return FrontierCounter::Status::OutOfBudget;
        w0.out[static_cast<size_t>(nextParts)].recs.clear();
        if (nThreads > 1) {
            if (!crew) crew.reset(new Crew(*this));
            crew->runLevel(i, cur, next, sh);
        } else {
            work(0, i, cur, next, sh);
        }
        int stop = sh.stop.load();
        return stop ? static_cast<FrontierCounter::Status>(stop - 1) : FrontierCounter::Status::Complete;
    }

    // The helper threads, kept from level to level. A level is opened with
    // a new generation; a helper joins it only while it is open (a helper
    // that wakes late, when the calling thread has done every chunk and
    // closed the level, stays out), so the calling thread waits only for
    // the helpers at work, never for one the scheduler has not run yet.
    class Crew {
    public:
        explicit Crew(Sweep& e) : eng(e) {
            for (int t = 1; t < e.nThreads; t++) helpers.emplace_back([this, t] { loop(t); });
        }
        ~Crew() {
            {
                std::lock_guard<std::mutex> hold(lock);
                quit = true;
            }
            wake.notify_all();
            for (std::thread& th : helpers) th.join();
        }

        void runLevel(size_t i, const FrontierTable<KW>* cur, FrontierTable<KW>* next, LevelShare& sh) {
            {
                std::lock_guard<std::mutex> hold(lock);
                generation++;
                job = Job{i, cur, next, &sh};
                gate.store(generation << 32);  // open, no helper in
            }
            wake.notify_all();
            eng.work(0, i, cur, next, sh);
            gate.fetch_or(kClosed);
            std::unique_lock<std::mutex> hold(lock);
            idle.wait(hold, [&] { return (gate.load() & kInside) == 0; });
        }

    private:
        struct Job {
            size_t step;
            const FrontierTable<KW>* cur;
            FrontierTable<KW>* next;
            LevelShare* share;
        };
        // gate: the generation (high 32 bits), closed (bit 31), helpers in.
        static constexpr uint64_t kClosed = 1ull << 31;
        static constexpr uint64_t kInside = kClosed - 1;

        void loop(int me) {
            uint64_t seen = 0;
            for (;;) {
                Job j;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    wake.wait(hold, [&] { return quit || generation != seen; });
                    if (quit) return;
                    seen = generation;
                    j = job;
                }
                if (!enter(seen)) continue;
                eng.work(me, j.step, j.cur, j.next, *j.share);
                if (((gate.fetch_sub(1) - 1) & kInside) == 0) {
                    std::lock_guard<std::mutex> hold(lock);
                    idle.notify_all();
                }
            }
        }

        bool enter(uint64_t gen) {
            uint64_t g = gate.load();
            while ((g >> 32) == (gen & 0xffffffffull) && !(g & kClosed))
                if (gate.compare_exchange_weak(g, g + 1)) return true;
            return false;
        }

        Sweep& eng;
        std::mutex lock;
        std::condition_variable wake, idle;
        std::atomic<uint64_t> gate{0};
        uint64_t generation = 0;
        bool quit = false;
        Job job{};
        std::vector<std::thread> helpers;
    };
public:
    std::vector<int> clauseFirst, clauseLast, itemPos;
    std::vector<std::vector<uint64_t>> openAfter;  // per step: the clause slots open after it
    std::vector<double> stepCost;                  // per step: its estimated share of the work
    std::vector<int> seenAfter;                    // per step: the vertices met up to it

private:
    const FrontierInput& in;
    Layout lay;
    std::vector<Step> steps;
    std::vector<int> litSlot;
    std::vector<char> litPositive;
    std::vector<int> closeSlot;
    std::vector<std::vector<int>> clauseSlots;
    size_t lengths;                  // the most lengths kept: 1, or the bound + 1
    size_t curLen = 1, nextLen = 1;  // the lengths kept by the current and the next level
    FrontierCounter& owner;
    volatile bool* interrupt;
    int nThreads;
    int parts;  // the most partitions a level may have: 64, or four per thread
    // Partitions of the current and of the next level, chosen per level.
    int curParts = 1, nextParts = 1;
    // States expanded between two exchanges of successors: small enough for
    // the records to stay in cache, large enough for waits to be rare.
    size_t chunk;
    FrontierBudget budget;
    std::vector<FrontierTable<KW>> tables;  // two levels of `parts` partitions
    std::unique_ptr<std::mutex[]> partLocks;  // one per partition of the next level
    std::mutex doneLock;                      // for the done states of the next level
    // Per partition of the current level: its chunks not yet read.
    std::unique_ptr<std::atomic<size_t>[]> unread;
    FrontierTable<KW> doneTables[2];
    std::vector<Worker> workers;
    bool directed = true;
    std::unique_ptr<Crew> crew;  // last: its threads stop before the rest goes

public:
    uint64_t transitions() const override {
        uint64_t n = 0;
        for (const Worker& w : workers) n += w.transitions;
        return n;
    }
};

// The items' plan for a sweep: per step (item in the order) its slots and
// clause literals, the frontier's layout in a key, and per clause where it
// opens and closes.
struct SweepPlan {
    std::vector<Step> steps;
    std::vector<int> litSlot, closeSlot;
    std::vector<char> litPositive;
    std::vector<std::vector<int>> clauseSlot;       // per clause: its slot
    std::vector<int> clauseFirst, clauseLast;        // per clause: its first and last step
    std::vector<int> itemPos;                        // per item: its step
    std::vector<int> vertexLast;                     // per vertex: its last step (-1: none)
    std::vector<std::vector<int>> litClauses;        // per step: the clauses it is a literal of
    std::vector<std::vector<char>> litSigns;         // ... and whether positively
    std::vector<std::vector<int>> closesAt, opensAt;  // per step: the clauses closing, opening
    std::vector<std::vector<uint64_t>> openAfter;    // per step: the clause slots open after it
    std::vector<double> stepCost;                    // per step: the estimated work up to it, summed
    std::vector<int> seenAfter;                      // per step: the vertices met up to it
    int nSlots = 0, nCSlots = 0;
    Layout lay;
    int keyWords = 0;
};

// Where each item, vertex and clause comes in the order.
void placeItems(const FrontierPlan& pl, SweepPlan& sp) {
    const FrontierInput& in = pl.input;
    const size_t m = pl.itemOrder.size();
    std::vector<int> first(static_cast<size_t>(in.nVertices), -1);
    sp.vertexLast.assign(static_cast<size_t>(in.nVertices), -1);
    sp.itemPos.assign(in.items.size(), -1);
    int seen = 0;
    for (size_t i = 0; i < m; i++) {
        int e = pl.itemOrder[i];
        sp.itemPos[static_cast<size_t>(e)] = static_cast<int>(i);
        for (int w : {in.items[static_cast<size_t>(e)].u, in.items[static_cast<size_t>(e)].v}) {
            if (first[static_cast<size_t>(w)] < 0) {
                first[static_cast<size_t>(w)] = static_cast<int>(i);
                seen++;
            }
            sp.vertexLast[static_cast<size_t>(w)] = static_cast<int>(i);
        }
        sp.seenAfter.push_back(seen);
    }
    const size_t nc = in.clauses.size();
    sp.clauseFirst.assign(nc, static_cast<int>(m));
    sp.clauseLast.assign(nc, -1);
    sp.litClauses.assign(m, {});
    sp.litSigns.assign(m, {});
    sp.closesAt.assign(m, {});
    sp.opensAt.assign(m, {});
    for (size_t c = 0; c < nc; c++) {
        for (int l : in.clauses[c]) {
            int pos = sp.itemPos[static_cast<size_t>((l > 0 ? l : -l) - 1)];
            sp.clauseFirst[c] = std::min(sp.clauseFirst[c], pos);
            sp.clauseLast[c] = std::max(sp.clauseLast[c], pos);
            sp.litClauses[static_cast<size_t>(pos)].push_back(static_cast<int>(c));
            sp.litSigns[static_cast<size_t>(pos)].push_back(l > 0 ? 1 : 0);
        }
        sp.opensAt[static_cast<size_t>(sp.clauseFirst[c])].push_back(static_cast<int>(c));
        sp.closesAt[static_cast<size_t>(sp.clauseLast[c])].push_back(static_cast<int>(c));
    }
}

// Takes the lowest free slot (a new one when none is free).
int takeSlot(std::vector<int>& free, int& count) {
    if (free.empty()) free.push_back(count++);
    std::sort(free.begin(), free.end(), std::greater<int>());
    int s = free.back();
    free.pop_back();
    return s;
}

// The steps: a vertex holds a slot from its first item to its last, a
// clause from its first item to its last.
void assignSlots(const FrontierPlan& pl, SweepPlan& sp) {
    const FrontierInput& in = pl.input;
    const size_t m = pl.itemOrder.size();
    sp.steps.assign(m, Step());
    sp.clauseSlot.assign(in.clauses.size(), std::vector<int>(1, -1));
    sp.openAfter.assign(m, std::vector<uint64_t>(kMaxKeyWords, 0));
    std::vector<int> vslot(static_cast<size_t>(in.nVertices), -1);
    std::vector<int> freeV, freeC;
    std::vector<uint64_t> openNow(kMaxKeyWords, 0);
    int held = 0;
    for (size_t i = 0; i < m; i++) {
        const FrontierItem& it = in.items[static_cast<size_t>(pl.itemOrder[i])];
        Step& st = sp.steps[i];
        st.u = it.u;
        st.v = it.v;
        st.mult = it.mult;
        for (int w : {it.u, it.v})
            if (vslot[static_cast<size_t>(w)] < 0) {
                vslot[static_cast<size_t>(w)] = takeSlot(freeV, sp.nSlots);
                held++;
            }
        // The states at an item grow about twofold per frontier vertex.
        sp.stepCost.push_back((i ? sp.stepCost.back() : 0) + std::ldexp(1.0, std::min(held, 1000)));
        st.a = vslot[static_cast<size_t>(it.u)];
        st.b = vslot[static_cast<size_t>(it.v)];
        st.leaveA = sp.vertexLast[static_cast<size_t>(it.u)] == static_cast<int>(i);
        st.leaveB = sp.vertexLast[static_cast<size_t>(it.v)] == static_cast<int>(i);
        for (int c : sp.opensAt[i]) sp.clauseSlot[static_cast<size_t>(c)][0] = takeSlot(freeC, sp.nCSlots);
        st.litBegin = static_cast<int>(sp.litSlot.size());
        for (size_t k = 0; k < sp.litClauses[i].size(); k++) {
            sp.litSlot.push_back(sp.clauseSlot[static_cast<size_t>(sp.litClauses[i][k])][0]);
            sp.litPositive.push_back(sp.litSigns[i][k]);
        }
        st.litEnd = static_cast<int>(sp.litSlot.size());
        st.closeBegin = static_cast<int>(sp.closeSlot.size());
        for (int c : sp.closesAt[i]) sp.closeSlot.push_back(sp.clauseSlot[static_cast<size_t>(c)][0]);
        st.closeEnd = static_cast<int>(sp.closeSlot.size());
        if (st.leaveA) {
            freeV.push_back(st.a);
            held--;
        }
        if (st.leaveB && st.b != st.a) {
            freeV.push_back(st.b);
            held--;
        }
        for (int c : sp.opensAt[i]) {
            int s = sp.clauseSlot[static_cast<size_t>(c)][0];
            if (s < 64 * kMaxKeyWords) openNow[static_cast<size_t>(s >> 6)] |= 1ull << (s & 63);
        }
        for (int c : sp.closesAt[i]) {
            int s = sp.clauseSlot[static_cast<size_t>(c)][0];
            freeC.push_back(s);
            if (s < 64 * kMaxKeyWords) openNow[static_cast<size_t>(s >> 6)] &= ~(1ull << (s & 63));
        }
        sp.openAfter[i] = openNow;
    }
}

// The key layout: the slot codes, the clause bits, the done bit. False when
// the frontier does not fit a key.
bool layOut(bool undirected, SweepPlan& sp) {
    Layout& lay = sp.lay;
    lay.slots = sp.nSlots;
    int labels = sp.nSlots / 2;
    int maxCode = undirected ? kFirstLabel + labels - 1 : kFirstLabel + 2 * labels - 1;
    maxCode = std::max(maxCode, 3);
    lay.bits = 1;
    while ((1 << lay.bits) <= maxCode) lay.bits++;
    lay.clauseBits = sp.nCSlots;
    int totalBits = lay.slots * lay.bits + sp.nCSlots;
    sp.keyWords = (totalBits + 63) / 64;
    // The clause bits are addressed relative to the slot codes.
    return sp.nSlots <= kMaxSlots && sp.keyWords <= kMaxKeyWords && sp.nCSlots <= 64 * kMaxKeyWords;
}

// The sweep for a key of sp.keyWords words; takes the plan's tables.
std::unique_ptr<SweepBase> makeSweep(const FrontierPlan& pl, SweepPlan& sp, size_t lengths, FrontierCounter& owner,
                                     volatile bool* interrupt, uint64_t budget, int threads) {
    std::unique_ptr<SweepBase> sweep;
    auto build = [&](auto* tag) {
        using E = std::remove_pointer_t<decltype(tag)>;
        auto* e = new E(pl, sp.lay, std::move(sp.steps), std::move(sp.litSlot), std::move(sp.litPositive),
                        std::move(sp.closeSlot), sp.clauseSlot, lengths, owner, interrupt, budget, threads);
        e->clauseFirst = std::move(sp.clauseFirst);
        e->clauseLast = std::move(sp.clauseLast);
        e->itemPos = std::move(sp.itemPos);
        e->openAfter = std::move(sp.openAfter);
        e->stepCost = std::move(sp.stepCost);
        e->seenAfter = std::move(sp.seenAfter);
        sweep.reset(e);
    };
    switch (sp.keyWords) {
        case 1: build(static_cast<Sweep<1>*>(nullptr)); break;
        case 2: build(static_cast<Sweep<2>*>(nullptr)); break;
        case 3: build(static_cast<Sweep<3>*>(nullptr)); break;
        default: build(static_cast<Sweep<4>*>(nullptr)); break;
    }
    return sweep;
}

}  // namespace

FrontierCounter::FrontierCounter(const PathProblem& p, uint64_t budgetBytes, volatile bool* interrupt)
    : prob(p), budget(budgetBytes), interruptFlag(interrupt) {}

bool FrontierCounter::count(mpz_class& result) {
    result = 0;
    status = Status::Complete;
    FrontierPlan own;
    if (!plan) own = estimateFrontierCost(prob);
    const FrontierPlan& pl = plan ? *plan : own;
    const FrontierInput& in = pl.input;
    undirected = in.undirected;
    maxFrontier = pl.maxFrontier;

    // Lengths kept: the vector is needed under a binding bound or on request.
    const bool frontier = !in.infeasible && in.maxLen >= 1 && !pl.itemOrder.empty();
    size_t lengths = 1;
    int longest = std::max(0, std::min(in.maxLen, in.liveVertices - 1));
    if (frontier && (wantByLength || in.maxLen < in.liveVertices - 1)) lengths = static_cast<size_t>(longest) + 1;
    std::vector<mpz_class> counted(lengths);

    if (frontier) {
        SweepPlan sp;
        placeItems(pl, sp);
        assignSlots(pl, sp);
        const bool fits = layOut(in.undirected, sp);
        keyWords = sp.keyWords;
        if (!fits) {
            status = Status::OutOfBudget;
            result = 0;
            byLength.clear();
            return false;
        }
        const int nThreads = std::max(1, std::min(threads, kMaxThreads));
        std::unique_ptr<SweepBase> sweep = makeSweep(pl, sp, lengths, *this, interruptFlag, budget, nThreads);
        status = sweep->run(counted);
        transitions = sweep->transitions();
        if (progress) progress->finish();
    }

    // The total, and by length with the prefix in front.
    size_t total = static_cast<size_t>(in.lengthOffset) + lengths;
    byLength.assign(wantByLength ? total : 0, 0);
    if (!in.infeasible) {
        result = static_cast<unsigned long>(in.fixedPaths);
        if (wantByLength) byLength[static_cast<size_t>(in.lengthOffset)] += static_cast<unsigned long>(in.fixedPaths);
    }
    for (size_t l = 0; l < counted.size(); l++) {
        result += counted[l];
        if (wantByLength) byLength[static_cast<size_t>(in.lengthOffset) + l] += counted[l];
    }
    if (wantByLength)
        while (byLength.size() > 1 && byLength.back() == 0) byLength.pop_back();
    return status == Status::Complete;
}

}  // namespace Quodrel
