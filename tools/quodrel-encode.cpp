// quodrel-encode: turns a graph into the CNF and graph map files that quodrel
// counts, for the simple paths from a source to a target (optionally at most
// L arcs long) or for all simple paths of the graph (all-pairs mode).
//
// The graph comes from a file (edge list, DIMACS "p edge", DIMACS "p sp",
// Matrix Market, SNAP edge list) or from a generator (n x n grid, random
// G(n, m)). The encoding itself and the reasons it is right for the counter
// are in tools/encode/PathEncoding.h; the readers and generators in
// tools/encode/Graph.h and tools/encode/Formats.h.
//
// The tool registers its own options only: it is linked without the
// counter's option objects, so its help lists nothing else.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "tools/encode/Formats.h"
#include "tools/encode/Graph.h"
#include "tools/encode/PathEncoding.h"
#include "utils/Options.h"
#include "utils/Report.h"

using namespace Encode;

static const char* kUsage =
    "USAGE: %s [options] <graph-file> <output-prefix>\n"
    "       %s [options] -grid=N <output-prefix>\n"
    "       %s [options] -random-n=N -random-m=M [-seed=S] <output-prefix>\n"
    "\n"
    "Writes <output-prefix>.cnf and <output-prefix>.map for quodrel: the CNF's models,\n"
    "projected onto the arc (and, with -allpairs, vertex) variables, are the simple paths\n"
    "of the graph that the mode admits.\n"
    "\n"
    "Modes:\n"
    "  default       simple paths from -source to -target (both required for a graph file;\n"
    "                count with 'quodrel P.cnf P.map')\n"
    "  -maxlen=L     only those with at most L arcs\n"
    "  -allpairs     every simple path from any vertex to any vertex, zero-length ones\n"
    "                included (count with 'quodrel -allpairs P.cnf P.map'); -maxlen applies\n"
    "\n"
    "Graph files (the format is recognised; -format=snap or -format=mtx insists):\n"
    "  edge list     one edge per line as two vertex numbers from 1; lines starting with '#'\n"
    "                or '%%' are comments; directed arcs unless -undirected\n"
    "  DIMACS        'p edge N M' with 'e U V' lines (undirected), or 'p sp N M' with\n"
    "                'a U V W' lines (directed, weight ignored); 'c' lines are comments\n"
    "  Matrix Market '%%%%MatrixMarket matrix coordinate pattern|real|integer general|symmetric'\n"
    "                (.mtx, as in SuiteSparse): entry I J is the arc I->J; symmetric files\n"
    "                give both arcs of each stored entry\n"
    "  SNAP          edge list of vertex ids from 0 or sparse, tab or blank separated, '#'\n"
    "                comments (recognised by its '# Nodes:' line): vertices are renumbered\n"
    "                in id order, the map lists 'c vertex V id X' lines, and -source and\n"
    "                -target take the file's ids; directed arcs unless -undirected\n"
    "An undirected edge becomes two opposite arcs. Self-loops and parallel arcs are kept\n"
    "(a simple path never uses a self-loop; parallel arcs give distinct paths).\n"
    "\n"
    "Generators (only <output-prefix> is given):\n"
    "  -grid=N       N x N grid, vertex (r,c) numbered r*N+c+1; source 1 and target N*N by\n"
    "                default (opposite corners)\n"
    "  -random-n=N -random-m=M -seed=S\n"
    "                M distinct edges without self-loops, drawn uniformly (directed unless\n"
    "                -undirected); source 1 and target N by default\n"
    "\n"
    "Example: 'quodrel-encode -grid=5 g5' then 'quodrel g5.cnf g5.map' prints\n"
    "'c complete path count 8512'.\n";

static const char* cat = "ENCODE";
static Sat::IntOption opt_source(cat, "source",
                                 "Source vertex (numbered as in the graph file, an id for SNAP files; -1: not given).",
                                 -1, Sat::IntRange(-1, INT32_MAX));
static Sat::IntOption opt_target(cat, "target",
                                 "Target vertex (numbered as in the graph file, an id for SNAP files; -1: not given).",
                                 -1, Sat::IntRange(-1, INT32_MAX));
static Sat::StringOption opt_format(cat, "format", "Graph file format: auto, plain (edge list or DIMACS), snap or mtx.",
                                    "auto");
static Sat::IntOption opt_maxlen(cat, "maxlen", "Count only paths of at most this many arcs (0: no bound).", 0,
                                 Sat::IntRange(0, INT32_MAX));
static Sat::BoolOption opt_allpairs(cat, "allpairs",
                                    "All-pairs mode: every simple path from any vertex to any vertex.", false);
static Sat::BoolOption opt_undirected(cat, "undirected",
                                      "Edge lists and random graphs are undirected (DIMACS headers say it "
                                      "themselves).",
                                      false);
static Sat::IntOption opt_grid(cat, "grid", "Generate the N x N grid graph (0: read a graph file).", 0,
                               Sat::IntRange(0, 46340));
static Sat::IntOption opt_random_n(cat, "random-n", "Generate a random graph with this many vertices (0: off).", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_random_m(cat, "random-m", "Number of edges of the random graph.", 0,
                                   Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_seed(cat, "seed", "Seed of the random graph.", 1, Sat::IntRange(INT32_MIN, INT32_MAX));

[[noreturn]] static void fail(const std::string& msg) {
    fprintf(stderr, "quodrel-encode: %s\n", msg.c_str());
    exit(1);
}

static int vertexOption(int value, const char* name, const Graph& g, const std::string& graphName) {
    if (value < 0) fail(std::string("no ") + name + " vertex given (use -" + name + "=V)");
    if (!g.ids.empty()) {
        // A renumbered graph: the option names the file's id.
        int v = vertexOfId(g, value);
        if (v < 0) fail(std::string(name) + " vertex " + std::to_string(value) + " is not a vertex id of " + graphName);
        return v;
    }
    if (value < 1 || value > g.nVertices)
        fail(std::string(name) + " vertex " + std::to_string(value) + " is not a vertex of " + graphName + " (1.." +
             std::to_string(g.nVertices) + ")");
    return value - 1;
}

int main(int argc, char** argv) {
    Quodrel::setProgramName("quodrel-encode");
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-encode %s\n", QUODREL_VERSION);
            return 0;
        }
    static char usage[4096];
    snprintf(usage, sizeof(usage), kUsage, argv[0], argv[0], argv[0]);
    // The framework prints the usage text with argv[0] as its argument; every
    // "%" left in it is written doubled.
    std::string escaped;
    for (const char* p = usage; *p; p++) escaped += *p == '%' ? std::string("%%") : std::string(1, *p);
    static std::string usageText = escaped;
    Sat::setUsageHelp(usageText.c_str());
    Sat::parseOptions(argc, argv, true);

    try {
        bool generated = opt_grid > 0 || opt_random_n > 0;
        if (opt_grid > 0 && opt_random_n > 0) fail("-grid and -random-n exclude each other");
        int wantArgs = generated ? 1 : 2;
        if (argc - 1 != wantArgs) {
            if (generated)
                fail("a generated graph takes only <output-prefix> (see --help)");
            fail("expected <graph-file> <output-prefix> (see --help)");
        }

        Graph g;
        std::string graphName;
        std::string description;
        int defaultSource = -1, defaultTarget = -1;  // a file: no default
        if (opt_grid > 0) {
            int n = opt_grid;
            g = gridGraph(n);
            graphName = "the " + std::to_string(n) + "x" + std::to_string(n) + " grid";
            description = std::to_string(n) + "x" + std::to_string(n) + " grid";
            defaultSource = 1;
            defaultTarget = n * n;
        } else if (opt_random_n > 0) {
            long long n = opt_random_n, m = opt_random_m;
            long long maxPairs = maxSimpleEdges(n, opt_undirected);
            if (m > maxPairs)
                fail("-random-m=" + std::to_string(m) + " exceeds the " + std::to_string(maxPairs) + " " +
                     (opt_undirected ? "undirected edges" : "arcs") + " a simple graph on " + std::to_string(n) +
                     " vertices has");
            g = randomGraph(static_cast<int>(n), m, static_cast<uint64_t>(static_cast<int64_t>(opt_seed)),
                            opt_undirected);
            graphName = "the random graph";
            description = std::string("random ") + (opt_undirected ? "undirected" : "directed") + " graph n=" +
                          std::to_string(n) + " m=" + std::to_string(m) + " seed=" + std::to_string(opt_seed);
            defaultSource = 1;
            defaultTarget = static_cast<int>(n);
        } else {
            graphName = argv[1];
            std::ifstream in(graphName);
            if (!in.is_open()) fail(graphName + ": cannot open the file");
            GraphFormat format;
            std::string formatOption = static_cast<const char*>(opt_format);
            GraphFormat wanted = GraphFormat::EdgeList;
            if (formatOption == "snap")
                wanted = GraphFormat::Snap;
            else if (formatOption == "mtx")
                wanted = GraphFormat::MatrixMarket;
            else if (formatOption != "auto" && formatOption != "plain")
                fail("-format=" + formatOption + " is not a format (auto, plain, snap or mtx)");
            try {
                g = readGraphFile(in, opt_undirected, formatOption == "auto" ? nullptr : &wanted, &format);
            } catch (const GraphInputError& e) {
                if (e.line > 0) fail(graphName + ":" + std::to_string(e.line) + ": " + e.what);
                fail(graphName + ": " + e.what);
            }
            bool edgeList = format == GraphFormat::EdgeList || format == GraphFormat::Snap;
            description = graphName + " (" + formatName(format) +
                          (edgeList ? (opt_undirected ? ", undirected" : ", directed") : "") +
                          (g.ids.empty() ? "" : ", vertices renumbered in id order: 'c vertex V id X' lines") + ")";
        }

        // quodrel's graph map cannot describe a graph without vertices.
        if (g.nVertices == 0) fail(graphName + " has no vertices: there is nothing to count");

        EncodeSettings set;
        set.allPairs = opt_allpairs;
        set.maxLen = opt_maxlen;
        if (set.allPairs && (opt_source >= 0 || opt_target >= 0))
            fail("-source and -target do not apply to -allpairs (every vertex is a source and a target)");
        if (!set.allPairs) {
            int s = opt_source >= 0 ? static_cast<int>(opt_source) : defaultSource;
            int t = opt_target >= 0 ? static_cast<int>(opt_target) : defaultTarget;
            set.source = vertexOption(s, "source", g, graphName);
            set.target = vertexOption(t, "target", g, graphName);
        }

        Encoding enc;
        try {
            enc = encodePaths(g, set);
        } catch (const EncodingTooLarge& e) {
            fail("-maxlen=" + std::to_string(set.maxLen) + " needs about " + std::to_string(e.positionClauses) +
                 " position clauses on this graph, over the limit of " + std::to_string(kMaxPositionClauses));
        }

        std::vector<std::string> comments;
        comments.push_back("quodrel-encode: " + description);
        std::string mode;
        if (set.allPairs)
            mode = "all-pairs simple paths (count with quodrel -allpairs)";
        else {
            auto named = [&](int v) {
                return std::to_string(v + 1) + (g.ids.empty() ? "" : " (id " + std::to_string(g.ids[static_cast<size_t>(v)]) + ")");
            };
            mode = "simple paths from " + named(set.source) + " to " + named(set.target);
        }
        if (set.maxLen > 0) mode += ", at most " + std::to_string(set.maxLen) + " arcs";
        comments.push_back("mode: " + mode);
        comments.push_back(std::to_string(g.nVertices) + " vertices, " + std::to_string(g.arcs.size()) +
                           " arcs; variables: arcs 1.." + std::to_string(g.arcs.size()) +
                           (set.allPairs ? ", vertices " + std::to_string(g.arcs.size() + 1) + ".." +
                                               std::to_string(enc.nGraphVars)
                                         : std::string()) +
                           ", auxiliaries after");

        std::string prefix = argv[wantArgs];
        std::string cnfPath = prefix + ".cnf", mapPath = prefix + ".map";
        {
            std::ofstream out(cnfPath);
            if (!out.is_open()) fail(cnfPath + ": cannot open the file for writing");
            writeCnf(out, enc, comments);
            if (!out.flush()) fail(cnfPath + ": write error");
        }
        {
            std::ofstream out(mapPath);
            if (!out.is_open()) fail(mapPath + ": cannot open the file for writing");
            std::vector<std::string> mapComments = comments;
            mapComments.push_back(plainPathDeclaration(g, enc, set));
            writeMap(out, g, enc, set, mapComments);
            if (!out.flush()) fail(mapPath + ": write error");
        }
        printf("c quodrel-encode: %d vertices, %zu arcs (%d fixed false) -> %d variables (%d graph, %d ordering, "
               "%d other), %zu clauses; wrote %s and %s\n",
               g.nVertices, g.arcs.size(), enc.nFixedArcs, enc.nVars, enc.nGraphVars, enc.nPositionVars,
               enc.nVars - enc.nGraphVars - enc.nPositionVars, enc.clauses.size(), cnfPath.c_str(), mapPath.c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    }
}
