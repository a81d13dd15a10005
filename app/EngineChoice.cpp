// See app/EngineChoice.h.
#include "app/EngineChoice.h"

#include "graph/PlainProblem.h"

namespace Quodrel {

namespace {

std::string clauses(long long n) { return std::to_string(n) + " clause" + (n == 1 ? "" : "s"); }

}  // namespace

EngineChoice chooseEngine(const Instance& in, const std::string& mode, bool proofRequested) {
    EngineChoice c;
    c.announce = mode != "auto" || in.declaration.present;
    long long extra = 0;
    const std::string mismatch = declarationMismatch(in, extra);
    // Only a formula declared to be exactly a plain path encoding (a cube of
    // false literals at most) makes every propagated leaf a model; any other
    // leaf gets the exact model test (search/LeafModel.h), whatever the key.
    bool cubeForcesArcs = false;
    for (Sat::Lit l : in.cube) cubeForcesArcs = cubeForcesArcs || !Sat::sign(l);
    c.leafCheck = !(mismatch.empty() && extra == 0 && !cubeForcesArcs);
    if (in.declaration.present && !mismatch.empty())
        c.warnings.push_back("warning: " + mismatch + "; the count uses the general (visited-set) key");
    if (mode == "visited") {
        c.reason = "option -key=visited";
        return c;
    }
    if (proofRequested) {
        c.reason = "a proof of the count was asked for";
        if (mode == "graph") c.reason = "option -key=graph, but " + c.reason;
        return c;
    }
    MapGraph g = mapGraph(in);
    c.problem = g.problem;
    std::string why;
    const bool plain = applyPlainCube(in, g.edgeVar, g.vertexVar, c.problem, why);
    std::vector<std::vector<int>> side;
    const bool arcSide = mismatch.empty() && extra > 0 && plain && !in.allPairs &&
                         arcSideClauses(in, g.edgeVar, extra, side);
    if (mode == "graph") {
        if (!plain) {
            c.reason = "option -key=graph, but " + why;
            return c;
        }
        c.kind = EngineKind::Graph;
        c.reason = "option -key=graph";
        if (arcSide) {
            c.problem.sideClauses.swap(side);
        } else if (!mismatch.empty() || extra > 0) {
            std::string what = mismatch.empty() ? "the CNF's " + clauses(extra) + " after its declared encoding"
                                                : "whatever the CNF says beyond a simple path (" + mismatch + ")";
            c.warnings.push_back("warning: -key=graph counts the simple paths of the map's graph and ignores " + what);
        }
        return c;
    }
    if (!mismatch.empty()) {
        c.reason = mismatch;
        return c;
    }
    if (extra == 0 && plain) {
        c.kind = EngineKind::Graph;
        c.reason = "the map declares a plain path encoding of this CNF";
        return c;
    }
    if (arcSide) {
        c.problem.sideClauses.swap(side);
        c.kind = EngineKind::Graph;
        c.reason = "the CNF adds " + clauses(extra) +
                   " over arcs to its declared plain path encoding; the key holds which are satisfied";
        return c;
    }
    c.targetCut = !in.allPairs;
    c.reason = extra > 0 ? "the CNF adds " + clauses(extra) + " to its declared plain path encoding" : why;
    if (c.targetCut) c.reason += "; branches that cannot reach the target are cut";
    return c;
}

std::string engineLine(const EngineChoice& c) {
    return std::string("c o cache key: ") + (c.kind == EngineKind::Graph ? "graph" : "visited set") + " (" +
           c.reason + ")";
}

}  // namespace Quodrel
