// Choosing the item order of the frontier counter.
//
// The counter's work at an item is proportional to the number of states,
// which grows with the frontier (each frontier vertex is untouched, full, or
// the end of a path fragment paired with another) and with each open side
// clause (satisfied or not yet). Narrow frontiers come from orders that
// sweep the graph: breadth-first layers from an end of the graph, or a greedy
// order that always places the vertex that grows the frontier least. The
// estimate sum_i base^F_i * kClauseFactor^C_i is a rough bound, good enough
// to rank orders and to compare with another engine after calibration; the
// bases (3 undirected, 4 directed) are the number of codes a frontier vertex
// mostly takes.
//
// An open clause splits only the states in which its status differs, and
// for most states it does not (a "not both" clause over two arcs is
// unsatisfied only where the first arc is on a fragment). Measured on grids
// 7 and 8 and random 40/80 graphs with 4 to 12 random clauses of two or
// three arcs, each open clause multiplied the transitions by about 1.5, not
// 2. With 2 the estimate of grid 8 was 61 times its transitions under 10
// "not both" clauses and 208 times under 12 clauses of three arcs (8.5 and
// 17 times with 1.5; 4 times without clauses), and the choice sent both to
// the graph engine, 13 to 15 times slower. The factor also ranks orders:
// with 2, on random 40/80 graphs with 6 clauses, orders that keep fewer
// clauses open won over ones with a narrower frontier that ran 2.4 to 2.8
// times faster.
//
// Cost: one evaluation is O(items log degree); the local search (swaps of
// neighbouring vertices) is capped at a few million item visits in all.
#include "frontier/FrontierOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quodrel {

namespace {

// kClauseFactor, the growth of the states per open side clause (see
// above), as log2.
const double kLogClauseFactor = std::log2(1.5);

// Graphs of at most this many vertices get the greedy orders from every
// vertex, not only from the ends and two far vertices.
const size_t kEveryRootVertices = 100;

struct Evaluation {
    double cost = std::numeric_limits<double>::infinity();
    int maxFrontier = 0;
    int maxOpen = 0;
};

class Planner {
public:
    explicit Planner(const FrontierInput& in) : in(in) {
        n = in.nVertices;
        size_t nn = static_cast<size_t>(n);
        incident.assign(nn, {});
        nbrs.assign(nn, {});
        for (size_t i = 0; i < in.items.size(); i++) {
            const FrontierItem& it = in.items[i];
            incident[static_cast<size_t>(it.u)].push_back(static_cast<int>(i));
            incident[static_cast<size_t>(it.v)].push_back(static_cast<int>(i));
            nbrs[static_cast<size_t>(it.u)].push_back(it.v);
            nbrs[static_cast<size_t>(it.v)].push_back(it.u);
        }
        for (auto& l : nbrs) {
            std::sort(l.begin(), l.end());
            l.erase(std::unique(l.begin(), l.end()), l.end());
        }
        for (int v = 0; v < n; v++)
            if (!incident[static_cast<size_t>(v)].empty()) used.push_back(v);
        logBase = in.undirected ? std::log2(3.0) : 2.0;
        pos.assign(nn, -1);
        clauseItems.resize(in.clauses.size());
        for (size_t c = 0; c < in.clauses.size(); c++)
            for (int l : in.clauses[c]) clauseItems[c].push_back((l > 0 ? l : -l) - 1);
    }

    // The item order of a vertex order, and its cost.
    Evaluation evaluate(const std::vector<int>& order, std::vector<int>* items) {
        for (size_t i = 0; i < order.size(); i++) pos[static_cast<size_t>(order[i])] = static_cast<int>(i);
        itemOrder.clear();
        for (int w : order) {
            size_t first = itemOrder.size();
            for (int e : incident[static_cast<size_t>(w)]) {
                const FrontierItem& it = in.items[static_cast<size_t>(e)];
                int other = it.u == w ? it.v : it.u;
                if (pos[static_cast<size_t>(other)] < pos[static_cast<size_t>(w)]) itemOrder.push_back(e);
            }
            std::sort(itemOrder.begin() + static_cast<long>(first), itemOrder.end(), [&](int a, int b) {
                const FrontierItem& x = in.items[static_cast<size_t>(a)];
                const FrontierItem& y = in.items[static_cast<size_t>(b)];
                int px = pos[static_cast<size_t>(x.u == w ? x.v : x.u)], py = pos[static_cast<size_t>(y.u == w ? y.v : y.u)];
                return px != py ? px < py : a < b;
            });
        }
        work += itemOrder.size() + order.size();
        size_t m = itemOrder.size();
        itemPos.assign(in.items.size(), 0);
        for (size_t i = 0; i < m; i++) itemPos[static_cast<size_t>(itemOrder[i])] = static_cast<int>(i);
        diff.assign(m + 1, 0);
        cdiff.assign(m + 1, 0);
        for (int v : used) {
            int lo = std::numeric_limits<int>::max(), hi = -1;
            for (int e : incident[static_cast<size_t>(v)]) {
                lo = std::min(lo, itemPos[static_cast<size_t>(e)]);
                hi = std::max(hi, itemPos[static_cast<size_t>(e)]);
            }
            diff[static_cast<size_t>(lo)]++;
            diff[static_cast<size_t>(hi) + 1]--;
        }
        for (const std::vector<int>& c : clauseItems) {
            int lo = std::numeric_limits<int>::max(), hi = -1;
            for (int e : c) {
                lo = std::min(lo, itemPos[static_cast<size_t>(e)]);
                hi = std::max(hi, itemPos[static_cast<size_t>(e)]);
            }
            cdiff[static_cast<size_t>(lo)]++;
            cdiff[static_cast<size_t>(hi) + 1]--;
        }
        Evaluation ev;
        ev.cost = 0;
        int f = 0, c = 0;
        for (size_t i = 0; i < m; i++) {
            f += diff[i];
            c += cdiff[i];
            ev.maxFrontier = std::max(ev.maxFrontier, f);
            ev.maxOpen = std::max(ev.maxOpen, c);
            ev.cost += std::exp2(f * logBase + c * kLogClauseFactor);
        }
        if (items) *items = itemOrder;
        return ev;
    }

    std::vector<int> bfs(int root) {
        std::vector<int> order;
        std::vector<char> seen(static_cast<size_t>(n), 0);
        std::vector<int> roots(1, root);
        roots.insert(roots.end(), used.begin(), used.end());
        for (int r : roots) {
            if (seen[static_cast<size_t>(r)]) continue;
            seen[static_cast<size_t>(r)] = 1;
            size_t head = order.size();
            order.push_back(r);
            while (head < order.size()) {
                int x = order[head++];
                for (int y : nbrs[static_cast<size_t>(x)])
                    if (!seen[static_cast<size_t>(y)]) {
                        seen[static_cast<size_t>(y)] = 1;
                        order.push_back(y);
                    }
            }
        }
        return order;
    }

    // Places next the vertex that grows the frontier least, then, by
    // `rim`, the one with the fewest unplaced neighbours (a sweep that
    // follows the rim of the graph, as a row does on grids and king
    // graphs) or else the one with the most placed neighbours, then the
    // nearest to the root.
    std::vector<int> greedy(int root, bool rim = false) {
        std::vector<int> dist(static_cast<size_t>(n), std::numeric_limits<int>::max());
        {
            std::vector<int> q(1, root);
            dist[static_cast<size_t>(root)] = 0;
            for (size_t h = 0; h < q.size(); h++)
                for (int y : nbrs[static_cast<size_t>(q[h])])
                    if (dist[static_cast<size_t>(y)] == std::numeric_limits<int>::max()) {
                        dist[static_cast<size_t>(y)] = dist[static_cast<size_t>(q[h])] + 1;
                        q.push_back(y);
                    }
        }
        std::vector<int> unplacedNbrs(static_cast<size_t>(n)), placedNbrs(static_cast<size_t>(n), 0);
        std::vector<char> placed(static_cast<size_t>(n), 0), cand(static_cast<size_t>(n), 0);
        for (int v : used) unplacedNbrs[static_cast<size_t>(v)] = static_cast<int>(nbrs[static_cast<size_t>(v)].size());
        std::vector<int> order, cands;
        while (order.size() < used.size()) {
            int best = -1;
            long bestKey[3] = {0, 0, 0};
            if (cands.empty()) {
                for (int v : used)
                    if (!placed[static_cast<size_t>(v)] &&
                        (best < 0 || dist[static_cast<size_t>(v)] < dist[static_cast<size_t>(best)]))
                        best = v;
            } else {
                for (int v : cands) {
                    size_t vv = static_cast<size_t>(v);
                    long delta = unplacedNbrs[vv] > 0 ? 1 : 0;
                    for (int y : nbrs[vv])
                        if (placed[static_cast<size_t>(y)] && unplacedNbrs[static_cast<size_t>(y)] == 1) delta--;
                    long key[3] = {delta, rim ? unplacedNbrs[vv] : -placedNbrs[vv], dist[vv]};
                    if (best < 0 || std::lexicographical_compare(key, key + 3, bestKey, bestKey + 3)) {
                        best = v;
                        std::copy(key, key + 3, bestKey);
                    }
                }
            }
            size_t bb = static_cast<size_t>(best);
            placed[bb] = 1;
            order.push_back(best);
            for (int y : nbrs[bb]) {
                unplacedNbrs[static_cast<size_t>(y)]--;
                placedNbrs[static_cast<size_t>(y)]++;
                if (!placed[static_cast<size_t>(y)] && !cand[static_cast<size_t>(y)]) {
                    cand[static_cast<size_t>(y)] = 1;
                    cands.push_back(y);
                }
            }
            cands.erase(std::remove(cands.begin(), cands.end(), best), cands.end());
        }
        return order;
    }

    int farthest(int root) {
        // The last vertex reached breadth-first in root's component.
        std::vector<char> seen(static_cast<size_t>(n), 0);
        std::vector<int> q(1, root);
        seen[static_cast<size_t>(root)] = 1;
        for (size_t h = 0; h < q.size(); h++)
            for (int y : nbrs[static_cast<size_t>(q[h])])
                if (!seen[static_cast<size_t>(y)]) {
                    seen[static_cast<size_t>(y)] = 1;
                    q.push_back(y);
                }
        return q.back();
    }

    const FrontierInput& in;
    int n = 0;
    std::vector<std::vector<int>> incident, nbrs, clauseItems;
    std::vector<int> used, pos, itemOrder, itemPos, diff, cdiff;
    double logBase = 2;
    size_t work = 0;
};

}  // namespace

FrontierPlan planFrontier(FrontierInput input, bool quick) {
    FrontierPlan plan;
    plan.input = std::move(input);
    const FrontierInput& in = plan.input;
    if (in.infeasible || in.maxLen < 1 || in.items.empty()) {
        plan.heuristic = "none";
        return plan;
    }
    Planner pl(in);
    std::vector<int> roots;
    for (int v : pl.used)
        if (in.mustUse[static_cast<size_t>(v)]) roots.push_back(v);
    int far1 = pl.farthest(roots.empty() ? pl.used[0] : roots[0]);
    int far2 = pl.farthest(far1);
    roots.push_back(far1);
    roots.push_back(far2);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());

    std::vector<int> best;
    Evaluation bestEv;
    auto consider = [&](std::vector<int> order, const std::string& name) {
        Evaluation ev = pl.evaluate(order, nullptr);
        if (best.empty() || ev.cost < bestEv.cost ||
            (ev.cost == bestEv.cost && ev.maxFrontier < bestEv.maxFrontier)) {
            best = std::move(order);
            bestEv = ev;
            plan.heuristic = name;
        }
    };
    if (quick) roots.resize(1);
    const bool greedyAffordable = pl.used.size() <= 3000 && !quick;
    // Small graphs: the greedy orders from every vertex.
    if (!quick && pl.used.size() <= kEveryRootVertices) roots = pl.used;
    for (int r : roots) {
        std::string at = " from " + std::to_string(r + 1);
        std::vector<int> o = pl.bfs(r);
        consider(o, "breadth-first" + at);
        std::reverse(o.begin(), o.end());
        consider(o, "reversed breadth-first" + at);
        if (greedyAffordable) {
            o = pl.greedy(r);
            consider(o, "greedy" + at);
            std::reverse(o.begin(), o.end());
            consider(o, "reversed greedy" + at);
            o = pl.greedy(r, true);
            consider(o, "rim greedy" + at);
            std::reverse(o.begin(), o.end());
            consider(o, "reversed rim greedy" + at);
        }
    }
    // Local search: swap neighbouring vertices while that lowers the cost.
    const size_t budget = quick ? 0 : 4000000;
    bool improved = true, swapped = false;
    while (improved && pl.work < budget) {
        improved = false;
        for (size_t i = 0; i + 1 < best.size() && pl.work < budget; i++) {
            std::swap(best[i], best[i + 1]);
            Evaluation ev = pl.evaluate(best, nullptr);
            if (ev.cost < bestEv.cost * (1 - 1e-9)) {
                bestEv = ev;
                improved = swapped = true;
            } else {
                std::swap(best[i], best[i + 1]);
            }
        }
    }
    if (swapped) plan.heuristic += ", improved by swaps";
    Evaluation ev = pl.evaluate(best, &plan.itemOrder);
    plan.vertexOrder = best;
    plan.maxFrontier = ev.maxFrontier;
    plan.maxOpenClauses = ev.maxOpen;
    int width = 1;
    if (in.maxLen < in.liveVertices - 1) width = in.maxLen + 1;
    plan.cost = ev.cost * width;
    return plan;
}

FrontierPlan estimateFrontierCost(const PathProblem& p) { return planFrontier(makeFrontierInput(p)); }

}  // namespace Quodrel
