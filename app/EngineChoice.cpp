// See app/EngineChoice.h.
#include "app/EngineChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontier/FrontierBlocks.h"
#include "recognize/PlainProblem.h"
#include "recognize/PlainRecognition.h"

namespace Quodrel {

namespace {

std::string clauses(long long n) { return std::to_string(n) + " clause" + (n == 1 ? "" : "s"); }

}  // namespace

namespace {

// Calibrated on the bench rows (the estimate of planFrontierBlocks, summed
// over the blocks of the route after the distance cuts, against the CPU time
// of both engines; bench/frontier-graphs/ and bench/engines/): up to the
// limit the frontier engine beat the graph engine on every row where both
// finished, bounded or not. The estimate counts state transitions times the
// per-length vector width; one unit took 1e-9 to 3e-7 s (grids and king
// graphs low, irregular networks such as les_miserables high), so the limit
// keeps the frontier to runs of minutes at worst. A short bound used to send
// the run to the graph engine above 3e7 (random 40/80 within 15 arcs: 0.3 s
// both); with the distance cuts the frontier's estimate already shrinks with
// the bound, while the graph engine's search does not (grid 10 within 40
// arcs: frontier 0.4 s, graph 46 s), so the bound no longer decides.
constexpr double kFrontierLimit = 1e9;

bool frontierPays(double cost) { return cost <= kFrontierLimit; }

// Past the limit the graph engine takes over only where its search is
// short: a bound within kShortSlack arcs of the shortest path (all-pairs:
// a bound of at most that many arcs), or a graph small enough that its
// states are fewer than the frontier's estimate. Elsewhere it would search
// longer than the frontier counts, so the frontier runs, with the graph
// engine behind it should its tables not fit. Measured (CPU s, frontier
// against graph): grid 15, no bound, estimate 2.3e9: 269 s against no
// count in an hour; grid 12 within 40 arcs (18 past the shortest path),
// 2.8e9: 5.5 s against 13 s; grid 13 within 60 (36 past): 57 s against
// no count in 600 s; grid 14 within 30 (4 past), 2.2e10: 0.19 s against
// 0.00 s; grid 12 within 26 (4 past): 0.04 s against 0.00 s.
constexpr int kShortSlack = 8;

// The fewest arcs from the source (the end of a forced prefix) to the
// target over the arcs not removed; -1 when the target cannot be reached.
int shortestArcs(const PathProblem& p) {
    const size_t n = static_cast<size_t>(std::max(p.nVertices, 0));
    int from = p.source;
    if (p.prefixStart >= 0 && !p.prefixArcs.empty()) {
        const int last = p.prefixArcs.back();
        if (last < 0 || static_cast<size_t>(last) >= p.arcTo.size()) return -1;
        from = p.arcTo[static_cast<size_t>(last)];
    }
    if (from < 0 || static_cast<size_t>(from) >= n || p.target < 0 || static_cast<size_t>(p.target) >= n) return -1;
    std::vector<std::vector<int>> out(n);
    for (size_t a = 0; a < p.arcFrom.size() && a < p.arcTo.size(); a++) {
        if (!p.arcRemoved.empty() && a < p.arcRemoved.size() && p.arcRemoved[a]) continue;
        const int u = p.arcFrom[a], v = p.arcTo[a];
        if (u >= 0 && v >= 0 && static_cast<size_t>(u) < n && static_cast<size_t>(v) < n)
            out[static_cast<size_t>(u)].push_back(v);
    }
    std::vector<int> dist(n, -1);
    std::vector<int> queue{from};
    dist[static_cast<size_t>(from)] = 0;
    for (size_t h = 0; h < queue.size(); h++)
        for (int v : out[static_cast<size_t>(queue[h])])
            if (dist[static_cast<size_t>(v)] < 0) {
                dist[static_cast<size_t>(v)] = dist[static_cast<size_t>(queue[h])] + 1;
                queue.push_back(v);
            }
    return dist[static_cast<size_t>(p.target)];
}

// Does a short bound keep the graph engine's search short? Only a bound
// that binds counts (maxLen below the vertices but one).
bool boundKeepsGraphSearchShort(const PathProblem& p) {
    if (p.maxLen >= p.nVertices - 1) return false;
    if (p.allPairs) return p.maxLen <= kShortSlack;
    const int shortest = shortestArcs(p);
    return shortest < 0 || p.maxLen - (shortest + static_cast<int>(p.prefixArcs.size())) <= kShortSlack;
}

// An upper bound on the graph engine's steps for a plain count: a state is
// an end vertex and a usable set (the vertices other than the source and
// the end, 2^(n-2) sets), and, under a binding length bound, the remaining
// length; each state tries at most the largest out-degree of arcs, and all
// pairs repeat it per source. Small only on small graphs, where a dense one
// (the complete digraph) makes the frontier as wide as the graph: there
// the frontier engine's tables grow far beyond its estimate (14 vertices:
// estimate 3.5e7, 15 s; the graph engine 0.04 s), while the graph engine's
// keys all recur. Side clauses add to the graph engine's key, so the bound
// holds only without them (infinity then). The choice asks for a margin of
// kGraphBoundMargin: the engine's steps cost more than the frontier's.
constexpr double kGraphBoundMargin = 10;

double graphStepBound(const PathProblem& p) {
    if (!p.sideClauses.empty() || !p.sideTables.empty() || p.nVertices > 60) return HUGE_VAL;
    std::vector<int> out(static_cast<size_t>(p.nVertices), 0);
    int maxOut = 1;
    for (int u : p.arcFrom)
        if (u >= 0 && u < p.nVertices) maxOut = std::max(maxOut, ++out[static_cast<size_t>(u)]);
    const int n = std::max(p.nVertices, 2);
    double bound = n * std::ldexp(1.0, n - 2) * maxOut;
    if (p.maxLen < n - 1) bound *= std::max(p.maxLen, 0) + 1;
    if (p.allPairs) bound *= n;
    return bound;
}

std::string costText(double cost) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%.3g", cost);
    return buf;
}

}  // namespace

namespace {

// The reason of a declared plain path encoding with side constraints: how
// its `extra` clauses were read (over arcs, and as tables over arc signals).
std::string declaredSideReason(long long extra, size_t overArcs, size_t nTables) {
    const std::string added = "the CNF adds " + clauses(extra);
    if (nTables > 0)
        return added + " to its declared plain path encoding, read as " + std::to_string(overArcs) +
               " over arcs and " + std::to_string(nTables) + " table" + (nTables == 1 ? "" : "s") +
               " over arc signals; the key holds what they still allow";
    // Clauses through auxiliaries whose tables admit every path leave no
    // table behind: only the clauses over arcs are kept.
    if (static_cast<long long>(overArcs) == extra)
        return added + " over arcs to its declared plain path encoding; the key holds which are satisfied";
    return added + " to its declared plain path encoding, read as " + std::to_string(overArcs) +
           " over arcs (those through auxiliaries always hold); the key holds which are satisfied";
}

// A formula from another encoder whose models are the simple paths of the
// map's graph, checked with the solver core: its count is the graph's,
// under the side constraints and the bound the recognition read.
void takeRecognition(EngineChoice& c, const Instance& in, PlainRecognition& recognition, bool& graphOk,
                     bool& frontierOk) {
    c.announce = true;
    c.reason = "the map declares no plain path encoding, but quodrel " + recognition.why;
    c.problem.sideClauses.swap(recognition.sideClauses);
    c.problem.sideTables.swap(recognition.sideTables);
    c.problem.arcRemoved.swap(recognition.arcRemoved);
    if (in.allPairs) c.problem.sourceAllowed.swap(recognition.sourceAllowed);
    if (recognition.maxLen >= 0) c.problem.maxLen = std::min(c.problem.maxLen, recognition.maxLen);
    // The graph engine takes no side constraints in all-pairs mode.
    graphOk = !in.allPairs || (c.problem.sideClauses.empty() && c.problem.sideTables.empty());
    frontierOk = c.problem.sideTables.empty();  // the frontier engine takes no tables
}

// The last step of the choice, once a graph engine may count the run
// (`graphOk`: the graph engine; `frontierOk`: the frontier engine): option
// "engine", else the frontier's estimated cost against the graph engine's.
void chooseGraphEngine(EngineChoice& c, const std::string& engine, const std::string& mode, bool graphOk,
                       bool frontierOk);

}  // namespace

std::vector<EngineKind> EngineChoice::order() const {
    std::vector<EngineKind> o{kind};
    if (kind == EngineKind::Frontier && graphFallback) o.push_back(EngineKind::Graph);
    if (kind != EngineKind::Search) o.push_back(EngineKind::Search);
    return o;
}

EngineChoice chooseEngine(const Instance& in, const EngineRequest& request, const Recognize& recognize) {
    EngineChoice c;
    const std::string& mode = request.keyMode;
    const std::string& engine = request.engineMode;
    c.announce = mode != "auto" || engine != "auto" || in.declaration.present;
    long long extra = 0;
    const std::string mismatch = declarationMismatch(in, extra);
    // Only a formula declared to be exactly a plain path encoding (a cube of
    // false literals at most) makes every propagated leaf a model; any other
    // leaf gets the exact model test (search/LeafModel.h), whatever the key.
    bool cubeForcesArcs = false;
    for (Sat::Lit l : in.cube) cubeForcesArcs = cubeForcesArcs || !Sat::sign(l);
    c.leafCheck = !(mismatch.empty() && extra == 0 && !cubeForcesArcs);
    // With -key=graph the graph engines may still count it (the warning
    // below says what they ignore); the general key is named where the
    // counting search will count.
    const std::string generalKey = "warning: " + mismatch + "; the count uses the general (" +
                                   (mode == "visited" || request.proof ? "visited-set" : "residual-formula") + ") key";
    if (in.declaration.present && !mismatch.empty() && (mode != "graph" || request.proof))
        c.warnings.push_back(generalKey);
    if (request.proof) {
        c.reason = "a proof of the count was asked for";
        if (mode == "graph" || mode == "residual") c.reason = "option -key=" + mode + ", but " + c.reason;
        return c;
    }
    // The residual key makes false the arcs no completion can use, which a
    // proof could not justify; it needs the exact leaf test.
    c.residualKey = mode != "visited";
    // Asked for by name, the residual key runs alone; chosen by quodrel, it
    // races the visited-set key (search/keyrace.cpp).
    c.keyRace = mode == "auto";
    if (mode == "visited" || mode == "residual" || engine == "search") {
        c.reason = mode == "visited"    ? "option -key=visited"
                   : mode == "residual" ? "option -key=residual"
                   : mode == "graph"    ? "option -engine=search, which has no graph key (-key=graph is ignored)"
                                        : "option -engine=search";
        c.leafCheck = c.leafCheck || c.residualKey;
        return c;
    }
    MapGraph g = mapGraph(in);
    c.problem = g.problem;
    std::string why;
    const bool plain = applyPlainCube(in, g.edgeVar, g.vertexVar, c.problem, why);
    std::vector<std::vector<int>> side;
    std::vector<SideTable> tables;
    std::string sideWhy;
    const bool arcSide =
        mismatch.empty() && extra > 0 && plain && readSideConstraints(in, g.edgeVar, extra, side, tables, sideWhy);
    // The frontier engine takes clauses over arcs, not tables.
    const bool withTables = arcSide && !tables.empty();
    // May a graph engine count it, and which of the two?
    bool graphOk = false, frontierOk = false;
    PlainRecognition recognition;
    if (mode == "graph") {
        if (!plain) {
            c.reason = "option -key=graph, but " + why;
            if (in.declaration.present && !mismatch.empty()) c.warnings.push_back(generalKey);
            return c;
        }
        c.reason = "option -key=graph";
        if (arcSide) {
            c.problem.sideClauses.swap(side);
            c.problem.sideTables.swap(tables);
        } else if (!mismatch.empty() || extra > 0) {
            std::string what = mismatch.empty() ? "the CNF's " + clauses(extra) + " after its declared encoding"
                                                : "whatever the CNF says beyond a simple path (" + mismatch + ")";
            c.warnings.push_back("warning: -key=graph counts the simple paths of the map's graph and ignores " + what);
        }
        graphOk = !(arcSide && in.allPairs);
        frontierOk = !withTables;
    } else if (!in.declaration.present && plain &&
               (recognition = recognize ? recognize(in) : recognizePlainEncoding(in)).plain) {
        takeRecognition(c, in, recognition, graphOk, frontierOk);
    } else if (!mismatch.empty()) {
        c.reason = mismatch;
        if (!recognition.why.empty()) c.reason += "; not recognized as one: " + recognition.why;
        return c;
    } else if (extra == 0 && plain) {
        c.reason = "the map declares a plain path encoding of this CNF";
        graphOk = frontierOk = true;
    } else if (arcSide) {
        c.problem.sideClauses.swap(side);
        c.problem.sideTables.swap(tables);
        c.reason = declaredSideReason(extra, c.problem.sideClauses.size(), c.problem.sideTables.size());
        graphOk = !in.allPairs;
        frontierOk = !withTables;
    } else {
        c.targetCut = !in.allPairs;
        c.reason = extra > 0 ? "the CNF adds " + clauses(extra) + " to its declared plain path encoding" : why;
        if (extra > 0 && !sideWhy.empty()) c.reason += " (" + sideWhy + ")";
        if (c.targetCut) c.reason += "; branches that cannot reach the target are cut";
        if (engine != "auto") c.reason = "option -engine=" + engine + ", but " + c.reason;
        return c;
    }
    chooseGraphEngine(c, engine, mode, graphOk, frontierOk);
    return c;
}

namespace {

void chooseGraphEngine(EngineChoice& c, const std::string& engine, const std::string& mode, bool graphOk,
                       bool frontierOk) {
    const std::string base = c.reason;
    if (engine == "graph" && graphOk) {
        c.kind = EngineKind::Graph;
        if (mode != "graph") c.reason = "option -engine=graph; " + base;
        return;
    }
    if (!frontierOk) {
        if (graphOk) {
            c.kind = EngineKind::Graph;
            if (engine == "frontier")
                c.reason = "option -engine=frontier, but the frontier engine takes no tables; " + base;
        } else {
            c.reason = base + "; but the frontier engine takes no tables and the graph engine no side constraints "
                              "in all-pairs mode: the counting search counts it";
        }
        return;
    }
    c.plan = planFrontierBlocks(c.problem);
    c.graphFallback = graphOk;
    const std::string cost = "estimated cost " + costText(c.plan.cost);
    if (engine == "frontier" || (engine == "graph" && !graphOk)) {
        c.kind = EngineKind::Frontier;
        c.reason = (engine == "frontier" ? "option -engine=frontier; "
                                         : "option -engine=graph, but the graph engine "
                                           "takes no side clauses in all-pairs mode; ") +
                   base + "; " + cost;
    } else if (frontierPays(c.plan.cost)) {
        const double bound = graphOk ? graphStepBound(c.problem) : HUGE_VAL;
        if (kGraphBoundMargin * bound < c.plan.cost) {
            c.kind = EngineKind::Graph;
            c.reason = base + "; " + cost + ", more than the graph engine's states (about " + costText(bound) +
                       " steps) on a graph this small";
        } else {
            c.kind = EngineKind::Frontier;
            c.reason = base + "; " + cost + ", a narrow frontier";
        }
    } else if (graphOk && boundKeepsGraphSearchShort(c.problem)) {
        c.kind = EngineKind::Graph;
        c.reason = base + "; the frontier is wide (" + cost + "), and the bound keeps the graph engine's search short";
    } else if (graphOk && kGraphBoundMargin * graphStepBound(c.problem) < c.plan.cost) {
        c.kind = EngineKind::Graph;
        c.reason = base + "; the frontier is wide (" + cost + "), more than the graph engine's states on a graph this small";
    } else if (graphOk) {
        c.kind = EngineKind::Frontier;
        c.reason = base + "; " + cost + ", a wide frontier, but without a short bound the graph engine would search longer";
    } else {
        c.kind = EngineKind::Frontier;
        c.reason = base + "; " + cost + " (the graph engine takes no side clauses in all-pairs mode)";
    }
}

}  // namespace

std::string engineLine(const EngineChoice& c) {
    if (c.kind == EngineKind::Frontier) return "c o engine: frontier (" + c.reason + ")";
    const char* key = c.kind == EngineKind::Graph ? "graph" : c.residualKey ? "residual formula" : "visited set";
    return std::string("c o cache key: ") + key + " (" + c.reason + ")";
}

}  // namespace Quodrel
