// Compaction and graph rewrite.
//
// After every step the instance is brought back to a compact form: variables
// fixed at level 0 and variables no clause mentions any more are removed, the
// rest are renumbered densely with the graph variables first (0..nPVars-1, in
// their old order, then the auxiliary variables in their old order), and the
// edges and vertex variables follow the new numbering. An edge whose variable
// became fixed is recorded in fixedEdges; a graph variable that is neither
// fixed nor mentioned is counted in nFreeVars, except, for a path count, when
// a clause of the input mentioned it: then it keeps its number (and its
// edge), for no clause constrains it any more but it is still an arc that a
// counted path takes (true) or leaves (false), never a factor 2. At the end
// of the pipeline, for a path count, the arcs that no counted path can use
// are made false (unusable.cpp); then compactGraph contracts the edges fixed
// to true, drops every edge without a variable and renumbers the vertices
// densely, the source first. For a path count contraction relies on what
// FalsifyUnusableArcs settles: the forced edges form disjoint chains, no
// other edge enters a chain but at its first vertex or leaves it but at its
// last, and every counted path passes each chain.
//
// Soundness for counting: a fixed variable has one value in every model, so
// removing it does not change the projected count; an unmentioned graph
// variable takes both values in every model, which the factor 2^nFreeVars
// restores (for a path count, only one the input leaves unmentioned is free
// by the counting semantics); renaming is one-to-one. Every fixed graph
// variable becomes a graph change (a contracted or a dropped edge), so
// formula and graph agree.
//
// Cost: linear in the clause lists plus variables, edges and vertices.
//
// Traps: the level-0 values handed in come from a probing solver and are
// normally closed under unit propagation. When they are not (a clause of the
// instance that the solver never saw shrinks to one literal), the literal is
// a fact all the same; Compact applies such facts until none is left instead
// of dropping them, since a lost unit would change the count. A clause
// emptied by the values proves the formula unsatisfiable and sets `unsat`.
// For a path count in all-pairs mode, a vertex variable fixed true makes the
// run a single-source one, and the other vertex variables are false with it
// (a path has one source); left unfixed, a clause could force one of them
// true later, which no counted path allows.
// A forced edge whose endpoints already share a group closes a cycle of
// forced edges: it joins nothing (a group is never merged into itself) but,
// like every forced edge, is part of every path and shortens the bound.
#include <algorithm>

#include "preprocessor/Preprocessor.h"
#include "preprocessor/subsumer.h"

namespace Vantrel {

using Quodrel::ClauseList;
using Quodrel::LitList;
using Sat::lbool;
using Sat::Lit;

namespace {

inline bool undefinedValue(lbool v) { return (v.raw() & 2) != 0; }

// Drops satisfied clauses and false literals in place, marks used variables.
template <class Values>
void compactList(const Values& values, ClauseList& list, std::vector<bool>& used) {
    size_t out = 0;
    for (size_t i = 0; i < list.size(); i++) {
        LitList& c = list[i];
        size_t k = 0;
        bool satisfied = false;
        for (Lit l : c) {
            lbool v = values[Sat::var(l)];
            if (undefinedValue(v))
                c[k++] = l;
            else if (v.raw() == static_cast<uint8_t>(Sat::sign(l))) {
                satisfied = true;
                break;
            }
        }
        if (satisfied) continue;
        c.resize(k);
        for (Lit l : c) used[Sat::var(l)] = true;
        if (out != i) list[out] = std::move(c);
        out++;
    }
    list.resize(out);
}

// Fixes the literal of every one-literal clause; true when something changed.
bool applyUnitClauses(const ClauseList& list, std::vector<lbool>& values) {
    bool changed = false;
    for (const LitList& c : list) {
        if (c.size() != 1) continue;
        int v = Sat::var(c[0]);
        if (undefinedValue(values[v])) {
            values[v] = lbool(static_cast<uint8_t>(Sat::sign(c[0])));
            changed = true;
        }
    }
    return changed;
}

// All pairs, for a path count: a counted path has one source, whose vertex
// variable is true while every other is false. Once one is true the others
// are made false (two true ones leave nothing to count: `conflict`); true
// when something changed.
bool fixOtherSources(const std::vector<int>& vertexVar, std::vector<lbool>& values, bool& conflict) {
    int sources = 0;
    for (int x : vertexVar)
        if (x >= 0 && values[x] == Sat::LTrue) sources++;
    if (sources == 0) return false;
    if (sources > 1) {
        conflict = true;
        return false;
    }
    bool changed = false;
    for (int x : vertexVar)
        if (x >= 0 && undefinedValue(values[x])) {
            values[x] = Sat::LFalse;
            changed = true;
        }
    return changed;
}

}  // namespace

void Preprocessor::CompactClauses(const Sat::vec<lbool>& values, ClauseList& list, std::vector<bool>& used) {
    compactList(values, list, used);
}

void Preprocessor::Compact(const Sat::vec<lbool>& levelZero) {
    Quodrel::Instance& in = *ins;
    const int n = in.nVars;
    std::vector<lbool> values(n, Sat::LUndef);
    for (int v = 0; v < n && v < levelZero.size(); v++) values[v] = levelZero[v];

    std::vector<bool> used;
    bool twoSources = false;
    for (;;) {
        used.assign(n, false);
        compactList(values, in.clauses, used);
        compactList(values, in.learnts, used);
        bool more = applyUnitClauses(in.clauses, values);
        more = applyUnitClauses(in.learnts, values) || more;
        if (forPaths && in.allPairs) more = fixOtherSources(in.vertexVar, values, twoSources) || more;
        if (!more) break;
    }
    if (twoSources) in.unsat = true;
    for (const LitList& c : in.clauses)
        if (c.empty()) in.unsat = true;
    for (const LitList& c : in.learnts)
        if (c.empty()) in.unsat = true;

    std::vector<int> varMap(n, -1);
    std::vector<int> auxiliary;
    int next = 0;
    for (int v = 0; v < n; v++) {
        bool graph = v < static_cast<int>(in.isGraphVar.size()) && in.isGraphVar[v];
        if (used[v]) {
            if (graph)
                varMap[v] = next++;
            else
                auxiliary.push_back(v);
        } else if (graph && undefinedValue(values[v])) {
            // Free only when the input never mentioned it; one whose clauses
            // simplification removed is still an arc a path takes or not.
            if (forPaths && v < static_cast<int>(in.mentioned.size()) && in.mentioned[v])
                varMap[v] = next++;
            else
                in.nFreeVars++;
        }
    }
    in.nPVars = next;
    for (int v : auxiliary) varMap[v] = next++;
    in.nVars = next;
    in.isGraphVar.assign(in.nVars, false);
    for (int v = 0; v < in.nPVars; v++) in.isGraphVar[v] = true;
    if (!in.mentioned.empty()) {
        std::vector<char> mentioned(in.nVars, 0);
        for (int v = 0; v < n && v < static_cast<int>(in.mentioned.size()); v++)
            if (varMap[v] >= 0) mentioned[varMap[v]] = in.mentioned[v];
        in.mentioned.swap(mentioned);
    }

    RewriteClauses(in.clauses, varMap);
    RewriteClauses(in.learnts, varMap);

    if (in.allPairs) {
        for (int i = 0; i < static_cast<int>(in.vertexVar.size()); i++) {
            int x = in.vertexVar[i];
            if (x < 0) continue;
            lbool v = values[x];
            if (undefinedValue(v)) {
                in.vertexVar[i] = varMap[x];
            } else if (v == Sat::LFalse) {
                in.vertexVar[i] = -1;
            } else {
                in.source = i;
                in.allPairs = false;
                break;
            }
        }
    }

    for (int i = 0; i < static_cast<int>(in.edges.size()); i++) {
        Quodrel::Edge& e = in.edges[i];
        if (e.var < 0) continue;
        lbool v = values[e.var];
        if (undefinedValue(v)) {
            e.var = varMap[e.var];
        } else {
            in.fixedEdges.push_back(Sat::makeLit(i, v == Sat::LFalse));
            e.var = -1;
        }
    }

    in.units.clear();
    // Nothing is fixed in the new numbering.
    in.assigns.assign(in.nVars, Sat::LUndef);
}

void Preprocessor::RewriteClauses(ClauseList& list, const std::vector<int>& varMap) {
    for (LitList& c : list) {
        for (Lit& l : c) l = Sat::makeLit(varMap[Sat::var(l)], Sat::sign(l));
        std::sort(c.begin(), c.end());
    }
}

void Preprocessor::RewriteClauses(ClauseList& list, const std::vector<Lit>& litMap) {
    Quodrel::Instance& in = *ins;
    for (size_t i = 0; i < list.size();) {
        LitList& c = list[i];
        for (Lit& l : c) l = litMap[Sat::toInt(l)];
        kit::SortAndDedup(c);
        bool remove = false;
        if (c.size() == 1) {
            int v = Sat::var(c[0]);
            if (static_cast<int>(in.assigns.size()) <= v) in.assigns.resize(v + 1, Sat::LUndef);
            in.assigns[v] = lbool(static_cast<uint8_t>(Sat::sign(c[0])));
            in.units.push_back(c[0]);
            remove = true;
        } else {
            for (size_t k = 1; k < c.size() && !remove; k++)
                if (Sat::var(c[k]) == Sat::var(c[k - 1])) remove = true;
        }
        if (remove) {
            if (i + 1 != list.size()) list[i] = std::move(list.back());
            list.pop_back();
        } else {
            i++;
        }
    }
}

void Preprocessor::compactGraph() {
    Quodrel::Instance& in = *ins;
    const int nv = in.nVertices;
    std::vector<int> groupOf(nv, -1);
    std::vector<std::vector<int>> groups;
    std::vector<char> enteredByForced(nv, 0);

    for (Lit f : in.fixedEdges) {
        if (Sat::sign(f)) continue;
        const Quodrel::Edge& e = in.edges[Sat::var(f)];
        int u = e.from, w = e.to;
        in.maxPathLen--;
        enteredByForced[w] = 1;
        if (u == w) continue;  // a forced loop joins nothing
        int gu = groupOf[u], gw = groupOf[w];
        if (gu < 0 && gw < 0) {
            groupOf[u] = groupOf[w] = static_cast<int>(groups.size());
            groups.push_back({u, w});
        } else if (gu < 0) {
            groups[gw].push_back(u);
            groupOf[u] = gw;
        } else if (gw < 0) {
            groups[gu].push_back(w);
            groupOf[w] = gu;
        } else if (gu != gw) {
            for (int x : groups[gw]) {
                groups[gu].push_back(x);
                groupOf[x] = gu;
            }
            groups[gw].clear();
        }
        // Same group: the edge closes a cycle of forced edges.
    }

    auto rep = [&](int v) { return groupOf[v] < 0 ? v : groups[groupOf[v]][0]; };
    std::vector<int> newNum(nv, -1);
    int next = 0;
    auto number = [&](int v) {
        int r = rep(v);
        if (newNum[r] < 0) newNum[r] = next++;
        return newNum[r];
    };

    if (!in.allPairs && in.source >= 0 && in.source < nv) {
        newNum[rep(in.source)] = next++;
        in.source = 0;
    }

    std::vector<Quodrel::Edge> kept;
    for (const Quodrel::Edge& e : in.edges) {
        if (e.var < 0) continue;
        Quodrel::Edge ne;
        ne.var = e.var;
        ne.from = number(e.from);
        ne.to = number(e.to);
        kept.push_back(ne);
    }
    in.edges.swap(kept);
    in.nEdges = static_cast<int>(in.edges.size());

    if (!in.allPairs && in.target >= 0) in.target = in.target < nv ? newNum[rep(in.target)] : -1;

    if (in.allPairs) {
        // A vertex that can still be a source keeps a number even without
        // edges: as a source it is the one-vertex path. Within a group the
        // variable of a member that no forced edge enters is preferred (only
        // such a member can start a path through the group); failing that,
        // the lowest-numbered member with a variable.
        const int nvv = std::min(nv, static_cast<int>(in.vertexVar.size()));
        for (int i = 0; i < nvv; i++)
            if (in.vertexVar[i] >= 0) number(i);
        std::vector<int> vv(next, -1);
        std::vector<char> chosenEntered(next, 0);
        for (int i = 0; i < nvv; i++) {
            if (in.vertexVar[i] < 0) continue;
            int k = newNum[rep(i)];
            if (vv[k] < 0 || (chosenEntered[k] && !enteredByForced[i])) {
                vv[k] = in.vertexVar[i];
                chosenEntered[k] = enteredByForced[i];
            }
        }
        in.vertexVar.swap(vv);
    }
    in.nVertices = next;
}

}  // namespace Vantrel
