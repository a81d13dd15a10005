#include "frontier/SweepPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "frontier/FrontierInput.h"

namespace Quodrel {
namespace frontier {

namespace {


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

}  // namespace

bool planSweep(const FrontierPlan& pl, SweepPlan& sp) {
    placeItems(pl, sp);
    assignSlots(pl, sp);
    return layOut(pl.input.undirected, sp);
}

}  // namespace frontier
}  // namespace Quodrel
