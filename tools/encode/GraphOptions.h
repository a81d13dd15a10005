// The command-line options that name a graph and the constraints on its
// paths, shared by quodrel-encode and quodrel-paths so that both programs
// read a graph and its constraints the same way. The options register
// themselves when constructed: include this header from a program's main
// file only.
#ifndef QUODREL_ENCODE_GRAPH_OPTIONS_H
#define QUODREL_ENCODE_GRAPH_OPTIONS_H

#include <cstdint>
#include <string>

#include "tools/encode/Constraints.h"
#include "tools/encode/GraphInput.h"
#include "utils/Options.h"

namespace Encode {

static const char* kGraphCategory = "GRAPH";
static Sat::StringOption opt_format(kGraphCategory, "format",
                                    "Graph file format: auto, plain (edge list or DIMACS), snap or mtx.", "auto");
static Sat::BoolOption opt_undirected(kGraphCategory, "undirected",
                                      "Edge lists and random graphs are undirected (DIMACS headers say it "
                                      "themselves).",
                                      false);
static Sat::BoolOption opt_directed(kGraphCategory, "directed",
                                    "Read a SNAP file directed although its header says undirected.", false);
static Sat::IntOption opt_grid(kGraphCategory, "grid", "The N x N grid graph instead of a graph file (0: off).", 0,
                               Sat::IntRange(0, 46340));
static Sat::IntOption opt_random_n(kGraphCategory, "random-n",
                                   "A random graph with this many vertices instead of a graph file (0: off).", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_random_m(kGraphCategory, "random-m", "Number of edges of the random graph.", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_seed(kGraphCategory, "seed", "Seed of the random graph.", 1,
                               Sat::IntRange(INT32_MIN, INT32_MAX));

static const char* kConstraintCategory = "CONSTRAINTS";
static Sat::StringOption opt_avoid(kConstraintCategory, "avoid", "Vertices no path visits: V,V,...", "");
static Sat::StringOption opt_visit(kConstraintCategory, "visit", "Vertices every path visits: V,V,...", "");
static Sat::StringOption opt_forbid_pairs(kConstraintCategory, "forbid-pairs",
                                          "Pairs of vertices no path visits both of: U:V,...", "");
static Sat::StringOption opt_at_most(kConstraintCategory, "at-most",
                                     "At most K of these vertices on a path: K:V,V,... (groups separated by ';').",
                                     "");
static Sat::StringOption opt_forbid_arcs(kConstraintCategory, "forbid-arcs",
                                         "Arcs no path uses: U:V,... (an edge, undirected)", "");
static Sat::StringOption opt_use_arcs(kConstraintCategory, "use-arcs",
                                      "Arcs every path uses: U:V,... (an edge, undirected)", "");

// Is the graph generated (-grid or -random-n) rather than read from a file?
inline bool graphIsGenerated() { return opt_grid > 0 || opt_random_n > 0; }

// The graph the options name; `path` is the graph file's argument ("-" for
// standard input), ignored for a generated graph.
inline GraphRequest graphRequest(const std::string& path) {
    GraphRequest req;
    if (!graphIsGenerated()) req.path = path;
    req.format = static_cast<const char*>(opt_format);
    req.undirected = opt_undirected;
    req.directed = opt_directed;
    req.grid = opt_grid;
    req.randomN = opt_random_n;
    req.randomM = opt_random_m;
    req.seed = opt_seed;
    return req;
}

// The constraint options as written; parseConstraints reads them against the graph.
inline ConstraintText constraintText() {
    ConstraintText text;
    text.avoid = static_cast<const char*>(opt_avoid);
    text.visit = static_cast<const char*>(opt_visit);
    text.forbidPairs = static_cast<const char*>(opt_forbid_pairs);
    text.atMost = static_cast<const char*>(opt_at_most);
    text.forbidArcs = static_cast<const char*>(opt_forbid_arcs);
    text.useArcs = static_cast<const char*>(opt_use_arcs);
    return text;
}

}  // namespace Encode

#endif
