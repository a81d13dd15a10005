// See graph/PlainRecognition.h: what is checked and why it suffices.
#include "graph/PlainRecognition.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/SideTables.h"
#include "solver/Solver.h"

namespace Quodrel {

using namespace Sat;

namespace {

// Recognition has to cost little next to the count it may save; past these
// limits the counting search counts the formula as before.
constexpr uint64_t kPropagationBudget = 30000000;  // over every solver call
constexpr uint64_t kConflictBudget = 10000;        // over every solver call
constexpr int64_t kConflictsPerCall = 1000;
constexpr int kInitialSamples = 128;
constexpr int kMaxRounds = 16;
constexpr size_t kCounterexamplesPerRound = 1024;
// Clause checks per round that may run out of their conflicts: past these
// the meanings are too far off (or the clauses too hard) to settle soon.
constexpr size_t kUndecidedPerRound = 8;
constexpr long long kMaxArcPairs = 400000;   // pairs of arcs into one vertex
constexpr long long kMaxLevels = 1000000;    // (vertices + arcs) x levels
constexpr long long kMaxSignatureWords = 8000000;

// The meaning of an auxiliary variable in terms of a path P; `a` and `b` as
// the kind says.
enum class Kind : uint8_t {
    Const,  // false
    Arc,    // arc a is on P
    On,     // vertex a is on P
    Ge,     // vertex a is on P at position b or later (b >= 1)
    Eq,     // vertex a is on P at position b (b >= 0)
    ArcAt,  // arc a is on P and leaves P's vertex at position b
    Le,     // vertex a is on P at position b or earlier (0 <= b < L), as the
            // partial sums of an at-most-one over "v is P's k-th vertex"
    OrSet,  // P takes one of the arcs whose truth propagates auxiliary a
    Any,    // one of the auxiliaries y with a clause "y -> a" holds (a partial
            // sum of an at-most-one over auxiliaries)
};

struct Meaning {
    Kind kind = Kind::Const;
    int a = 0, b = 0;
    bool negated = false;
};

// Assumes the literals at a new decision level of an okay solver and
// propagates; true on a conflict. The caller reads what propagation
// assigned and cancels to level 0.
bool assume(Solver& s, const std::vector<Lit>& lits) {
    s.newDecisionLevel();
    for (Lit l : lits) {
        if (s.value(l) == LFalse) return true;
        if (s.value(l) == LTrue) continue;
        s.uncheckedEnqueue(l);
        if (s.propagate() != CRefUndef) return true;
    }
    return false;
}

// Do the literals, assumed together, propagate to a conflict? The solver is
// left at level 0.
bool refutedByPropagation(Solver& s, const std::vector<Lit>& lits) {
    if (!s.okay()) return true;
    const bool conflict = assume(s, lits);
    s.cancelUntil(0);
    return conflict;
}

// One call of the solver core with assumptions, at most `conflicts`
// conflicts (LUndef past them).
lbool solveUnder(Solver& s, const std::vector<Lit>& lits, uint64_t conflicts) {
    if (!s.okay()) return LFalse;
    if (conflicts == 0) return LUndef;
    s.assumptions.clear();
    for (Lit l : lits) s.assumptions.push(l);
    s.conflictLimit = static_cast<int64_t>(s.conflicts + conflicts);
    lbool r = s.solve_();
    s.conflictLimit = -1;
    s.assumptions.clear();
    return r;
}

bool addClause(Solver& s, const std::vector<Lit>& c) {
    vec<Lit> v;
    for (Lit l : c) v.push(l);
    return s.addClause_(v);
}

class Recognizer {
public:
    explicit Recognizer(const Instance& in) : in(in) {}
    PlainRecognition run();

private:
    const Instance& in;
    PlainRecognition result;
    int n = 0, m = 0, src = 0, tgt = 0, L = 0;
    // All-pairs mode: no fixed source or target (src and tgt are -1); each
    // vertex's source variable, and the vertices no model starts at.
    bool ap = false;
    std::vector<int> sourceVar, sourceOfVar;
    std::vector<char> deadSource;
    Lit sourceLit(int v, bool on) const { return makeLit(sourceVar[static_cast<size_t>(v)], !on); }
    std::vector<int> arcVar, from, to, arcOfVar, auxOfVar, auxVars;
    std::vector<std::vector<int>> inArcs, outArcs;
    std::vector<int> distToTarget;  // per vertex, in arcs (for randomPath)
    std::vector<std::vector<Lit>> clauses;
    std::unique_ptr<Solver> sf;  // the formula
    uint64_t spent = 0;          // propagations of solvers no longer alive
    uint64_t conflictsUsed = 0;  // over every call
    bool unknown = false;        // a call ran out of its budget

    // Samples: each path's arcs from the source, and its model's auxiliaries.
    std::vector<std::vector<int>> samplePaths;
    std::vector<int> sampleSource;
    std::vector<std::vector<char>> sampleAux;
    std::vector<std::vector<int>> orSet;  // per auxiliary: the arcs that propagate it true
    std::vector<char> deadArc;            // per arc: false at level 0, or true propagates a conflict
    std::vector<Meaning> meaning;         // per auxiliary
    // Per auxiliary, for the rules that refine meanings: the arc it implies
    // (-1: none), and the auxiliaries y of its clauses "y -> it".
    std::vector<int> impliedArc;
    std::vector<std::vector<int>> sumsOf;
    // Per clause: a side constraint over vertices (every literal the
    // negation of an auxiliary that means "v is on P"): "not all of these
    // vertices on the path". The graph engines take it over arcs.
    std::vector<char> isSide;
    bool sideClause(const std::vector<Lit>& c) const;
    void tieVertexAuxiliaries();
    // Per auxiliary: the vertex v it was shown equal to "v is on P" for in
    // every model (-1: none).
    std::vector<int> tied;
    bool tiedTo(int k, int v);
    std::vector<int> coveredVertices(size_t k) const;
    bool translateSide();
    // Side constraints through auxiliaries of their own (graph/
    // PlainRecognition.h, item 4): per auxiliary, the vertex whose "on P" it
    // was shown to be for them (-1: none), whether it is one of their own,
    // and its value at level 0 (-1: none); per clause, whether it is one.
    std::vector<int> tableVertex;
    std::vector<char> ownAux, tableClause;
    std::vector<signed char> fixedValue;
    bool findTableConstraints();
    bool readTables();
    // Sequential counters over arcs ("at most k of these arcs", with
    // auxiliaries of their own), per auxiliary and per clause.
    std::vector<char> counterAux, counterClause;
    bool findArcCounters();
    int matchCounter(const std::vector<std::vector<Lit>>& cls, std::vector<int>& xs) const;
    struct {
        int implied = 0, tables = 0, bound = -1;
    } counters;

    bool fail(const std::string& why) {
        result.why = why;
        return false;
    }
    bool overBudget(const Solver& s) const { return spent + s.propagations > kPropagationBudget; }
    // Is the conjunction of `lits` unsatisfiable in s? Sets `unknown` when
    // the call ran out of its budget.
    lbool solve(Solver& s, const std::vector<Lit>& lits) {
        const uint64_t left = conflictsUsed < kConflictBudget ? kConflictBudget - conflictsUsed : 0;
        const uint64_t before = s.conflicts;
        lbool r = solveUnder(s, lits, std::min<uint64_t>(left, kConflictsPerCall));
        conflictsUsed += s.conflicts - before;
        return r;
    }
    bool unsatUnder(Solver& s, const std::vector<Lit>& lits, bool* sat = nullptr) {
        if (refutedByPropagation(s, lits)) return true;
        lbool r = solve(s, lits);
        if (r == LUndef) unknown = true;
        if (sat) *sat = r == LTrue;
        return r == LFalse;
    }
    // unsatUnder on the formula, failing with `why` where it is not shown.
    bool refuted(const std::vector<Lit>& lits, const char* why) {
        if (unsatUnder(*sf, lits)) return true;
        return fail(unknown ? "a check ran past its budget" : why);
    }
    Lit arcLit(int a, bool on) const { return makeLit(arcVar[static_cast<size_t>(a)], !on); }

    bool readForm();
    bool loadFormula();
    bool walksAreSimplePathsToTheTarget();
    bool walksAreSimplePathsFromOneSource();
    bool randomPath(uint64_t& rng, double stopAtTarget, std::vector<int>& path);
    bool randomPathFromAnySource(uint64_t& rng, double stop, int& source, std::vector<int>& path);
    bool addSample(int source, const std::vector<int>& path, bool* rejected = nullptr);
    bool findMeanings();
    // A path: its first vertex and its arcs in order.
    using Path = std::pair<int, std::vector<int>>;
    bool checkClauses(std::vector<Path>& counterexamples);
};

uint64_t nextRandom(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

bool Recognizer::readForm() {
    if (!in.cube.empty()) return fail("a cube");
    if (in.unsat) return fail("the formula is unsatisfiable as read");
    n = in.nVertices;
    ap = in.allPairs;
    src = ap ? -1 : in.source;
    tgt = ap ? -1 : in.target;
    if (ap) {
        if (n < 2) return fail("fewer than two vertices");
    } else {
        if (n < 2 || src < 0 || tgt < 0 || src >= n || tgt >= n) return fail("no source and target vertex");
        if (src == tgt) return fail("the source is the target");
    }
    L = std::min(in.maxPathLen, n - 1);
    if (L < 1) return fail("a length bound below 1");
    m = static_cast<int>(in.edges.size());
    if (m == 0) return fail("no arcs");
    if ((static_cast<long long>(n) + m) * (L + 1) > kMaxLevels) return fail("too many vertices and arcs times levels");
    const int nv = in.nVars;
    arcOfVar.assign(static_cast<size_t>(nv), -1);
    inArcs.assign(static_cast<size_t>(n), {});
    outArcs.assign(static_cast<size_t>(n), {});
    for (int a = 0; a < m; a++) {
        const Edge& e = in.edges[static_cast<size_t>(a)];
        if (e.var < 0 || e.var >= nv || e.from < 0 || e.from >= n || e.to < 0 || e.to >= n)
            return fail("an arc outside the formula or the graph");
        if (arcOfVar[static_cast<size_t>(e.var)] >= 0) return fail("two arcs share a variable");
        arcOfVar[static_cast<size_t>(e.var)] = a;
        arcVar.push_back(e.var);
        from.push_back(e.from);
        to.push_back(e.to);
        outArcs[static_cast<size_t>(e.from)].push_back(a);
        inArcs[static_cast<size_t>(e.to)].push_back(a);
    }
    sourceOfVar.assign(static_cast<size_t>(nv), -1);
    if (ap) {
        if (static_cast<int>(in.vertexVar.size()) != n) return fail("a vertex without a source variable");
        for (int v = 0; v < n; v++) {
            const int x = in.vertexVar[static_cast<size_t>(v)];
            if (x < 0 || x >= nv) return fail("a vertex without a source variable");
            if (arcOfVar[static_cast<size_t>(x)] >= 0 || sourceOfVar[static_cast<size_t>(x)] >= 0)
                return fail("a source variable shared with an arc or a vertex");
            sourceOfVar[static_cast<size_t>(x)] = v;
            sourceVar.push_back(x);
        }
    }
    for (int x = 0; x < nv && x < static_cast<int>(in.isGraphVar.size()); x++)
        if (in.isGraphVar[static_cast<size_t>(x)] && arcOfVar[static_cast<size_t>(x)] < 0 &&
            sourceOfVar[static_cast<size_t>(x)] < 0)
            return fail("a graph variable that is not an arc");
    auxOfVar.assign(static_cast<size_t>(nv), -1);
    auto take = [&](const LitList& c) {
        std::vector<Lit> k(c.begin(), c.end());
        for (Lit l : k) {
            const int x = var(l);
            if (x < 0 || x >= nv) return false;
            if (arcOfVar[static_cast<size_t>(x)] < 0 && sourceOfVar[static_cast<size_t>(x)] < 0 &&
                auxOfVar[static_cast<size_t>(x)] < 0) {
                auxOfVar[static_cast<size_t>(x)] = static_cast<int>(auxVars.size());
                auxVars.push_back(x);
            }
        }
        clauses.push_back(std::move(k));
        return true;
    };
    for (const LitList& c : in.clauses)
        if (!take(c)) return fail("a literal outside the formula");
    for (Lit u : in.units)
        if (!take(LitList{u})) return fail("a literal outside the formula");
    return true;
}

bool Recognizer::loadFormula() {
    sf.reset(new Solver());
    sf->verbosity = 0;
    for (int x = 0; x < in.nVars; x++) sf->newVar();
    for (const auto& c : clauses)
        if (!addClause(*sf, c)) return fail("the formula is unsatisfiable");
    if (sf->propagate() != CRefUndef) return fail("the formula is unsatisfiable");
    // The arcs each auxiliary follows from by propagation (the meaning "P
    // takes one of these arcs", as for the partial sums of an at-most-one
    // counter).
    orSet.assign(auxVars.size(), {});
    deadArc.assign(static_cast<size_t>(m), 0);
    for (int a = 0; a < m; a++) {
        if (!sf->okay()) break;
        deadArc[static_cast<size_t>(a)] = sf->value(arcLit(a, true)) == LFalse;
        if (sf->value(arcLit(a, true)) != LUndef) continue;
        const int from0 = sf->trail.size();
        if (assume(*sf, {arcLit(a, true)}))
            deadArc[static_cast<size_t>(a)] = 1;
        else
            for (int i = from0; i < sf->trail.size(); i++) {
                const Lit l = sf->trail[i];
                const int k = auxOfVar[static_cast<size_t>(var(l))];
                if (!sign(l) && k >= 0) orSet[static_cast<size_t>(k)].push_back(a);
            }
        sf->cancelUntil(0);
    }
    // An arc whose truth propagates a conflict is false in every model: as a
    // unit it fixes at level 0 what only it kept open (the auxiliary of a
    // vertex no model visits, say).
    for (int a = 0; a < m && sf->okay(); a++)
        if (deadArc[static_cast<size_t>(a)] && sf->value(arcLit(a, false)) == LUndef) addClause(*sf, {arcLit(a, false)});
    // Likewise a vertex that no model starts at (all-pairs mode).
    deadSource.assign(static_cast<size_t>(n), 0);
    for (int v = 0; ap && v < n && sf->okay(); v++) {
        deadSource[static_cast<size_t>(v)] = sf->value(sourceLit(v, true)) == LFalse || refutedByPropagation(*sf, {sourceLit(v, true)});
        if (deadSource[static_cast<size_t>(v)] && sf->value(sourceLit(v, false)) == LUndef) addClause(*sf, {sourceLit(v, false)});
    }
    if (!sf->okay() || sf->propagate() != CRefUndef) return fail("the formula is unsatisfiable");
    return true;
}

bool Recognizer::walksAreSimplePathsToTheTarget() {
    Solver& s = *sf;
    std::vector<Lit> lits;
    long long pairs = 0;
    for (int v = 0; v < n; v++) {
        const std::vector<int>& ins = inArcs[static_cast<size_t>(v)];
        if (v == src) {
            for (int a : ins) {
                lits.assign(1, arcLit(a, true));
                if (!refuted(lits, "an arc into the source can be true")) return false;
            }
            continue;
        }
        pairs += static_cast<long long>(ins.size()) * (static_cast<long long>(ins.size()) - 1) / 2;
        if (pairs > kMaxArcPairs) return fail("too many pairs of arcs into a vertex");
        for (size_t i = 0; i < ins.size(); i++) {
            // One propagation settles every pair with arc i that it makes false.
            std::vector<char> settled(ins.size(), 0);
            const bool conflict = assume(s, {arcLit(ins[i], true)});
            if (!conflict)
                for (size_t j = i + 1; j < ins.size(); j++) settled[j] = s.value(arcLit(ins[j], true)) == LFalse;
            s.cancelUntil(0);
            if (conflict) continue;
            for (size_t j = i + 1; j < ins.size(); j++) {
                if (settled[j]) continue;
                lits = {arcLit(ins[i], true), arcLit(ins[j], true)};
                if (!refuted(lits, "two arcs into a vertex can both be true")) return false;
            }
            if (overBudget(s)) return fail("the checks ran past their budget");
        }
    }
    // A walk ends where its last vertex has every out-arc false.
    for (int v = 0; v < n; v++) {
        if (v == tgt) continue;
        const std::vector<int>& outs = outArcs[static_cast<size_t>(v)];
        std::vector<Lit> none;
        for (int a : outs) none.push_back(arcLit(a, false));
        if (v == src && !refuted(none, "a path can end at the source")) return false;
        for (int a : inArcs[static_cast<size_t>(v)]) {
            if (from[static_cast<size_t>(a)] == v) continue;  // a self-loop is one of the out-arcs
            lits = none;
            lits.push_back(arcLit(a, true));
            if (!refuted(lits, "a path can end at a vertex other than the target")) return false;
        }
        if (overBudget(s)) return fail("the checks ran past their budget");
    }
    return true;
}

// All-pairs mode: every model has exactly one source variable true, no
// arc into its source and no two arcs into one vertex. A walk from the
// source then never comes back: the first vertex it entered twice would
// have two arcs in, or be the source with one. Where it ends is free.
bool Recognizer::walksAreSimplePathsFromOneSource() {
    Solver& s = *sf;
    std::vector<Lit> lits;
    for (int v = 0; v < n; v++) lits.push_back(sourceLit(v, false));
    if (!refuted(lits, "a model without a source")) return false;
    long long pairs = 0;
    auto atMostOne = [&](const std::vector<Lit>& xs, const char* why) {
        pairs += static_cast<long long>(xs.size()) * (static_cast<long long>(xs.size()) - 1) / 2;
        if (pairs > kMaxArcPairs) return fail("too many pairs of arcs into a vertex");
        for (size_t i = 0; i < xs.size(); i++) {
            // One propagation settles every pair with literal i that it makes false.
            std::vector<char> settled(xs.size(), 0);
            const bool conflict = assume(s, {xs[i]});
            if (!conflict)
                for (size_t j = i + 1; j < xs.size(); j++) settled[j] = s.value(xs[j]) == LFalse;
            s.cancelUntil(0);
            if (conflict) continue;
            for (size_t j = i + 1; j < xs.size(); j++)
                if (!settled[j] && !refuted({xs[i], xs[j]}, why)) return false;
            if (overBudget(s)) return fail("the checks ran past their budget");
        }
        return true;
    };
    std::vector<Lit> sources;
    for (int v = 0; v < n; v++) sources.push_back(sourceLit(v, true));
    if (!atMostOne(sources, "two sources can both be true")) return false;
    for (int v = 0; v < n; v++) {
        std::vector<Lit> ins;
        for (int a : inArcs[static_cast<size_t>(v)]) {
            ins.push_back(arcLit(a, true));
            if (!refuted({sourceLit(v, true), arcLit(a, true)}, "an arc into the source can be true")) return false;
        }
        if (!atMostOne(ins, "two arcs into a vertex can both be true")) return false;
    }
    return true;
}

// All-pairs mode: a random simple path of at most L arcs from a random
// source that can be one, stopping before each step with probability
// `stop`. False when no vertex can be a source.
bool Recognizer::randomPathFromAnySource(uint64_t& rng, double stop, int& source, std::vector<int>& path) {
    std::vector<int> open;
    for (int v = 0; v < n; v++)
        if (!deadSource[static_cast<size_t>(v)]) open.push_back(v);
    if (open.empty()) return false;
    source = open[nextRandom(rng) % open.size()];
    path.clear();
    std::vector<char> visited(static_cast<size_t>(n), 0);
    visited[static_cast<size_t>(source)] = 1;
    const uint64_t threshold = static_cast<uint64_t>(stop * 1e6);
    for (int v = source; static_cast<int>(path.size()) < L;) {
        if (nextRandom(rng) % 1000000 < threshold) break;
        std::vector<int> next;
        for (int a : outArcs[static_cast<size_t>(v)])
            if (!deadArc[static_cast<size_t>(a)] && !visited[static_cast<size_t>(to[static_cast<size_t>(a)])]) next.push_back(a);
        if (next.empty()) break;
        const int a = next[nextRandom(rng) % next.size()];
        path.push_back(a);
        v = to[static_cast<size_t>(a)];
        visited[static_cast<size_t>(v)] = 1;
    }
    return true;
}

// A random simple path from the source to the target of at most L arcs, by
// a depth-first search in random arc order that passes over the target with
// probability 1 - stopAtTarget. False when the search gives up.
bool Recognizer::randomPath(uint64_t& rng, double stopAtTarget, std::vector<int>& path) {
    static const int kInf = INT_MAX / 2;
    std::vector<int>& dist = distToTarget;
    if (dist.empty()) {  // arcs to the target, once for every sample
        dist.assign(static_cast<size_t>(n), kInf);
        std::vector<int> queue{tgt};
        dist[static_cast<size_t>(tgt)] = 0;
        for (size_t h = 0; h < queue.size(); h++) {
            int v = queue[h];
            for (int a : inArcs[static_cast<size_t>(v)]) {
                int u = from[static_cast<size_t>(a)];
                if (dist[static_cast<size_t>(u)] != kInf) continue;
                dist[static_cast<size_t>(u)] = dist[static_cast<size_t>(v)] + 1;
                queue.push_back(u);
            }
        }
    }
    std::vector<char> visited(static_cast<size_t>(n), 0);
    std::vector<std::vector<int>> order;
    std::vector<size_t> next;
    auto enter = [&](int v) {
        visited[static_cast<size_t>(v)] = 1;
        std::vector<int> o = outArcs[static_cast<size_t>(v)];
        for (size_t i = o.size(); i > 1; i--) std::swap(o[i - 1], o[nextRandom(rng) % i]);
        order.push_back(std::move(o));
        next.push_back(0);
    };
    path.clear();
    enter(src);
    const uint64_t threshold = static_cast<uint64_t>(stopAtTarget * 1e6);
    for (int steps = 0; steps < 50000 && !order.empty(); steps++) {
        const size_t depth = order.size() - 1;
        if (next[depth] == order[depth].size()) {
            int v = depth == 0 ? src : to[static_cast<size_t>(path.back())];
            visited[static_cast<size_t>(v)] = 0;
            order.pop_back();
            next.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const int a = order[depth][next[depth]++];
        const int w = to[static_cast<size_t>(a)];
        const int len = static_cast<int>(depth) + 1;
        if (visited[static_cast<size_t>(w)] || len > L) continue;
        if (w == tgt) {
            if (nextRandom(rng) % 1000000 < threshold || next[depth] == order[depth].size()) {
                path.push_back(a);
                return true;
            }
            continue;
        }
        if (dist[static_cast<size_t>(w)] == kInf || len + dist[static_cast<size_t>(w)] > L) continue;
        path.push_back(a);
        enter(w);
    }
    return false;
}

bool Recognizer::addSample(int source, const std::vector<int>& path, bool* rejected) {
    std::vector<char> on(static_cast<size_t>(m), 0);
    for (int a : path) on[static_cast<size_t>(a)] = 1;
    std::vector<Lit> lits;
    for (int a = 0; a < m; a++) lits.push_back(arcLit(a, on[static_cast<size_t>(a)] != 0));
    if (ap)
        for (int v = 0; v < n; v++) lits.push_back(sourceLit(v, v == source));
    // Unforced auxiliaries false: the models then read as the meanings
    // above (ranks at the path's positions, counters at their least
    // values). Mostly the path's propagation with every other auxiliary
    // false is a model already; the solver core searches only where not.
    std::vector<char> aux(auxVars.size());
    bool model = false;
    if (sf->okay()) {
        // Every arc is assigned: a conflict by propagation is a proof that
        // the path has no model.
        if (assume(*sf, lits)) {
            sf->cancelUntil(0);
            if (rejected) *rejected = true;
            return fail("a simple path of the graph is not a model's (the formula says more than the graph)");
        } else {
            auto truth = [&](Lit l) { return sf->value(l) == LTrue || (sf->value(l) == LUndef && sign(l)); };
            model = true;
            for (const auto& c : clauses) {
                bool sat = false;
                for (Lit l : c) sat = sat || truth(l);
                if (!sat) {
                    model = false;
                    break;
                }
            }
            if (model)
                for (size_t k = 0; k < auxVars.size(); k++) aux[k] = sf->value(auxVars[k]) == LTrue;
        }
        sf->cancelUntil(0);
    }
    if (!model) {
        for (int x = 0; x < sf->nVars(); x++) sf->savedPhase[x] = 1;
        lbool r = solve(*sf, lits);
        if (r == LUndef) return fail("a sample path ran past its budget");
        if (r == LFalse) {
            if (rejected) *rejected = true;
            return fail("a simple path of the graph is not a model's (the formula says more than the graph)");
        }
        for (size_t k = 0; k < auxVars.size(); k++) aux[k] = sf->model[auxVars[k]] == LTrue;
    }
    samplePaths.push_back(path);
    sampleSource.push_back(source);
    sampleAux.push_back(std::move(aux));
    return true;
}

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
    // The meanings by signature: (hash, id) sorted, ids in the order of
    // preference within a hash.
    std::vector<std::pair<uint64_t, long long>> byHash(static_cast<size_t>(nIds));
    for (long long id = 0; id < nIds; id++) byHash[static_cast<size_t>(id)] = {hashOf(sig.data() + static_cast<size_t>(id) * W), id};
    std::sort(byHash.begin(), byHash.end());
    auto find = [&](const std::vector<uint64_t>& w) -> long long {
        const uint64_t h = hashOf(w.data());
        auto it = std::lower_bound(byHash.begin(), byHash.end(), std::make_pair(h, -1LL));
        for (; it != byHash.end() && it->first == h; ++it)
            if (std::equal(w.begin(), w.end(), sig.begin() + static_cast<long>(static_cast<size_t>(it->second) * W)))
                return it->second;
        return -1;
    };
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
    std::vector<uint64_t> auxSig(auxVars.size() * W, 0);
    std::vector<uint64_t> w(W), c(W), o(W);
    for (size_t k = 0; k < auxVars.size(); k++) {
        if (ownAux[k] || counterAux[k]) continue;  // quantified away: no meaning needed
        std::fill(w.begin(), w.end(), 0);
        for (size_t j = 0; j < S; j++)
            if (sampleAux[j][k]) w[j / 64] |= 1ull << (j % 64);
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
            std::fill(o.begin(), o.end(), 0);
            for (size_t j = 0; j < S; j++)
                for (int y : sumsOf[k])
                    if (sampleAux[j][static_cast<size_t>(y)]) o[j / 64] |= 1ull << (j % 64);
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
    auto settle = [&](int k, Kind kd, int a, int b) {
        if (k < 0 || derived[static_cast<size_t>(k)]) return false;
        long long id = idOf(kd, a, b);
        if (id < 0 || !agrees(id, k)) return false;
        meaning[static_cast<size_t>(k)] = Meaning{kd, a, b, false};
        derived[static_cast<size_t>(k)] = 1;
        return true;
    };
    // "y -> a": the arc an auxiliary implies (for the step rule).
    impliedArc.assign(auxVars.size(), -1);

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
    for (int pass = 0, changed = 1; changed && pass < 2 * L + 8; pass++) {
        changed = 0;
        for (size_t ci = 0; ci < clauses.size(); ci++) {
            if (tableClause[ci] || counterClause[ci]) continue;
            const std::vector<Lit>& cl = clauses[ci];
            if (cl.size() == 2) {
                for (int i = 0; i < 2; i++) {
                    const Lit yl = cl[static_cast<size_t>(i)], zl = cl[static_cast<size_t>(1 - i)];
                    if (!sign(yl) || sign(zl)) continue;
                    const int ya = arcOfVar[static_cast<size_t>(var(yl))];
                    const int y = auxAt(yl), z = auxAt(zl);
                    if (ya >= 0) {
                        const int v = to[static_cast<size_t>(ya)];
                        changed |= settle(z, Kind::Ge, v, 1) ||
                                   (from[static_cast<size_t>(ya)] == src && settle(z, Kind::Eq, v, 1));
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
                        if (ym->kind == Kind::ArcAt)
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
        for (size_t z = 0; z < auxVars.size(); z++) {
            const std::vector<int>& ys = sumsOf[z];
            if (ys.empty() || ys.size() > 2) continue;
            int q = -1, p = -1;
            for (int y : ys) (sumsOf[static_cast<size_t>(y)].empty() ? q : p) = y;
            if (q < 0 || (ys.size() == 2 && p < 0)) continue;
            auto look = [&](int y) { return known(makeLit(auxVars[static_cast<size_t>(y)], false)); };
            auto never = [&](int y) {
                const Meaning& g = meaning[static_cast<size_t>(y)];
                return !look(y) && g.kind == Kind::Const && !g.negated;
            };
            const Meaning* qm = look(q);
            const Meaning* pm = p >= 0 ? look(p) : nullptr;
            if (derived[z]) {  // (an undecided z may read as the source's anchor)
                const Meaning* zm = &meaning[z];
                if (zm->kind != Kind::Le) continue;
                if (never(q)) changed |= settle(q, Kind::Eq, zm->a, zm->b);
                if (p >= 0 && never(p)) changed |= settle(p, Kind::Le, zm->a, zm->b - 1);
            } else if (qm && qm->kind == Kind::Eq && (!pm || (pm->kind == Kind::Le && pm->a == qm->a && pm->b < qm->b))) {
                changed |= settle(static_cast<int>(z), Kind::Le, qm->a, qm->b);
            } else if (pm && pm->kind == Kind::Le && never(q)) {
                changed |= settle(static_cast<int>(z), Kind::Le, pm->a, pm->b + 1);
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
            if (tableVertex[k] >= 0) meaning[k] = Meaning{Kind::On, tableVertex[k], 0, false};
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
    if (tied.size() != auxVars.size()) tied.assign(auxVars.size(), -1);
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
            if (tied[static_cast<size_t>(k)] >= 0) {
                meaning[static_cast<size_t>(k)] = Meaning{Kind::On, tied[static_cast<size_t>(k)], 0, false};
                continue;
            }
            // Already shown for the tables; otherwise the candidates are the
            // vertices whose arcs in all propagate it (a check of any other
            // vertex would ask the solver core for a model, for every
            // auxiliary of an at-most-one over steps, say).
            if (tableVertex[static_cast<size_t>(k)] >= 0) {
                tied[static_cast<size_t>(k)] = tableVertex[static_cast<size_t>(k)];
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

// Finds the side constraints through auxiliaries of their own: the clauses
// over auxiliaries alone (or constants) in which every auxiliary is either
// shown equal to "v is on P" for some v, or appears in such clauses only.
// The second kind ("own") are then quantified away in a table; they need no
// meaning. An auxiliary is a candidate for the first kind when the arcs
// that propagate it true include every arc into v (for the source, every
// arc out of it); a candidate that such a clause uses and the formula does
// not tie to v becomes a possible own auxiliary, and the search repeats.
bool Recognizer::findTableConstraints() {
    const size_t A = auxVars.size();
    tableVertex.assign(A, -1);
    ownAux.assign(A, 0);
    tableClause.assign(clauses.size(), 0);
    fixedValue.assign(A, -1);
    // Per auxiliary: the candidate tried now, and the ones left.
    std::vector<int> cand(A, -1);
    std::vector<std::vector<int>> cands(A);
    for (size_t k = 0; k < A; k++) {
        if (counterAux[k]) continue;
        const lbool val = sf->value(auxVars[k]);
        if (val != LUndef) {
            fixedValue[k] = val == LTrue ? 1 : 0;
            continue;
        }
        cands[k] = coveredVertices(k);
        std::reverse(cands[k].begin(), cands[k].end());  // tried from the back
        if (!cands[k].empty()) cand[k] = cands[k].back();
    }
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    for (int pass = 0; pass <= static_cast<int>(A); pass++) {
        for (size_t k = 0; k < A; k++) ownAux[k] = cand[k] < 0 && fixedValue[k] < 0 && !counterAux[k];
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t ci = 0; ci < clauses.size(); ci++) {
                if (counterClause[ci]) continue;
                const std::vector<Lit>& c = clauses[ci];
                bool other = false, own = false;
                for (Lit p : c) {
                    const int k = auxAt(p);
                    if (k < 0) other = true;  // an arc
                    else if (ownAux[static_cast<size_t>(k)]) own = true;
                    else if (cand[static_cast<size_t>(k)] < 0 && fixedValue[static_cast<size_t>(k)] < 0) other = true;
                }
                if (!other || !own) continue;
                for (Lit p : c)
                    if (auxAt(p) >= 0) ownAux[static_cast<size_t>(auxAt(p))] = 0;
                changed = true;
            }
        }
        // The candidates in clauses that may be side constraints: over
        // auxiliaries alone, each a candidate, an own one or fixed (a
        // clause of candidates alone may hold own auxiliaries that the
        // arcs into a vertex propagate too, as a counter's first sums).
        bool dropped = false;
        for (size_t ci = 0; ci < clauses.size(); ci++) {
            if (counterClause[ci]) continue;
            bool own = false, other = false;
            for (Lit p : clauses[ci]) {
                const int k = auxAt(p);
                if (k < 0) other = true;
                else if (ownAux[static_cast<size_t>(k)]) own = true;
                else if (cand[static_cast<size_t>(k)] < 0 && fixedValue[static_cast<size_t>(k)] < 0) other = true;
            }
            tableClause[ci] = own;
            if (other) continue;
            for (Lit p : clauses[ci]) {
                const int k = auxAt(p);
                if (cand[static_cast<size_t>(k)] < 0 || tableVertex[static_cast<size_t>(k)] >= 0) continue;
                if (overBudget(*sf)) return fail("the checks ran past their budget");
                std::vector<int>& left = cands[static_cast<size_t>(k)];
                while (!left.empty() && !tiedTo(k, left.back())) left.pop_back();
                if (!left.empty()) {
                    tableVertex[static_cast<size_t>(k)] = cand[static_cast<size_t>(k)] = left.back();
                } else {
                    cand[static_cast<size_t>(k)] = -1;
                    dropped = true;
                }
            }
        }
        if (!dropped) return true;
    }
    return fail("the side constraints through auxiliaries did not settle");
}

// Builds R with the meanings and looks, clause by clause, for a path that
// falsifies a clause; such paths go to `counterexamples`.
bool Recognizer::checkClauses(std::vector<Path>& counterexamples) {
    isSide.assign(clauses.size(), 0);
    Solver s;
    s.verbosity = 0;
    const int xBase = 0, oBase = m, gBase = m + n;
    const int nBase = gBase + n * L;
    for (int i = 0; i < nBase; i++) s.newVar();
    const Var falseVar = s.newVar();
    std::vector<Lit> c;
    auto add = [&](std::initializer_list<Lit> lits) {
        c.assign(lits);
        return addClause(s, c);
    };
    const Lit F = makeLit(falseVar, false);
    add({~F});
    auto X = [&](int a) { return makeLit(xBase + a, false); };
    auto O = [&](int v) { return makeLit(oBase + v, false); };
    // "v is on the path at position k or later"; position 0 or later is
    // being on the path, past L nothing is.
    auto G = [&](int v, int k) { return k <= 0 ? O(v) : k > L ? F : makeLit(gBase + v * L + k - 1, false); };
    // All-pairs mode: "v is the source", exactly one, at position 0.
    const int zBase = s.nVars();
    for (int v = 0; ap && v < n; v++) s.newVar();
    auto Z = [&](int v) { return makeLit(zBase + v, false); };
    bool ok = true;
    if (ap) {
        c.clear();
        for (int v = 0; v < n; v++) c.push_back(Z(v));
        ok = addClause(s, c);
        Lit prev = LitUndef;  // at most one, as a sequential counter
        for (int v = 0; v < n && ok; v++) {
            if (deadSource[static_cast<size_t>(v)]) ok = add({~Z(v)});
            const Lit cur = makeLit(s.newVar(), false);
            ok = ok && add({~Z(v), cur});
            if (prev != LitUndef) ok = ok && add({~prev, cur}) && add({~prev, ~Z(v)});
            prev = cur;
            ok = ok && add({~Z(v), O(v)}) && add({~Z(v), ~G(v, 1)}) && add({~O(v), Z(v), G(v, 1)});
        }
    } else {
        ok = add({O(src)}) && add({O(tgt)}) && add({~G(src, 1)});
    }
    for (int v = 0; v < n && ok; v++) {
        ok = add({~G(v, 1), O(v)});
        if (v != src && !ap) ok = ok && add({~O(v), G(v, 1)});
        for (int k = 2; k <= L && ok; k++) ok = add({~G(v, k), G(v, k - 1)});
        for (int side = 0; side < 2 && ok; side++) {
            const std::vector<int>& arcs = side == 0 ? inArcs[static_cast<size_t>(v)] : outArcs[static_cast<size_t>(v)];
            // Flow: a vertex on the path other than the source has an arc
            // in, other than the target an arc out.
            // (All pairs: the source needs none in, and a path ends anywhere.)
            if (ap ? side == 0 : side == 0 ? v != src : v != tgt) {
                c.assign(1, ~O(v));
                if (ap) c.push_back(Z(v));
                for (int a : arcs) c.push_back(X(a));
                ok = addClause(s, c);
            }
            // At most one arc in and one out.
            if (arcs.size() <= 8) {
                for (size_t i = 0; i < arcs.size() && ok; i++)
                    for (size_t j = i + 1; j < arcs.size() && ok; j++) ok = add({~X(arcs[i]), ~X(arcs[j])});
            } else {
                Lit prev = LitUndef;
                for (size_t i = 0; i < arcs.size() && ok; i++) {
                    Lit cur = makeLit(s.newVar(), false);
                    ok = add({~X(arcs[i]), cur});
                    if (prev != LitUndef) ok = ok && add({~prev, cur}) && add({~prev, ~X(arcs[i])});
                    prev = cur;
                }
            }
        }
    }
    for (int a = 0; a < m && ok; a++) {
        const int u = from[static_cast<size_t>(a)], v = to[static_cast<size_t>(a)];
        if (v == src || u == tgt || u == v || deadArc[static_cast<size_t>(a)]) {
            ok = add({~X(a)});
            continue;
        }
        ok = add({~X(a), O(u)}) && add({~X(a), O(v)}) && add({~X(a), ~G(u, L)});
        if (ap) ok = ok && add({~X(a), ~Z(v)});
        for (int k = 1; k <= L && ok; k++) ok = add({~X(a), ~G(u, k - 1), G(v, k)}) && add({~X(a), G(u, k - 1), ~G(v, k)});
    }
    if (!ok) return true;  // no path at all: nothing can falsify a clause
    // The meanings as literals of R, with definitions where they take one.
    std::unordered_map<long long, Lit> defined;
    auto eq = [&](int v, int k) {
        long long key = (static_cast<long long>(v) * (L + 2) + k) * 2;
        auto it = defined.find(key);
        if (it != defined.end()) return it->second;
        Lit e = makeLit(s.newVar(), false);
        add({~e, G(v, k)});
        add({~e, ~G(v, k + 1)});
        add({e, ~G(v, k), G(v, k + 1)});
        defined.emplace(key, e);
        return e;
    };
    std::vector<Lit> auxLit(auxVars.size(), LitUndef);
    std::vector<char> building(auxVars.size(), 0);
    bool circular = false;
    std::function<Lit(size_t)> litOf = [&](size_t k) -> Lit {
        if (auxLit[k] != LitUndef) return auxLit[k];
        if (building[k]) {  // an "any" that follows from itself
            circular = true;
            return F;
        }
        building[k] = 1;
        const Meaning& mn = meaning[k];
        Lit l = F;
        switch (mn.kind) {
            case Kind::Any: {
                std::vector<Lit> parts;
                for (int y : sumsOf[k]) parts.push_back(litOf(static_cast<size_t>(y)));
                l = makeLit(s.newVar(), false);
                std::vector<Lit> some{~l};
                for (Lit q : parts) {
                    some.push_back(q);
                    add({l, ~q});
                }
                addClause(s, some);
                break;
            }
            case Kind::Const: l = F; break;
            case Kind::Arc: l = X(mn.a); break;
            case Kind::On: l = O(mn.a); break;
            case Kind::Ge: l = G(mn.a, mn.b); break;
            case Kind::Eq: l = eq(mn.a, mn.b); break;
            case Kind::Le:
                l = makeLit(s.newVar(), false);
                add({~l, O(mn.a)});
                add({~l, ~G(mn.a, mn.b + 1)});
                add({l, ~O(mn.a), G(mn.a, mn.b + 1)});
                break;
            case Kind::ArcAt: {
                const Lit e = eq(from[static_cast<size_t>(mn.a)], mn.b);
                l = makeLit(s.newVar(), false);
                add({~l, X(mn.a)});
                add({~l, e});
                add({l, ~X(mn.a), ~e});
                break;
            }
            case Kind::OrSet: {
                l = makeLit(s.newVar(), false);
                std::vector<Lit> some{~l};
                for (int a : orSet[k]) {
                    some.push_back(X(a));
                    add({l, ~X(a)});
                }
                addClause(s, some);
                break;
            }
        }
        return auxLit[k] = mn.negated ? ~l : l;
    };
    for (size_t k = 0; k < auxVars.size(); k++) litOf(k);
    if (circular) return fail("an auxiliary's meaning follows from itself");
    // Only the paths that keep the side constraints need to be models. Those
    // through auxiliaries of their own enter R as they stand, with "v is on
    // P" for a tied auxiliary and fresh variables for their own ones.
    for (size_t i = 0; i < clauses.size(); i++)
        if (counterClause[i]) isSide[i] = 3;  // the bound or a table, or true of every path
    std::vector<Lit> ownLit(auxVars.size(), LitUndef);
    for (size_t i = 0; i < clauses.size(); i++) {
        if (!tableClause[i]) continue;
        isSide[i] = 2;
        c.clear();
        for (Lit p : clauses[i]) {
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))]);
            Lit q = auxLit[k];
            if (ownAux[k]) {
                if (ownLit[k] == LitUndef) ownLit[k] = makeLit(s.newVar(), false);
                q = ownLit[k];
            }
            c.push_back(sign(p) ? ~q : q);
        }
        addClause(s, c);
    }
    for (size_t i = 0; i < clauses.size(); i++) {
        if (isSide[i] || !sideClause(clauses[i])) continue;
        isSide[i] = 1;
        c.clear();
        bool satisfied = false;
        for (Lit p : clauses[i]) {
            const Meaning& mn = meaning[static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))])];
            if (mn.kind == Kind::Const) satisfied = satisfied || !mn.negated;  // "not false" holds
            else c.push_back(~O(mn.a));
        }
        if (!satisfied) addClause(s, c);
    }
    if (s.propagate() != CRefUndef || !s.okay()) return true;
    std::vector<Lit> negation;
    size_t undecided = 0;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci]) continue;
        const std::vector<Lit>& clause = clauses[ci];
        negation.clear();
        for (Lit p : clause) {
            const int x = var(p);
            const int a = arcOfVar[static_cast<size_t>(x)], sv = sourceOfVar[static_cast<size_t>(x)];
            const Lit q = a >= 0 ? X(a) : sv >= 0 ? Z(sv) : auxLit[static_cast<size_t>(auxOfVar[static_cast<size_t>(x)])];
            negation.push_back(sign(p) ? q : ~q);
        }
        bool sat = false;
        unknown = false;
        if (unsatUnder(s, negation, &sat)) continue;
        if (overBudget(s)) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        // Undecided within its budget: the clause counts as not shown, and
        // other clauses' counterexamples may change the meanings.
        if (unknown) undecided++;
        if (undecided > kUndecidedPerRound) {
            spent += s.propagations;
            return fail("the clause checks ran past their budget");
        }
        if (!sat) continue;
        // The model's arcs: a path from the source, checked to be simple,
        // to end at the target (all pairs: where its arcs end) and to keep
        // the bound (R allows nothing else).
        std::vector<int> path;
        std::vector<char> visited(static_cast<size_t>(n), 0);
        int start = src, trueArcs = 0;
        for (int v = 0; ap && v < n; v++)
            if (s.model[zBase + v] == LTrue) start = v;
        if (start < 0) {
            spent += s.propagations;
            return fail("a counterexample without a source");
        }
        int v = start;
        for (int a = 0; a < m; a++) trueArcs += s.model[xBase + a] == LTrue;
        visited[static_cast<size_t>(start)] = 1;
        while (v != tgt && static_cast<int>(path.size()) <= L) {
            int next = -1;
            for (int a : outArcs[static_cast<size_t>(v)])
                if (s.model[xBase + a] == LTrue) next = a;
            if (next < 0 || visited[static_cast<size_t>(to[static_cast<size_t>(next)])]) break;
            path.push_back(next);
            v = to[static_cast<size_t>(next)];
            visited[static_cast<size_t>(v)] = 1;
        }
        if ((!ap && v != tgt) || static_cast<int>(path.size()) > L || static_cast<int>(path.size()) != trueArcs) {
            spent += s.propagations;
            return fail("a counterexample is not a simple path");
        }
        counterexamples.push_back({start, std::move(path)});
        if (counterexamples.size() >= kCounterexamplesPerRound) break;
    }
    spent += s.propagations;
    if (undecided > 0 && counterexamples.empty()) return fail("a clause check ran past its budget");
    return true;
}

// A clause of negated auxiliaries each meaning "v is on P", or fixed at
// level 0 (a vertex every model visits, say), with at least one of the
// first kind.
bool Recognizer::sideClause(const std::vector<Lit>& c) const {
    bool some = false;
    for (Lit p : c) {
        const int k = auxOfVar[static_cast<size_t>(var(p))];
        if (!sign(p) || k < 0) return false;
        const Meaning& mn = meaning[static_cast<size_t>(k)];
        if (mn.kind == Kind::Const && fixedValue[static_cast<size_t>(k)] == (mn.negated ? 1 : 0)) continue;
        // "At position 1 or later" is "on the path" for any vertex but the source.
        const bool on = mn.kind == Kind::On || (mn.kind == Kind::Ge && mn.b == 1 && mn.a != src);
        if (!on || mn.negated) return false;
        some = true;
    }
    return some;
}

// The side constraints over arcs, for the graph engines: "v is on the path"
// is "an arc into v is true" (the source is always on it), so "not all of
// v1..vk" becomes a clause "not a1 or ... or not ak" for every choice of an
// arc into each vertex. That reading is the formula's only where the
// formula itself makes each such auxiliary true with an arc into its
// vertex (with the source, always): checked here, so that no path that
// breaks a side constraint has a model.
bool Recognizer::translateSide() {
    constexpr size_t kMaxSideClauses = 200000;
    std::vector<char> checked(auxVars.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] != 1) continue;
        std::vector<int> vertices;
        for (Lit p : clauses[ci]) {
            const int k = auxOfVar[static_cast<size_t>(var(p))];
            const Meaning& mn = meaning[static_cast<size_t>(k)];
            if (mn.kind == Kind::Const) {  // fixed at level 0
                if (mn.negated) continue;  // true: its literal is false
                vertices.assign(1, -1);    // false: the clause always holds
                break;
            }
            const int v = mn.a;
            if (!checked[static_cast<size_t>(k)]) {
                checked[static_cast<size_t>(k)] = 1;
                const Lit y = makeLit(auxVars[static_cast<size_t>(k)], false);
                if (v == src && !refuted({~y}, "a vertex of a side constraint is not tied to its arcs")) return false;
                for (int a : inArcs[static_cast<size_t>(v)])
                    if (!refuted({arcLit(a, true), ~y}, "a vertex of a side constraint is not tied to its arcs"))
                        return false;
            }
            if (v == src) continue;  // always on the path: its literal is false
            if (inArcs[static_cast<size_t>(v)].empty()) {
                vertices.clear();  // never on a path: the clause always holds
                vertices.push_back(-1);
                break;
            }
            vertices.push_back(v);
        }
        if (!vertices.empty() && vertices[0] < 0) continue;
        // Every choice of one arc into each vertex (a vertex named twice
        // takes the same arc: two arcs into one vertex are never both on).
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        std::vector<size_t> pick(vertices.size(), 0);
        for (;;) {
            std::vector<int> clause;
            for (size_t i = 0; i < vertices.size(); i++)
                clause.push_back(-(inArcs[static_cast<size_t>(vertices[i])][pick[i]] + 1));
            result.sideClauses.push_back(std::move(clause));
            if (result.sideClauses.size() > kMaxSideClauses) return fail("too many side clauses over arcs");
            size_t i = 0;
            while (i < vertices.size() && ++pick[i] == inArcs[static_cast<size_t>(vertices[i])].size()) pick[i++] = 0;
            if (i == vertices.size()) break;
        }
    }
    return true;
}

// Finds sequential counters over arcs: sets of auxiliaries that share no
// clause with another auxiliary, whose clauses, with the values fixed at
// level 0 put in, are exactly those of the sequential counter for "at most
// k of the arcs x_0..x_{n-1}" under some order of the arcs and naming of the
// auxiliaries, with the same values put in (an exact comparison, so nothing
// but that counter passes; arcs fixed false and the counter's own units
// drop clauses out, and the file's reader drops some of them already). Such
// a counter holds for some value of its auxiliaries exactly when at most k
// of its arcs are true, and is read as that:
//  - true of every simple path where its arcs all enter one vertex or all
//    leave one (k >= 1): nothing to keep;
//  - a length bound of k arcs where its arcs include every arc that can
//    be true;
//  - a table over its arcs where they are few;
// and otherwise the formula is left unrecognized.
bool Recognizer::findArcCounters() {
    const size_t A = auxVars.size();
    counterAux.assign(A, 0);
    counterClause.assign(clauses.size(), 0);
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    auto arcAt = [&](Lit p) { return arcOfVar[static_cast<size_t>(var(p))]; };
    // The clauses with the level-0 values put in; satisfied ones empty.
    std::vector<std::vector<Lit>> simp(clauses.size());
    std::vector<char> satisfied(clauses.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        for (Lit p : clauses[ci]) {
            const lbool v = sf->value(p);
            if (v == LTrue) satisfied[ci] = 1;
            if (v == LUndef) simp[ci].push_back(p);
        }
        if (satisfied[ci]) simp[ci].clear();
    }
    std::vector<int> parent(A);
    for (size_t k = 0; k < A; k++) parent[k] = static_cast<int>(k);
    auto root = [&](int k) {
        while (parent[static_cast<size_t>(k)] != k)
            k = parent[static_cast<size_t>(k)] = parent[static_cast<size_t>(parent[static_cast<size_t>(k)])];
        return k;
    };
    for (const auto& c : simp) {
        int first = -1;
        for (Lit p : c) {
            const int k = auxAt(p);
            if (k < 0) continue;
            if (first < 0) first = root(k);
            else parent[static_cast<size_t>(root(k))] = first = root(first);
        }
    }
    // Each component's clauses; one with a positive arc is no such counter.
    std::vector<std::vector<size_t>> byRoot(A);
    std::vector<char> positiveArc(A, 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        int r = -1;
        for (Lit p : simp[ci])
            if (auxAt(p) >= 0) r = root(auxAt(p));
        if (r < 0) continue;
        byRoot[static_cast<size_t>(r)].push_back(ci);
        for (Lit p : simp[ci])
            if (auxAt(p) < 0 && !sign(p)) positiveArc[static_cast<size_t>(r)] = 1;
    }
    for (size_t r = 0; r < A; r++) {
        if (byRoot[r].size() < 2 || positiveArc[r]) continue;
        std::vector<std::vector<Lit>> cls;
        for (size_t ci : byRoot[r]) cls.push_back(simp[ci]);
        std::vector<int> xs;
        const int k = matchCounter(cls, xs);
        if (k <= 0) continue;
        // Over source variables alone (all pairs: at most k of them), it
        // holds wherever exactly one is true, which the walk checks showed.
        int sources = 0;
        for (int a : xs) sources += a >= m;
        if (sources > 0 && sources < static_cast<int>(xs.size())) continue;  // not a counter this reads
        bool oneHead = true, oneTail = true, everyLiveArc = true;
        if (sources > 0) {
            counters.implied++;
            for (size_t ci : byRoot[r]) {
                counterClause[ci] = 1;
                for (Lit p : simp[ci])
                    if (auxAt(p) >= 0) counterAux[static_cast<size_t>(auxAt(p))] = 1;
            }
            continue;
        }
        std::vector<char> inS(static_cast<size_t>(m), 0);
        for (int a : xs) {
            inS[static_cast<size_t>(a)] = 1;
            oneHead = oneHead && to[static_cast<size_t>(a)] == to[static_cast<size_t>(xs[0])];
            oneTail = oneTail && from[static_cast<size_t>(a)] == from[static_cast<size_t>(xs[0])];
        }
        for (int a = 0; a < m; a++) everyLiveArc = everyLiveArc && (inS[static_cast<size_t>(a)] || deadArc[static_cast<size_t>(a)]);
        if (oneHead || oneTail) {
            counters.implied++;
        } else if (everyLiveArc) {
            counters.bound = counters.bound < 0 ? k : std::min(counters.bound, k);
        } else if (static_cast<int>(xs.size()) <= kMaxSignals) {
            std::vector<std::vector<int>> dimacs;
            std::vector<char> mine(static_cast<size_t>(in.nVars), 0);
            for (const auto& c : cls) {
                std::vector<int> d;
                for (Lit p : c) {
                    d.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
                    if (auxAt(p) >= 0) mine[static_cast<size_t>(var(p))] = 1;
                }
                dimacs.push_back(std::move(d));
            }
            std::map<int, int> arcOf;
            for (int a : xs) arcOf.emplace(arcVar[static_cast<size_t>(a)], a);
            std::vector<SideTable> tables;
            std::string why;
            auto reserved = [&](int x) { return x < 0 || x >= in.nVars || !mine[static_cast<size_t>(x)]; };
            if (!readSideTables(dimacs, arcOf, reserved, tables, why)) return fail(why);
            counters.tables += static_cast<int>(tables.size());
            for (SideTable& t : tables) result.sideTables.push_back(std::move(t));
        } else {
            return fail("a counter over arcs that is no length bound");
        }
        for (size_t ci : byRoot[r]) {
            counterClause[ci] = 1;
            for (Lit p : simp[ci])
                if (auxAt(p) >= 0) counterAux[static_cast<size_t>(auxAt(p))] = 1;
        }
    }
    // A clause satisfied at level 0 that uses a counter's auxiliaries goes
    // with the counter, which the clause checks no longer see. Every path R
    // offers must then satisfy it too: it must hold a literal that is true
    // on each of them, the negation of a dead arc (R has none) or a unit
    // clause of the formula (which the checks show true under its meaning);
    // or the negation of a dead source variable (all pairs).
    std::vector<char> unit(static_cast<size_t>(2 * in.nVars), 0);
    for (const auto& c : clauses)
        if (c.size() == 1) unit[static_cast<size_t>(toInt(c[0]))] = 1;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (!satisfied[ci]) continue;
        bool mine = false, other = false, kept = false;
        for (Lit p : clauses[ci]) {
            const int k = auxAt(p);
            if (k < 0) {
                const int sv = sourceOfVar[static_cast<size_t>(var(p))];
                kept = kept || (sign(p) && arcAt(p) >= 0 && deadArc[static_cast<size_t>(arcAt(p))]) ||
                       (sign(p) && sv >= 0 && deadSource[static_cast<size_t>(sv)]);
                continue;
            }
            if (sf->value(p) == LTrue && clauses[ci].size() > 1) kept = kept || unit[static_cast<size_t>(toInt(p))];
            if (sf->value(p) != LUndef) continue;
            (counterAux[static_cast<size_t>(k)] ? mine : other) = true;
        }
        if (!mine) continue;
        if (other || !kept) return fail("a counter's clause that holds for a reason the checks do not see");
        counterClause[ci] = 1;
    }
    if (counters.bound >= 0) {
        if (counters.bound < 1) return fail("a counter allows no arc");
        L = std::min(L, counters.bound);
        result.maxLen = counters.bound;
    }
    return true;
}

// Is `cls` (clauses with the level-0 values put in) exactly the sequential
// counter "at most k of x_0..x_{n-1}" (1 <= k < n) over arcs and
// auxiliaries s(i,j) (0 <= i < n-1, 0 <= j < k) of its own,
//   -x_0 | s(0,0);  -s(0,j) for 0 < j < k;
//   for 0 < i < n-1:  -x_i | s(i,0);  -s(i-1,0) | s(i,0);  -x_i | -s(i-1,k-1);
//                     -x_i | -s(i-1,j-1) | s(i,j),  -s(i-1,j) | s(i,j)  (0 < j < k);
//   -x_{n-1} | -s(n-2,k-1),
// with the same values put in: s(0,j) false for j > 0 (its unit), and the
// arcs of the rows whose clauses with x_i are gone false? Gives k and the
// remaining arcs, or 0. The auxiliaries are named from the clauses: the
// chains -s | s' are the counter's columns, column 0 the one that the arcs
// enter, row i of column j the s' of -x_i | -s(i-1,j-1) | s'.
int Recognizer::matchCounter(const std::vector<std::vector<Lit>>& cls, std::vector<int>& xs) const {
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    auto arcAt = [&](Lit p) { return arcOfVar[static_cast<size_t>(var(p))]; };
    std::map<int, int> arcIn, succ, pred, finalArc;  // by auxiliary
    std::map<std::pair<int, int>, int> ternary;      // (arc, s) -> s'
    std::vector<int> own;
    for (const auto& c : cls) {
        int nArc = 0, nNeg = 0, pos = -1, neg = -1, arc = -1;
        for (Lit p : c) {
            if (auxAt(p) < 0) {  // an arc, or (all pairs) m + v for v's source variable
                nArc++, arc = arcAt(p) >= 0 ? arcAt(p) : m + sourceOfVar[static_cast<size_t>(var(p))];
                continue;
            }
            own.push_back(auxAt(p));
            if (sign(p)) nNeg++, neg = auxAt(p);
            else pos = auxAt(p);
        }
        const size_t n = c.size();
        bool fresh = true;
        if (n == 2 && nArc == 1 && pos >= 0) fresh = arcIn.emplace(pos, arc).second;
        else if (n == 2 && nNeg == 1 && pos >= 0) fresh = succ.emplace(neg, pos).second && pred.emplace(pos, neg).second;
        else if (n == 2 && nArc == 1 && nNeg == 1) fresh = finalArc.emplace(neg, arc).second;
        else if (n == 3 && nArc == 1 && nNeg == 1 && pos >= 0) fresh = ternary.emplace(std::make_pair(arc, neg), pos).second;
        else return 0;
        if (!fresh) return 0;
    }
    if (arcIn.empty()) return 0;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    auto chainFrom = [&](int z) {
        std::vector<int> chain;
        while (pred.count(z)) {
            z = pred[z];
            if (chain.size() > own.size()) return std::vector<int>();  // a cycle
            chain.push_back(0);
        }
        chain.clear();
        for (;;) {
            chain.push_back(z);
            auto it = succ.find(z);
            if (it == succ.end() || chain.size() > own.size()) break;
            z = it->second;
        }
        return chain;
    };
    const std::vector<int> col0 = chainFrom(arcIn.begin()->first);
    const int rows = static_cast<int>(col0.size());  // n - 1
    const int n = rows + 1;
    if (rows < 1) return 0;
    std::vector<std::vector<int>> sv(1, col0);
    std::vector<int> x(static_cast<size_t>(n), -1);  // -1: a row without its arc
    for (int i = 0; i < rows; i++) {
        auto it = arcIn.find(col0[static_cast<size_t>(i)]);
        if (it != arcIn.end()) x[static_cast<size_t>(i)] = it->second;
    }
    for (const auto& e : arcIn)
        if (std::find(col0.begin(), col0.end(), e.first) == col0.end()) return 0;
    // Columns 1.. from the ternary clauses of some row with its arc; their
    // row 0 is fixed false and gone.
    for (;;) {
        const size_t j = sv.size();
        int found = -1, at = -1;
        for (int i = 1; i < rows && found < 0; i++) {
            if (x[static_cast<size_t>(i)] < 0 || (j > 1 && i < 2)) continue;
            const int prev = sv[j - 1][static_cast<size_t>(j == 1 ? i - 1 : i - 2)];
            auto it = ternary.find({x[static_cast<size_t>(i)], prev});
            if (it != ternary.end()) found = it->second, at = i;
        }
        if (found < 0) break;
        std::vector<int> chain = chainFrom(found);
        // Row 1 at the chain's head: the ternary's s' sits at row `at`.
        if (static_cast<int>(chain.size()) != rows - 1 || chain[static_cast<size_t>(at - 1)] != found) return 0;
        sv.push_back(std::move(chain));
    }
    const int k = static_cast<int>(sv.size());
    if (k >= n) return 0;
    size_t named = 0;
    for (const auto& column : sv) named += column.size();
    std::vector<int> names;
    for (const auto& column : sv) names.insert(names.end(), column.begin(), column.end());
    std::sort(names.begin(), names.end());
    if (std::unique(names.begin(), names.end()) != names.end() || names != own || named != own.size()) return 0;
    auto last = finalArc.find(sv[static_cast<size_t>(k - 1)].back());
    if (last != finalArc.end()) x[static_cast<size_t>(n - 1)] = last->second;
    // The counter with these names and values, clause by clause.
    auto S = [&](int i, int j) {  // LitUndef: s(0,j), j > 0, fixed false
        if (j > 0 && i == 0) return LitUndef;
        return makeLit(auxVars[static_cast<size_t>(sv[static_cast<size_t>(j)][static_cast<size_t>(j > 0 ? i - 1 : i)])], false);
    };
    std::vector<std::vector<Lit>> want;
    // A clause with -x_i for a row without its arc, or -s(0,j), is
    // satisfied; s(0,j) itself is false.
    auto add = [&](std::initializer_list<std::pair<int, int>> negS, int arcRow, std::pair<int, int> posS) {
        std::vector<Lit> c;
        if (arcRow >= 0) {
            if (x[static_cast<size_t>(arcRow)] < 0) return;
            const int id = x[static_cast<size_t>(arcRow)];
            c.push_back(id < m ? arcLit(id, false) : sourceLit(id - m, false));
        }
        for (const auto& ij : negS) {
            const Lit l = S(ij.first, ij.second);
            if (l == LitUndef) return;
            c.push_back(~l);
        }
        if (posS.first >= 0) {
            const Lit l = S(posS.first, posS.second);
            if (l != LitUndef) c.push_back(l);
        }
        if (!c.empty()) want.push_back(std::move(c));
    };
    const std::pair<int, int> none{-1, -1};
    add({}, 0, {0, 0});
    for (int i = 1; i < rows; i++) {
        add({}, i, {i, 0});
        add({{i - 1, 0}}, -1, {i, 0});
        for (int j = 1; j < k; j++) {
            add({{i - 1, j - 1}}, i, {i, j});
            add({{i - 1, j}}, -1, {i, j});
        }
        add({{i - 1, k - 1}}, i, none);
    }
    add({{rows - 1, k - 1}}, n - 1, none);
    std::vector<std::vector<Lit>> have(cls);
    auto normalize = [](std::vector<std::vector<Lit>>& cs) {
        for (auto& c : cs) {
            std::sort(c.begin(), c.end());
            c.erase(std::unique(c.begin(), c.end()), c.end());
        }
        std::sort(cs.begin(), cs.end());
        cs.erase(std::unique(cs.begin(), cs.end()), cs.end());
    };
    normalize(want);
    normalize(have);
    if (want != have) return 0;
    xs.clear();
    for (int a : x)
        if (a >= 0) xs.push_back(a);
    return k;
}

// The side constraints through auxiliaries of their own, as tables over arc
// signals (graph/SideTables.h): a tied auxiliary is defined there as "an arc
// into v" (which the formula makes it), the source's and a fixed one's
// literals are their values.
bool Recognizer::readTables() {
    std::vector<std::vector<int>> withAux;
    std::map<int, int> arcOf;
    for (int a = 0; a < m; a++) arcOf.emplace(arcVar[static_cast<size_t>(a)], a);
    std::vector<char> defined(auxVars.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] != 2) continue;
        std::vector<int> c;
        bool satisfied = false;
        for (Lit p : clauses[ci]) {
            const int x = var(p);
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(x)]);
            const int lit = sign(p) ? -(x + 1) : x + 1;
            if (ownAux[k]) {
                c.push_back(lit);
                continue;
            }
            const int v = tableVertex[k];
            if (v == src || fixedValue[k] >= 0) {
                const bool value = v == src || fixedValue[k] == 1;
                satisfied = satisfied || value != sign(p);
                continue;  // a false literal drops out
            }
            c.push_back(lit);
            if (!defined[k]) {
                defined[k] = 1;
                std::vector<int> some{-(x + 1)};
                for (int a : inArcs[static_cast<size_t>(v)]) {
                    withAux.push_back({-(arcVar[static_cast<size_t>(a)] + 1), x + 1});
                    some.push_back(arcVar[static_cast<size_t>(a)] + 1);
                }
                withAux.push_back(std::move(some));
            }
        }
        if (satisfied) continue;
        if (c.empty()) return fail("a side constraint that no path keeps");
        withAux.push_back(std::move(c));
    }
    if (withAux.empty()) return true;
    auto reserved = [&](int x) {
        const int k = x >= 0 && x < static_cast<int>(auxOfVar.size()) ? auxOfVar[static_cast<size_t>(x)] : -1;
        return k < 0 || !(ownAux[static_cast<size_t>(k)] || tableVertex[static_cast<size_t>(k)] >= 0);
    };
    std::string why;
    std::vector<SideTable> tables;
    if (!readSideTables(withAux, arcOf, reserved, tables, why)) return fail(why);
    for (SideTable& t : tables) result.sideTables.push_back(std::move(t));
    return true;
}

PlainRecognition Recognizer::run() {
    if (!readForm() || !loadFormula() ||
        !(ap ? walksAreSimplePathsFromOneSource() : walksAreSimplePathsToTheTarget()) || !findArcCounters() ||
        !findTableConstraints())
        return result;
    uint64_t rng = 0x51ed270b27a4f3c1ull;
    std::vector<int> path;
    for (int i = 0; i < kInitialSamples; i++) {
        // From paths that stop at the first chance to paths that wander.
        const double stop = i % 4 == 0 ? 1.0 : 1.0 / (1 + i % 7);
        int source = src;
        if (!(ap ? randomPathFromAnySource(rng, ap && i % 4 == 0 ? 0.02 : stop / 4, source, path)
                 : randomPath(rng, stop, path)))
            continue;
        bool seen = false;
        for (size_t j = 0; j < samplePaths.size() && !seen; j++) seen = sampleSource[j] == source && samplePaths[j] == path;
        if (seen) continue;
        // A path without a model may break a side constraint: only the
        // paths that the checks below find must have one.
        bool rejected = false;
        if (!addSample(source, path, &rejected) && !rejected) return result;
    }
    for (int round = 1; round <= kMaxRounds; round++) {
        result.rounds = round;
        if (!findMeanings()) return result;
        std::vector<Path> counterexamples;
        if (!checkClauses(counterexamples)) return result;
        if (counterexamples.empty()) {
            size_t nSide = 0, nTable = 0;
            for (char x : isSide) nSide += x == 1, nTable += x == 2;
            // All pairs: "v is on P" is no longer "an arc into v" (the
            // source has none), which the graph engines' side constraints
            // read it as.
            if (ap && (nSide > 0 || nTable > 0 || counters.tables > 0)) {
                fail("side constraints in all-pairs mode");
                return result;
            }
            if (!translateSide() || !readTables()) return result;
            if (ap) {
                result.sourceAllowed.assign(static_cast<size_t>(n), 1);
                for (int v = 0; v < n; v++) result.sourceAllowed[static_cast<size_t>(v)] = !deadSource[static_cast<size_t>(v)];
            }
            result.plain = true;
            // No model has a dead arc, and R had none: the graph loses them.
            result.arcRemoved.assign(deadArc.begin(), deadArc.end());
            result.samples = static_cast<int>(samplePaths.size());
            auto count = [](size_t k, const char* what) {
                return std::to_string(k) + " " + what + (k == 1 ? "" : "s");
            };
            std::string keep;
            if (nSide > 0)
                keep = count(nSide, "side constraint") + " over vertices (" +
                       count(result.sideClauses.size(), "clause") + " over arcs)";
            if (nTable > 0)
                keep += (keep.empty() ? "" : " and its ") + count(nTable, "clause") + " through auxiliaries (" +
                        count(result.sideTables.size() - static_cast<size_t>(counters.tables), "table") +
                        " over arc signals)";
            if (counters.tables > 0)
                keep += (keep.empty() ? "" : " and its ") +
                        count(static_cast<size_t>(counters.tables), std::string("counter").c_str()) +
                        " over arcs (as tables)";
            if (counters.bound >= 0)
                keep += (keep.empty() ? "" : " and its ") + std::string("counter over every arc (a bound of ") +
                        std::to_string(counters.bound) + " arcs)";
            result.why = "checked that its models are the simple paths of the map's graph" +
                         (keep.empty() ? std::string() : " that keep its " + keep) + " (" +
                         count(static_cast<size_t>(result.samples), "sample path") + ", " +
                         count(static_cast<size_t>(round), "round") + ")";
            return result;
        }
        for (const auto& p : counterexamples)
            if (!addSample(p.first, p.second)) return result;
        if (spent + sf->propagations > kPropagationBudget) {
            fail("the checks ran past their budget");
            return result;
        }
    }
    fail("the auxiliaries' meanings did not settle");
    return result;
}

}  // namespace

PlainRecognition recognizePlainEncoding(const Instance& in) { return Recognizer(in).run(); }

}  // namespace Quodrel
