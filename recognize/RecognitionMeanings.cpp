// The auxiliaries' meanings in terms of a path: read off the samples,
// refined by rules from the source outwards (recognize/MeaningRules.cpp),
// and tied to vertices where the formula makes an auxiliary exactly "v is on
// P" (recognize/Recognizer.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recognize/Recognizer.h"
#include "recognize/Signatures.h"

namespace Quodrel {
namespace recognition {

// Gives each auxiliary a meaning: read off the samples' signatures
// (recognize/Signatures.h), refined by the rules (recognize/MeaningRules.cpp),
// and tied to a vertex where the formula makes it "v is on P".
bool Recognizer::findMeanings() {
    Signatures sig;
    if (!sig.read(n, m, L, samplePaths, sampleSource, to, kMaxSignatureWords))
        return fail("too many samples to compare");
    findSums();
    // Every auxiliary's values over the samples; auxSig keeps those of the
    // auxiliaries that take a meaning.
    const size_t W = sig.words();
    std::vector<uint64_t> valueSig(auxVars.size() * W, 0), auxSig(auxVars.size() * W, 0);
    readAuxiliaryValues(W, valueSig);
    if (!meaningsOffSamples(sig, valueSig, auxSig)) return false;
    applyMeaningRules(sig, valueSig, auxSig);
    tieVertexAuxiliaries();
    meaningsOfTableClauses();
    return true;
}

// "y -> z" between auxiliaries, by z (for the sums' meanings and rules).
void Recognizer::findSums() {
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
}

// Into valueSig (W words per auxiliary): each auxiliary's value in each
// sample's model, read sample by sample.
void Recognizer::readAuxiliaryValues(size_t W, std::vector<uint64_t>& valueSig) const {
    for (size_t j = 0; j < samplePaths.size(); j++) {
        const char* values = sampleAux[j].data();
        uint64_t* word = valueSig.data() + j / 64;
        const unsigned shift = static_cast<unsigned>(j % 64);
        for (size_t k = 0; k < auxVars.size(); k++)  // (values are 0 or 1: no branch)
            word[k * W] |= static_cast<uint64_t>(values[k] != 0) << shift;
    }
}

// Gives each auxiliary the first meaning (in a fixed order of kinds) that
// agrees with its value in every sample: a signature's preferred meaning,
// its negation, "one of the arcs that propagate it", or "one of the
// auxiliaries that imply it". Fails for an auxiliary with none of these.
bool Recognizer::meaningsOffSamples(const Signatures& sig, const std::vector<uint64_t>& valueSig,
                                    std::vector<uint64_t>& auxSig) {
    const size_t S = samplePaths.size(), W = sig.words();
    const uint64_t lastMask = S % 64 == 0 ? ~0ull : (1ull << (S % 64)) - 1;
    meaning.assign(auxVars.size(), Meaning());
    std::vector<uint64_t> w(W), c(W), o(W);
    arcBit = bitsOverArcs();
    for (size_t k = 0; k < auxVars.size(); k++) {
        if (ownAux[k] || counterAux[k]) continue;  // quantified away: no meaning needed
        std::copy(valueSig.begin() + static_cast<long>(k * W), valueSig.begin() + static_cast<long>((k + 1) * W), w.begin());
        std::copy(w.begin(), w.end(), auxSig.begin() + static_cast<long>(k * W));
        for (size_t i = 0; i < W; i++) c[i] = ~w[i] & (i + 1 == W ? lastMask : ~0ull);
        if (bitsAsArcs && arcBit[k] && !orSet[k].empty()) {
            // A bit of a binary or product at-most-one over arcs: the arcs
            // that set it, before a position that the samples happen to
            // match (the arc that sets it also fixes its head's position, and
            // the check of that reading asks for long paths around a grid);
            // the rules leave it so (MeaningRules::settle).
            unionOf(orSet[k], sig.arcId(0), sig.of(0), W, o);
            if (o == w) {
                meaning[k].kind = Kind::OrSet;
                meaning[k].a = static_cast<int>(k);
                continue;
            }
        }
        long long id = sig.find(w.data());
        if (id >= 0) {
            meaning[k] = sig.meaningOf(id);
            continue;
        }
        id = sig.find(c.data());
        if (id >= 0) {
            meaning[k] = sig.meaningOf(id);
            meaning[k].negated = true;
            continue;
        }
        if (!orSet[k].empty()) {
            unionOf(orSet[k], sig.arcId(0), sig.of(0), W, o);
            if (o == w) {
                meaning[k].kind = Kind::OrSet;
                meaning[k].a = static_cast<int>(k);
                continue;
            }
        }
        if (!sourceSet[k].empty()) {
            // With the sources that propagate it: "v is P's vertex at
            // position 0" is "v is the source" in all-pairs mode.
            unionOf(orSet[k], sig.arcId(0), sig.of(0), W, o);
            for (int v : sourceSet[k]) {
                const uint64_t* e = sig.of(sig.idOf(Kind::Eq, v, 0));
                for (size_t i = 0; i < W; i++) o[i] |= e[i];
            }
            if (o == w) {
                meaning[k] = Meaning{Kind::OrSet, static_cast<int>(k), 1, false};
                continue;
            }
        }
        if (!sumsOf[k].empty()) {
            unionOf(sumsOf[k], 0, valueSig.data(), W, o);
            if (o == w) {
                meaning[k].kind = Kind::Any;
                meaning[k].a = static_cast<int>(k);
                continue;
            }
        }
        return fail("the auxiliary variable " + std::to_string(auxVars[k] + 1) +
                    " has no meaning in terms of the path");
    }
    return true;
}

// Per auxiliary: whether it is the bit of a binary (or product) at-most-one
// over arcs, every clause of it "not arc a, or the bit" or "not arc a, or
// not the bit", for arcs into one vertex or out of one (and in some clause
// at all). Only a preference among the meanings the samples allow: the
// checks prove whichever is taken.
std::vector<char> Recognizer::bitsOverArcs() const {
    std::vector<char> bit(auxVars.size(), 2);   // 2: no clause seen yet
    std::vector<int> head(auxVars.size(), -1), tail(auxVars.size(), -1);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        const std::vector<Lit>& cl = clauses[ci];
        for (size_t i = 0; i < cl.size(); i++) {
            const int k = auxOfVar[static_cast<size_t>(var(cl[i]))];
            if (k < 0) continue;
            const size_t kk = static_cast<size_t>(k);
            const int a = cl.size() == 2 ? arcOfVar[static_cast<size_t>(var(cl[1 - i]))] : -1;
            if (a < 0 || !sign(cl[1 - i]) || tableClause[ci] || counterClause[ci]) {
                bit[kk] = 0;
                continue;
            }
            if (bit[kk] == 2) bit[kk] = 1, head[kk] = to[static_cast<size_t>(a)], tail[kk] = from[static_cast<size_t>(a)];
            if (head[kk] != to[static_cast<size_t>(a)]) head[kk] = -1;
            if (tail[kk] != from[static_cast<size_t>(a)]) tail[kk] = -1;
            if (head[kk] < 0 && tail[kk] < 0) bit[kk] = 0;
        }
    }
    for (char& b : bit) b = b == 1;
    return bit;
}

// The tables read an auxiliary tied to a vertex as "v is on P" and one
// fixed at level 0 as its value; the clause checks must read them so too.
void Recognizer::meaningsOfTableClauses() {
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (!tableClause[ci]) continue;
        for (Lit p : clauses[ci]) {
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))]);
            if (tied[k] >= 0) meaning[k] = Meaning{Kind::On, tied[k], 0, false};
            else if (fixedValue[k] >= 0) meaning[k] = Meaning{Kind::Const, 0, 0, fixedValue[k] == 1};
        }
    }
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
