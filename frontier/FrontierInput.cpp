// Folding a PathProblem into the frontier counter's input.
//
// Every arc gets a value: true (a prefix arc), false (removed, a self-loop,
// touching a vertex the prefix has used up, entering the start, leaving the
// target) or free. An arc is false here only when no counted path can use it,
// so clauses may be simplified with these values: a clause with a true
// literal is dropped, false literals are removed, an empty clause leaves no
// path. The paths that use no free arc are counted directly: all free arcs
// false must then satisfy every remaining clause, that is, each must hold a
// negative literal.
//
// Undirected items: a directed simple path never uses both u -> v and v -> u,
// so when every free pair is symmetric (m(u -> v) = m(v -> u)) the directed
// paths are the undirected ones, each oriented from its start, weighted by
// the product of its edge multiplicities. Pairs at a vertex that can only be
// the start (or only the end) need no symmetry: their other direction is
// already false. Side clauses name single arcs, so they keep the directed
// form.
#include "frontier/FrontierInput.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Quodrel {

namespace {

// The vertices a path with items can visit: those of the start's component
// of the item graph (of the largest component when any vertex may start).
// A bound of at least that many arcs minus one binds nothing.
int reachableVertices(const FrontierInput& in, int start) {
    std::vector<int> parent(static_cast<size_t>(in.nVertices));
    for (int v = 0; v < in.nVertices; v++) parent[static_cast<size_t>(v)] = v;
    auto find = [&](int v) {
        while (parent[static_cast<size_t>(v)] != v) v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    std::vector<char> touched(static_cast<size_t>(in.nVertices), 0);
    for (const FrontierItem& it : in.items) {
        touched[static_cast<size_t>(it.u)] = touched[static_cast<size_t>(it.v)] = 1;
        parent[static_cast<size_t>(find(it.u))] = find(it.v);
    }
    std::vector<int> size(static_cast<size_t>(in.nVertices), 0);
    int best = 0;
    for (int v = 0; v < in.nVertices; v++)
        if (touched[static_cast<size_t>(v)]) best = std::max(best, ++size[static_cast<size_t>(find(v))]);
    if (start >= 0) return touched[static_cast<size_t>(start)] ? size[static_cast<size_t>(find(start))] : 0;
    return best;
}

// What the fold knows of the problem on its way.
struct Fold {
    const PathProblem& p;
    const int n;
    const size_t m;
    std::vector<int> pre;       // the prefix's vertices from its start
    std::vector<char> arcTrue;  // the prefix's arcs
    int start = -1, target = -1;
    std::vector<char> gone;   // vertices the prefix has used up (all of it but its end)
    bool finished = false;    // the fixed part is the whole path
    std::vector<char> value;  // per arc: 1 true, 0 false, 2 free
    std::vector<std::vector<int>> clauses;  // side clauses over free arcs
    bool allFalseOk = true;                 // all free arcs false satisfy every clause

    explicit Fold(const PathProblem& problem)
        : p(problem), n(problem.nVertices), m(problem.arcFrom.size()), arcTrue(m, 0) {}
    bool validVertex(int v) const { return v >= 0 && v < n; }
};

// The prefix: its vertices from its start; each arc must leave where the
// previous one entered, visit a new vertex and not be removed. False when
// no path has it.
bool foldPrefix(Fold& f) {
    const PathProblem& p = f.p;
    if (p.prefixStart < 0) return true;
    if (!f.validVertex(p.prefixStart) || (!p.allPairs && p.prefixStart != p.source)) return false;
    std::vector<int>& pre = f.pre;
    pre.push_back(p.prefixStart);
    std::vector<char> seen(static_cast<size_t>(f.n), 0);
    seen[static_cast<size_t>(p.prefixStart)] = 1;
    for (int a : p.prefixArcs) {
        if (a < 0 || static_cast<size_t>(a) >= f.m || p.arcFrom[static_cast<size_t>(a)] != pre.back() ||
            (!p.arcRemoved.empty() && p.arcRemoved[static_cast<size_t>(a)]))
            return false;
        int w = p.arcTo[static_cast<size_t>(a)];
        if (!f.validVertex(w) || seen[static_cast<size_t>(w)]) return false;
        seen[static_cast<size_t>(w)] = 1;
        f.arcTrue[static_cast<size_t>(a)] = 1;
        pre.push_back(w);
    }
    for (size_t i = 0; i + 1 < pre.size(); i++)
        if (!p.allPairs && pre[i] == p.target) return false;  // the path would end there
    return true;
}

// Where the path goes on from, which vertices are gone, and every arc's value.
void setArcValues(Fold& f) {
    const PathProblem& p = f.p;
    f.start = !f.pre.empty() ? f.pre.back() : (p.allPairs ? -1 : p.source);
    f.target = p.allPairs ? -1 : p.target;
    f.gone.assign(static_cast<size_t>(f.n), 0);
    for (size_t i = 0; i + 1 < f.pre.size(); i++) f.gone[static_cast<size_t>(f.pre[i])] = 1;
    f.finished = !p.allPairs && f.start == f.target;
    f.value.assign(f.m, 2);
    for (size_t a = 0; a < f.m; a++) {
        int u = p.arcFrom[a], v = p.arcTo[a];
        if (f.arcTrue[a]) {
            f.value[a] = 1;
            continue;
        }
        bool dead = !f.validVertex(u) || !f.validVertex(v) || u == v || (!p.arcRemoved.empty() && p.arcRemoved[a]) ||
                    f.finished;
        if (!dead) dead = f.gone[static_cast<size_t>(u)] || f.gone[static_cast<size_t>(v)] || v == f.start || u == f.target;
        f.value[a] = dead ? 0 : 2;
    }
}

// The side clauses over free arcs. False when one is left empty.
bool simplifyClauses(Fold& f) {
    for (const std::vector<int>& c : f.p.sideClauses) {
        std::vector<int> lits;
        bool sat = false;
        for (int l : c) {
            long long a = l > 0 ? static_cast<long long>(l) - 1 : -static_cast<long long>(l) - 1;
            int val = (l == 0 || a >= static_cast<long long>(f.m)) ? 0 : f.value[static_cast<size_t>(a)];
            if (val == 2) {
                lits.push_back(l);
                continue;
            }
            if ((val == 1) == (l > 0)) sat = true;
        }
        if (sat) continue;
        std::sort(lits.begin(), lits.end());
        lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
        for (size_t i = 0; i + 1 < lits.size() && !sat; i++)
            if (std::find(lits.begin(), lits.end(), -lits[i]) != lits.end()) sat = true;
        if (sat) continue;
        if (lits.empty()) return false;
        bool hasNeg = false;
        for (int l : lits) hasNeg |= l < 0;
        f.allFalseOk &= hasNeg;
        f.clauses.push_back(lits);
    }
    return true;
}

// The paths without a free arc.
uint64_t countFixedPaths(const Fold& f) {
    const PathProblem& p = f.p;
    if (!f.allFalseOk) return 0;
    if (!p.allPairs) return f.finished ? 1 : 0;
    if (!f.pre.empty()) return 1;
    uint64_t paths = 0;
    for (int v = 0; v < f.n; v++)
        if (p.sourceAllowed.empty() || p.sourceAllowed[static_cast<size_t>(v)]) paths++;
    return paths;
}

void setVertexRoles(const Fold& f, FrontierInput& in) {
    const PathProblem& p = f.p;
    const int start = f.start, target = f.target;
    const size_t nn = static_cast<size_t>(f.n);
    in.canStart.assign(nn, 0);
    in.canEnd.assign(nn, 0);
    in.mustUse.assign(nn, 0);
    in.endType.assign(nn, FrontierInput::kNoEnd);
    in.maxDeg.assign(nn, 2);
    for (int v = 0; v < f.n; v++) {
        if (f.gone[static_cast<size_t>(v)]) continue;
        in.liveVertices++;
        size_t vv = static_cast<size_t>(v);
        if (!p.allPairs) {
            in.canStart[vv] = v == start;
            in.canEnd[vv] = v == target;
            in.mustUse[vv] = v == start || v == target;
            if (v == start) in.endType[vv] = FrontierInput::kEndA;
            if (v == target) in.endType[vv] = FrontierInput::kEndB;
            if (v == start || v == target) in.maxDeg[vv] = 1;
        } else if (start >= 0) {
            in.canStart[vv] = v == start;
            in.canEnd[vv] = 1;
            in.mustUse[vv] = v == start;
            in.endType[vv] = v == start ? FrontierInput::kEndA : FrontierInput::kEndB;
            if (v == start) in.maxDeg[vv] = 1;
        } else {
            bool allowed = p.sourceAllowed.empty() || p.sourceAllowed[vv];
            in.canStart[vv] = allowed;
            in.canEnd[vv] = 1;
            in.endType[vv] = allowed ? FrontierInput::kEndA : FrontierInput::kEndB;
        }
    }
}

// The free arcs as undirected items, when no clause is left and every free
// pair away from the start and the target is symmetric. False (and no item)
// otherwise.
bool makeUndirectedItems(const Fold& f, FrontierInput& in) {
    const PathProblem& p = f.p;
    std::map<std::pair<int, int>, std::pair<uint32_t, uint32_t>> pairs;  // (min, max) -> (m(min->max), m(max->min))
    for (size_t a = 0; a < f.m; a++) {
        if (f.value[a] != 2) continue;
        int u = p.arcFrom[a], v = p.arcTo[a];
        auto& c = pairs[{std::min(u, v), std::max(u, v)}];
        (u < v ? c.first : c.second)++;
    }
    bool undirected = f.clauses.empty();
    for (const auto& e : pairs) {
        if (!undirected) break;
        int u = e.first.first, v = e.first.second;
        bool oriented = u == f.start || v == f.start || u == f.target || v == f.target;
        if (!oriented && e.second.first != e.second.second) undirected = false;
    }
    if (!undirected) return false;
    for (const auto& e : pairs) {
        FrontierItem it;
        it.u = e.first.first;
        it.v = e.first.second;
        // At an oriented pair one direction is false already.
        it.mult = std::max(e.second.first, e.second.second);
        in.items.push_back(it);
    }
    return true;
}

// Directed: arcs named by a clause are items of their own; the other
// parallel arcs are merged. The clauses are rewritten over the items.
void makeDirectedItems(Fold& f, FrontierInput& in) {
    const PathProblem& p = f.p;
    std::vector<char> named(f.m, 0);
    for (const std::vector<int>& c : f.clauses)
        for (int l : c) named[static_cast<size_t>((l > 0 ? l : -l) - 1)] = 1;
    std::map<std::pair<int, int>, int> merged;  // (u, v) -> item
    std::vector<int> itemOf(f.m, -1);
    for (size_t a = 0; a < f.m; a++) {
        if (f.value[a] != 2) continue;
        int u = p.arcFrom[a], v = p.arcTo[a];
        if (!named[a]) {
            auto it = merged.find({u, v});
            if (it != merged.end()) {
                in.items[static_cast<size_t>(it->second)].mult++;
                continue;
            }
            merged[{u, v}] = static_cast<int>(in.items.size());
        }
        itemOf[a] = static_cast<int>(in.items.size());
        FrontierItem item;
        item.u = u;
        item.v = v;
        in.items.push_back(item);
    }
    for (std::vector<int>& c : f.clauses) {
        for (int& l : c) {
            int item = itemOf[static_cast<size_t>((l > 0 ? l : -l) - 1)];
            l = l > 0 ? item + 1 : -(item + 1);
        }
        in.clauses.push_back(c);
    }
}

}  // namespace

FrontierInput makeFrontierInput(const PathProblem& p) {
    FrontierInput in;
    in.nVertices = p.nVertices;
    in.allPairs = p.allPairs;
    Fold f(p);
    auto infeasible = [&in]() {
        in.infeasible = true;
        return in;
    };
    if (f.n <= 0) return infeasible();
    if (!p.allPairs && (!f.validVertex(p.source) || !f.validVertex(p.target))) return infeasible();
    if (!foldPrefix(f)) return infeasible();
    const int prefixLen = f.pre.empty() ? 0 : static_cast<int>(f.pre.size()) - 1;
    if (p.maxLen < prefixLen || p.maxLen < 0) return infeasible();
    if (p.allPairs && !f.pre.empty() && !p.sourceAllowed.empty() && !p.sourceAllowed[static_cast<size_t>(f.pre[0])])
        return infeasible();
    in.lengthOffset = prefixLen;
    in.maxLen = p.maxLen - prefixLen;

    setArcValues(f);
    if (!simplifyClauses(f)) return infeasible();
    in.fixedPaths = countFixedPaths(f);
    if (f.finished) in.maxLen = 0;
    setVertexRoles(f, in);
    if (in.maxLen < 1) return in;

    in.undirected = makeUndirectedItems(f, in);
    if (!in.undirected) makeDirectedItems(f, in);
    in.liveVertices = reachableVertices(in, f.start);
    return in;
}

}  // namespace Quodrel
