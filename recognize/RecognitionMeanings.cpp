// The auxiliaries' meanings in terms of a path: read off the samples,
// refined by rules from the source outwards, and tied to vertices where the
// formula makes an auxiliary exactly "v is on P" (recognize/Recognizer.h).
#include "recognize/Recognizer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quodrel {
namespace recognition {

// Gives each auxiliary the first meaning (in a fixed order of kinds) that
// agrees with its value in every sample.
bool Recognizer::findMeanings() {
    const size_t S = samplePaths.size();
    const size_t W = (S + 63) / 64;
    const long long nIds = 1 + m + n + static_cast<long long>(n) * L + static_cast<long long>(n) * (L + 1) +
                           static_cast<long long>(m) * L + static_cast<long long>(n) * L;
    if (nIds * static_cast<long long>(W) > kMaxSignatureWords) return fail("too many samples to compare");
    const int idArc = 1, idOn = idArc + m, idGe = idOn + n, idEq = idGe + n * L, idArcAt = idEq + n * (L + 1),
              idLe = idArcAt + m * L;
    std::vector<uint64_t> sig(static_cast<size_t>(nIds) * W, 0);
    auto set = [&](long long id, size_t j) { sig[static_cast<size_t>(id) * W + j / 64] |= 1ull << (j % 64); };
    std::vector<int> pos(static_cast<size_t>(n));
    for (size_t j = 0; j < S; j++) {
        std::fill(pos.begin(), pos.end(), -1);
        pos[static_cast<size_t>(sampleSource[j])] = 0;
        int k = 0;
        for (int a : samplePaths[j]) {
            set(idArc + a, j);
            set(idArcAt + static_cast<long long>(a) * L + k, j);
            pos[static_cast<size_t>(to[static_cast<size_t>(a)])] = ++k;
        }
        for (int v = 0; v < n; v++) {
            const int p = pos[static_cast<size_t>(v)];
            if (p < 0) continue;
            set(idOn + v, j);
            for (int g = 1; g <= p; g++) set(idGe + static_cast<long long>(v) * L + g - 1, j);
            set(idEq + static_cast<long long>(v) * (L + 1) + p, j);
            for (int b = p; b < L; b++) set(idLe + static_cast<long long>(v) * L + b, j);
        }
    }
    auto meaningOf = [&](long long id) {
        Meaning mn;
        if (id == 0) return mn;
        if (id < idOn) mn.kind = Kind::Arc, mn.a = static_cast<int>(id - idArc);
        else if (id < idGe) mn.kind = Kind::On, mn.a = static_cast<int>(id - idOn);
        else if (id < idEq) mn.kind = Kind::Ge, mn.a = static_cast<int>((id - idGe) / L), mn.b = static_cast<int>((id - idGe) % L) + 1;
        else if (id < idArcAt) mn.kind = Kind::Eq, mn.a = static_cast<int>((id - idEq) / (L + 1)), mn.b = static_cast<int>((id - idEq) % (L + 1));
        else if (id < idLe) mn.kind = Kind::ArcAt, mn.a = static_cast<int>((id - idArcAt) / L), mn.b = static_cast<int>((id - idArcAt) % L);
        else mn.kind = Kind::Le, mn.a = static_cast<int>((id - idLe) / L), mn.b = static_cast<int>((id - idLe) % L);
        return mn;
    };
    auto hashOf = [&](const uint64_t* w) {
        uint64_t h = 0x243f6a8885a308d3ull;
        for (size_t i = 0; i < W; i++) h = (h ^ w[i]) * 0x100000001b3ull + (h >> 29);
        return h;
    };
    // The preferred meaning of each signature: an open-addressing table of
    // ids, filled in the order of preference, so that the first id with a
    // signature keeps its slot. (Many ids share one: "on P" is also "at
    // position 1 or later" for a vertex one arc from the source, and every
    // position that no sample reaches has the signature of "false", id 0.)
    auto zero = [&](long long id) {
        const uint64_t* w = sig.data() + static_cast<size_t>(id) * W;
        return std::all_of(w, w + W, [](uint64_t x) { return x == 0; });
    };
    size_t nonzero = 1;
    for (long long id = 1; id < nIds; id++) nonzero += !zero(id);
    size_t slots = 16;
    while (slots < 2 * nonzero) slots *= 2;
    std::vector<int> table(slots, -1);
    auto sameSig = [&](const uint64_t* w, long long id) {
        return std::equal(w, w + W, sig.begin() + static_cast<long>(static_cast<size_t>(id) * W));
    };
    // The slot of signature w: the one that holds it, or the empty one
    // where it would go.
    auto slotOf = [&](const uint64_t* w) {
        size_t i = static_cast<size_t>(hashOf(w)) & (slots - 1);
        while (table[i] >= 0 && !sameSig(w, table[i])) i = (i + 1) & (slots - 1);
        return i;
    };
    for (long long id = 0; id < nIds; id++) {
        if (id > 0 && zero(id)) continue;  // id 0's
        const size_t i = slotOf(sig.data() + static_cast<size_t>(id) * W);
        if (table[i] < 0) table[i] = static_cast<int>(id);
    }
    auto find = [&](const std::vector<uint64_t>& w) -> long long { return table[slotOf(w.data())]; };
    // "y -> z" between auxiliaries, by z (for the sums' meanings and rules).
    sumsOf.assign(auxVars.size(), {});
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        const std::vector<Lit>& cl = clauses[ci];
        if (cl.size() != 2 || tableClause[ci] || counterClause[ci]) continue;
        for (int i = 0; i < 2; i++) {
            const int y = auxOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(i)]))];
            const int z = auxOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(1 - i)]))];
            if (y >= 0 && z >= 0 && sign(cl[static_cast<size_t>(i)]) && !sign(cl[static_cast<size_t>(1 - i)]))
                sumsOf[static_cast<size_t>(z)].push_back(y);
        }
    }
    const uint64_t lastMask = S % 64 == 0 ? ~0ull : (1ull << (S % 64)) - 1;
    meaning.assign(auxVars.size(), Meaning());
    // Every auxiliary's values over the samples, read sample by sample;
    // auxSig keeps those of the auxiliaries that take a meaning.
    std::vector<uint64_t> valueSig(auxVars.size() * W, 0), auxSig(auxVars.size() * W, 0);
    for (size_t j = 0; j < S; j++) {
        const char* values = sampleAux[j].data();
        uint64_t* word = valueSig.data() + j / 64;
        const unsigned shift = static_cast<unsigned>(j % 64);
        for (size_t k = 0; k < auxVars.size(); k++)  // (values are 0 or 1: no branch)
            word[k * W] |= static_cast<uint64_t>(values[k] != 0) << shift;
    }
    std::vector<uint64_t> w(W), c(W), o(W);
    // Into o: where some auxiliary "y -> k" holds, over the samples.
    auto impliersSig = [&](size_t k) {
        std::fill(o.begin(), o.end(), 0);
        for (int y : sumsOf[k])
            for (size_t i = 0; i < W; i++) o[i] |= valueSig[static_cast<size_t>(y) * W + i];
    };
    for (size_t k = 0; k < auxVars.size(); k++) {
        if (ownAux[k] || counterAux[k]) continue;  // quantified away: no meaning needed
        std::copy(valueSig.begin() + static_cast<long>(k * W), valueSig.begin() + static_cast<long>((k + 1) * W), w.begin());
        std::copy(w.begin(), w.end(), auxSig.begin() + static_cast<long>(k * W));
        for (size_t i = 0; i < W; i++) c[i] = ~w[i] & (i + 1 == W ? lastMask : ~0ull);
        long long id = find(w);
        if (id >= 0) {
            meaning[k] = meaningOf(id);
            continue;
        }
        id = find(c);
        if (id >= 0) {
            meaning[k] = meaningOf(id);
            meaning[k].negated = true;
            continue;
        }
        if (!orSet[k].empty()) {
            std::fill(o.begin(), o.end(), 0);
            for (int a : orSet[k])
                for (size_t i = 0; i < W; i++) o[i] |= sig[static_cast<size_t>(idArc + a) * W + i];
            if (o == w) {
                meaning[k].kind = Kind::OrSet;
                meaning[k].a = static_cast<int>(k);
                continue;
            }
        }
        if (!sumsOf[k].empty()) {
            impliersSig(k);
            if (o == w) {
                meaning[k].kind = Kind::Any;
                meaning[k].a = static_cast<int>(k);
                continue;
            }
        }
        return fail("the auxiliary variable " + std::to_string(auxVars[k] + 1) +
                    " has no meaning in terms of the path");
    }
    // Samples rarely reach the far positions, so there two meanings can
    // agree on every sample ("false" and a far position, or positions one
    // apart). Where an auxiliary's clauses say it follows a position (a
    // chain "y -> Ge(v,j)", an arc step "a and Ge(u,j) -> y" or "a and
    // Eq(u,j) -> y", a step "y -> a and y -> Eq(u,j)"), the position one
    // further is taken when it agrees with the samples: that meaning keeps
    // the clause checks local, where another one would ask the solver core
    // whether some path reaches that far. A wrong guess fails its check.
    auto agrees = [&](long long id, int k) {
        return std::equal(auxSig.begin() + static_cast<long>(static_cast<size_t>(k) * W),
                          auxSig.begin() + static_cast<long>(static_cast<size_t>(k + 1) * W),
                          sig.begin() + static_cast<long>(static_cast<size_t>(id) * W));
    };
    auto idOf = [&](Kind kd, int a, int b) -> long long {
        switch (kd) {
            case Kind::Ge: return b >= 1 && b <= L ? idGe + static_cast<long long>(a) * L + b - 1 : -1;
            case Kind::Eq: return b >= 0 && b <= L ? idEq + static_cast<long long>(a) * (L + 1) + b : -1;
            case Kind::ArcAt: return b >= 0 && b < L ? idArcAt + static_cast<long long>(a) * L + b : -1;
            case Kind::Le: return b >= 0 && b < L ? idLe + static_cast<long long>(a) * L + b : -1;
            default: return -1;
        }
    };
    // A rule starts only from a meaning it can trust to be exact: one a
    // rule gave, or the source's "on P", which is Eq(source, 0). A meaning
    // read off the samples alone may be a position off where no sample
    // tells them apart ("v is on P" is also "at position 2 or later" for a
    // vertex two arcs from the source).
    std::vector<char> derived(auxVars.size(), 0);
    Meaning anchor;
    auto known = [&](Lit l) -> const Meaning* {
        const int x = var(l);
        if (arcOfVar[static_cast<size_t>(x)] >= 0) return nullptr;
        if (sourceOfVar[static_cast<size_t>(x)] >= 0) {  // "v is the source": Eq(v, 0)
            if (sign(l)) return nullptr;
            anchor = Meaning{Kind::Eq, sourceOfVar[static_cast<size_t>(x)], 0, false};
            return &anchor;
        }
        const int k = auxOfVar[static_cast<size_t>(x)];
        const Meaning& mn = meaning[static_cast<size_t>(k)];
        if (mn.negated) return nullptr;
        if (derived[static_cast<size_t>(k)]) return &mn;
        if (mn.kind != Kind::On || mn.a != src) return nullptr;
        anchor = Meaning{Kind::Eq, src, 0, false};
        return &anchor;
    };
    auto auxAt = [&](Lit l) -> int {
        const int x = var(l);
        return arcOfVar[static_cast<size_t>(x)] >= 0 ? -1 : auxOfVar[static_cast<size_t>(x)];
    };
    // The rules read a clause's auxiliaries alone, so a clause none of whose
    // auxiliaries a rule settled since its last visit gives nothing new:
    // the passes skip it (the same meanings, in the same order, as visiting
    // every clause every pass).
    // (Per auxiliary, its clauses of two or three literals, in one array:
    // auxiliary k's from clausesFrom[k] to clausesFrom[k + 1].)
    std::vector<int> clausesFrom(auxVars.size() + 1, 0), clausesOf;
    auto ruleClause = [&](size_t ci) {
        return !tableClause[ci] && !counterClause[ci] && (clauses[ci].size() == 2 || clauses[ci].size() == 3);
    };
    for (size_t ci = 0; ci < clauses.size(); ci++)
        if (ruleClause(ci))
            for (Lit p : clauses[ci]) {
                const int k = auxOfVar[static_cast<size_t>(var(p))];
                if (k >= 0) clausesFrom[static_cast<size_t>(k) + 1]++;
            }
    for (size_t k = 0; k < auxVars.size(); k++) clausesFrom[k + 1] += clausesFrom[k];
    clausesOf.resize(static_cast<size_t>(clausesFrom.back()));
    {
        std::vector<int> fill(clausesFrom.begin(), clausesFrom.end() - 1);
        for (size_t ci = 0; ci < clauses.size(); ci++)
            if (ruleClause(ci))
                for (Lit p : clauses[ci]) {
                    const int k = auxOfVar[static_cast<size_t>(var(p))];
                    if (k >= 0) clausesOf[static_cast<size_t>(fill[static_cast<size_t>(k)]++)] = static_cast<int>(ci);
                }
    }
    long long tick = 1;
    std::vector<long long> lastChange(clauses.size(), 1), lastVisit(clauses.size(), 0);
    // A meaning a rule gave: kept for good, and the clauses of the
    // auxiliary are visited again.
    auto derive = [&](int k, const Meaning& mn) {
        meaning[static_cast<size_t>(k)] = mn;
        derived[static_cast<size_t>(k)] = 1;
        tick++;
        for (int i = clausesFrom[static_cast<size_t>(k)]; i < clausesFrom[static_cast<size_t>(k) + 1]; i++)
            lastChange[static_cast<size_t>(clausesOf[static_cast<size_t>(i)])] = tick;
        return true;
    };
    auto settle = [&](int k, Kind kd, int a, int b) {
        if (k < 0 || derived[static_cast<size_t>(k)]) return false;
        long long id = idOf(kd, a, b);
        if (id < 0 || !agrees(id, k)) return false;
        return derive(k, Meaning{kd, a, b, false});
    };
    // Settles an auxiliary as "one of the auxiliaries that imply it" where
    // the samples agree.
    auto settleAny = [&](int k) {
        if (k < 0 || derived[static_cast<size_t>(k)]) return false;
        impliersSig(static_cast<size_t>(k));
        if (!std::equal(o.begin(), o.end(), auxSig.begin() + static_cast<long>(static_cast<size_t>(k) * W))) return false;
        return derive(k, Meaning{Kind::Any, k, 0, false});
    };
    // "y -> a": the arc an auxiliary implies (for the step rule).
    std::vector<int> impliedArc(auxVars.size(), -1);

    for (const auto& cl : clauses)
        if (cl.size() == 2)
            for (int i = 0; i < 2; i++) {
                const int k = auxAt(cl[static_cast<size_t>(i)]);
                const int a = arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(1 - i)]))];
                if (k >= 0 && sign(cl[static_cast<size_t>(i)]) && a >= 0 && !sign(cl[static_cast<size_t>(1 - i)]))
                    impliedArc[static_cast<size_t>(k)] = a;
            }
    // The rules, from the source outwards, until nothing changes:
    //   a = (u, v) -> q             q = Ge(v, 1), or where u is the source Eq(v, 1);
    //   a = (u, v) and p -> q       p = Ge(u, j): q = Ge(v, j + 1); p = Eq(u, j): q = Eq(v, j + 1);
    //   y -> z                      z = Eq(u, k) and y -> a = (u, w): y = ArcAt(a, k);
    //                               y = Ge(v, j), j >= 2: z = Ge(v, j - 1);
    //                               y = ArcAt(a, k): z = Eq(head of a, k + 1).
    // The sums the rule below reads: z with "q -> z" for an auxiliary q
    // that nothing implies, and at most one more "p -> z" from a sum p.
    struct SumStep {
        size_t z;
        int q, p;
    };
    // "Not both": the binary clauses of two negated auxiliaries (the links
    // of a sequential at-most-one: the sum so far and the next literal).
    std::unordered_set<uint64_t> notBoth;
    std::vector<char> excludes(auxVars.size(), 0);
    auto pairKey = [](int a, int b) {
        return static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32 | static_cast<uint32_t>(std::max(a, b));
    };
    for (const std::vector<Lit>& cl : clauses)
        if (cl.size() == 2 && sign(cl[0]) && sign(cl[1]) && auxAt(cl[0]) >= 0 && auxAt(cl[1]) >= 0) {
            notBoth.insert(pairKey(auxAt(cl[0]), auxAt(cl[1])));
            excludes[static_cast<size_t>(auxAt(cl[0]))] = excludes[static_cast<size_t>(auxAt(cl[1]))] = 1;
        }
    std::vector<SumStep> sumSteps;
    for (size_t z = 0; z < auxVars.size(); z++) {
        const std::vector<int>& ys = sumsOf[z];
        if (ys.empty() || ys.size() > 2) continue;
        int q = -1, p = -1;
        for (int y : ys) (sumsOf[static_cast<size_t>(y)].empty() ? q : p) = y;
        if (ys.size() == 2 && p < 0 && notBoth.count(pairKey(ys[0], ys[1]))) {
            // Two literals implied by nothing: the first link of an
            // at-most-one whose first sum lost its clause to a unit; the
            // step (it implies its arc) is the literal.
            const int y0 = ys[0], y1 = ys[1];
            const bool step0 = impliedArc[static_cast<size_t>(y0)] >= 0, step1 = impliedArc[static_cast<size_t>(y1)] >= 0;
            if (step0 != step1) sumSteps.push_back({z, step0 ? y0 : y1, step0 ? y1 : y0});
            continue;
        }
        if (q < 0 && excludes[z]) {
            // The sums over positions that steps imply (each step implies
            // its head's position and its tail's): the position is implied
            // by more than two, the sum before it by at most two, and the
            // two are a link (not both true).
            int many = -1, few = -1;
            for (int y : ys) (sumsOf[static_cast<size_t>(y)].size() > 2 ? many : few) = y;
            if (many >= 0 && ys.size() == 1) {
                sumSteps.push_back({z, many, -1});
                continue;
            }
            if (many >= 0 && few >= 0 && notBoth.count(pairKey(many, few))) {
                sumSteps.push_back({z, many, few});
                continue;
            }
        }
        if (q < 0 && p >= 0 && ys.size() == 1 && sumsOf[static_cast<size_t>(p)].size() <= 2) {
            // A sum implied by the sum before it alone: its own literal's
            // clause fell to a unit (a step no path takes).
            sumSteps.push_back({z, -1, p});
            continue;
        }
        if (q < 0 || (ys.size() == 2 && p < 0)) continue;
        sumSteps.push_back({z, q, p});
    }
    // The partial sums of a sequential at-most-one: a sum with a sum before
    // it (implied by at most two) that is not true together with the
    // sum's own literal, and the sums joined to those by links whose
    // literal fell to a unit. Over "arc a is step k" the first sum is
    // implied by one step alone, as the step's head position is: the step
    // rule must not read it as that position.
    std::vector<char> chainSum(auxVars.size(), 0);
    for (const SumStep& step : sumSteps)
        if (step.q >= 0 && step.p >= 0 && sumsOf[static_cast<size_t>(step.p)].size() <= 2 &&
            notBoth.count(pairKey(step.q, step.p)))
            chainSum[step.z] = chainSum[static_cast<size_t>(step.p)] = 1;
    // Across the links whose literal fell to a unit, both ways.
    for (bool more = true; more;) {
        more = false;
        for (const SumStep& step : sumSteps) {
            if (step.q >= 0) continue;
            const size_t pz = static_cast<size_t>(step.p);
            if (chainSum[step.z] != chainSum[pz]) chainSum[step.z] = chainSum[pz] = 1, more = true;
        }
    }
    // (A pass that changes something settles one more auxiliary for good:
    // the passes end. A chain of sums settles a link per pass where the
    // variables' order runs against it.)
    for (size_t pass = 0, changed = 1; changed && pass <= auxVars.size(); pass++) {
        changed = 0;
        for (size_t ci = 0; ci < clauses.size(); ci++) {
            if (tableClause[ci] || counterClause[ci] || lastChange[ci] <= lastVisit[ci]) continue;
            lastVisit[ci] = tick;
            const std::vector<Lit>& cl = clauses[ci];
            if (cl.size() == 2) {
                for (int i = 0; i < 2; i++) {
                    const Lit yl = cl[static_cast<size_t>(i)], zl = cl[static_cast<size_t>(1 - i)];
                    if (!sign(yl) || sign(zl)) continue;
                    const int ya = arcOfVar[static_cast<size_t>(var(yl))];
                    const int y = auxAt(yl), z = auxAt(zl);
                    if (ya >= 0) {
                        const int v = to[static_cast<size_t>(ya)];
                        // (An auxiliary that an arc out of the source
                        // implies and that implies the arc is that arc as
                        // step 0, the start of the step rule's chain.)
                        changed |= settle(z, Kind::Ge, v, 1) ||
                                   (from[static_cast<size_t>(ya)] == src &&
                                    ((z >= 0 && impliedArc[static_cast<size_t>(z)] == ya && settle(z, Kind::ArcAt, ya, 0)) ||
                                     settle(z, Kind::Eq, v, 1)));
                        continue;
                    }
                    if (y < 0 || z < 0) continue;
                    if (const Meaning* zm = known(zl)) {
                        if (zm->kind == Kind::Eq) {
                            const int a = impliedArc[static_cast<size_t>(y)];
                            if (a >= 0 && from[static_cast<size_t>(a)] == zm->a)
                                changed |= settle(y, Kind::ArcAt, a, zm->b);
                        }
                    }
                    if (const Meaning* ym = known(yl)) {
                        if (ym->kind == Kind::ArcAt && !chainSum[static_cast<size_t>(z)])
                            changed |= settle(z, Kind::Eq, to[static_cast<size_t>(ym->a)], ym->b + 1);
                        // An order chain "Ge(v, j) -> z": z = Ge(v, j - 1).
                        if (ym->kind == Kind::Ge && ym->b >= 2) changed |= settle(z, Kind::Ge, ym->a, ym->b - 1);
                    }
                }
            } else if (cl.size() == 3) {
                // -a or -p or q, with a = (u, v) and p a position of u.
                int ai = -1;
                for (int i = 0; i < 3; i++)
                    if (sign(cl[static_cast<size_t>(i)]) && arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(i)]))] >= 0) ai = i;
                if (ai < 0) continue;
                const int a = arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(ai)]))];
                const int u = from[static_cast<size_t>(a)], v = to[static_cast<size_t>(a)];
                const Lit p = cl[static_cast<size_t>((ai + 1) % 3)], q = cl[static_cast<size_t>((ai + 2) % 3)];
                for (int turn = 0; turn < 2; turn++) {
                    const Lit pp = turn == 0 ? p : q, qq = turn == 0 ? q : p;
                    if (!sign(pp) || sign(qq)) continue;
                    const Meaning* pm = known(pp);
                    if (!pm || pm->a != u) continue;
                    if (pm->kind == Kind::Ge) changed |= settle(auxAt(qq), Kind::Ge, v, pm->b + 1);
                    if (pm->kind == Kind::Eq) changed |= settle(auxAt(qq), Kind::Eq, v, pm->b + 1);
                }
            }
        }
        // The partial sums of an at-most-one over v's positions, z = Le(v, b)
        // with clauses "q -> z" for its position q = Eq(v, b) (an auxiliary
        // that no such clause implies) and "p -> z" for the sum before it,
        // p = Le(v, b - 1). From q or p to z, and from z back to q and p
        // where the samples leave them "never" (positions before the
        // vertex's distance, or of the wrong parity): reading those as the
        // positions they stand for keeps "exactly one position" local.
        for (const SumStep& step : sumSteps) {
            const size_t z = step.z;
            const int q = step.q, p = step.p;
            auto look = [&](int y) { return known(makeLit(auxVars[static_cast<size_t>(y)], false)); };
            auto never = [&](int y) {
                const Meaning& g = meaning[static_cast<size_t>(y)];
                return !look(y) && g.kind == Kind::Const && !g.negated;
            };
            const Meaning* pm = p >= 0 ? look(p) : nullptr;
            if (q < 0) {
                if (chainSum[z] && pm && pm->kind == Kind::Any) changed |= settleAny(static_cast<int>(z));
                continue;
            }
            const Meaning* qm = look(q);
            if (derived[z]) {  // (an undecided z may read as the source's anchor)
                const Meaning* zm = &meaning[z];
                if (zm->kind != Kind::Le) continue;
                if (never(q)) changed |= settle(q, Kind::Eq, zm->a, zm->b);
                if (p >= 0 && never(p)) changed |= settle(p, Kind::Le, zm->a, zm->b - 1);
            } else if (qm && qm->kind == Kind::Eq && (!pm || (pm->kind == Kind::Le && pm->a == qm->a && pm->b < qm->b))) {
                changed |= settle(static_cast<int>(z), Kind::Le, qm->a, qm->b);
            } else if (pm && pm->kind == Kind::Le && never(q)) {
                changed |= settle(static_cast<int>(z), Kind::Le, pm->a, pm->b + 1);
            } else if (chainSum[z] && (impliedArc[static_cast<size_t>(q)] >= 0 || fixedValue[static_cast<size_t>(q)] == 0) &&
                       ((qm && qm->kind == Kind::ArcAt) || never(q)) &&
                       (p < 0 || (pm && pm->kind == Kind::Any) || never(p))) {
                // The partial sums of an at-most-one over steps (each
                // implies its arc, or is false at level 0): "one of the
                // steps so far" (a step no path can take is "never").
                changed |= settleAny(static_cast<int>(z));
            }
        }
    }
    tieVertexAuxiliaries();
    // The tables read an auxiliary tied to a vertex as "v is on P" and one
    // fixed at level 0 as its value; the clause checks must read them so too.
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (!tableClause[ci]) continue;
        for (Lit p : clauses[ci]) {
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))]);
            if (tied[k] >= 0) meaning[k] = Meaning{Kind::On, tied[k], 0, false};
            else if (fixedValue[k] >= 0) meaning[k] = Meaning{Kind::Const, 0, 0, fixedValue[k] == 1};
        }
    }
    return true;
}

// An auxiliary in a clause of negated auxiliaries only (a side constraint
// over vertices, "not both u and v") that the formula makes equal to "v is
// on P" in every model (true with each arc into v, false with none; for the
// source, always true) means that, whatever the samples suggested: a sample
// may enter v by one arc only, and then "arc a" reads the same.
void Recognizer::tieVertexAuxiliaries() {
    std::vector<char> tried(auxVars.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (counterClause[ci]) continue;
        const std::vector<Lit>& c = clauses[ci];
        bool allNegatedAux = !c.empty();
        for (Lit p : c) allNegatedAux = allNegatedAux && sign(p) && auxOfVar[static_cast<size_t>(var(p))] >= 0;
        if (!allNegatedAux) continue;
        for (Lit p : c) {
            const int k = auxOfVar[static_cast<size_t>(var(p))];
            if (tried[static_cast<size_t>(k)]) continue;
            tried[static_cast<size_t>(k)] = 1;
            // Already shown (for the tables, or in an earlier round);
            // otherwise the candidates are the vertices whose arcs in all
            // propagate it (a check of any other vertex would ask the solver
            // core for a model, for every auxiliary of an at-most-one over
            // steps, say).
            if (tied[static_cast<size_t>(k)] >= 0) {
                meaning[static_cast<size_t>(k)] = Meaning{Kind::On, tied[static_cast<size_t>(k)], 0, false};
                continue;
            }
            for (int v : coveredVertices(static_cast<size_t>(k))) {
                if (overBudget(*sf)) return;
                if (tiedTo(k, v)) {
                    meaning[static_cast<size_t>(k)] = Meaning{Kind::On, v, 0, false};
                    tied[static_cast<size_t>(k)] = v;
                    break;
                }
            }
        }
    }
}

// Does the formula make auxiliary k equal to "v is on P" in every model:
// true with each arc into v and false with none (for the source, always
// true)? Calls that run past their budget count as no.
bool Recognizer::tiedTo(int k, int v) {
    // A sample model whose value of k differs from "v is on its path"
    // refutes the tie without a call (such a call would search for a model).
    for (size_t j = 0; j < samplePaths.size(); j++) {
        bool on = sampleSource[j] == v;
        for (int a : samplePaths[j]) on = on || to[static_cast<size_t>(a)] == v;
        if ((sampleAux[j][static_cast<size_t>(k)] != 0) != on) return false;
    }
    const Lit y = makeLit(auxVars[static_cast<size_t>(k)], false);
    unknown = false;
    bool equal = true;
    if (v == src) {
        equal = unsatUnder(*sf, {~y});
    } else {
        std::vector<Lit> none{y};
        for (int a : inArcs[static_cast<size_t>(v)]) {
            none.push_back(arcLit(a, false));
            equal = equal && unsatUnder(*sf, {arcLit(a, true), ~y});
        }
        equal = equal && unsatUnder(*sf, none);
    }
    const bool shown = equal && !unknown;
    unknown = false;
    return shown;
}

// The vertices v whose arcs in (for the source, out) all propagate
// auxiliary k true, ascending: the candidates for "k is v's on P". Arcs that
// cannot be true (into the source, out of the target) need not propagate it.
std::vector<int> Recognizer::coveredVertices(size_t k) const {
    const std::vector<int>& set = orSet[k];  // ascending
    auto covers = [&](const std::vector<int>& arcs) {
        bool some = false;
        for (int a : arcs) {
            if (deadArc[static_cast<size_t>(a)]) continue;
            if (!std::binary_search(set.begin(), set.end(), a)) return false;
            some = true;
        }
        return some;
    };
    std::vector<int> vs;
    for (int a : set)
        for (int v : {to[static_cast<size_t>(a)], from[static_cast<size_t>(a)]})
            if (v == src ? covers(outArcs[static_cast<size_t>(v)]) : covers(inArcs[static_cast<size_t>(v)]))
                vs.push_back(v);
    std::sort(vs.begin(), vs.end());
    vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
    return vs;
}

}  // namespace recognition
}  // namespace Quodrel
