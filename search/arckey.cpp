// When the visited set is not a sound cache key: the formula tells apart
// paths with the same vertices.
//
// The count below a state (end vertex e, visited set V) is the number of
// endings whose arcs, with the path's, form a model (search/LeafModel.h). Two
// paths with the same e and V take different arcs; the visited key treats
// them alike, which is right only when no clause can tell their arcs apart
// in a way that matters for the ending. A plain path encoding never does: its
// clauses speak about the arcs around one vertex at a time (at most one arc
// enters v, an arc into v continues out of v, positions and ranks of v), and
// where a clause ties an arc into v to the arcs out of v it names all arcs out
// of v, or all arcs into v, alike. Side constraints usually do not:
//  - a clause (or a group of clauses joined by an auxiliary variable) over
//    arcs that share no vertex ("not both 1->2 and 5->6"): the two orders
//    1-2-3-4 and 1-3-2-4 then allow different endings;
//  - a clause that ties one arc into v to some arcs out of v ("not both this
//    5->2 and 2->1"): which arc entered the end vertex matters;
//  - an auxiliary defined by one of two parallel arcs but not the other.
// Any of these switches the key to the set of arcs on the path, which is
// sound for every formula (the source is fixed during the cache's lifetime),
// at the price of fewer hits. Vertex variables are left out: in all-pairs mode
// they are fixed with the source, and the cache is emptied at each source.
// The test is syntactic. It runs once, on the formula as read: simplification
// keeps the models projected onto the graph variables, so the answer holds
// for the simplified formula too, whose resolvents (an eliminated position
// variable joins an arc into v with an arc out of v) would hide the structure.
#include <algorithm>
#include <utility>
#include <vector>

#include "search/Counter.h"

namespace Quodrel {

using namespace Sat;

namespace {

// The arcs of the formula as read: the ends of every edge variable (-1 for a
// variable without an arc) and the degree of every vertex, counting no arc
// that a unit clause makes false; parallel twins are found by their ends.
struct ArcTable {
    const Instance& in;
    int nv = 0;
    size_t nx = 0;
    std::vector<int> from, to;
    std::vector<int> outDeg, inDeg;
    std::vector<long long> endsKey;                  // from * nv + to, -1 for no arc
    std::vector<std::pair<long long, int>> byEnds;  // (endsKey, variable), sorted

    explicit ArcTable(const Instance& instance);
    bool isArc(int x) const { return static_cast<size_t>(x) < nx && from[static_cast<size_t>(x)] >= 0; }
    // Graph variables without an arc are vertex variables.
    bool isAux(int x) const {
        return !(static_cast<size_t>(x) < in.isGraphVar.size() && in.isGraphVar[static_cast<size_t>(x)]) && !isArc(x);
    }
    // The arcs with the ends of arc x, x included.
    int twins(int x) const {
        long long k = endsKey[static_cast<size_t>(x)];
        auto lo = std::lower_bound(byEnds.begin(), byEnds.end(), std::make_pair(k, -1));
        int n = 0;
        for (auto it = lo; it != byEnds.end() && it->first == k; ++it) n++;
        return n;
    }
};

ArcTable::ArcTable(const Instance& instance) : in(instance) {
    nv = std::max(in.nVertices, 0);
    for (const Edge& e : in.edges) nv = std::max(nv, std::max(e.from, e.to) + 1);
    int maxVar = in.nVars;
    for (Lit p : in.units) maxVar = std::max(maxVar, var(p) + 1);
    for (const LitList& c : in.clauses)
        for (Lit p : c) maxVar = std::max(maxVar, var(p) + 1);
    for (const Edge& e : in.edges) maxVar = std::max(maxVar, e.var + 1);
    nx = static_cast<size_t>(std::max(maxVar, 0));
    from.assign(nx, -1);
    to.assign(nx, -1);
    outDeg.assign(static_cast<size_t>(nv), 0);
    inDeg.assign(static_cast<size_t>(nv), 0);
    std::vector<char> unitFalse(nx, 0);
    for (const LitList& c : in.clauses)
        if (c.size() == 1 && sign(c[0])) unitFalse[static_cast<size_t>(var(c[0]))] = 1;
    for (Lit p : in.units)
        if (sign(p) && static_cast<size_t>(var(p)) < nx) unitFalse[static_cast<size_t>(var(p))] = 1;
    for (const Edge& e : in.edges) {
        if (e.var < 0 || static_cast<size_t>(e.var) >= nx || e.from < 0 || e.to < 0 || e.from >= nv || e.to >= nv)
            continue;
        if (unitFalse[static_cast<size_t>(e.var)]) continue;
        from[static_cast<size_t>(e.var)] = e.from;
        to[static_cast<size_t>(e.var)] = e.to;
        outDeg[static_cast<size_t>(e.from)]++;
        inDeg[static_cast<size_t>(e.to)]++;
    }
    endsKey.assign(nx, -1);
    for (size_t x = 0; x < nx; x++)
        if (from[x] >= 0) {
            endsKey[x] = static_cast<long long>(from[x]) * nv + to[x];
            byEnds.emplace_back(endsKey[x], static_cast<int>(x));
        }
    std::sort(byEnds.begin(), byEnds.end());
}

// The vertices shared by every arc of a set (at most two candidates).
struct Common {
    int a = -2, b = -2;  // -2: no arc seen yet; -1: no candidate
    void add(int u, int w) {
        if (a == -2) {
            a = u, b = w;
            return;
        }
        if (a != u && a != w) a = -1;
        if (b != u && b != w) b = -1;
    }
    bool none() const { return a == -1 && b == -1; }
};

// A clause tying arcs into w to arcs out of w must name all arcs out of w
// positively, or all arcs into w positively.
bool tiesInToSomeOut(const LitList& c, int w, const ArcTable& g) {
    int inAt = 0, outAt = 0;  // arcs of the clause into / out of w
    int posIn = 0, posOut = 0;
    for (Lit p : c) {
        Var x = var(p);
        if (!g.isArc(x)) continue;
        bool into = g.to[static_cast<size_t>(x)] == w, outOf = g.from[static_cast<size_t>(x)] == w;
        if (into) inAt++, posIn += sign(p) ? 0 : 1;
        if (outOf) outAt++, posOut += sign(p) ? 0 : 1;
    }
    return inAt > 0 && outAt > 0 && posOut < g.outDeg[static_cast<size_t>(w)] &&
           posIn < g.inDeg[static_cast<size_t>(w)];
}

// Does clause c tell arcs apart: arcs with no common vertex, in the clause
// or in the clauses of one of its auxiliaries, or some arcs into a vertex
// tied to some arcs out of it? Adds the clause's arcs to those of its
// auxiliaries (auxCommon, auxArcs) on the way.
bool clauseTellsArcsApart(const LitList& c, const ArcTable& g, std::vector<Common>& auxCommon,
                          std::vector<std::vector<int>>& auxArcs) {
    Common common;
    for (Lit p : c)
        if (g.isArc(var(p))) common.add(g.from[static_cast<size_t>(var(p))], g.to[static_cast<size_t>(var(p))]);
    if (common.none()) return true;
    for (Lit p : c) {
        Var x = var(p);
        if (!g.isAux(x)) continue;
        for (Lit q : c)
            if (g.isArc(var(q))) {
                auxCommon[static_cast<size_t>(x)].add(g.from[static_cast<size_t>(var(q))], g.to[static_cast<size_t>(var(q))]);
                auxArcs[static_cast<size_t>(x)].push_back(var(q));
            }
        if (auxCommon[static_cast<size_t>(x)].none()) return true;
    }
    for (int w : {common.a, common.b})
        if (w >= 0 && tiesInToSomeOut(c, w, g)) return true;
    return false;
}

// An auxiliary tied to one of two parallel arcs but not the other.
bool auxTiedToOneTwin(const ArcTable& g, std::vector<std::vector<int>>& auxArcs) {
    for (size_t x = 0; x < g.nx; x++) {
        std::vector<int>& arcs = auxArcs[x];
        if (arcs.empty()) continue;
        std::sort(arcs.begin(), arcs.end());
        arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
        for (int a : arcs) {
            int n = g.twins(a);
            if (n < 2) continue;
            long long k = g.endsKey[static_cast<size_t>(a)];
            int present = 0;
            for (int b : arcs) present += g.endsKey[static_cast<size_t>(b)] == k ? 1 : 0;
            if (present < n) return true;
        }
    }
    return false;
}

}  // namespace

bool Counter::needsArcKey() const {
    const ArcTable g(instance);
    // Per auxiliary variable: the vertices common to the arcs of its clauses,
    // and the arcs themselves (sorted later) for the parallel-arc test.
    std::vector<Common> auxCommon(g.nx);
    std::vector<std::vector<int>> auxArcs(g.nx);
    for (const LitList& c : instance.clauses)
        if (clauseTellsArcsApart(c, g, auxCommon, auxArcs)) return true;
    return auxTiedToOneTwin(g, auxArcs);
}

}  // namespace Quodrel
