// The residual-formula key; the method, the autarky and the collision bound
// are described in search/ResidualKey.h.
#include "search/ResidualKey.h"

#include <algorithm>

namespace Quodrel {

using namespace Sat;

namespace {

// splitmix64: a fixed seed keeps runs reproducible; the words only have to
// be independent of the formula.
uint64_t nextWord(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void fill(std::vector<Hash128>& v, size_t n, uint64_t& s) {
    v.resize(n);
    for (Hash128& x : v) {
        x.lo = nextWord(s);
        x.hi = nextWord(s);
    }
}

}  // namespace

void ResidualKey::build(const Instance& in, int nVars, int maxLen) {
    const size_t nv = static_cast<size_t>(std::max(nVars, 0));
    const size_t nl = 2 * nv;
    lits.clear();
    start.assign(1, 0);
    auto add = [&](const LitList& c) {
        for (Lit p : c)
            if (static_cast<size_t>(toInt(p)) < nl) lits.push_back(toInt(p));
        start.push_back(static_cast<int>(lits.size()));
    };
    for (const LitList& c : in.clauses) add(c);
    for (Lit p : in.units) add(LitList{p});
    const size_t nc = start.size() - 1;

    uint64_t seed = 0x5157a1e5c0ffee11ull;
    fill(zVar, nv, seed);
    fill(zArc, nv, seed);
    fill(zTrue, nv, seed);
    fill(zClause, nc, seed);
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
    trueCount.assign(nc, 0);
    open.resize(nc);
    openPos.resize(nc);
    for (size_t c = 0; c < nc; c++) open[c] = static_cast<int>(c), openPos[c] = static_cast<int>(c);
    shadow.clear();
    shadow.reserve(nv);
    hArcs = Hash128();
    negKept.assign(nc, 0);
    work.clear();
    work.reserve(nc);
    dropped.assign(nv, 0);
    seen.assign(nv, 0);
    epoch = 0;
}

void ResidualKey::apply(int code, int dir) {
    const size_t x = static_cast<size_t>(code >> 1);
    if (isGraph[x]) {
        hArcs.mix(zArc[x]);
        if (!(code & 1)) hArcs.mix(zTrue[x]);
    }
    const int* o = occ.data();
    int* tc = trueCount.data();
    for (int i = occStart[static_cast<size_t>(code)], e = occStart[static_cast<size_t>(code) + 1]; i < e; i++) {
        int c = o[i];
        // A clause closes at its first true literal and opens again at its last.
        if (dir > 0) {
            if (tc[c]++ == 0) {
                int p = openPos[static_cast<size_t>(c)], last = open.back();
                open[static_cast<size_t>(p)] = last, openPos[static_cast<size_t>(last)] = p;
                open.pop_back();
            }
        } else if (--tc[c] == 0) {
            openPos[static_cast<size_t>(c)] = static_cast<int>(open.size());
            open.push_back(c);
        }
    }
}

void ResidualKey::sync(const Lit* trail, int n) {
    static_assert(sizeof(Lit) == sizeof(int), "a literal is its code");
    const int* t = reinterpret_cast<const int*>(trail);
    size_t common = std::min(shadow.size(), static_cast<size_t>(n));
    size_t i = static_cast<size_t>(std::mismatch(shadow.begin(), shadow.begin() + static_cast<long>(common), t).first -
                                   shadow.begin());
    while (shadow.size() > i) {
        apply(shadow.back(), -1);
        shadow.pop_back();
    }
    for (; i < static_cast<size_t>(n); i++) {
        if (static_cast<size_t>(t[i] >> 1) >= isArc.size()) continue;  // outside the copied formula
        apply(t[i], +1);
        shadow.push_back(t[i]);
    }
}

Hash128 ResidualKey::key(const lbool* assign, int r, const int* pathArcs, int nArcs) {
    if (++epoch == 0) {
        std::fill(dropped.begin(), dropped.end(), 0);
        std::fill(seen.begin(), seen.end(), 0);
        epoch = 1;
    }
    const uint32_t ep = epoch;
    const int* L = lits.data();
    auto freeAux = [&](int x) { return !isGraph[static_cast<size_t>(x)] && (assign[x].raw() & 2); };
    // Kept auxiliaries (not dropped) are set false; count each open clause's
    // negative literals over them.
    work.clear();
    for (int c : open) {
        int k = 0;
        for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++)
            if ((L[i] & 1) && freeAux(L[i] >> 1)) k++;
        negKept[static_cast<size_t>(c)] = k;
        if (k == 0) work.push_back(c);
    }
    // A clause with no negative kept literal is not satisfied by the
    // autarky: its positive auxiliaries cannot be kept.
    while (!work.empty()) {
        int c = work.back();
        work.pop_back();
        for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++) {
            int l = L[i], x = l >> 1;
            if ((l & 1) || !freeAux(x) || dropped[static_cast<size_t>(x)] == ep) continue;
            dropped[static_cast<size_t>(x)] = ep;
            int neg = l ^ 1;
            for (int j = occStart[static_cast<size_t>(neg)], f = occStart[static_cast<size_t>(neg) + 1]; j < f; j++) {
                int d = occ[static_cast<size_t>(j)];
                if (trueCount[static_cast<size_t>(d)] == 0 && --negKept[static_cast<size_t>(d)] == 0) work.push_back(d);
            }
        }
    }
    // The clauses the autarky leaves, and their unassigned variables.
    Hash128 k = hArcs;
    for (int c : open) {
        if (negKept[static_cast<size_t>(c)] != 0) continue;
        k.mix(zClause[static_cast<size_t>(c)]);
        for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++) {
            int x = L[i] >> 1;
            if ((assign[x].raw() & 2) && seen[static_cast<size_t>(x)] != ep) {
                seen[static_cast<size_t>(x)] = ep;
                k.mix(zVar[static_cast<size_t>(x)]);
            }
        }
    }
    size_t ri = std::min(static_cast<size_t>(std::max(r, 0)), zLen.size() - 1);
    k.mix(zLen[ri]);
    for (int i = 0; i < nArcs; i++) {
        int x = pathArcs[i];
        if (x >= 0 && static_cast<size_t>(x) < zTrue.size() && isGraph[static_cast<size_t>(x)]) k.mix(zTrue[static_cast<size_t>(x)]);
    }
    return k;
}

}  // namespace Quodrel
