// See recognize/PlainRecognition.h: what is checked and why it suffices. This
// file reads the formula's form, runs the walk checks, takes the sample
// paths and drives the rounds (recognize/Recognizer.h lists the other steps).
#include "recognize/PlainRecognition.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recognize/Recognizer.h"
#include "utils/SplitMix.h"

namespace Quodrel {
namespace recognition {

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
    }
    L = std::min(in.maxPathLen, n - 1);
    if (L < 1 && src != tgt) return fail("a length bound below 1");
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
        // An arc variable that no clause mentions is free: it doubles the
        // count, which the graph's simple paths do not say.
        if (static_cast<size_t>(e.var) >= in.mentioned.size() || !in.mentioned[static_cast<size_t>(e.var)])
            return fail("the arc variable " + std::to_string(e.var + 1) + " appears in no clause (it doubles the count)");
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
    clauses.reserve(in.clauses.size() + in.units.size());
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
    // The auxiliaries each source variable propagates true (all pairs).
    sourceSet.assign(auxVars.size(), {});
    for (int v = 0; ap && v < n; v++) {
        if (deadSource[static_cast<size_t>(v)] || sf->value(sourceLit(v, true)) != LUndef) continue;
        const int from0 = sf->trail.size();
        if (!assume(*sf, {sourceLit(v, true)}))
            for (int i = from0; i < sf->trail.size(); i++) {
                const Lit l = sf->trail[i];
                const int k = auxOfVar[static_cast<size_t>(var(l))];
                if (!sign(l) && k >= 0) sourceSet[static_cast<size_t>(k)].push_back(v);
            }
        sf->cancelUntil(0);
    }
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
        lits.clear();
        for (int a : ins) lits.push_back(arcLit(a, true));
        if (!atMostOneShown(lits, "two arcs into a vertex can both be true", pairs)) return false;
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
    std::vector<Lit> lits;
    for (int v = 0; v < n; v++) lits.push_back(sourceLit(v, false));
    if (!refuted(lits, "a model without a source")) return false;
    long long pairs = 0;
    std::vector<Lit> sources;
    for (int v = 0; v < n; v++) sources.push_back(sourceLit(v, true));
    if (!atMostOneShown(sources, "two sources can both be true", pairs)) return false;
    for (int v = 0; v < n; v++) {
        std::vector<Lit> ins;
        for (int a : inArcs[static_cast<size_t>(v)]) {
            ins.push_back(arcLit(a, true));
            if (!refuted({sourceLit(v, true), arcLit(a, true)}, "an arc into the source can be true")) return false;
        }
        if (!atMostOneShown(ins, "two arcs into a vertex can both be true", pairs)) return false;
    }
    return true;
}

// Shows that no two of `xs` are true together in any model, failing with
// `why` where a pair is not refuted; `pairs` counts the pairs over every
// call, against kMaxArcPairs.
bool Recognizer::atMostOneShown(const std::vector<Lit>& xs, const char* why, long long& pairs) {
    Solver& s = *sf;
    pairs += static_cast<long long>(xs.size()) * (static_cast<long long>(xs.size()) - 1) / 2;
    if (pairs > kMaxArcPairs) return fail("too many pairs of arcs into a vertex");
    std::vector<char> settled(xs.size());
    for (size_t i = 0; i < xs.size(); i++) {
        // One propagation settles every pair with literal i that it makes false.
        std::fill(settled.begin(), settled.end(), 0);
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
}

// All-pairs mode: a random simple path of at most L arcs from a random
// source that can be one, stopping before each step with probability
// `stop`. False when no vertex can be a source.
bool Recognizer::randomPathFromAnySource(uint64_t& rng, double stop, int& source, std::vector<int>& path) {
    std::vector<int> open;
    for (int v = 0; v < n; v++)
        if (!deadSource[static_cast<size_t>(v)]) open.push_back(v);
    if (open.empty()) return false;
    source = open[splitMix64(rng) % open.size()];
    path.clear();
    std::vector<char> visited(static_cast<size_t>(n), 0);
    visited[static_cast<size_t>(source)] = 1;
    const uint64_t threshold = static_cast<uint64_t>(stop * 1e6);
    for (int v = source; static_cast<int>(path.size()) < L;) {
        if (splitMix64(rng) % 1000000 < threshold) break;
        std::vector<int> next;
        for (int a : outArcs[static_cast<size_t>(v)])
            if (!deadArc[static_cast<size_t>(a)] && !visited[static_cast<size_t>(to[static_cast<size_t>(a)])]) next.push_back(a);
        if (next.empty()) break;
        const int a = next[splitMix64(rng) % next.size()];
        path.push_back(a);
        v = to[static_cast<size_t>(a)];
        visited[static_cast<size_t>(v)] = 1;
    }
    return true;
}

// A random simple path from the source to the target of at most L arcs: a
// walk that, at each vertex, takes a random arc among those after which the
// target can still be reached within the bound, and takes an arc into the
// target with probability stopAtTarget (or when it is the only one). The
// distances to the target are recomputed around the walk's vertices at
// each step, so the walk never strands itself; past kWalkWork arc visits
// over all samples it uses the distances in the whole graph and may get
// stuck. False when it does.
bool Recognizer::randomPath(uint64_t& rng, double stopAtTarget, std::vector<int>& path) {
    static const int kInf = INT_MAX / 2;
    constexpr long long kWalkWork = 20000000;
    auto distances = [&](const std::vector<char>* avoid, std::vector<int>& dist) {
        dist.assign(static_cast<size_t>(n), kInf);
        walkQueue.assign(1, tgt);
        dist[static_cast<size_t>(tgt)] = 0;
        for (size_t h = 0; h < walkQueue.size(); h++) {
            const int v = walkQueue[h];
            for (int a : inArcs[static_cast<size_t>(v)]) {
                const int u = from[static_cast<size_t>(a)];
                walkWork++;
                if (dist[static_cast<size_t>(u)] != kInf || deadArc[static_cast<size_t>(a)] ||
                    (avoid && (*avoid)[static_cast<size_t>(u)]))
                    continue;
                dist[static_cast<size_t>(u)] = dist[static_cast<size_t>(v)] + 1;
                walkQueue.push_back(u);
            }
        }
    };
    if (distToTarget.empty()) distances(nullptr, distToTarget);
    std::vector<char>& visited = walkVisited;
    visited.assign(static_cast<size_t>(n), 0);
    path.clear();
    const uint64_t threshold = static_cast<uint64_t>(stopAtTarget * 1e6);
    for (int v = src;;) {
        visited[static_cast<size_t>(v)] = 1;
        const int len = static_cast<int>(path.size()) + 1;  // after the next arc
        const std::vector<int>* dist = &distToTarget;
        if (walkWork < kWalkWork) {
            distances(&visited, walkDist);
            dist = &walkDist;
        }
        walkChoices.clear();
        bool intoTarget = false;
        int targetArc = -1;
        for (int a : outArcs[static_cast<size_t>(v)]) {
            const int w = to[static_cast<size_t>(a)];
            if (deadArc[static_cast<size_t>(a)] || len > L) continue;
            if (w == tgt) {
                intoTarget = true;
                targetArc = a;
                continue;
            }
            if (visited[static_cast<size_t>(w)] || len + (*dist)[static_cast<size_t>(w)] > L) continue;
            walkChoices.push_back(a);
        }
        if (intoTarget && (walkChoices.empty() || splitMix64(rng) % 1000000 < threshold)) {
            path.push_back(targetArc);
            return true;
        }
        if (walkChoices.empty()) return false;
        const int a = walkChoices[splitMix64(rng) % walkChoices.size()];
        path.push_back(a);
        v = to[static_cast<size_t>(a)];
    }
}

// Files the clauses for addSample: a clause with a literal "not a" under
// its first such arc, the others under no arc, laid out flat (those under
// no arc first, then by arc).
void Recognizer::fileClauses() {
    std::vector<std::vector<int>> filed(static_cast<size_t>(m) + 1);  // [m]: under no arc
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        int guard = m;
        for (Lit l : clauses[ci])
            if (sign(l) && arcOfVar[static_cast<size_t>(var(l))] >= 0) {
                guard = arcOfVar[static_cast<size_t>(var(l))];
                break;
            }
        filed[static_cast<size_t>(guard)].push_back(static_cast<int>(ci));
    }
    filedFrom.assign(static_cast<size_t>(m) + 2, 0);
    for (int g = 0; g <= m; g++) {
        const size_t group = static_cast<size_t>(g == 0 ? m : g - 1);
        filedFrom[static_cast<size_t>(g)] = static_cast<int>(flatStart.size());
        for (int ci : filed[group]) {
            flatStart.push_back(static_cast<int>(flatLits.size()));
            for (Lit l : clauses[static_cast<size_t>(ci)]) flatLits.push_back(toInt(l));
        }
    }
    filedFrom[static_cast<size_t>(m) + 1] = static_cast<int>(flatStart.size());
    flatStart.push_back(static_cast<int>(flatLits.size()));
}

// With a sample's literals propagated: do the clauses hold with every
// unassigned variable false? Only the clauses filed under no arc and under
// the path's arcs can fail (fileClauses).
bool Recognizer::propagationIsAModel(const std::vector<int>& path) {
    litTrue.resize(2 * static_cast<size_t>(in.nVars));
    for (int x = 0; x < in.nVars; x++) {
        const lbool v = sf->value(x);
        litTrue[2 * static_cast<size_t>(x)] = v == LTrue;  // x
        litTrue[2 * static_cast<size_t>(x) + 1] = v != LTrue;  // not x
    }
    auto holds = [&](int from, int to) {
        for (int ci = from; ci < to; ci++) {
            char sat = 0;
            for (int i = flatStart[static_cast<size_t>(ci)]; i < flatStart[static_cast<size_t>(ci) + 1]; i++)
                sat |= litTrue[static_cast<size_t>(flatLits[static_cast<size_t>(i)])];
            if (!sat) return false;
        }
        return true;
    };
    bool model = holds(filedFrom[0], filedFrom[1]);
    for (size_t i = 0; i < path.size() && model; i++) {
        const size_t g = static_cast<size_t>(path[i]) + 1;
        model = holds(filedFrom[g], filedFrom[g + 1]);
    }
    return model;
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
            // Each literal's truth with the unassigned auxiliaries false,
            // then the clauses, over one flat copy of them. A clause with a
            // literal "not a" holds on every sample without arc a: it is
            // filed under its first such arc, and a sample scans the clauses
            // filed under no arc and those filed under its own arcs.
            if (flatStart.empty()) fileClauses();
            model = propagationIsAModel(path);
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

// No clause has a counterexample in this round: the side constraints over
// arcs and the tables, and the result with what was checked.
void Recognizer::accept(int round) {
    size_t nSide = 0, nTable = 0, nArcSide = 0;
    for (char x : isSide) nSide += x == 1, nTable += x == 2, nArcSide += x == 4;
    // All pairs: "v is on P" is no longer "an arc into v" (the
    // source has none), which the graph engines' side constraints
    // read it as. Clauses through auxiliaries of their own that name no
    // vertex (the ranks of a vertex without arcs, say) share no variable
    // with the rest of the formula, which has models: they hold beside
    // every path, and need no table.
    if (ap && (nSide > 0 || (nTable > 0 && tablesNameVertices()) || counters.tables > 0)) {
        fail("side constraints in all-pairs mode");
        return;
    }
    if (!translateSide() || (!ap && !readTables())) return;
    translateArcSide();
    if (ap) {
        result.sourceAllowed.assign(static_cast<size_t>(n), 1);
        for (int v = 0; v < n; v++) result.sourceAllowed[static_cast<size_t>(v)] = !deadSource[static_cast<size_t>(v)];
    }
    result.plain = true;
    // No model has a dead arc, and R had none: the graph loses them.
    // Arcs into the source and out of the target stay: no simple
    // path from the source to the target takes them anyway, and
    // without them a symmetric graph (every arc with its reverse)
    // would no longer count as undirected, which the graph engine
    // counts faster.
    result.arcRemoved.assign(deadArc.begin(), deadArc.end());
    for (int a = 0; a < m && !ap; a++)
        if (to[static_cast<size_t>(a)] == src || from[static_cast<size_t>(a)] == tgt)
            result.arcRemoved[static_cast<size_t>(a)] = 0;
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
    if (nArcSide > 0) keep += (keep.empty() ? "" : " and its ") + count(nArcSide, "side clause") + " over arcs";
    if (counters.bound >= 0)
        keep += (keep.empty() ? "" : " and its ") + std::string("counter over every arc (a bound of ") +
                std::to_string(counters.bound) + " arcs)";
    result.why = "checked that its models are the simple paths of the map's graph" +
                 (keep.empty() ? std::string() : " that keep its " + keep) + " (" +
                 count(static_cast<size_t>(result.samples), "sample path") + ", " +
                 count(static_cast<size_t>(round), "round") + ")";
}

// The source is the target: the one simple path is the empty one, counted
// where the formula has a model with every arc false. That is the count
// exactly when no model has a true arc, which each arc's refutation shows;
// the graph engines then count the graph without its arcs.
void Recognizer::acceptTheEmptyPath() {
    for (int a = 0; a < m && !faults.emptyPathWithoutArcChecks; a++)
        if (!deadArc[static_cast<size_t>(a)] &&
            !refuted({arcLit(a, true)}, "the source is the target, and an arc can be true"))
            return;
    result.plain = true;
    result.arcRemoved.assign(static_cast<size_t>(m), 1);
    result.why = "checked that no model has a true arc (the source is the target: the empty path alone)";
}

PlainRecognition Recognizer::run() {
    if (!readForm() || !loadFormula()) return result;
    if (!ap && src == tgt) {
        acceptTheEmptyPath();
        return result;
    }
    if (!(ap ? walksAreSimplePathsFromOneSource() : walksAreSimplePathsToTheTarget()) || !findArcCounters())
        return result;
    uint64_t rng = 0x51ed270b27a4f3c1ull;
    std::vector<int> path;
    for (int i = 0; i < kInitialSamples && samplePaths.size() < kInitialSamplesKept; i++) {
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
    // (After the samples: their models refute most ties that do not hold.)
    if (!findTableConstraints()) return result;
    for (int round = 1; round <= kMaxRounds; round++) {
        result.rounds = round;
        if (!findMeanings()) return result;
        std::vector<Path> counterexamples;
        if (!checkClauses(counterexamples)) return result;
        if (counterexamples.empty() && !checkAgain) {
            accept(round);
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

}  // namespace recognition

// A second reading where the first one failed on a formula with bits of a
// binary or product at-most-one over arcs, or with a totalizer over arcs:
// the bits then mean the arcs that set them, and the totalizers are read as
// counters (recognize/Recognizer.h). The first reading stays as it was, so
// that every formula it takes is taken with the same samples and rounds;
// the second costs a pass only where bits and a failure meet, and a formula
// that fails both keeps the first reading's reason.
PlainRecognition recognizePlainEncoding(const Instance& in, const RecognitionFaults& faults) {
    recognition::Recognizer first(in, faults, faults.bitsAsArcsAtOnce);
    PlainRecognition r = first.run();
    if (r.plain || !first.secondReadingDiffers() || faults.bitsAsArcsAtOnce) return r;
    PlainRecognition again = recognition::Recognizer(in, faults, true).run();
    return again.plain ? again : r;
}

}  // namespace Quodrel
