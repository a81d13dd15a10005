// The residual-formula key; the method and its collision bound are described
// in search/ResidualKey.h.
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
    std::vector<const LitList*> cls;
    for (const LitList& c : in.clauses) cls.push_back(&c);
    std::vector<LitList> units;
    units.reserve(in.units.size());
    for (Lit p : in.units) units.push_back(LitList{p});
    for (const LitList& c : units) cls.push_back(&c);

    uint64_t seed = 0x5157a1e5c0ffee11ull;
    fill(zVar, nv, seed);
    fill(zTrue, nv, seed);
    fill(zClause, cls.size(), seed);
    fill(zLen, static_cast<size_t>(std::max(maxLen, 0)) + 2, seed);
    isArc.assign(nv, 0);
    for (const Edge& e : in.edges)
        if (e.var >= 0 && static_cast<size_t>(e.var) < nv) isArc[static_cast<size_t>(e.var)] = 1;

    const size_t nl = 2 * nv;
    occStart.assign(nl + 1, 0);
    for (const LitList* c : cls)
        for (Lit p : *c)
            if (static_cast<size_t>(toInt(p)) < nl) occStart[static_cast<size_t>(toInt(p)) + 1]++;
    for (size_t l = 0; l < nl; l++) occStart[l + 1] += occStart[l];
    occ.assign(static_cast<size_t>(occStart[nl]), 0);
    std::vector<int> fillAt(occStart.begin(), occStart.end() - 1);
    for (size_t i = 0; i < cls.size(); i++)
        for (Lit p : *cls[i])
            if (static_cast<size_t>(toInt(p)) < nl) occ[static_cast<size_t>(fillAt[static_cast<size_t>(toInt(p))]++)] = static_cast<int>(i);
    trueCount.assign(cls.size(), 0);
    shadow.clear();
    shadow.reserve(nv);
    h = Hash128();
}

void ResidualKey::apply(int code, int dir) {
    const size_t x = static_cast<size_t>(code >> 1);
    if (x >= zVar.size()) return;
    h.mix(zVar[x]);
    if (isArc[x] && !(code & 1)) h.mix(zTrue[x]);
    const int* o = occ.data();
    int* tc = trueCount.data();
    for (int i = occStart[static_cast<size_t>(code)], e = occStart[static_cast<size_t>(code) + 1]; i < e; i++) {
        int c = o[i];
        // A clause turns satisfied at its first true literal and back at its last.
        if (dir > 0 ? tc[c]++ == 0 : --tc[c] == 0) h.mix(zClause[static_cast<size_t>(c)]);
    }
}

void ResidualKey::sync(const Lit* trail, int n) {
    const int* t = reinterpret_cast<const int*>(trail);
    static_assert(sizeof(Lit) == sizeof(int), "a literal is its code");
    size_t common = std::min(shadow.size(), static_cast<size_t>(n));
    size_t i = static_cast<size_t>(std::mismatch(shadow.begin(), shadow.begin() + static_cast<long>(common), t).first -
                                   shadow.begin());
    while (shadow.size() > i) {
        apply(shadow.back(), -1);
        shadow.pop_back();
    }
    for (; i < static_cast<size_t>(n); i++) {
        apply(t[i], +1);
        shadow.push_back(t[i]);
    }
}

Hash128 ResidualKey::key(int r, const int* pathArcs, int nArcs) const {
    Hash128 k = h;
    size_t ri = std::min(static_cast<size_t>(std::max(r, 0)), zLen.size() - 1);
    k.mix(zLen[ri]);
    for (int i = 0; i < nArcs; i++) {
        int x = pathArcs[i];
        if (x >= 0 && static_cast<size_t>(x) < zTrue.size() && isArc[static_cast<size_t>(x)]) k.mix(zTrue[static_cast<size_t>(x)]);
    }
    return k;
}

}  // namespace Quodrel
