// The residual-formula key; the method, the autarky and the collision bound
// are described in search/ResidualKey.h.
#include "search/ResidualKey.h"

#include <algorithm>

#include "utils/SplitMix.h"

namespace Quodrel {

using namespace Sat;

namespace {

uint64_t finalize(uint64_t z) {
    z = (z ^ (z >> 32)) * 0xd6e8feb86659fd93ull;
    return z ^ (z >> 29);
}

// A residual clause's word: its literals' XOR, mixed so that words of
// different clauses add up without the linear cancellations of a XOR (the
// sum over the leftover clauses would otherwise lose every clause that
// appears twice, or a clause equal to the XOR of two others).
Hash128 clauseWord(const Hash128& h) {
    Hash128 w;
    w.lo = finalize(h.lo ^ (h.hi * 0x9e3779b97f4a7c15ull) ^ 0x243f6a8885a308d3ull);
    w.hi = finalize(h.hi ^ (w.lo * 0xd6e8feb86659fd93ull) ^ 0x13198a2e03707344ull);
    return w;
}

// Per-literal words: splitmix64 from a fixed seed keeps runs reproducible;
// the words only have to be independent of the formula.
void fill(std::vector<Hash128>& v, size_t n, uint64_t& s) {
    v.resize(n);
    for (Hash128& x : v) {
        x.lo = splitMix64(s);
        x.hi = splitMix64(s);
    }
}

}  // namespace

void ResidualKey::build(const Instance& in, int nVars, int maxLen) {
    const size_t nv = static_cast<size_t>(std::max(nVars, 0));
    const size_t nl = 2 * nv;
    lits.clear();
    std::vector<int> start(1, 0);  // clause c: lits[start[c] .. start[c + 1]) while copying
    // A clause is keyed by its content, a XOR over its literals, so a
    // repeated literal would cancel out: each clause keeps one copy.
    auto add = [&](const LitList& c) {
        const size_t from = lits.size();
        for (Lit p : c)
            if (static_cast<size_t>(toInt(p)) < nl) lits.push_back(toInt(p));
        std::sort(lits.begin() + static_cast<long>(from), lits.end());
        lits.erase(std::unique(lits.begin() + static_cast<long>(from), lits.end()), lits.end());
        start.push_back(static_cast<int>(lits.size()));
    };
    for (const LitList& c : in.clauses) add(c);
    for (Lit p : in.units) add(LitList{p});
    const size_t nc = start.size() - 1;

    uint64_t seed = 0x5157a1e5c0ffee11ull;
    fill(zLit, nl, seed);
    fill(zArc, nv, seed);
    fill(zTrue, nv, seed);
    fill(zLen, static_cast<size_t>(std::max(maxLen, 0)) + 2, seed);
    isArc.assign(nv, 0);
    for (const Edge& e : in.edges)
        if (e.var >= 0 && static_cast<size_t>(e.var) < nv) isArc[static_cast<size_t>(e.var)] = 1;
    isGraph.assign(nv, 0);
    for (size_t x = 0; x < nv && x < in.isGraphVar.size(); x++) isGraph[x] = in.isGraphVar[x] || isArc[x];
    for (int v : in.vertexVar)
        if (v >= 0 && static_cast<size_t>(v) < nv) isGraph[static_cast<size_t>(v)] = 1;

    occStart.assign(nl + 1, 0);
    for (int l : lits) occStart[static_cast<size_t>(l) + 1]++;
    for (size_t l = 0; l < nl; l++) occStart[l + 1] += occStart[l];
    occ.assign(static_cast<size_t>(occStart[nl]), 0);
    std::vector<int> at(occStart.begin(), occStart.end() - 1);
    for (size_t c = 0; c < nc; c++)
        for (int i = start[c]; i < start[c + 1]; i++)
            occ[static_cast<size_t>(at[static_cast<size_t>(lits[static_cast<size_t>(i)])]++)] = static_cast<int>(c);
    cs.assign(nc, ClauseState());
    openNoFreeNeg = 0;
    for (size_t c = 0; c < nc; c++) {
        ClauseState& st = cs[c];
        st.begin = start[c];
        st.end = start[c + 1];
        // The positive literals over auxiliaries first: only they can be
        // dropped from the autarky in `key`.
        auto first = lits.begin() + st.begin, last = lits.begin() + st.end;
        st.posAuxEnd = st.begin + static_cast<int>(std::stable_partition(first, last, [&](int l) {
                                                       return !(l & 1) && !isGraph[static_cast<size_t>(l >> 1)];
                                                   }) - first);
        for (int i = st.begin; i < st.end; i++) {
            int l = lits[static_cast<size_t>(i)];
            if (!(l & 1)) continue;
            st.negFreeAll++;
            if (!isGraph[static_cast<size_t>(l >> 1)]) st.negFree++;
        }
        if (st.negFreeAll == 0) openNoFreeNeg++;
    }
    // Every variable is unassigned: a clause's content is all its literals.
    words.assign(nc, ClauseWord());
    for (size_t c = 0; c < nc; c++)
        for (int i = start[c]; i < start[c + 1]; i++) words[c].content.mix(zLit[static_cast<size_t>(lits[static_cast<size_t>(i)])]);
    trueGraph = 0;
    zero.clear();
    for (size_t c = 0; c < nc; c++) refresh(static_cast<int>(c));
    shadow.clear();
    shadow.reserve(nv);
    syncMark.assign(nl, 0);
    syncEpoch = 0;
    hArcs = Hash128();
    work.assign(nc, 0);
    dropped.assign(nv, 0);
    epoch = 0;
    touches = 0;
}

void ResidualKey::refresh(int c) {
    ClauseState& st = cs[static_cast<size_t>(c)];
    bool in = st.trueCount == 0 && st.negFree == 0;
    if (in == (st.zeroPos >= 0)) return;
    if (in) {
        st.zeroPos = static_cast<int>(zero.size());
        zero.push_back(c);
    } else {
        int p = st.zeroPos, last = zero.back();
        zero[static_cast<size_t>(p)] = last, cs[static_cast<size_t>(last)].zeroPos = p;
        zero.pop_back();
        st.zeroPos = -1;
    }
}

void ResidualKey::apply(int code, int dir) {
    const size_t x = static_cast<size_t>(code >> 1);
    const bool graph = isGraph[x];
    if (graph) {
        hArcs.mix(zArc[x]);
        if (!(code & 1)) hArcs.mix(zTrue[x]), trueGraph += dir;
    }
    const int* o = occ.data();
    ClauseState* C = cs.data();
    ClauseWord* W = words.data();
    // Both literals of x leave (or rejoin) the content of their clauses.
    auto recontent = [W](int c, const Hash128& z) {
        W[c].content.mix(z);
        W[c].stale = true;
    };
    const int pos = static_cast<int>(2 * x);
    // `refresh` moves a clause into or out of `zero`; most updates leave it
    // where it is, which this tests without the call.
    auto settle = [this](const ClauseState& st, int c) {
        if ((st.trueCount == 0 && st.negFree == 0) != (st.zeroPos >= 0)) refresh(c);
    };
    const int neg = static_cast<int>(2 * x + 1);
    const int n0 = occStart[static_cast<size_t>(neg)], n1 = occStart[static_cast<size_t>(neg) + 1];
    if (code == neg) {
        // x false: in each clause of its negative literal, that literal is
        // true, and no longer a free negative one. Such a clause had that
        // free negative literal and now has a true one, so it is open
        // without a free negative literal neither before nor after; it can
        // only enter or leave `zero` where x is a graph variable (whose
        // negative literals `negFree` does not count).
        touches += static_cast<uint64_t>(n1 - n0);
        const Hash128 zn = zLit[static_cast<size_t>(neg)];
        for (int i = n0; i < n1; i++) {
            ClauseState& st = C[o[i]];
            st.trueCount += dir;
            st.negFreeAll -= dir;
            recontent(o[i], zn);
            if (graph)
                settle(st, o[i]);
            else
                st.negFree -= dir;
        }
        // Its positive literal is false: only the contents change. Not
        // charged to `touches`: adaptive caching weighs keys in the measure
        // it was tuned with, and its choices show in the statistics.
        const Hash128 zp = zLit[static_cast<size_t>(pos)];
        int p0 = occStart[static_cast<size_t>(pos)];
        const int p1 = occStart[static_cast<size_t>(pos) + 1];
        if (undoForgetsAContent && dir < 0 && p0 < p1) p0++;
        for (int i = p0; i < p1; i++) recontent(o[i], zp);
        return;
    }
    // x true: each clause of its positive literal is true (or open again).
    // Whether a clause is open without a free negative literal, before and
    // after the change, for the count of such clauses.
    auto bad = [](const ClauseState& st) { return st.trueCount == 0 && st.negFreeAll == 0; };
    const int p0 = occStart[static_cast<size_t>(code)], p1 = occStart[static_cast<size_t>(code) + 1];
    touches += static_cast<uint64_t>(p1 - p0) + static_cast<uint64_t>(n1 - n0);
    const Hash128 zp = zLit[static_cast<size_t>(code)], zn = zLit[static_cast<size_t>(neg)];
    for (int i = p0; i < p1; i++) {
        ClauseState& st = C[o[i]];
        bool was = bad(st);
        st.trueCount += dir;
        openNoFreeNeg += static_cast<int>(bad(st)) - static_cast<int>(was);
        recontent(o[i], zp);
        settle(st, o[i]);
    }
    // Its negative literal is no longer (or again) a free one.
    for (int i = n0; i < n1; i++) {
        ClauseState& st = C[o[i]];
        bool was = bad(st);
        st.negFreeAll -= dir;
        openNoFreeNeg += static_cast<int>(bad(st)) - static_cast<int>(was);
        recontent(o[i], zn);
        if (!graph) {
            st.negFree -= dir;
            settle(st, o[i]);
        }
    }
}

// What `apply` charges to `touches` for a literal: the occurrences it walks
// that the measure counts (see apply).
uint64_t ResidualKey::applyCharge(int code) const {
    const size_t neg = static_cast<size_t>(code | 1);
    uint64_t n = static_cast<uint64_t>(occStart[neg + 1] - occStart[neg]);
    if (!(code & 1)) n += static_cast<uint64_t>(occStart[neg] - occStart[neg - 1]);
    return n;
}

void ResidualKey::sync(const Lit* trail, int n) {
    static_assert(sizeof(Lit) == sizeof(int), "a literal is its code");
    const int* t = reinterpret_cast<const int*>(trail);
    size_t common = std::min(shadow.size(), static_cast<size_t>(n));
    size_t i = static_cast<size_t>(std::mismatch(shadow.begin(), shadow.begin() + static_cast<long>(common), t).first -
                                   shadow.begin());
    const size_t nv = isArc.size();
    if (i < shadow.size() && i < static_cast<size_t>(n) && !syncReplaysEveryLiteral) {
        // Every update of `apply` is a count or a XOR, so the state is a
        // function of the set of literals applied, not of their order: a
        // literal on both the old and the new trail past where they part
        // (the same implications met again in another order, or under the
        // other branch) is neither undone nor applied again. It is still
        // charged to `touches` as an undo and an apply, so that the measure
        // adaptive caching weighs keys in stays what it was. On d34-170-p16
        // this skips 12 of the 42 literals undone and 42 applied per sync.
        if (syncEpoch >= UINT32_MAX - 2) {
            std::fill(syncMark.begin(), syncMark.end(), 0);
            syncEpoch = 0;
        }
        const uint32_t onNew = ++syncEpoch, onBoth = ++syncEpoch;
        uint32_t* mark = syncMark.data();
        const int sign = syncMatchesVariables ? ~1 : ~0;
        for (size_t j = i; j < static_cast<size_t>(n); j++)
            if (static_cast<size_t>(t[j] >> 1) < nv) mark[t[j] & sign] = onNew;
        while (shadow.size() > i) {
            const int code = shadow.back();
            shadow.pop_back();
            if (mark[code & sign] == onNew) {
                mark[code & sign] = onBoth;
                touches += 2 * applyCharge(code);
            } else {
                apply(code, -1);
            }
        }
        for (; i < static_cast<size_t>(n); i++) {
            if (static_cast<size_t>(t[i] >> 1) >= nv) continue;  // outside the copied formula
            if (mark[t[i] & sign] != onBoth) apply(t[i], +1);
            shadow.push_back(t[i]);
        }
        return;
    }
    while (shadow.size() > i) {
        apply(shadow.back(), -1);
        shadow.pop_back();
    }
    for (; i < static_cast<size_t>(n); i++) {
        if (static_cast<size_t>(t[i] >> 1) >= nv) continue;  // outside the copied formula
        apply(t[i], +1);
        shadow.push_back(t[i]);
    }
}

template <bool FromLiterals>
Hash128 ResidualKey::keyOf(const lbool* assign, int r, const int* pathArcs, int nArcs) {
    if (++epoch == 0) {
        std::fill(dropped.begin(), dropped.end(), 0);
        for (ClauseState& st : cs) st.stamp = 0;
        epoch = 1;
    }
    const uint32_t ep = epoch;
    const int* L = lits.data();
    // The autarky keeps every unassigned auxiliary false except those it
    // must drop: the positive ones of an open clause with no negative kept
    // literal. Such a clause stays in the leftover formula.
    Hash128 k = hArcs;
    // Leftover clauses are keyed by what is left of them (their literals over
    // unassigned variables), not by which clause of the formula they were:
    // two clauses that differ only in literals already false are the same
    // constraint from here on.
    Hash128 sum;
    // Locals, so that the stores into the clause records do not make the
    // compiler read the members again in the loop. Each clause enters the
    // stack at most once (when its count of kept negative literals reaches
    // 0, or as a start), so `work` (one entry per clause) holds it.
    ClauseState* C = cs.data();
    const int* O = occ.data();
    const int* OS = occStart.data();
    uint32_t* drop = dropped.data();
    int* stack = work.data();
    size_t top = 0;
    uint64_t t = 0;
    for (int c : zero) {
        C[c].stamp = ep;
        C[c].negKept = 0;
        stack[top++] = c;
    }
    const Hash128* zl = zLit.data();
    ClauseWord* W = words.data();
    while (top != 0) {
        int c = stack[--top];
        Hash128 content;
        const int mid = C[c].posAuxEnd, e = C[c].end;
        if (FromLiterals)
            for (int i = mid; i < e; i++) {
                int l = L[i];
                if (assign[l >> 1].raw() & 2) content.mix(zl[l]);
            }
        for (int i = C[c].begin; i < mid; i++) {
            int l = L[i], x = l >> 1;
            if (!(assign[x].raw() & 2)) continue;
            if (FromLiterals) content.mix(zl[l]);
            if (drop[x] == ep) continue;
            drop[x] = ep;
            const int neg = l ^ 1, f = OS[neg + 1];
            t += static_cast<uint64_t>(f - OS[neg]);
            for (int j = OS[neg]; j < f; j++) {
                const int d = O[j];
                ClauseState& st = C[d];
                if (st.trueCount != 0) continue;
                if (st.stamp != ep) st.stamp = ep, st.negKept = st.negFree;
                if (--st.negKept == 0) stack[top++] = d;
            }
        }
        Hash128 w;
        if (FromLiterals) {
            w = clauseWord(content);
        } else {
            ClauseWord& cw = W[c];
            if (cw.stale) cw.word = clauseWord(cw.content), cw.stale = false;
            w = cw.word;
        }
        sum.lo += w.lo;
        sum.hi += w.hi;
        t += static_cast<uint64_t>(e - C[c].begin) + 1;
    }
    touches += t;
    if (!keyIgnoresFormula) k.mix(clauseWord(sum));
    size_t ri = std::min(static_cast<size_t>(std::max(r, 0)), zLen.size() - 1);
    k.mix(zLen[ri]);
    for (int i = 0; i < nArcs; i++) {
        int x = pathArcs[i];
        if (x >= 0 && static_cast<size_t>(x) < zTrue.size() && isGraph[static_cast<size_t>(x)]) k.mix(zTrue[static_cast<size_t>(x)]);
    }
    return k;
}

template Hash128 ResidualKey::keyOf<false>(const lbool*, int, const int*, int);
template Hash128 ResidualKey::keyOf<true>(const lbool*, int, const int*, int);

}  // namespace Quodrel
