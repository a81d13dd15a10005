// Splitting a single-source path problem into the blocks of its route.
//
// Why it is sound. Take the underlying undirected graph of the arcs a path
// may use (not removed, no self-loop, none into s or out of t). Any simple
// path from s to t, directed or not, runs through the blocks on the
// block-cut tree path from s to t in order, entering block i at its entry
// (s, or the cut vertex it shares with block i - 1) and leaving at its exit;
// between them it stays in block i, since leaving the block means passing a
// cut vertex it cannot come back through. Blocks share only those cut
// vertices, so any choice of one simple entry-exit segment per block joins
// into a simple s-t path, and every path arises once: the count is the
// product. Under a bound L the lengths add up, so it is the convolution
// truncated at L; a segment longer than L minus the other blocks' shortest
// crossings is in no counted path, which bounds each block on its own.
//
// Distance cuts: an arc u -> v is on a path of at most `bound` arcs from
// entry to exit only when d(entry, u) + 1 + d(v, exit) <= bound with
// breadth-first distances inside the block (a lower bound on any path's
// use of it). Dropping the others may disconnect a block into smaller ones,
// so splitting and cutting repeat until no arc goes.
//
// Side clauses: a clause over the arcs of one block is decided within it;
// one over arcs of several blocks ties them, and the blocks from its first
// to its last are counted as one piece. A clause none of whose arcs is
// usable is given to the first piece, which sees its arcs false.
//
// Cost: O(n + m) per round, a few rounds; the pieces' problems are copies
// of the arc lists, one per piece.
#include "frontier/FrontierBlocks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace Quodrel {

namespace {

constexpr int kFar = std::numeric_limits<int>::max() / 4;

// The problem as the split sees it: the start after the prefix, the bound
// left, the arcs a path may use and the clauses left.
struct Folded {
    int n = 0;
    size_t m = 0;
    int start = 0, target = 0;
    int lengthOffset = 0, maxLen = 0;
    std::vector<char> usable;               // per arc
    std::vector<std::vector<int>> clauses;  // literals +-(arc + 1)
};

bool validVertex(const PathProblem& p, int v) { return v >= 0 && v < p.nVertices; }

// The fold of the prefix and the usable arcs; a non-empty reason when the
// problem is to be counted whole.
std::string fold(const PathProblem& p, Folded& f) {
    if (p.allPairs) return "all pairs";
    if (!p.sideTables.empty()) return "side tables";
    if (p.nVertices <= 0 || !validVertex(p, p.source) || !validVertex(p, p.target)) return "no valid source and target";
    f.n = p.nVertices;
    f.m = p.arcFrom.size();
    if (p.arcTo.size() != f.m || (!p.arcRemoved.empty() && p.arcRemoved.size() != f.m)) return "malformed arcs";
    std::vector<char> gone(static_cast<size_t>(f.n), 0), prefixArc(f.m, 0);
    int at = p.source;
    if (p.prefixStart >= 0) {
        if (p.prefixStart != p.source) return "a prefix away from the source";
        std::vector<char> seen(static_cast<size_t>(f.n), 0);
        seen[static_cast<size_t>(at)] = 1;
        for (int a : p.prefixArcs) {
            if (at == p.target) return "a prefix through the target";
            if (a < 0 || static_cast<size_t>(a) >= f.m || p.arcFrom[static_cast<size_t>(a)] != at ||
                (!p.arcRemoved.empty() && p.arcRemoved[static_cast<size_t>(a)]))
                return "a prefix that does not follow on";
            const int w = p.arcTo[static_cast<size_t>(a)];
            if (!validVertex(p, w) || seen[static_cast<size_t>(w)]) return "a prefix that does not follow on";
            seen[static_cast<size_t>(w)] = 1;
            gone[static_cast<size_t>(at)] = 1;
            prefixArc[static_cast<size_t>(a)] = 1;
            at = w;
        }
        f.lengthOffset = static_cast<int>(p.prefixArcs.size());
    }
    if (at == p.target) return "s = t";
    if (p.maxLen < f.lengthOffset) return "a bound shorter than the prefix";
    f.start = at;
    f.target = p.target;
    f.maxLen = p.maxLen - f.lengthOffset;
    f.usable.assign(f.m, 0);
    for (size_t a = 0; a < f.m; a++) {
        const int u = p.arcFrom[a], v = p.arcTo[a];
        if (!validVertex(p, u) || !validVertex(p, v) || u == v) continue;
        if (!p.arcRemoved.empty() && p.arcRemoved[a]) continue;
        if (gone[static_cast<size_t>(u)] || gone[static_cast<size_t>(v)] || v == f.start || u == f.target) continue;
        f.usable[a] = 1;
    }
    // The prefix's arcs are true: a clause naming one positively holds, a
    // negative literal of one is false.
    for (const std::vector<int>& c : p.sideClauses) {
        std::vector<int> lits;
        bool holds = false;
        for (int l : c) {
            const long long a = l > 0 ? static_cast<long long>(l) - 1 : -static_cast<long long>(l) - 1;
            const bool onPrefix = l != 0 && a < static_cast<long long>(f.m) && prefixArc[static_cast<size_t>(a)];
            if (onPrefix && l > 0) holds = true;
            if (!onPrefix) lits.push_back(l);
        }
        if (holds) continue;
        if (lits.empty()) return "a prefix that contradicts a side clause";
        f.clauses.push_back(lits);
    }
    return "";
}

// The arc index of a literal, or -1 when it names no arc.
long long litArc(int l, size_t m) {
    if (l == 0) return -1;
    const long long a = l > 0 ? static_cast<long long>(l) - 1 : -static_cast<long long>(l) - 1;
    return a < static_cast<long long>(m) ? a : -1;
}

// The biconnected blocks of the underlying undirected graph of the usable
// arcs, as a block number per arc (-1: not usable), for the component of
// `root` (arcs elsewhere get -1). Iterative Hopcroft-Tarjan over edges.
std::vector<int> arcBlocks(const PathProblem& p, const Folded& f, int root, int& nBlocks) {
    const size_t nn = static_cast<size_t>(f.n);
    // Adjacency over the usable arcs; an arc is an undirected edge.
    std::vector<std::vector<std::pair<int, int>>> adj(nn);  // (neighbour, arc)
    for (size_t a = 0; a < f.m; a++)
        if (f.usable[a]) {
            adj[static_cast<size_t>(p.arcFrom[a])].push_back({p.arcTo[a], static_cast<int>(a)});
            adj[static_cast<size_t>(p.arcTo[a])].push_back({p.arcFrom[a], static_cast<int>(a)});
        }
    std::vector<int> block(f.m, -1), disc(nn, -1), low(nn, 0), parentArc(nn, -1);
    std::vector<size_t> next(nn, 0);
    std::vector<int> arcStack, stack;
    int time = 0;
    nBlocks = 0;
    disc[static_cast<size_t>(root)] = low[static_cast<size_t>(root)] = time++;
    stack.push_back(root);
    while (!stack.empty()) {
        const int x = stack.back();
        const size_t xx = static_cast<size_t>(x);
        if (next[xx] < adj[xx].size()) {
            const std::pair<int, int> e = adj[xx][next[xx]++];
            const int y = e.first, a = e.second;
            if (a == parentArc[xx]) continue;
            const size_t yy = static_cast<size_t>(y);
            if (disc[yy] < 0) {
                arcStack.push_back(a);
                parentArc[yy] = a;
                disc[yy] = low[yy] = time++;
                stack.push_back(y);
            } else if (disc[yy] < disc[xx]) {
                arcStack.push_back(a);  // a back edge (or a parallel arc to the parent)
                low[xx] = std::min(low[xx], disc[yy]);
            }
            continue;
        }
        stack.pop_back();
        if (stack.empty()) break;
        const int w = stack.back();
        const size_t ww = static_cast<size_t>(w);
        low[ww] = std::min(low[ww], low[xx]);
        if (low[xx] >= disc[ww]) {
            // w separates x's subtree: the arcs pushed since the tree arc w-x form a block.
            const int treeArc = parentArc[xx];
            while (true) {
                const int a = arcStack.back();
                arcStack.pop_back();
                block[static_cast<size_t>(a)] = nBlocks;
                if (a == treeArc) break;
            }
            nBlocks++;
        }
    }
    return block;
}

// Breadth-first distances over the usable arcs of `inPiece`, forward from
// `from` or, `backward`, to it.
std::vector<int> distances(const PathProblem& p, const std::vector<char>& inPiece, int from, bool backward, int n) {
    std::vector<std::vector<int>> out(static_cast<size_t>(n));
    for (size_t a = 0; a < inPiece.size(); a++)
        if (inPiece[a]) {
            if (backward) out[static_cast<size_t>(p.arcTo[a])].push_back(p.arcFrom[a]);
            else out[static_cast<size_t>(p.arcFrom[a])].push_back(p.arcTo[a]);
        }
    std::vector<int> d(static_cast<size_t>(n), kFar);
    std::vector<int> q(1, from);
    d[static_cast<size_t>(from)] = 0;
    for (size_t h = 0; h < q.size(); h++)
        for (int y : out[static_cast<size_t>(q[h])])
            if (d[static_cast<size_t>(y)] == kFar) {
                d[static_cast<size_t>(y)] = d[static_cast<size_t>(q[h])] + 1;
                q.push_back(y);
            }
    return d;
}

// The route's blocks from start to target, in order, with their entries and
// exits; empty when the target is not reached.
struct Route {
    std::vector<int> blockOf;  // per arc: the route position of its block, -1 off the route
    std::vector<int> entry, exit;
};

Route findRoute(const PathProblem& p, const Folded& f) {
    Route r;
    int nBlocks = 0;
    const std::vector<int> block = arcBlocks(p, f, f.start, nBlocks);
    // An undirected path from start to target over the usable arcs: the
    // blocks of its arcs, consecutive repeats merged, are the route.
    const size_t nn = static_cast<size_t>(f.n);
    std::vector<std::vector<std::pair<int, int>>> adj(nn);
    for (size_t a = 0; a < f.m; a++)
        if (block[a] >= 0) {
            adj[static_cast<size_t>(p.arcFrom[a])].push_back({p.arcTo[a], static_cast<int>(a)});
            adj[static_cast<size_t>(p.arcTo[a])].push_back({p.arcFrom[a], static_cast<int>(a)});
        }
    std::vector<int> viaArc(nn, -2), q(1, f.start);
    viaArc[static_cast<size_t>(f.start)] = -1;
    for (size_t h = 0; h < q.size(); h++)
        for (const std::pair<int, int>& e : adj[static_cast<size_t>(q[h])])
            if (viaArc[static_cast<size_t>(e.first)] == -2) {
                viaArc[static_cast<size_t>(e.first)] = e.second;
                q.push_back(e.first);
            }
    if (viaArc[static_cast<size_t>(f.target)] == -2) return r;
    std::vector<int> blocks, cuts;  // from the target back
    int v = f.target;
    while (v != f.start) {
        const int a = viaArc[static_cast<size_t>(v)];
        const int b = block[static_cast<size_t>(a)];
        if (blocks.empty() || blocks.back() != b) {
            blocks.push_back(b);
            cuts.push_back(v);  // the block's exit
        }
        v = p.arcFrom[static_cast<size_t>(a)] == v ? p.arcTo[static_cast<size_t>(a)] : p.arcFrom[static_cast<size_t>(a)];
    }
    std::reverse(blocks.begin(), blocks.end());
    std::reverse(cuts.begin(), cuts.end());
    std::vector<int> position(static_cast<size_t>(nBlocks), -1);
    for (size_t i = 0; i < blocks.size(); i++) position[static_cast<size_t>(blocks[i])] = static_cast<int>(i);
    r.blockOf.assign(f.m, -1);
    for (size_t a = 0; a < f.m; a++)
        if (block[a] >= 0) r.blockOf[a] = position[static_cast<size_t>(block[a])];
    for (size_t i = 0; i < blocks.size(); i++) {
        r.entry.push_back(i == 0 ? f.start : cuts[i - 1]);
        r.exit.push_back(cuts[i]);
    }
    return r;
}

// One round: the route, each block's shortest crossing and bound, and the
// distance cut of the arcs. False when no path fits (noPath); `changed`
// when an arc was dropped.
bool cutRound(const PathProblem& p, Folded& f, Route& r, std::vector<int>& minCross, uint64_t& dropped,
              bool& changed, const FrontierSplitFaults& faults) {
    changed = false;
    r = findRoute(p, f);
    if (r.entry.empty()) return false;
    const size_t k = r.entry.size();
    for (size_t a = 0; a < f.m; a++)
        if (f.usable[a] && r.blockOf[a] < 0) {
            f.usable[a] = 0;  // off the route
            dropped++;
        }
    std::vector<std::vector<char>> inBlock(k, std::vector<char>(f.m, 0));
    for (size_t a = 0; a < f.m; a++)
        if (f.usable[a]) inBlock[static_cast<size_t>(r.blockOf[a])][a] = 1;
    std::vector<std::vector<int>> dFrom(k), dTo(k);
    minCross.assign(k, 0);
    long long total = 0;
    for (size_t i = 0; i < k; i++) {
        dFrom[i] = distances(p, inBlock[i], r.entry[i], false, f.n);
        dTo[i] = distances(p, inBlock[i], r.exit[i], true, f.n);
        minCross[i] = dFrom[i][static_cast<size_t>(r.exit[i])];
        if (minCross[i] >= kFar) return false;
        total += minCross[i];
    }
    if (total > f.maxLen) return false;
    for (size_t a = 0; a < f.m; a++) {
        if (!f.usable[a]) continue;
        const size_t i = static_cast<size_t>(r.blockOf[a]);
        // A segment never comes back to its entry nor goes on from its exit.
        if (p.arcTo[a] == r.entry[i] || p.arcFrom[a] == r.exit[i]) {
            f.usable[a] = 0;
            dropped++;
            changed = true;
            continue;
        }
        const long long bound = f.maxLen - (total - minCross[i]) + faults.boundSlack;
        const long long need = static_cast<long long>(dFrom[i][static_cast<size_t>(p.arcFrom[a])]) +
                               1 + faults.cutSlack + dTo[i][static_cast<size_t>(p.arcTo[a])];
        if (need > bound) {
            f.usable[a] = 0;
            dropped++;
            changed = true;
        }
    }
    return true;
}

}  // namespace

FrontierSplit splitFrontierProblem(const PathProblem& p, const FrontierSplitFaults* faultsOrNull) {
    const FrontierSplitFaults faults = faultsOrNull != nullptr ? *faultsOrNull : FrontierSplitFaults();
    FrontierSplit s;
    Folded f;
    s.why = fold(p, f);
    if (!s.why.empty()) return s;
    s.whole = false;
    s.lengthOffset = f.lengthOffset;
    s.maxLen = f.maxLen;
    Route r;
    std::vector<int> minCross;
    bool changed = true;
    while (changed) {
        if (!cutRound(p, f, r, minCross, s.arcsCut, changed, faults)) {
            s.noPath = true;
            return s;
        }
    }
    const size_t k = r.entry.size();
    s.blocks = static_cast<int>(k);
    // Clauses tie the blocks from the first to the last they name.
    std::vector<int> reach(k);  // the last block tied to block i
    for (size_t i = 0; i < k; i++) reach[i] = static_cast<int>(i);
    std::vector<int> clauseFirst(f.clauses.size(), -1);
    for (size_t c = 0; c < f.clauses.size(); c++) {
        int lo = -1, hi = -1;
        for (int l : f.clauses[c]) {
            const long long a = litArc(l, f.m);
            if (a < 0 || !f.usable[static_cast<size_t>(a)]) continue;
            const int b = r.blockOf[static_cast<size_t>(a)];
            lo = lo < 0 ? b : std::min(lo, b);
            hi = std::max(hi, b);
        }
        clauseFirst[c] = lo < 0 ? 0 : lo;
        if (lo >= 0) reach[static_cast<size_t>(lo)] = std::max(reach[static_cast<size_t>(lo)], hi);
    }
    std::vector<int> pieceOf(k);
    int pieces = 0;
    for (size_t i = 0; i < k;) {
        size_t end = i;
        for (size_t j = i; j <= end; j++) end = std::max(end, static_cast<size_t>(reach[j]));
        for (size_t j = i; j <= end; j++) pieceOf[j] = pieces;
        FrontierPiece piece;
        piece.entry = r.entry[i];
        piece.exit = r.exit[end];
        piece.blocks = static_cast<int>(end - i + 1);
        for (size_t j = i; j <= end; j++) piece.minCross += minCross[j];
        s.pieces.push_back(std::move(piece));
        pieces++;
        i = end + 1;
    }
    long long crossings = 0;
    for (const FrontierPiece& piece : s.pieces) crossings += piece.minCross;
    long long longest = 0;
    for (size_t i = 0; i < s.pieces.size(); i++) {
        FrontierPiece& piece = s.pieces[i];
        piece.bound = static_cast<int>(f.maxLen - (crossings - piece.minCross) + faults.boundSlack);
        PathProblem& q = piece.problem;
        q.nVertices = p.nVertices;
        q.arcFrom = p.arcFrom;
        q.arcTo = p.arcTo;
        q.arcRemoved.assign(f.m, 1);
        q.source = piece.entry;
        q.target = piece.exit;
        q.maxLen = std::max(piece.bound, 0);
        std::vector<char> touched(static_cast<size_t>(f.n), 0);
        bool onlyDirect = true;
        for (size_t a = 0; a < f.m; a++) {
            if (!f.usable[a] || pieceOf[static_cast<size_t>(r.blockOf[a])] != static_cast<int>(i)) continue;
            q.arcRemoved[a] = 0;
            touched[static_cast<size_t>(p.arcFrom[a])] = touched[static_cast<size_t>(p.arcTo[a])] = 1;
            if (p.arcFrom[a] == piece.entry && p.arcTo[a] == piece.exit) piece.bridgeArcs++;
            else onlyDirect = false;
        }
        for (char t : touched) piece.vertices += t;
        for (size_t c = 0; c < f.clauses.size(); c++)
            if (pieceOf[static_cast<size_t>(clauseFirst[c])] == static_cast<int>(i)) q.sideClauses.push_back(f.clauses[c]);
        piece.bridge = onlyDirect && q.sideClauses.empty();
        longest += std::min(piece.bound, piece.vertices - 1);
    }
    s.truncate = longest > f.maxLen && !faults.productUnderBound;
    return s;
}

FrontierPlan planFrontierBlocks(const PathProblem& p, const FrontierSplitFaults* faults) {
    std::shared_ptr<FrontierSplit> split = std::make_shared<FrontierSplit>(splitFrontierProblem(p, faults));
    if (split->whole) return estimateFrontierCost(p);
    // A plan of the whole problem keeps the counter's own use of the plan
    // valid; its order is the quick one, the pieces carry the real orders.
    FrontierPlan plan = planFrontier(makeFrontierInput(p), true);
    plan.cost = 0;
    plan.maxFrontier = 0;
    plan.maxOpenClauses = 0;
    std::string widest = "none";
    double widestCost = -1;
    for (FrontierPiece& piece : split->pieces) {
        if (piece.bridge) continue;
        piece.plan = estimateFrontierCost(piece.problem);
        plan.cost += piece.plan.cost;
        plan.maxFrontier = std::max(plan.maxFrontier, piece.plan.maxFrontier);
        plan.maxOpenClauses = std::max(plan.maxOpenClauses, piece.plan.maxOpenClauses);
        if (piece.plan.cost > widestCost) {
            widestCost = piece.plan.cost;
            widest = piece.plan.heuristic;
        }
    }
    if (split->noPath)
        plan.heuristic = "no path within the bound";
    else if (split->pieces.size() == 1)
        plan.heuristic = widest;
    else
        plan.heuristic = std::to_string(split->pieces.size()) + " pieces of " + std::to_string(split->blocks) +
                         " blocks; the costliest: " + widest;
    plan.split = split;
    return plan;
}

// Shortest crossings. An arc u -> v lies on a shortest entry-exit path when
// d(entry, u) + 1 + d(v, exit) = d(entry, exit); along such arcs the
// distance from the entry grows by one at each step, so every path of them
// is simple, and each one is a path the piece counts (its bound is at least
// its shortest crossing). Their number is a sum over the layers; with side
// clauses each path must be checked, so a few are walked depth-first.
mpz_class shortestCrossings(const FrontierPiece& piece, bool ignoreClauses) {
    const PathProblem& q = piece.problem;
    const size_t m = q.arcFrom.size();
    std::vector<char> inPiece(m, 0);
    for (size_t a = 0; a < m; a++) inPiece[a] = q.arcRemoved.empty() || !q.arcRemoved[a] ? 1 : 0;
    const std::vector<int> dFrom = distances(q, inPiece, q.source, false, q.nVertices);
    const std::vector<int> dTo = distances(q, inPiece, q.target, true, q.nVertices);
    const int d = dFrom[static_cast<size_t>(q.target)];
    if (d >= kFar || d > q.maxLen) return 0;
    std::vector<std::vector<int>> next(static_cast<size_t>(q.nVertices));  // arcs on a shortest path, by tail
    for (size_t a = 0; a < m; a++) {
        const size_t u = static_cast<size_t>(q.arcFrom[a]), v = static_cast<size_t>(q.arcTo[a]);
        if (inPiece[a] && dFrom[u] < kFar && dTo[v] < kFar && dFrom[u] + 1 + dTo[v] == d)
            next[u].push_back(static_cast<int>(a));
    }
    if (q.sideClauses.empty() || ignoreClauses) {
        // Paths from the entry to each vertex, layer by layer.
        std::vector<std::vector<int>> layer(static_cast<size_t>(d) + 1);
        for (int v = 0; v < q.nVertices; v++) {
            const int dv = dFrom[static_cast<size_t>(v)];
            if (dv <= d) layer[static_cast<size_t>(dv)].push_back(v);
        }
        std::vector<mpz_class> ways(static_cast<size_t>(q.nVertices), 0);
        ways[static_cast<size_t>(q.source)] = 1;
        for (const std::vector<int>& vs : layer)
            for (int u : vs)
                for (int a : next[static_cast<size_t>(u)])
                    ways[static_cast<size_t>(q.arcTo[static_cast<size_t>(a)])] += ways[static_cast<size_t>(u)];
        return ways[static_cast<size_t>(q.target)];
    }
    // Depth-first over the shortest paths; an arc no literal names is false.
    std::vector<char> used(m, 0);
    std::vector<std::pair<int, size_t>> stack(1, {q.source, 0});  // (vertex, next arc to try)
    std::vector<int> arcs;
    int tried = 0;
    mpz_class found = 0;
    while (!stack.empty() && tried < kShortestTried) {
        const int u = stack.back().first;
        if (u == q.target) {
            tried++;
            bool all = true;
            for (const std::vector<int>& c : q.sideClauses) {
                bool holds = false;
                for (int l : c) {
                    const long long a = litArc(l, m);
                    const bool on = a >= 0 && used[static_cast<size_t>(a)];
                    if (on == (l > 0)) holds = true;
                }
                all &= holds;
            }
            if (all) found += 1;
        }
        size_t& at = stack.back().second;
        if (u == q.target || at == next[static_cast<size_t>(u)].size()) {
            stack.pop_back();
            if (!arcs.empty()) {
                used[static_cast<size_t>(arcs.back())] = 0;
                arcs.pop_back();
            }
            continue;
        }
        const int a = next[static_cast<size_t>(u)][at++];
        used[static_cast<size_t>(a)] = 1;
        arcs.push_back(a);
        stack.push_back({q.arcTo[static_cast<size_t>(a)], 0});
    }
    return found;
}

}  // namespace Quodrel
