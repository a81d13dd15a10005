// Arcs that no counted path can use, and the forced arcs every path contains.
//
// A path counts when the formula has a model with the path's arcs true and
// every other arc false. So an arc that no counted path can use is false in
// every model that matters, and the formula may say so: FalsifyUnusableArcs
// asserts it as a unit and propagates (compaction does both), and a conflict
// proves that nothing counts. Dropping such an arc together with its clauses
// instead would keep models in which it is true, and a unit that forces it
// true would be lost with it.
//
// The arcs fixed true (forced) are on every counted path. They must form
// disjoint chains: a forced self-loop, two forced arcs out of or into one
// vertex, a cycle of forced arcs, or (single source) a forced arc into the
// source or out of a vertex the source cannot reach within the bound leave
// no path, and the formula is unsatisfiable for counting. With the chains
// known, these arcs are unusable and made false:
//  - a self-loop, and (single source) an arc into the source;
//  - an arc out of a vertex that leaves by its forced arc, or into a vertex
//    entered by one, or between two vertices of one chain;
//  - (single source) an arc out of a vertex that no walk from the source
//    reaches within the bound less one, over the arcs not false; an arc at
//    all when the forced arcs already fill the bound;
//  - (all pairs) the source variable of a vertex entered by a forced arc: a
//    path starting there would miss that arc.
// Every arc of a counted path survives these tests, so no count changes. A
// graph variable that no clause of the input mentions is free, whatever its
// arc: it doubles the count and is never made false.
// Propagation may force or falsify more arcs; the rules run again until they
// make nothing false.
//
// compactGraph then contracts each chain into one vertex, which is sound only
// when every counted path of the contracted graph passes through each
// contracted vertex (entering its chain at the first vertex, which the rules
// above leave as the only way in). A chain that starts at the source is
// passed by every path. For any other chain the formula gains the clause
// "one of the arcs into its first vertex is true" (in all-pairs mode: or that
// vertex is the source), unless propagation already refutes all of them
// false: every counted path satisfies the clause. A clause with no arc left
// leaves nothing to count; a clause of one arc forces it, and the rules run
// again.
//
// Cost: a breadth-first search and a pass over the arcs per round, a
// compaction per round that falsifies something (rounds are rare beyond the
// first), and one probe per chain not at the source.
#include <algorithm>

#include "preprocessor/Preprocessor.h"
#include "preprocessor/TestSolver.h"
#include "preprocessor/subsumer.h"

namespace Vantrel {

using Quodrel::ClauseList;
using Quodrel::Edge;
using Quodrel::LitList;
using Sat::lbool;
using Sat::Lit;

namespace {

// The forced arcs as chains over the vertices.
struct ForcedChains {
    std::vector<int> next, prev;  // per vertex: the other end of its forced out- and in-arc, -1 for none
    std::vector<int> chain;       // per vertex: the first vertex of its chain, -1 when on no forced arc
    int arcs = 0;
    bool consistent = true;
};

ForcedChains forcedChains(const Quodrel::Instance& in) {
    const int nv = in.nVertices;
    ForcedChains fc;
    fc.next.assign(nv, -1);
    fc.prev.assign(nv, -1);
    fc.chain.assign(nv, -1);
    for (Lit f : in.fixedEdges) {
        if (Sat::sign(f)) continue;
        const Edge& e = in.edges[Sat::var(f)];
        const int u = e.from, w = e.to;
        fc.arcs++;
        if (u < 0 || w < 0 || u >= nv || w >= nv || u == w || fc.next[u] >= 0 || fc.prev[w] >= 0 ||
            (!in.allPairs && w == in.source)) {
            fc.consistent = false;
            return fc;
        }
        fc.next[u] = w;
        fc.prev[w] = u;
    }
    int walked = 0;
    for (int h = 0; h < nv; h++) {
        if (fc.next[h] < 0 || fc.prev[h] >= 0) continue;
        fc.chain[h] = h;
        for (int v = fc.next[h]; v >= 0; v = fc.next[v]) {
            fc.chain[v] = h;
            walked++;
        }
    }
    // Arcs on no chain from a first vertex close a cycle.
    if (walked != fc.arcs) fc.consistent = false;
    return fc;
}

// Arcs from the source over the arcs not fixed false: the fewest arcs to each
// vertex, -1 where no walk reaches.
std::vector<int> distancesFromSource(const Quodrel::Instance& in, const std::vector<char>& forced) {
    const int nv = in.nVertices;
    std::vector<std::vector<int>> out(nv);
    for (size_t i = 0; i < in.edges.size(); i++) {
        const Edge& e = in.edges[i];
        if ((e.var >= 0 || forced[i]) && e.from >= 0 && e.from < nv && e.to >= 0 && e.to < nv)
            out[e.from].push_back(e.to);
    }
    std::vector<int> dist(nv, -1), queue;
    if (in.source < 0 || in.source >= nv) return dist;
    dist[in.source] = 0;
    queue.push_back(in.source);
    for (size_t head = 0; head < queue.size(); head++) {
        const int u = queue[head];
        for (int w : out[u])
            if (dist[w] < 0) {
                dist[w] = dist[u] + 1;
                queue.push_back(w);
            }
    }
    return dist;
}

// The forced arcs as a path can hold them: false when they cannot all lie on
// one simple path (from the source, within the bound).
bool chainsFit(const Quodrel::Instance& in, const ForcedChains& fc, const std::vector<char>& forced,
               const std::vector<int>& dist) {
    if (!fc.consistent) return false;
    if (in.allPairs) return true;
    for (size_t i = 0; i < in.edges.size(); i++) {
        const int u = in.edges[i].from;
        if (forced[i] && (dist[u] < 0 || dist[u] + 1 > in.maxPathLen)) return false;
    }
    return true;
}

// Sets false in `values` the live arcs (and all-pairs source variables) that
// no counted path can use; true when there is one.
bool markUnusable(const Quodrel::Instance& in, const ForcedChains& fc, const std::vector<int>& dist,
                  Sat::vec<lbool>& values) {
    const long bound = in.maxPathLen;
    bool marked = false;
    for (const Edge& e : in.edges) {
        if (e.var < 0) continue;
        // A variable no clause of the input mentions is free (it doubles the
        // count), not an arc a path uses or not: it is left alone.
        if (e.var >= static_cast<int>(in.mentioned.size()) || !in.mentioned[e.var]) continue;
        const int u = e.from, w = e.to;
        bool unusable = u == w || fc.next[u] >= 0 || fc.prev[w] >= 0 ||
                        (fc.chain[u] >= 0 && fc.chain[u] == fc.chain[w]) || fc.arcs + 1 > bound;
        if (!in.allPairs) unusable = unusable || w == in.source || dist[u] < 0 || dist[u] + 1 > bound;
        if (unusable) {
            values[e.var] = Sat::LFalse;
            marked = true;
        }
    }
    if (in.allPairs) {
        for (int v = 0; v < in.nVertices && v < static_cast<int>(in.vertexVar.size()); v++)
            if (in.vertexVar[v] >= 0 && fc.prev[v] >= 0 && in.vertexVar[v] < static_cast<int>(in.mentioned.size()) &&
                in.mentioned[in.vertexVar[v]]) {
                values[in.vertexVar[v]] = Sat::LFalse;
                marked = true;
            }
    }
    return marked;
}

// The clause "some arc into its first vertex is true (or, all pairs, that
// vertex is the source)" of each chain not at the source: the one-literal
// ones set true in `values` (`forcedMore`), the others in `visits`. False
// when a chain has no way in at all.
bool chainVisits(const Quodrel::Instance& in, const ForcedChains& fc, Sat::vec<lbool>& values,
                 std::vector<LitList>& visits, bool& forcedMore) {
    std::vector<LitList> into(in.nVertices);
    for (const Edge& e : in.edges)
        if (e.var >= 0) into[e.to].push_back(Sat::makeLit(e.var));
    for (int h = 0; h < in.nVertices; h++) {
        if (fc.chain[h] != h || (!in.allPairs && h == in.source)) continue;
        LitList c = into[h];
        if (in.allPairs && h < static_cast<int>(in.vertexVar.size()) && in.vertexVar[h] >= 0)
            c.push_back(Sat::makeLit(in.vertexVar[h]));
        if (c.empty()) return false;
        if (c.size() == 1) {
            values[Sat::var(c[0])] = Sat::LTrue;
            forcedMore = true;
        } else {
            kit::SortAndDedup(c);
            visits.push_back(c);
        }
    }
    return true;
}

}  // namespace

bool Preprocessor::FalsifyUnusableArcs() {
    Quodrel::Instance& in = *ins;
    for (;;) {
        if (in.unsat) return false;
        const ForcedChains fc = forcedChains(in);
        // More forced arcs than the bound allows: the contraction leaves a
        // negative bound, which settles the count (0) on its own.
        if (fc.arcs > in.maxPathLen) return true;
        std::vector<char> forced(in.edges.size(), 0);
        for (Lit f : in.fixedEdges)
            if (!Sat::sign(f)) forced[Sat::var(f)] = 1;
        std::vector<int> dist;
        if (!in.allPairs) dist = distancesFromSource(in, forced);
        if (!chainsFit(in, fc, forced, dist)) {
            in.unsat = true;
            return false;
        }

        Sat::vec<lbool> values;
        values.growTo(in.nVars, Sat::LUndef);
        std::vector<LitList> visits;
        bool changed = markUnusable(in, fc, dist, values);
        if (!changed && !chainVisits(in, fc, values, visits, changed)) {
            in.unsat = true;
            return false;
        }
        if (changed) {
            Compact(values);
            kit::SortAndDedup(in.clauses);
            kit::SortAndDedup(in.learnts);
            if (in.unsat) return false;
            Subsume();
            continue;
        }
        return addVisitClauses(visits);
    }
}

bool Preprocessor::addVisitClauses(const std::vector<LitList>& visits) {
    Quodrel::Instance& in = *ins;
    if (visits.empty()) return true;
    // A visit clause that propagation already implies is not added: the
    // formula says it, and the count's search stays as it was.
    TestSolver solver(in.nVars, in.clauses, in.learnts, in.units);
    bool added = false;
    for (const LitList& c : visits) {
        Sat::vec<Lit> negation;
        for (Lit l : c) negation.push(~l);
        if (solver.okay() && solver.falsifiedBy(negation)) continue;
        in.clauses.push_back(c);
        added = true;
    }
    if (!solver.okay()) {
        in.unsat = true;
        return false;
    }
    if (added) {
        kit::SortAndDedup(in.clauses);
        Subsume();
    }
    return true;
}

}  // namespace Vantrel
