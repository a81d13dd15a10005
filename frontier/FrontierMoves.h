// FrontierMoves: what one item does to the frontier states (the method is
// described in frontier/FrontierCounter.cpp): a state's key decoded and
// encoded again with its fragments relabelled, the item used or not, a
// vertex leaving the frontier, the side clauses' bits, and the done states
// whose remaining clauses hold. Every sweep (one process, its threads, or
// several processes) moves states with these, so all count alike.
#ifndef Quodrel_FrontierMoves_h
#define Quodrel_FrontierMoves_h

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontier/FrontierGaps.h"
#include "frontier/FrontierInput.h"
#include "frontier/FrontierKey.h"
#include "frontier/FrontierLimbs.h"
#include "frontier/FrontierTable.h"
#include "frontier/SweepPlan.h"

namespace Quodrel {
namespace frontier {

// Room for the fragment labels of a state, relabelled on encoding.
constexpr int kRelabelSize = 2 * kMaxSlots + 8;

// A used item moves a count vector up by one length; at the bound (the next
// level keeps no more lengths than this one) its top length falls off.
// Does anything stay: a count below the top of val (curLen lengths of
// `limbs` words)?
inline bool keepsBelowTop(const uint64_t* val, size_t limbs, size_t curLen) {
    for (size_t w = 0; w + limbs < curLen * limbs; w++)  // the lengths 0 .. curLen - 2
        if (val[w]) return true;
    return false;
}

template <int KW>
class FrontierMoves {
public:
    // Takes the plan's per-step tables; forget: the tests' wrong merge
    // that forgets which open side clauses are satisfied.
    FrontierMoves(const FrontierInput& input, SweepPlan& sp, bool forget)
        : in(input), lay(sp.lay), steps(std::move(sp.steps)), litSlot(std::move(sp.litSlot)),
          litPositive(std::move(sp.litPositive)), closeSlot(std::move(sp.closeSlot)),
          clauseSlots(std::move(sp.clauseSlot)), clauseFirst(std::move(sp.clauseFirst)),
          clauseLast(std::move(sp.clauseLast)), itemPos(std::move(sp.itemPos)), openAfter(std::move(sp.openAfter)),
          directed(!input.undirected), forgetSatisfiedClauses(forget), gaps(input, steps, sp.lay.slots, sp.gapSlack) {}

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
            if (forgetSatisfiedClauses)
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

    // Expands states [from, to) of table `t` for item i; `done`: t holds
    // done states.
    // emit(e, k, val, limbs, mult, shift): a successor e with key k, the
    // source count val (limbs words per length) times mult, its lengths
    // shifted up by shift (1 when the item was used). relabel: a scratch
    // array of -1s (kRelabelSize), left so. Under a binding bound a
    // successor none of whose lengths can still finish is not emitted.
    template <class Emit>
    void expand(size_t i, const FrontierTable<KW>& t, size_t from, size_t to, bool done, int* relabel,
                Emit&& emit) const {
        const Step& st = steps[i];
        const bool keyStays = !st.leaveA && !st.leaveB && st.litBegin == st.litEnd && st.closeBegin == st.closeEnd &&
                              !forgetSatisfiedClauses;
        const size_t limbs = t.limbCount();
        const size_t kept = t.lengthCount();
        Decoded d, e;
        uint64_t k[KW];
        for (size_t x = from; x < to; x++) {
            const uint64_t* key = t.key(x);
            const uint64_t* val = t.value(x);
            decode(key, d);
            d.done = done;
            // Not used. A key that stays needs what its state needed.
            if (keyStays) {
                emit(d, key, val, limbs, 1, 0);
            } else {
                e = d;
                uint64_t wt = 1;
                if (finishChoice(e, st, false, wt) && canFinish(e, i, val, limbs, kept, 0)) {
                    encode(e, k, i, relabel);
                    emit(e, k, val, limbs, wt, 0);
                }
            }
            // Used.
            if (d.done) continue;
            e = d;
            uint64_t wt = st.mult;
            if (useItem(e, st, wt) && finishChoice(e, st, true, wt) && canFinish(e, i, val, limbs, kept, 1)) {
                encode(e, k, i, relabel);
                emit(e, k, val, limbs, wt, 1);
            }
        }
    }

    // May successor e of step i, whose counts by length are val shifted up
    // by shift, still complete a path within the bound? Some length l with
    // a count must leave room for the arcs e still needs.
    bool canFinish(const Decoded& e, size_t i, const uint64_t* val, size_t limbs, size_t kept, int shift) const {
        if (!gaps.on() || e.done) return true;
        const int room = in.maxLen - shift - gaps.needed(e, i);  // the longest source length that fits
        if (room < 0) return false;
        if (static_cast<size_t>(room) + 1 >= kept) return true;
        for (size_t w = 0; w < (static_cast<size_t>(room) + 1) * limbs; w++)
            if (val[w]) return true;
        return false;
    }

    const FrontierInput& in;
    const Layout lay;
    const std::vector<Step> steps;

private:
    std::vector<int> litSlot;
    std::vector<char> litPositive;
    std::vector<int> closeSlot;
    std::vector<std::vector<int>> clauseSlots;
    std::vector<int> clauseFirst, clauseLast, itemPos;
    std::vector<std::vector<uint64_t>> openAfter;  // per step: the clause slots open after it
    bool directed;
    bool forgetSatisfiedClauses;
    FrontierGaps gaps;  // on under a binding length bound
};

}  // namespace frontier
}  // namespace Quodrel

#endif
