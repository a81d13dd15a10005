// The command-line options that name a graph and the constraints on its
// paths, shared by quodrel-encode and quodrel-paths so that both programs
// read a graph and its constraints the same way. The options register
// themselves when constructed: include this header from a program's main
// file only.
#ifndef QUODREL_ENCODE_GRAPH_OPTIONS_H
#define QUODREL_ENCODE_GRAPH_OPTIONS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "encode/Constraints.h"
#include "encode/GraphInput.h"
#include "utils/Options.h"

namespace Encode {

static const char* kGraphCategory = "GRAPH";
static Sat::StringOption opt_format(kGraphCategory, "format",
                                    "Graph file format: auto, plain (edge list or DIMACS), names (an edge list of "
                                    "vertex names), snap, mtx, graphml or gml.",
                                    "auto");
static Sat::BoolOption opt_undirected(kGraphCategory, "undirected",
                                      "Edge lists and random graphs are undirected (DIMACS, GraphML and GML "
                                      "files say it themselves).",
                                      false);
static Sat::BoolOption opt_directed(kGraphCategory, "directed",
                                    "Edge lists are meant directed (no warning when no edge appears both ways); "
                                    "a SNAP file is read directed although its header says undirected.",
                                    false);
static Sat::IntOption opt_grid(kGraphCategory, "grid", "The N x N grid graph instead of a graph file (0: off).", 0,
                               Sat::IntRange(0, 46340));
static Sat::IntOption opt_random_n(kGraphCategory, "random-n",
                                   "A random graph with this many vertices instead of a graph file (0: off).", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_random_m(kGraphCategory, "random-m", "Number of edges of the random graph.", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_seed(kGraphCategory, "seed", "Seed of the random graph (and of quodrel-paths' -sample).", 1,
                               Sat::IntRange(INT32_MIN, INT32_MAX));

// The constraint lists default to a null text, so that a list given empty
// ("-avoid=", an empty shell variable) can be told from no option and
// refused (emptyListOption).
static const char* kConstraintCategory = "CONSTRAINTS";
static Sat::StringOption opt_avoid(kConstraintCategory, "avoid", "Vertices no path visits: V,V,...", nullptr);
static Sat::StringOption opt_visit(kConstraintCategory, "visit", "Vertices every path visits: V,V,...", nullptr);
static Sat::StringOption opt_forbid_pairs(kConstraintCategory, "forbid-pairs",
                                          "Pairs of vertices no path visits both of: U:V,...", nullptr);
static Sat::StringOption opt_at_most(kConstraintCategory, "at-most",
                                     "At most K of these vertices on a path: K:V,V,... (groups separated by ';').",
                                     nullptr);
static Sat::StringOption opt_forbid_arcs(kConstraintCategory, "forbid-arcs",
                                         "Arcs no path uses: U:V,... (an edge, undirected)", nullptr);
static Sat::StringOption opt_use_arcs(kConstraintCategory, "use-arcs",
                                      "Arcs every path uses: U:V,... (an edge, undirected)", nullptr);

// Other programs' names of the graph options, offered when one is given.
inline void addGraphOptionHints() {
    Sat::addOptionHint("cutoff", "maxlen");
    Sat::addOptionHint("max-length", "maxlen");
    Sat::addOptionHint("symmetric", "undirected");
    Sat::addOptionHint("src", "source");
    Sat::addOptionHint("dst", "target");
    Sat::addOptionHint("dest", "target");
    Sat::addOptionHint("sink", "target");
    Sat::addOptionHint("all-pairs", "allpairs");
}

// "-" (standard input) would be taken for an option: markStandardInput
// renames it, before the options are parsed, to standardInputArg(), a text
// no option starts with.
inline const char* standardInputArg() {
    static char arg[] = "\x01stdin";
    return arg;
}
inline void markStandardInput(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "-") == 0) argv[i] = const_cast<char*>(standardInputArg());
}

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

namespace detail {
inline std::string given(const Sat::StringOption& option) {
    const char* text = option;
    return text != nullptr ? text : "";
}
}  // namespace detail

// The name ("-avoid") of the first constraint option given with an empty
// list, or empty when there is none.
inline std::string emptyListOption() {
    const std::pair<const char*, const Sat::StringOption*> lists[] = {
        {"-avoid", &opt_avoid},     {"-visit", &opt_visit},             {"-forbid-pairs", &opt_forbid_pairs},
        {"-at-most", &opt_at_most}, {"-forbid-arcs", &opt_forbid_arcs}, {"-use-arcs", &opt_use_arcs}};
    for (const auto& list : lists) {
        const char* text = *list.second;
        if (text != nullptr && text[0] == '\0') return list.first;
    }
    return "";
}

// The constraint options as written; parseConstraints reads them against the graph.
inline ConstraintText constraintText() {
    ConstraintText text;
    text.avoid = detail::given(opt_avoid);
    text.visit = detail::given(opt_visit);
    text.forbidPairs = detail::given(opt_forbid_pairs);
    text.atMost = detail::given(opt_at_most);
    text.forbidArcs = detail::given(opt_forbid_arcs);
    text.useArcs = detail::given(opt_use_arcs);
    return text;
}

}  // namespace Encode

#endif
