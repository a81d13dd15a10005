// Which engine counts a run, and why: a free function of the instance as
// read (cube applied, not yet simplified) and the options.
//
// The counting search is right for every formula. The graph engine counts
// on the map's graph alone, so it runs only where the formula says nothing
// else: the map declares a plain path encoding (io/PlainPath.h) that
// matches the CNF and the map exactly, the cube is a path prefix with false
// arcs and sources, and the clauses after the declared ones (side
// constraints) are over arcs only, from a single source. Option "key"
// chooses: "visited" (the counting search with the visited-set key),
// "residual" (the counting search keyed on the residual formula), "graph"
// (the user vouches for the formula; side clauses it cannot take are
// ignored, with a warning) or "auto", the default: the counting search runs
// with the residual key unless a proof is asked for.
//
// A map without a declaration may still come with a plain path encoding
// from another encoder: with "auto" the formula is checked with the solver
// core (recognize/PlainRecognition.h), and where its models are shown to be
// exactly the graph's simple paths, a graph engine counts it as if declared.
//
// Where a graph engine may run, option "engine" chooses between the
// frontier engine and the graph engine; "auto" takes the frontier engine
// when its estimated cost is small (narrow graphs: grids, long bounds), or
// when it is not but the graph engine would search longer still (large
// graphs without a short bound), and the graph engine when a length bound
// within a few arcs of the shortest path keeps its search small, or the
// graph is so small that the graph engine's states cost less (dense graphs
// such as the complete digraph, whose frontier is the whole graph). Both count paths by length; only the
// frontier engine takes side clauses over arcs in all-pairs mode.
//
// Other side constraints keep the counting search, which may then close a
// branch whose end vertex can no longer reach the target within the
// remaining length (no path of the plain encoding, let alone of the
// constrained one, finishes from there). That holds only from a fixed
// target: not in all-pairs mode, even where simplification later fixes the
// source, so the choice is made once, on the instance as read.
#ifndef Quodrel_EngineChoice_h
#define Quodrel_EngineChoice_h

#include <functional>
#include <string>
#include <vector>

#include "frontier/FrontierOrder.h"
#include "graph/PathProblem.h"
#include "io/Instance.h"
#include "recognize/PlainRecognition.h"

namespace Quodrel {

enum class EngineKind { Frontier, Graph, Search };

struct EngineChoice {
    EngineKind kind = EngineKind::Search;
    std::string reason;  // for the log line
    // Print the log line? A map without a declaration counted with the
    // default option gets no line, so that its output stays as it was.
    bool announce = false;
    PathProblem problem;  // Frontier and Graph: what they count
    FrontierPlan plan;    // Frontier: the order and its estimated cost
    // Frontier: may the graph engine count instead when the frontier's
    // tables outgrow their budget?
    bool graphFallback = false;
    bool targetCut = false;  // Search: close branches that cannot reach the target
    bool leafCheck = false;  // Search: a leaf counts only where the formula has a model with that path
    // Search: the cache key is the residual formula (search/ResidualKey.h)
    // instead of the visited set.
    bool residualKey = false;
    bool keyRace = false;     // Search with the residual key: race it against the visited-set key
    std::vector<std::string> warnings;  // for standard error, without the program name

    // The engines to run, in order: the chosen one first, then those that
    // take over when an engine gives up (the frontier's tables would pass
    // their budget, the graph engine could not start): the frontier engine
    // falls back to the graph engine where it may count the run, and every
    // chain ends with the counting search, which counts every formula.
    std::vector<EngineKind> order() const;
};

// What the options ask of the choice.
struct EngineRequest {
    std::string keyMode = "auto";     // option "key": auto, visited, residual, graph
    std::string engineMode = "auto";  // option "engine": auto, frontier, graph, search
    // A proof of the count was asked for: it records the solver's reasoning,
    // which only the counting search has.
    bool proof = false;
    bool byLength = false;  // the paths of each length: the frontier and graph engines count them
};

// Checks a formula whose map declares no plain path encoding
// (recognize/PlainRecognition.h); the driver passes one that logs and times
// the check.
using Recognize = std::function<PlainRecognition(const Instance&)>;

// The choice, made once on the instance as read. `recognize` is called at
// most once, where a recognized formula would change the choice; empty:
// recognizePlainEncoding.
EngineChoice chooseEngine(const Instance& in, const EngineRequest& request, const Recognize& recognize = {});

// The log line of the choice: "c o engine: frontier (why)", or for the
// others the cache key they use, "c o cache key: graph|visited set|residual
// formula (why)".
std::string engineLine(const EngineChoice& c);

}  // namespace Quodrel

#endif
