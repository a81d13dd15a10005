// Which cache key the count uses, and the graph-key engine's run.
//
// The visited-set key is right for every formula; the graph key
// (core/GraphCounter.cpp) only for a formula that says nothing but "a simple
// path". Option "key" chooses: "visited", "graph" (the user vouches for the
// formula) or "auto", the default: the graph key only when the map declares
// a plain path encoding (core/PlainPath.h) that matches the CNF and the map
// exactly, with no clause beyond the declared ones.
//
// Clauses after the declared ones are side constraints: they only remove
// paths, so the count keeps the visited key but may still close a branch
// whose end vertex can no longer reach the target (within the remaining
// length): no path of the plain encoding, let alone of the constrained one,
// finishes from there.
//
// A cube (literals asserted before preprocessing) keeps a plain formula when
// its true arcs form a path prefix from the source (in all-pairs mode: from
// its one true source vertex), the rest of its literals being false arcs and,
// in all-pairs mode, false source vertices; the graph engine then counts
// with that prefix and without those arcs and sources. Any other cube makes a
// side constraint.
#include <pthread.h>

#include <cstdio>
#include <map>

#include "core/Counter.h"

namespace Quodrel {

using namespace Sat;

void Counter::saveOriginalGraph() {
    PathProblem& p = originalGraph;
    p = PathProblem();
    p.nVertices = instance.nVertices;
    for (const Edge& e : instance.edges) {
        p.arcFrom.push_back(e.from);
        p.arcTo.push_back(e.to);
    }
    originalEdgeVar.clear();
    for (const Edge& e : instance.edges) originalEdgeVar.push_back(e.var);
    originalVertexVar = instance.allPairs ? instance.vertexVar : std::vector<int>();
    p.allPairs = instance.allPairs;
    p.source = instance.source;
    p.target = instance.target;
    p.maxLen = instance.maxPathLen;
}

// Turns the cube into the graph engine's terms; false (with `why`) when the
// cube is not a path prefix with false arcs and sources.
static bool plainCube(const Instance& in, const std::vector<int>& edgeVar, const std::vector<int>& vertexVar,
                      PathProblem& p, std::string& why) {
    if (in.cube.empty()) return true;
    std::map<int, int> arcOf, vertexOf;
    for (size_t i = 0; i < edgeVar.size(); i++)
        if (!arcOf.emplace(edgeVar[i], static_cast<int>(i)).second) {
            why = "two edges share a variable";
            return false;
        }
    for (size_t v = 0; v < vertexVar.size(); v++) vertexOf.emplace(vertexVar[v], static_cast<int>(v));
    std::vector<int> trueArcs;
    int trueSource = -1;
    p.arcRemoved.assign(edgeVar.size(), 0);
    for (Lit l : in.cube) {
        int x = var(l);
        auto a = arcOf.find(x);
        if (a != arcOf.end()) {
            if (sign(l))
                p.arcRemoved[static_cast<size_t>(a->second)] = 1;
            else
                trueArcs.push_back(a->second);
            continue;
        }
        auto v = vertexOf.find(x);
        if (v != vertexOf.end() && p.allPairs) {
            if (sign(l)) {
                if (p.sourceAllowed.empty()) p.sourceAllowed.assign(static_cast<size_t>(p.nVertices), 1);
                p.sourceAllowed[static_cast<size_t>(v->second)] = 0;
            } else if (trueSource >= 0) {
                why = "the cube makes two source vertices true";
                return false;
            } else {
                trueSource = v->second;
            }
            continue;
        }
        why = "the cube has a literal that is neither an arc nor a source vertex";
        return false;
    }
    int cur = p.allPairs ? trueSource : p.source;
    if (cur < 0) {
        if (trueArcs.empty()) return true;
        why = "the cube's true arcs have no source vertex to start from";
        return false;
    }
    p.prefixStart = cur;
    std::vector<char> used(trueArcs.size(), 0);
    for (size_t k = 0; k < trueArcs.size(); k++) {
        int found = -1;
        for (size_t i = 0; i < trueArcs.size(); i++)
            if (!used[i] && p.arcFrom[static_cast<size_t>(trueArcs[i])] == cur) {
                if (found >= 0) {
                    why = "the cube's true arcs branch";
                    return false;
                }
                found = static_cast<int>(i);
            }
        if (found < 0) {
            why = "the cube's true arcs do not form a path from the source";
            return false;
        }
        used[static_cast<size_t>(found)] = 1;
        p.prefixArcs.push_back(trueArcs[static_cast<size_t>(found)]);
        cur = p.arcTo[static_cast<size_t>(trueArcs[static_cast<size_t>(found)])];
    }
    return true;
}

// Does the map declare a plain path encoding that the CNF starts with? Empty
// when it does (with `extra` the number of clauses that follow it), else why not.
static std::string declarationMismatch(const Instance& in, long long& extra) {
    const PlainPath::Declaration& d = in.declaration;
    if (!d.present) return "the map declares no plain path encoding";
    if (!d.wellFormed)
        return "the plain-path declaration on map line " + std::to_string(d.line) + " is malformed";
    if (d.graphHash != in.graphHash) return "the plain-path declaration does not match the map's graph";
    long long read = static_cast<long long>(in.clausePrefixHash.size());
    uint64_t expected = PlainPath::ClauseHasher().value();
    if (d.clauses > 0 && d.clauses <= read) expected = in.clausePrefixHash[static_cast<size_t>(d.clauses - 1)];
    if (d.clauses > read || expected != d.cnfHash) return "the plain-path declaration does not match the CNF's clauses";
    extra = read - d.clauses;
    return std::string();
}

void Counter::chooseKey() {
    keyKind = KeyKind::Visited;
    targetCut = false;
    // Only a formula declared to be exactly a plain path encoding (a cube of
    // false literals at most) makes every propagated leaf a model; any other
    // leaf gets the exact model test (core/LeafModel.h), whatever the key.
    long long extra = 0;
    const std::string mismatch = declarationMismatch(instance, extra);
    bool cubeForcesArcs = false;
    for (Lit l : instance.cube) cubeForcesArcs = cubeForcesArcs || !sign(l);
    leafCheck = !(mismatch.empty() && extra == 0 && !cubeForcesArcs);
    const std::string& mode = config.keyMode;
    if (mode == "visited") {
        keyReason = "option -key=visited";
        return;
    }
    // A proof is a record of the solver's reasoning: the graph key has none.
    if (certified) {
        keyReason = "a proof of the count was asked for";
        if (mode == "graph") keyReason = "option -key=graph, but " + keyReason;
        return;
    }
    graphProblem = originalGraph;
    std::string why;
    bool plain = plainCube(instance, originalEdgeVar, originalVertexVar, graphProblem, why);
    if (mode == "graph") {
        if (plain) {
            keyKind = KeyKind::Graph;
            keyReason = "option -key=graph";
        } else {
            keyReason = "option -key=graph, but " + why;
        }
        return;
    }
    if (!mismatch.empty()) {
        keyReason = mismatch;
        return;
    }
    if (extra == 0 && plain) {
        keyKind = KeyKind::Graph;
        keyReason = "the map declares a plain path encoding of this CNF";
        return;
    }
    // Side constraints over arcs only, from a single source: the graph key
    // with the clauses' state (core/GraphCounter.cpp) counts them.
    if (extra > 0 && plain && !instance.allPairs && !instance.rawTailTruncated &&
        static_cast<long long>(instance.rawTail.size()) == extra) {
        std::map<int, int> arcOf;
        for (size_t i = 0; i < originalEdgeVar.size(); i++) arcOf.emplace(originalEdgeVar[i], static_cast<int>(i));
        std::vector<std::vector<int>> side;
        bool arcsOnly = arcOf.size() == originalEdgeVar.size();
        for (const std::vector<int>& c : instance.rawTail) {
            if (!arcsOnly) break;
            side.emplace_back();
            for (int l : c) {
                auto a = arcOf.find((l > 0 ? l : -l) - 1);
                if (a == arcOf.end()) {
                    arcsOnly = false;
                    break;
                }
                side.back().push_back(l > 0 ? a->second + 1 : -(a->second + 1));
            }
        }
        if (arcsOnly) {
            graphProblem.sideClauses.swap(side);
            keyKind = KeyKind::Graph;
            keyReason = "the CNF adds " + std::to_string(extra) + " clause" + (extra == 1 ? "" : "s") +
                        " over arcs to its declared plain path encoding; the key holds which are satisfied";
            return;
        }
    }
    targetCut = !instance.allPairs;
    if (extra > 0)
        keyReason = "the CNF adds " + std::to_string(extra) + " clause" + (extra == 1 ? "" : "s") +
                    " to its declared plain path encoding";
    else
        keyReason = why;
    if (targetCut) keyReason += "; branches that cannot reach the target are cut";
}

void Counter::printKeyChoice() {
    // A map without a declaration counted with the default option gets the
    // visited key as before, and its output stays exactly as it was.
    if (config.keyMode == "auto" && !instance.declaration.present) return;
    printf("c o cache key: %s (%s)\n", keyKind == KeyKind::Graph ? "graph" : "visited set", keyReason.c_str());
    fflush(stdout);
}

namespace {

struct GraphRun {
    GraphCounter* engine;
    mpz_class* result;
    bool complete;
};

void* runGraphCounter(void* arg) {
    GraphRun* r = static_cast<GraphRun*>(arg);
    r->complete = r->engine->count(*r->result);
    return nullptr;
}

}  // namespace

bool Counter::countOnGraph(bool& started) {
    uint64_t budget = cacheBytesOverride != 0 ? cacheBytesOverride : static_cast<uint64_t>(config.cacheSize) << 20;
    graphCounter.reset(new GraphCounter(graphProblem, config.useCache, budget, &interruptFlag));
    lastSource = 0;
    graphCounter->onSource = [this](int v) {
        lastSource = v;
        if (config.progress) printProgressLine(v, graphProblem.nVertices);
    };
    // The engine recurses about twice per vertex of the longest path; it
    // runs on a thread of its own whose stack is sized for that, while this
    // thread waits.
    size_t stack = (static_cast<size_t>(16) << 20) + static_cast<size_t>(graphProblem.nVertices) * 8192;
    startProgress();
    graphCounter->progress = progress.get();
    GraphRun run{graphCounter.get(), &count, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t th;
    started = pthread_attr_setstacksize(&attr, stack) == 0 && pthread_create(&th, &attr, runGraphCounter, &run) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        stopProgress();
        return false;
    }
    pthread_join(th, nullptr);
    stopProgress();
    if (interruptFlag) {
        if (graphProblem.allPairs)
            printf("c o !!! Interrupted (%d/%d)!!!\n", lastSource, graphProblem.nVertices);
        else
            printf("c o !!! Interrupted !!!\n");
    } else if (graphProblem.allPairs && config.progress) {
        printf("\x1b[1F\x1b[G\x1b[2K");
        printf("c o 100%% [========================>] (%d/%d)\n", graphProblem.nVertices, graphProblem.nVertices);
    }
    fflush(stdout);
    return run.complete;
}

}  // namespace Quodrel
