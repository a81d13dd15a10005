// quodrel-encode: turns a graph into the CNF and graph map files that quodrel
// counts, for the simple paths from a source to a target (optionally at most
// L arcs long) or for all simple paths of the graph (all-pairs mode).
//
// The graph comes from a file (edge list, DIMACS "p edge", DIMACS "p sp",
// Matrix Market, SNAP edge list) or from a generator (n x n grid, random
// G(n, m)). The encoding itself and the reasons it is right for the counter
// are in encode/PathEncoding.h; the readers and generators in
// encode/Graph.h and encode/Formats.h.
//
// The tool registers its own options only: it is linked without the
// counter's option objects, so its help lists nothing else.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "encode/Build.h"
#include "io/OutputFile.h"
#include "tools/StandardOutput.h"
#include "encode/GraphOptions.h"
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
    "  -maxlen=L     only those with at most L arcs (0: the paths of no arc)\n"
    "  -allpairs     every simple path from any vertex to any vertex, zero-length ones\n"
    "                included (count with 'quodrel -allpairs P.cnf P.map'); -maxlen applies\n"
    "\n"
    "Graph files (the format is recognised; -format=plain, names, snap, mtx, graphml or gml\n"
    "insists):\n"
    "  edge list     one edge per line as two vertex numbers from 1, or two vertex names\n"
    "                (a file whose first edge line names a vertex by text; numbered in order\n"
    "                of first appearance, 'c vertex V name X' lines in the map); a trailing\n"
    "                NetworkX data dict '{...}' is ignored; lines starting with '#' or '%%'\n"
    "                are comments; directed arcs unless -undirected (a warning when no edge\n"
    "                appears both ways, unless -directed)\n"
    "  DIMACS        'p edge N M' with 'e U V' lines (undirected), or 'p sp N M' with\n"
    "                'a U V W' lines (directed, weight ignored); 'c' lines are comments\n"
    "  Matrix Market '%%%%MatrixMarket matrix coordinate pattern|real|integer general|symmetric'\n"
    "                (.mtx, as in SuiteSparse): entry I J is the arc I->J; symmetric files\n"
    "                give both arcs of each stored entry\n"
    "  SNAP          edge list of vertex ids from 0 or sparse, tab or blank separated, '#'\n"
    "                comments (recognised by its '# Nodes:' line): vertices are renumbered\n"
    "                in id order, the map lists 'c vertex V id X' lines, and -source and\n"
    "                -target take the file's ids; directed arcs unless -undirected\n"
    "  GraphML, GML  (.graphml, .gml; read with igraph) directed as the file says; vertices\n"
    "                named by their name, label or id attribute; parallel edges kept\n"
    "<graph-file> '-' reads standard input. A file whose vertex numbers mostly have no arc\n"
    "(a Matrix Market size line far above its entries) keeps, from source to target, only\n"
    "the vertices with arcs and those the options name; the map's 'c vertex V id X' lines\n"
    "give their numbers in the file.\n"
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
    "Constraints (appended as clauses after the declared encoding; vertices as in the file):\n"
    "  -avoid=V,...           no path visits V\n"
    "  -visit=V,...           every path visits each V\n"
    "  -forbid-pairs=U:V,...  no path visits both U and V\n"
    "  -at-most=K:V,V,...     at most K of these vertices ('K:..;K:..' for several groups)\n"
    "  -forbid-arcs=U:V,...   no path uses an arc U->V (an edge U-V in an undirected graph)\n"
    "  -use-arcs=U:V,...      every path uses an arc U->V (an edge U-V, either way)\n"
    "\n"
    "A graph with a single count in mind is quicker with quodrel-paths GRAPH [options].\n"
    "\n"
    "Example: 'quodrel-encode -grid=5 g5' then 'quodrel g5.cnf g5.map' prints\n"
    "'c complete path count 8512'.\n";

static const char* cat = "ENCODE";
// The vertices are texts, read against the graph (encode/Build.h,
// resolveVertexOption): a number, a SNAP id, or a name in a file of names.
// A null text stands for "not given".
static Sat::StringOption opt_source(cat, "source",
                                    "Source vertex (as in the graph file: a number, a SNAP id or a name).", nullptr);
static Sat::StringOption opt_target(cat, "target",
                                    "Target vertex (as in the graph file: a number, a SNAP id or a name).", nullptr);
static Sat::IntOption opt_maxlen(cat, "maxlen",
                                 "Count only paths of at most this many arcs (0: the paths of no arc; default: no bound).",
                                 -1, Sat::IntRange(0, INT32_MAX));
static Sat::BoolOption opt_allpairs(cat, "allpairs",
                                    "All-pairs mode: every simple path from any vertex to any vertex.", false);


// Leaves through exit(), so no exception reaches the catch blocks in main and main's local objects
// are not destroyed. Callers can rely on it not returning and need no return or else after it.
[[noreturn]] static void fail(const std::string& msg) {
    fprintf(stderr, "quodrel-encode: %s\n", msg.c_str());
    exit(1);
}

// An output file, opened now; every write and the close are checked
// (io/OutputFile.h).
static std::unique_ptr<Quodrel::OutputFile> openOutput(const std::string& path) {
    try {
        return std::make_unique<Quodrel::OutputFile>(path);
    } catch (const Quodrel::OutputError&) {
        fail(path + ": cannot open the file for writing");
    }
}

int main(int argc, char** argv) {
    Quodrel::setProgramName("quodrel-encode");
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-encode %s\n", QUODREL_VERSION);
            return finishStandardOutput(0);
        }
    static char usage[8192];
    snprintf(usage, sizeof(usage), kUsage, argv[0], argv[0], argv[0]);
    // The framework prints the usage text with argv[0] as its argument; every
    // "%" left in it is written doubled.
    std::string escaped;
    for (const char* p = usage; *p; p++) escaped += *p == '%' ? std::string("%%") : std::string(1, *p);
    static std::string usageText = escaped;
    Sat::setUsageHelp(usageText.c_str());
    addGraphOptionHints();
    markStandardInput(argc, argv);
    Sat::parseOptions(argc, argv, true);

    try {
        bool generated = graphIsGenerated();
        if (opt_grid > 0 && opt_random_n > 0) fail("-grid and -random-n exclude each other");
        int wantArgs = generated ? 1 : 2;
        if (argc - 1 != wantArgs) {
            if (generated)
                fail("a generated graph takes only <output-prefix> (see --help)");
            fail("expected <graph-file> <output-prefix> (see --help)");
        }
        // The CNF and the map are two files that quodrel reads side by side:
        // they cannot share standard output, so "-" is refused rather than
        // taken as a file name.
        if (argv[wantArgs] == standardInputArg())
            fail("output prefix '-': the CNF and the map are two files and cannot both go to standard output; "
                 "give a prefix P to write P.cnf and P.map");
        if (argv[wantArgs][0] == '\0') fail("the output prefix is empty; give a prefix P to write P.cnf and P.map");

        std::string emptyList = emptyListOption();
        if (!emptyList.empty())
            fail("option " + emptyList + "=: the list is empty (leave the option out for no such constraint)");
        GraphRequest req = graphRequest(generated ? "" : argv[1] == standardInputArg() ? "-" : argv[1]);
        ConstraintText text = constraintText();

        LoadedGraph lg;
        EncodeSettings set;
        Encoded e;
        try {
            lg = loadGraph(req);
            set.allPairs = opt_allpairs;
            // A bound of 0 arcs: every arc false, the paths of no arc.
            set.maxLen = opt_maxlen > 0 ? static_cast<int>(opt_maxlen) : 0;
            set.noArcs = opt_maxlen == 0;
            if (set.allPairs && (opt_source != nullptr || opt_target != nullptr))
                fail("-source and -target do not apply to -allpairs (every vertex is a source and a target)");
            Constraints cons = parseConstraints(text, lg.g);
            checkArcOptions(lg.g, lg.undirected, cons);
            // What the reading has to say comes once the options have been
            // read against the graph: a request with an error hears only of that.
            if (set.allPairs) {
                checkAllPairs(lg);
                if (!lg.note.empty()) fprintf(stderr, "quodrel-encode: %s\n", lg.note.c_str());
            } else {
                set.source = resolveVertexOption(lg, opt_source, lg.defaultSource, "source");
                set.target = resolveVertexOption(lg, opt_target, lg.defaultTarget, "target");
                std::string dropped = compactForSourceTarget(lg, {&set.source, &set.target}, cons);
                if (!dropped.empty()) lg.description += "; " + dropped;
                if (!lg.note.empty()) fprintf(stderr, "quodrel-encode: %s\n", lg.note.c_str());
                std::string warning = reachWarning(lg, set.source, set.target, set.maxLen);
                if (!warning.empty()) fprintf(stderr, "quodrel-encode: %s\n", warning.c_str());
            }
            e = encodeInstance(lg, set, cons, text, lg.undirected);
        } catch (const InputFailure& f) {
            fail(f.what);
        }
        for (const std::string& n : e.notes) fprintf(stderr, "quodrel-encode: %s\n", n.c_str());

        std::string prefix = argv[wantArgs];
        std::string cnfPath = prefix + ".cnf", mapPath = prefix + ".map";
        try {
            std::unique_ptr<Quodrel::OutputFile> cnf = openOutput(cnfPath), map = openOutput(mapPath);
            writeInstance(cnf->stream(), map->stream(), lg, set, e);
            cnf->close();
            map->close();
        } catch (const Quodrel::OutputError& err) {
            fprintf(stderr, "%s\n", err.what());
            return 1;
        }
        const Encoding& enc = e.enc;
        printf("c quodrel-encode: %d vertices, %zu arcs (%d fixed false) -> %d variables (%d graph, %d ordering, "
               "%d other), %zu clauses; wrote %s and %s\n",
               lg.g.nVertices, lg.g.arcs.size(), enc.nFixedArcs, enc.nVars, enc.nGraphVars, enc.nPositionVars,
               enc.nVars - enc.nGraphVars - enc.nPositionVars, enc.clauses.size(), cnfPath.c_str(), mapPath.c_str());
        return finishStandardOutput(0);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    }
}
