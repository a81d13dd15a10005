// The rules that refine the meanings read off the samples
// (recognize/RecognitionMeanings.cpp), from the source outwards.
//
// Samples rarely reach the far positions, so there two meanings can agree
// on every sample ("false" and a far position, or positions one apart).
// Where an auxiliary's clauses say it follows a position (a chain
// "y -> Ge(v,j)", an arc step "a and Ge(u,j) -> y" or "a and Eq(u,j) -> y",
// a step "y -> a and y -> Eq(u,j)"), the position one further is taken when
// it agrees with the samples: that meaning keeps the clause checks local,
// where another one would ask the solver core whether some path reaches
// that far. The rules, until nothing changes:
//   a = (u, v) -> q             q = Ge(v, 1), or where u is the source Eq(v, 1);
//   a = (u, v) and p -> q       p = Ge(u, j): q = Ge(v, j + 1); p = Eq(u, j): q = Eq(v, j + 1);
//   y -> z                      z = Eq(u, k) and y -> a = (u, w): y = ArcAt(a, k);
//                               y = Ge(v, j), j >= 2: z = Ge(v, j - 1);
//                               y = ArcAt(a, k): z = Eq(head of a, k + 1);
// and the partial sums of an at-most-one over a vertex's positions or over
// steps (sumRules). A rule starts only from a meaning it can trust to be
// exact: one a rule gave, or the source's "on P", which is Eq(source, 0). A
// meaning read off the samples alone may be a position off where no sample
// tells them apart ("v is on P" is also "at position 2 or later" for a
// vertex two arcs from the source). Nothing here is trusted blindly: a wrong
// guess fails its clause check, whose counterexample becomes a sample.
//
// Cost: the rules read a clause's auxiliaries alone, so a clause none of
// whose auxiliaries a rule settled since its last visit gives nothing new:
// the passes skip it (the same meanings, in the same order, as visiting
// every clause every pass). A pass that changes something settles one more
// auxiliary for good, so the passes end; a chain of sums settles a link per
// pass where the variables' order runs against it.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "recognize/Recognizer.h"
#include "recognize/Signatures.h"

namespace Quodrel {
namespace recognition {

class Recognizer::MeaningRules {
public:
    MeaningRules(Recognizer& r, const Signatures& sig, const std::vector<uint64_t>& valueSig,
                 const std::vector<uint64_t>& auxSig);
    void run();

private:
    // A sum the sum rules read: z with "q -> z" for an auxiliary q that
    // nothing implies, and at most one more "p -> z" from a sum p.
    struct SumStep {
        size_t z;
        int q, p;
    };
    Recognizer& r;
    const Signatures& sig;
    // Per auxiliary (W words each): its values over the samples, and those
    // of the auxiliaries that took a meaning off the samples.
    const std::vector<uint64_t>& valueSig;
    const std::vector<uint64_t>& auxSig;
    const size_t W;
    std::vector<uint64_t> impliers;  // W words: where some "y -> k" holds
    std::vector<char> derived;       // per auxiliary: a rule gave its meaning
    Meaning anchor;                  // what `known` returns for the source
    // Per auxiliary, its clauses of two or three literals, in one array:
    // auxiliary k's from clausesFrom[k] to clausesFrom[k + 1].
    std::vector<int> clausesFrom, clausesOf;
    // Per clause: the tick of the last meaning given to one of its
    // auxiliaries, and of its last visit.
    long long tick = 1;
    std::vector<long long> lastChange, lastVisit;
    std::vector<int> impliedArc;  // per auxiliary: the arc a of "y -> a" (-1: none)
    // "Not both": the binary clauses of two negated auxiliaries (the links
    // of a sequential at-most-one: the sum so far and the next literal), and
    // per auxiliary whether it is in one.
    std::unordered_set<uint64_t> notBoth;
    std::vector<char> excludes;
    std::vector<SumStep> sumSteps;
    std::vector<char> chainSum;  // per auxiliary: a partial sum of a sequential at-most-one

    static uint64_t pairKey(int a, int b) {
        return static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32 | static_cast<uint32_t>(std::max(a, b));
    }
    int auxAt(Lit l) const {
        const int x = var(l);
        return r.arcOfVar[static_cast<size_t>(x)] >= 0 ? -1 : r.auxOfVar[static_cast<size_t>(x)];
    }
    bool ruleClause(size_t ci) const {
        return !r.tableClause[ci] && !r.counterClause[ci] && (r.clauses[ci].size() == 2 || r.clauses[ci].size() == 3);
    }
    const Meaning* known(Lit l);
    const Meaning* look(int y) { return known(makeLit(r.auxVars[static_cast<size_t>(y)], false)); }
    // Left "never" by the samples, with no meaning a rule can trust.
    bool never(int y) {
        const Meaning& g = r.meaning[static_cast<size_t>(y)];
        return !look(y) && g.kind == Kind::Const && !g.negated;
    }
    bool derive(int k, const Meaning& mn);
    bool settle(int k, Kind kd, int a, int b);
    bool settleAny(int k);

    void indexClauses();
    void findImpliedArcs();
    void findLinks();
    void findSumSteps();
    void markChainSums();
    bool binaryRules(const std::vector<Lit>& cl);
    bool ternaryRules(const std::vector<Lit>& cl);
    bool sumRules();
};

void Recognizer::applyMeaningRules(const Signatures& sig, const std::vector<uint64_t>& valueSig,
                                   const std::vector<uint64_t>& auxSig) {
    MeaningRules(*this, sig, valueSig, auxSig).run();
}

Recognizer::MeaningRules::MeaningRules(Recognizer& r, const Signatures& sig, const std::vector<uint64_t>& valueSig,
                                       const std::vector<uint64_t>& auxSig)
    : r(r), sig(sig), valueSig(valueSig), auxSig(auxSig), W(sig.words()), impliers(W),
      derived(r.auxVars.size(), 0) {
    indexClauses();
    lastChange.assign(r.clauses.size(), 1);
    lastVisit.assign(r.clauses.size(), 0);
    findImpliedArcs();
    findLinks();
    findSumSteps();
    markChainSums();
}

void Recognizer::MeaningRules::run() {
    for (size_t pass = 0, changed = 1; changed && pass <= r.auxVars.size(); pass++) {
        changed = 0;
        for (size_t ci = 0; ci < r.clauses.size(); ci++) {
            if (r.tableClause[ci] || r.counterClause[ci] || lastChange[ci] <= lastVisit[ci]) continue;
            lastVisit[ci] = tick;
            const std::vector<Lit>& cl = r.clauses[ci];
            if (cl.size() == 2) changed |= binaryRules(cl);
            else if (cl.size() == 3) changed |= ternaryRules(cl);
        }
        changed |= sumRules();
    }
}

// The meaning a rule may start from: one a rule gave, or "v is the source"
// (Eq(v, 0)) for the source's "on P" and, in all-pairs mode, a source
// variable. Null for an arc and a negated literal. (The anchor is one
// place: each call may overwrite what the last one returned.)
const Meaning* Recognizer::MeaningRules::known(Lit l) {
    const int x = var(l);
    if (r.arcOfVar[static_cast<size_t>(x)] >= 0) return nullptr;
    if (r.sourceOfVar[static_cast<size_t>(x)] >= 0) {  // "v is the source": Eq(v, 0)
        if (sign(l)) return nullptr;
        anchor = Meaning{Kind::Eq, r.sourceOfVar[static_cast<size_t>(x)], 0, false};
        return &anchor;
    }
    const int k = r.auxOfVar[static_cast<size_t>(x)];
    const Meaning& mn = r.meaning[static_cast<size_t>(k)];
    if (mn.negated) return nullptr;
    if (derived[static_cast<size_t>(k)]) return &mn;
    if (mn.kind != Kind::On || mn.a != r.src) return nullptr;
    anchor = Meaning{Kind::Eq, r.src, 0, false};
    return &anchor;
}

// A meaning a rule gave: kept for good, and the clauses of the auxiliary
// are visited again.
bool Recognizer::MeaningRules::derive(int k, const Meaning& mn) {
    r.meaning[static_cast<size_t>(k)] = mn;
    derived[static_cast<size_t>(k)] = 1;
    tick++;
    for (int i = clausesFrom[static_cast<size_t>(k)]; i < clausesFrom[static_cast<size_t>(k) + 1]; i++)
        lastChange[static_cast<size_t>(clausesOf[static_cast<size_t>(i)])] = tick;
    return true;
}

// Gives auxiliary k (not yet derived) the position meaning where it agrees
// with the samples.
bool Recognizer::MeaningRules::settle(int k, Kind kd, int a, int b) {
    if (k < 0 || derived[static_cast<size_t>(k)]) return false;
    // A bit that took "one of the arcs that set it" keeps it: the arc that
    // sets it also says its head's position, which no sample tells apart.
    if (r.bitsAsArcs && r.arcBit[static_cast<size_t>(k)] && r.meaning[static_cast<size_t>(k)].kind == Kind::OrSet)
        return false;
    long long id = sig.idOf(kd, a, b);
    if (id < 0 || !sig.agrees(id, auxSig.data() + static_cast<size_t>(k) * W)) return false;
    return derive(k, Meaning{kd, a, b, false});
}

// Settles an auxiliary as "one of the auxiliaries that imply it" where the
// samples agree.
bool Recognizer::MeaningRules::settleAny(int k) {
    if (k < 0 || derived[static_cast<size_t>(k)]) return false;
    unionOf(r.sumsOf[static_cast<size_t>(k)], 0, valueSig.data(), W, impliers);
    if (!std::equal(impliers.begin(), impliers.end(), auxSig.begin() + static_cast<long>(static_cast<size_t>(k) * W)))
        return false;
    return derive(k, Meaning{Kind::Any, k, 0, false});
}

void Recognizer::MeaningRules::indexClauses() {
    const std::vector<std::vector<Lit>>& clauses = r.clauses;
    clausesFrom.assign(r.auxVars.size() + 1, 0);
    for (size_t ci = 0; ci < clauses.size(); ci++)
        if (ruleClause(ci))
            for (Lit p : clauses[ci]) {
                const int k = r.auxOfVar[static_cast<size_t>(var(p))];
                if (k >= 0) clausesFrom[static_cast<size_t>(k) + 1]++;
            }
    for (size_t k = 0; k < r.auxVars.size(); k++) clausesFrom[k + 1] += clausesFrom[k];
    clausesOf.resize(static_cast<size_t>(clausesFrom.back()));
    std::vector<int> fill(clausesFrom.begin(), clausesFrom.end() - 1);
    for (size_t ci = 0; ci < clauses.size(); ci++)
        if (ruleClause(ci))
            for (Lit p : clauses[ci]) {
                const int k = r.auxOfVar[static_cast<size_t>(var(p))];
                if (k >= 0) clausesOf[static_cast<size_t>(fill[static_cast<size_t>(k)]++)] = static_cast<int>(ci);
            }
}

// "y -> a": the arc an auxiliary implies (for the step rule).
void Recognizer::MeaningRules::findImpliedArcs() {
    impliedArc.assign(r.auxVars.size(), -1);
    for (const auto& cl : r.clauses)
        if (cl.size() == 2)
            for (int i = 0; i < 2; i++) {
                const int k = auxAt(cl[static_cast<size_t>(i)]);
                const int a = r.arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(1 - i)]))];
                if (k >= 0 && sign(cl[static_cast<size_t>(i)]) && a >= 0 && !sign(cl[static_cast<size_t>(1 - i)]))
                    impliedArc[static_cast<size_t>(k)] = a;
            }
}

void Recognizer::MeaningRules::findLinks() {
    excludes.assign(r.auxVars.size(), 0);
    for (const std::vector<Lit>& cl : r.clauses)
        if (cl.size() == 2 && sign(cl[0]) && sign(cl[1]) && auxAt(cl[0]) >= 0 && auxAt(cl[1]) >= 0) {
            notBoth.insert(pairKey(auxAt(cl[0]), auxAt(cl[1])));
            excludes[static_cast<size_t>(auxAt(cl[0]))] = excludes[static_cast<size_t>(auxAt(cl[1]))] = 1;
        }
}

void Recognizer::MeaningRules::findSumSteps() {
    const std::vector<std::vector<int>>& sumsOf = r.sumsOf;
    for (size_t z = 0; z < r.auxVars.size(); z++) {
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
}

// The partial sums of a sequential at-most-one: a sum with a sum before it
// (implied by at most two) that is not true together with the sum's own
// literal, and the sums joined to those by links whose literal fell to a
// unit. Over "arc a is step k" the first sum is implied by one step alone,
// as the step's head position is: the step rule must not read it as that
// position.
void Recognizer::MeaningRules::markChainSums() {
    chainSum.assign(r.auxVars.size(), 0);
    for (const SumStep& step : sumSteps)
        if (step.q >= 0 && step.p >= 0 && r.sumsOf[static_cast<size_t>(step.p)].size() <= 2 &&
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
}

// The rules of a clause "-y or z": an arc y, a step y, or an order chain.
bool Recognizer::MeaningRules::binaryRules(const std::vector<Lit>& cl) {
    bool changed = false;
    for (int i = 0; i < 2; i++) {
        const Lit yl = cl[static_cast<size_t>(i)], zl = cl[static_cast<size_t>(1 - i)];
        if (!sign(yl) || sign(zl)) continue;
        const int ya = r.arcOfVar[static_cast<size_t>(var(yl))];
        const int y = auxAt(yl), z = auxAt(zl);
        if (ya >= 0) {
            const int v = r.to[static_cast<size_t>(ya)];
            // (An auxiliary that an arc out of the source implies and that
            // implies the arc is that arc as step 0, the start of the step
            // rule's chain.)
            changed |= settle(z, Kind::Ge, v, 1) ||
                       (r.from[static_cast<size_t>(ya)] == r.src &&
                        ((z >= 0 && impliedArc[static_cast<size_t>(z)] == ya && settle(z, Kind::ArcAt, ya, 0)) ||
                         settle(z, Kind::Eq, v, 1)));
            continue;
        }
        if (y < 0 || z < 0) continue;
        if (const Meaning* zm = known(zl)) {
            if (zm->kind == Kind::Eq) {
                const int a = impliedArc[static_cast<size_t>(y)];
                if (a >= 0 && r.from[static_cast<size_t>(a)] == zm->a) changed |= settle(y, Kind::ArcAt, a, zm->b);
            }
        }
        if (const Meaning* ym = known(yl)) {
            if (ym->kind == Kind::ArcAt && !chainSum[static_cast<size_t>(z)])
                changed |= settle(z, Kind::Eq, r.to[static_cast<size_t>(ym->a)], ym->b + 1);
            // An order chain "Ge(v, j) -> z": z = Ge(v, j - 1).
            if (ym->kind == Kind::Ge && ym->b >= 2) changed |= settle(z, Kind::Ge, ym->a, ym->b - 1);
        }
    }
    return changed;
}

// The rules of a clause "-a or -p or q", with a = (u, v) and p a position of u.
bool Recognizer::MeaningRules::ternaryRules(const std::vector<Lit>& cl) {
    int ai = -1;
    for (int i = 0; i < 3; i++)
        if (sign(cl[static_cast<size_t>(i)]) && r.arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(i)]))] >= 0) ai = i;
    if (ai < 0) return false;
    bool changed = false;
    const int a = r.arcOfVar[static_cast<size_t>(var(cl[static_cast<size_t>(ai)]))];
    const int u = r.from[static_cast<size_t>(a)], v = r.to[static_cast<size_t>(a)];
    const Lit p = cl[static_cast<size_t>((ai + 1) % 3)], q = cl[static_cast<size_t>((ai + 2) % 3)];
    for (int turn = 0; turn < 2; turn++) {
        const Lit pp = turn == 0 ? p : q, qq = turn == 0 ? q : p;
        if (!sign(pp) || sign(qq)) continue;
        const Meaning* pm = known(pp);
        if (!pm || pm->a != u) continue;
        if (pm->kind == Kind::Ge) changed |= settle(auxAt(qq), Kind::Ge, v, pm->b + 1);
        if (pm->kind == Kind::Eq) changed |= settle(auxAt(qq), Kind::Eq, v, pm->b + 1);
    }
    return changed;
}

// The partial sums of an at-most-one over v's positions, z = Le(v, b) with
// clauses "q -> z" for its position q = Eq(v, b) (an auxiliary that no such
// clause implies) and "p -> z" for the sum before it, p = Le(v, b - 1). From
// q or p to z, and from z back to q and p where the samples leave them
// "never" (positions before the vertex's distance, or of the wrong parity):
// reading those as the positions they stand for keeps "exactly one
// position" local.
bool Recognizer::MeaningRules::sumRules() {
    bool changed = false;
    for (const SumStep& step : sumSteps) {
        const size_t z = step.z;
        const int q = step.q, p = step.p;
        const Meaning* pm = p >= 0 ? look(p) : nullptr;
        if (q < 0) {
            if (chainSum[z] && pm && pm->kind == Kind::Any) changed |= settleAny(static_cast<int>(z));
            continue;
        }
        const Meaning* qm = look(q);
        if (derived[z]) {  // (an undecided z may read as the source's anchor)
            const Meaning* zm = &r.meaning[z];
            if (zm->kind != Kind::Le) continue;
            if (never(q)) changed |= settle(q, Kind::Eq, zm->a, zm->b);
            if (p >= 0 && never(p)) changed |= settle(p, Kind::Le, zm->a, zm->b - 1);
        } else if (qm && qm->kind == Kind::Eq && (!pm || (pm->kind == Kind::Le && pm->a == qm->a && pm->b < qm->b))) {
            changed |= settle(static_cast<int>(z), Kind::Le, qm->a, qm->b);
        } else if (pm && pm->kind == Kind::Le && never(q)) {
            changed |= settle(static_cast<int>(z), Kind::Le, pm->a, pm->b + 1);
        } else if (chainSum[z] &&
                   (impliedArc[static_cast<size_t>(q)] >= 0 || r.fixedValue[static_cast<size_t>(q)] == 0) &&
                   ((qm && qm->kind == Kind::ArcAt) || never(q)) &&
                   (p < 0 || (pm && pm->kind == Kind::Any) || never(p))) {
            // The partial sums of an at-most-one over steps (each implies
            // its arc, or is false at level 0): "one of the steps so far"
            // (a step no path can take is "never").
            changed |= settleAny(static_cast<int>(z));
        }
    }
    return changed;
}

}  // namespace recognition
}  // namespace Quodrel
