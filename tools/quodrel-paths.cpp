// quodrel-paths: from a graph to the number of its simple paths in one
// command. Reads the graph (any format quodrel-encode reads, "-" for standard
// input, or a generated grid or random graph), encodes it with the plain path
// declaration and the side constraints the options name
// (encode/Build.h), counts with the quodrel program on temporary files
// (tools/paths/QuodrelRun.h), and prints the count alone, or one row per
// target, source or length, or a JSON object.
//
// Exit status: 0 when every count is complete, 2 when one is not (interrupted,
// or out of CPU time: the figures are then lower bounds), 1 on an error.
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "io/OutputFile.h"
#include "tools/StandardOutput.h"
#include "encode/Build.h"
#include "encode/GraphOptions.h"
#include "tools/paths/PathListing.h"
#include "tools/paths/QuodrelRun.h"
#include "utils/Options.h"
#include "utils/Report.h"

using namespace Encode;

// Turns one command line into one or more counting jobs, runs the external quodrel program on
// each, and merges the answers. Options are checked first, then the graph is loaded and the
// constraints are resolved against it, since vertices are given by the file's own names. Each job
// borrows a pointer to a graph held in main; its instance goes to temporary files, and the counts
// that come back are added up with GMP integers. All jobs share one CPU budget and one
// completeness flag. Listing paths between two different vertices leaves this route before any job
// runs, and errors end the process through fail().
static const char* kUsage =
    "USAGE: quodrel-paths GRAPH [options]         count the simple paths of a graph\n"
    "       quodrel-paths -grid=N [options]        ... of the N x N grid (corner to corner)\n"
    "\n"
    "Prints the number of simple paths from -source to -target (no vertex twice), alone on\n"
    "standard output. Exit status 0: complete; 2: incomplete (interrupted or out of CPU\n"
    "time: the number is a lower bound); 1: error.\n"
    "\n"
    "GRAPH is a file ('-': standard input): an edge list (two vertex numbers from 1, or two\n"
    "vertex names, per line, as NetworkX's write_edgelist writes them; directed unless\n"
    "-undirected), DIMACS 'p edge' (undirected) or 'p sp', Matrix Market (.mtx), a SNAP\n"
    "edge list (ids from 0; undirected when its header says so), GraphML (.graphml) or GML\n"
    "(.gml) (directed as the file says). Vertices are named as in the file (SNAP: the\n"
    "file's ids; GraphML and GML: the name, label or id).\n"
    "\n"
    "What to count:\n"
    "  -source=S -target=T   paths from S to T (a generated graph: corner to corner)\n"
    "  -targets=T,T,...      one line 'T N' per target\n"
    "  -maxlen=L             only paths of at most L arcs (0: the paths of no arc)\n"
    "  -allpairs             all simple paths between any two vertices, the one-vertex\n"
    "                        paths included; with -per-source one line 'S N' per source\n"
    "  -by-length            one line 'K N' per path length K\n"
    "  -undirected           an edge list's lines are undirected edges\n"
    "  -directed             an edge list's lines are arcs (no warning when no edge appears\n"
    "                        both ways); a SNAP file is read directed whatever its header\n"
    "  -format=F             auto, plain, names, snap, mtx, graphml or gml\n"
    "The paths themselves (source to target):\n"
    "  -enumerate[=N]        print the paths, one per line (vertices separated by blanks),\n"
    "                        as they are found; at most N\n"
    "  -sample=K [-seed=S]   print K paths drawn uniformly among those counted\n"
    "Constraints (vertices as in the file):\n"
    "  -avoid=V,...          no path visits V\n"
    "  -visit=V,...          every path visits each V\n"
    "  -forbid-pairs=U:V,... no path visits both U and V\n"
    "  -at-most=K:V,V,...    at most K of these vertices ('K:..;K:..': several groups)\n"
    "  -forbid-arcs=U:V,...  no path uses the arc U->V (in an undirected graph: the edge)\n"
    "  -use-arcs=U:V,...     every path uses the arc U->V (undirected: the edge, either way)\n"
    "Output and resources:\n"
    "  --json                one JSON object: count (a string), complete, engine,\n"
    "                        cpu_time, and the rows asked for\n"
    "  -progress             quodrel's progress lines on standard error\n"
    "  -cpu-lim=S            stop after S CPU seconds with the paths counted so far\n"
    "  -mem-lim=MB, -cs=MB   quodrel's memory limit and cache budget\n"
    "\n"
    "Examples:\n"
    "  quodrel-paths -grid=5                                        8512\n"
    "  quodrel-paths -source=1 -target=6 examples/small.txt        (a directed edge list)\n"
    "  quodrel-paths -grid=5 -avoid=13 -at-most=1:7,9 --json\n"
    "  quodrel-paths -source=Medici -target=Strozzi -enumerate=5 florentine.graphml\n"
    "\n"
    "quodrel is run from beside this program, from the folder above it (a build tree),\n"
    "or from the PATH ($QUODREL names it). The CNF route: quodrel-encode, then quodrel.\n"
    "\n"
    "All options:\n";

// Defaults that cannot be given stand for "not given": -1 for a vertex (no
// vertex has a negative number or id), 0 for quodrel's memory figures (a
// limit of 0 MB would leave no memory), a null text for -targets (which
// given empty is refused rather than taken for no option).
static const char* cat = "PATHS";
static Sat::StringOption opt_source(cat, "source", "Source vertex (as named in the file: a number, id or name).",
                                    nullptr);
static Sat::StringOption opt_target(cat, "target", "Target vertex (as named in the file: a number, id or name).",
                                    nullptr);
static Sat::StringOption opt_targets(cat, "targets", "Several targets T,T,...: one line 'T N' each.", nullptr);
// The default -1 lies outside the accepted range, so it can only mean that no bound was given. 0
// must stay distinct from it, because it is a real bound that admits only the path of no arc.
static Sat::IntOption opt_maxlen(cat, "maxlen",
                                 "Only paths of at most this many arcs (0: the paths of no arc; default: no bound).", -1,
                                 Sat::IntRange(0, INT32_MAX));
static Sat::BoolOption opt_allpairs(cat, "allpairs", "Every simple path from any vertex to any vertex.", false);
static Sat::BoolOption opt_per_source(cat, "per-source", "With -allpairs: one line 'S N' per source.", false);
static Sat::BoolOption opt_by_length(cat, "by-length", "One line 'K N' per path length K.", false);
static Sat::StringOption opt_enumerate(cat, "enumerate",
                                       "Print the paths, one per line, at most N (-enumerate alone: all).", nullptr);
static Sat::IntOption opt_sample(cat, "sample", "Print K paths drawn uniformly (with replacement; -seed=S).", 0,
                                 Sat::IntRange(1, INT32_MAX));
static Sat::BoolOption opt_json(cat, "json", "Print one JSON object (also --json).", false);
static Sat::BoolOption opt_progress(cat, "progress", "quodrel's progress lines on standard error.", false);
static Sat::IntOption opt_cpu_lim(cat, "cpu-lim", "CPU seconds for the count (0: no limit).", 0,
                                  Sat::IntRange(0, INT32_MAX));
static Sat::IntOption opt_mem_lim(cat, "mem-lim", "quodrel's memory limit in megabytes (default: none).", 0,
                                  Sat::IntRange(1, INT32_MAX));
static Sat::IntOption opt_cs(cat, "cs", "quodrel's cache budget in megabytes (default: quodrel's).", 0,
                             Sat::IntRange(1, INT32_MAX));

// Standard output is flushed first so that text already printed comes before the message when both
// streams go to the same place. exit() does not unwind the stack, so destructors of locals in the
// callers do not run.
[[noreturn]] static void fail(const std::string& msg) {
    fflush(stdout);
    fprintf(stderr, "quodrel-paths: %s\n", msg.c_str());
    exit(1);
}

// Warnings and notes go to standard error, which leaves standard output with nothing but the
// figures, ready for a script to read.
static void say(const std::string& msg) { fprintf(stderr, "quodrel-paths: %s\n", msg.c_str()); }

// Escapes the quote, the backslash and bytes below 0x20, and copies the rest unchanged, so UTF-8
// names pass through intact. The cast to unsigned matters where char is signed: bytes from 0x80 up
// would be negative there and would be taken for control characters.
static std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\u%04x", c);
            out += buf;
        } else
            out += c;
    }
    return out + "\"";
}

// A vertex in the JSON object: its number or id as a number, a name as a string.
static std::string jsonVertex(const Graph& g, const std::string& label) {
    // The choice is made per graph, not per label: in a graph with names, a vertex called 7 is
    // still written as a quoted string.
    return g.names.empty() ? label : jsonString(label);
}

// One count to run: an instance and quodrel's options for it.
struct Job {
    std::string row;  // the target's or source's name, for rows
    // Borrowed, not owned: it points to one of the LoadedGraph objects declared in main, which
    // have to outlive the list of jobs.
    const LoadedGraph* graph = nullptr;
    EncodeSettings set;
    // Arguments for this job alone, placed after the ones common to all jobs and before the two
    // file names.
    std::vector<std::string> extra;
    int lengthOffset = 0;  // arcs the instance's paths have beyond the user's
    long alone = 0;        // vertices left out of the instance, each a one-vertex path to add
};

// -enumerate[=N] or -sample=K.
struct Listing {
    bool enumerate = false;
    long long limit = -1;  // -enumerate=N; -1: all
    long long samples = 0;
    bool wanted() const { return enumerate || samples > 0; }
};

// Reads and checks the two listing options together. A result that is wanted guarantees a single
// source and a single target, since -allpairs and -targets are refused here; main relies on that
// when it takes targets[0].
static Listing listingOptions(bool allPairs, const std::string& targetsText) {
    Listing l;
    const char* text = opt_enumerate;
    l.enumerate = text != nullptr;
    l.samples = opt_sample;
    if (!l.wanted()) return l;
    if (l.enumerate && l.samples > 0) fail("-enumerate and -sample exclude each other");
    const char* which = l.enumerate ? "-enumerate" : "-sample";
    // main has already rewritten a bare -enumerate to -enumerate=all, so the word "all" keeps the
    // limit at -1. Other text has to parse as a number from 1 up.
    if (l.enumerate && strcmp(text, "all") != 0) {
        int64_t n = 0;
        if (Quodrel::parseInt(text, strlen(text), 1, INT64_MAX, n) != Quodrel::IntParse::Ok)
            fail(std::string("option -enumerate=") + text +
                 ": give the number of paths to print, from 1 (or -enumerate alone for all of them)");
        l.limit = n;
    }
    if (allPairs)
        fail(std::string(which) + " gives the paths from -source to -target: not with -allpairs (count all pairs, "
                                  "or name a source and a target)");
    if (!targetsText.empty()) fail(std::string(which) + " gives the paths to one -target: not with -targets");
    if (opt_by_length || opt_json) fail(std::string(which) + " prints paths, not counts: not with -by-length or --json");
    return l;
}

static std::string nothingToSample(const LoadedGraph& lg, int source, int target) {
    return "no path from " + vertexLabel(lg.g, source) + " to " + vertexLabel(lg.g, target) +
           " meets the bound and the constraints: there is nothing to sample";
}

// The target `tok` of the list -targets=TEXT names. Fails with a message.
static int listedTarget(const LoadedGraph& lg, const std::string& text, const std::string& tok) {
    // With names, each piece between commas is looked up as a name, even if it consists of digits.
    // Without names it has to be a non-negative number.
    if (!lg.g.names.empty()) {
        if (tok.empty()) fail("-targets=" + text + ": an empty name (two commas, or one at an end)");
        return namedVertex(lg, tok, "target");
    }
    // Left without a value on purpose: the test for a negative number below is reached only after
    // parseInt has succeeded and filled it in.
    long long name;
    if (!detail::parseInt(tok, name) || name < 0) fail("-targets=" + text + ": '" + tok + "' is not a vertex number");
    return resolveVertex(lg, name, -1, "target");
}

// -enumerate or -sample from source to target (two vertices apart): the
// paths themselves, through the query layer (tools/paths/PathListing.h).
static int listPaths(const LoadedGraph& lg, int source, int target, const Constraints& cons, const Listing& l) {
    // The raw option value is handed over, so the query sees -1 when no bound was given and 0 for
    // the path of no arc, unlike EncodeSettings, which needs a separate flag for the latter.
    const Quodrel::PathQuery q = Paths::pathQuery(lg, source, target, opt_maxlen, cons);
    try {
        // A sample request that no path satisfies is not an error: it gives a message on standard
        // error, no output line and the same final status as a successful listing.
        if (l.enumerate)
            Paths::printPaths(lg.g, q, l.limit);
        else if (!Paths::printSamples(lg.g, q, l.samples, opt_seed))
            say(nothingToSample(lg, source, target));
    } catch (const std::invalid_argument& e) {
        fail(e.what());
    }
    return finishStandardOutput(0);
}

// One line of the result, with the count kept as decimal text because it can exceed any built-in
// integer. A job that was stopped before it had a count, or never started, gets "0" and complete =
// false, which is still a valid lower bound.
struct Row {
    std::string key;
    std::string count;
    bool complete;
};

int main(int argc, char** argv) {
    Quodrel::setProgramName("quodrel-paths");
    // "--json" is written the GNU way; the option framework reads "-json".
    for (int i = 1; i < argc; i++) {
        // Handled ahead of the option parser, so it works at any position and even when other
        // arguments are wrong.
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-paths %s\n", QUODREL_VERSION);
            return finishStandardOutput(0);
        }
        // Shortens the argument in place: the 5 bytes "json" and the terminating null move one
        // position to the left over the second dash.
        if (strcmp(argv[i], "--json") == 0) memmove(argv[i] + 1, argv[i] + 2, 5);
        // -enumerate alone lists every path; the framework reads "-enumerate=N".
        static char enumerateAll[] = "-enumerate=all";
        // The replacement is longer than the argument, so it cannot be written into the same
        // memory. The pointer is redirected to a static array instead, which is writable and
        // outlives the loop.
        if (strcmp(argv[i], "-enumerate") == 0 || strcmp(argv[i], "--enumerate") == 0) argv[i] = enumerateAll;
    }
    addGraphOptionHints();
    // Other programs' names of its own options.
    Sat::addOptionHint("paths", "enumerate");
    Sat::addOptionHint("list", "enumerate");
    Sat::addOptionHint("all-paths", "enumerate");
    Sat::addOptionHint("samples", "sample");
    markStandardInput(argc, argv);
    Sat::setUsageHelp(kUsage);
    // From here on argc and argv hold only what was not read as an option, which is why the checks
    // below can count arguments and find GRAPH at argv[1].
    Sat::parseOptions(argc, argv, true);
    // Comes before the first temporary file is made and before the job loop starts asking
    // Paths::interrupted().
    Paths::installCleanup();

    try {
        bool generated = graphIsGenerated();
        if (opt_grid > 0 && opt_random_n > 0) fail("-grid and -random-n exclude each other");
        int wantArgs = generated ? 0 : 1;
        if (argc - 1 != wantArgs) {
            if (generated) fail("a generated graph takes no GRAPH argument (see --help)");
            if (argc == 1)
                fprintf(stderr,
                        "USAGE: quodrel-paths GRAPH [options]   (quodrel-paths --help explains the options)\n"
                        "       quodrel-paths -grid=N [options]\n");
            fail(argc == 1 ? "no GRAPH given" : "expected one GRAPH argument (see --help)");
        }
        bool allPairs = opt_allpairs;
        const char* targetsOption = opt_targets;
        // A null pointer means the option is absent, an empty string that it was given without a
        // list. Once the second case is refused, an empty targetsText can be read everywhere below
        // as "no -targets".
        if (targetsOption != nullptr && targetsOption[0] == '\0')
            fail("option -targets=: the list is empty (give T,T,... or leave the option out)");
        std::string targetsText = targetsOption != nullptr ? targetsOption : "";
        std::string emptyList = emptyListOption();
        if (!emptyList.empty())
            fail("option " + emptyList + "=: the list is empty (leave the option out for no such constraint)");
        if (opt_per_source && !allPairs) fail("-per-source needs -allpairs");
        if (allPairs && (opt_source != nullptr || opt_target != nullptr || !targetsText.empty()))
            fail("-source and -target do not apply to -allpairs (every vertex is a source and a target)");
        if (!targetsText.empty() && opt_target != nullptr) fail("-target and -targets exclude each other");
        // The rows by length are rebuilt for each job and only those of the last one survive, so
        // -by-length depends on there being exactly one job.
        if (opt_by_length && (opt_per_source || !targetsText.empty()))
            fail("-by-length gives rows of its own: not with -targets or -per-source");
        const Listing listing = listingOptions(allPairs, targetsText);

        std::string where;
        // The program is looked for before the graph is read, so that a missing quodrel is
        // reported at once and not after loading a large file.
        std::string quodrel = Paths::findQuodrel(where);
        if (quodrel.empty())
            fail("cannot find the program quodrel (looked at " + where +
                 "); build it (cmake --build build), install it, or name it with QUODREL=/path/to/quodrel");
        if (opt_by_length && !Paths::quodrelAccepts(quodrel, "by-length"))
            fail("-by-length: " + quodrel + " does not count by length (it has no option -by-length)");

        GraphRequest req = graphRequest(generated ? "" : argv[1] == standardInputArg() ? "-" : argv[1]);
        ConstraintText text = constraintText();

        // These live outside the inner try block because jobs keep pointers to them until the last
        // count has run. lg stays the reference for labels and for the graph figures in the JSON
        // object.
        LoadedGraph lg, ends, compact;
        Constraints cons;
        std::vector<Job> jobs;
        int source = -1;
        std::vector<int> targets;
        try {
            lg = loadGraph(req);
            cons = parseConstraints(text, lg.g);
            checkArcOptions(lg.g, lg.undirected, cons);
            // What the reading has to say comes once the options have been
            // read against the graph: a request with an error hears only of that.
            if (allPairs && !lg.note.empty()) say(lg.note);
            EncodeSettings base;
            // A bound of 0 arcs: every arc false, the paths of no arc.
            base.maxLen = opt_maxlen > 0 ? static_cast<int>(opt_maxlen) : 0;
            // In these settings a maxLen of 0 means no bound, so -maxlen=0 needs this flag of its
            // own. No option gives 0 and false, -maxlen=0 gives 0 and true, -maxlen=5 gives 5 and
            // false.
            base.noArcs = opt_maxlen == 0;
            // Only an unconstrained total can take this way: side constraints or a row per source
            // need the source-to-target form in the next branch.
            if (allPairs && !opt_per_source && cons.empty()) {
                // quodrel's own all-pairs count. A vertex without arcs is a
                // path of its own and on no other path: when such vertices
                // are most of the graph (a sparse edge list numbered up to
                // millions), they are left out of the instance and added to
                // its count, so that neither the tables nor quodrel's reader
                // meet millions of unused vertices.
                checkAllPairs(lg);
                Job j;
                j.graph = &lg;
                // Works on a copy, since compacting changes the graph while lg must keep all its
                // vertices for the output.
                compact = lg;
                if (!compactVertices(compact.g, {0}).empty()) {
                    // With 1000 vertices before and 12 after compacting, alone is 988, and that
                    // many one-vertex paths are added to the count later.
                    j.alone = lg.g.nVertices - compact.g.nVertices;
                    compact.description += "; " + std::to_string(j.alone) +
                                           " vertices without arcs left out (one path each, added to the count)";
                    j.graph = &compact;
                }
                j.set = base;
                j.set.allPairs = true;
                j.extra.push_back("-allpairs");
                jobs.push_back(j);
            } else if (allPairs) {
                // Paths from a new source (or from each vertex) to a new
                // target: side constraints and sources as a plain
                // source-to-target count (see withEnds).
                bool perSource = opt_per_source;
                checkAllPairs(lg);
                // Counts one variable per vertex and per arc of the extended graph: n + 2 vertices
                // and 2n new arcs beside the old ones. For n = 10 and 20 arcs that is 3 * 10 + 20
                // + 2 = 52. The 3LL makes the sum 64 bits wide, so the check itself cannot
                // overflow.
                if (3LL * lg.g.nVertices + static_cast<long long>(lg.g.arcs.size()) + 2 > INT32_MAX)
                    fail("counting all pairs with constraints adds two vertices and two arcs per vertex: " +
                         std::to_string(lg.g.nVertices) + " vertices are too many for 32-bit variable numbers");
                ends = lg;
                ends.g = withEnds(lg.g, !perSource);
                // The new target is the last vertex of the extended graph, and the new common
                // source, when there is one, has index n, just after the original vertices.
                int n = lg.g.nVertices, t = ends.g.nVertices - 1;
                // A path from a given source gains only the arc into the new target; one from the
                // common source also gains the arc out of it.
                int extraArcs = perSource ? 1 : 2;
                EncodeSettings set = base;
                set.target = t;
                // The paths of no arc of g are those of the new arcs alone.
                if (set.maxLen > 0 || set.noArcs) set.maxLen += extraArcs;
                set.noArcs = false;
                // Runs over vertices 0 to n - 1 for -per-source, and otherwise just once, with the
                // common source n.
                for (int v = perSource ? 0 : n; v < (perSource ? n : n + 1); v++) {
                    Job j;
                    // The common source has no label in the user's graph, so vertex 0 stands in.
                    // That label is not printed, since rows are shown here only for -per-source.
                    j.row = vertexLabel(lg.g, v < n ? v : 0);
                    j.graph = &ends;
                    j.set = set;
                    j.set.source = v;
                    j.lengthOffset = extraArcs;
                    jobs.push_back(j);
                }
            } else {
                source = resolveVertexOption(lg, opt_source, lg.defaultSource, "source");
                if (!targetsText.empty()) {
                    std::set<int> seen;
                    for (const std::string& tok : detail::splitOn(targetsText, ',')) {
                        int t = listedTarget(lg, targetsText, tok);
                        // Keeps the first mention of each target and the order given:
                        // -targets=5,3,5 yields 5 and 3. A repeat would otherwise be counted a
                        // second time.
                        if (seen.insert(t).second) targets.push_back(t);
                    }
                } else {
                    targets.push_back(resolveVertexOption(lg, opt_target, lg.defaultTarget, "target"));
                }
                // Pointers are passed so that the call can renumber source and targets in place.
                // targets must not grow while they are in use, as a reallocation would leave them
                // dangling, and the jobs may copy the numbers only afterwards.
                std::vector<int*> named{&source};
                for (int& t : targets) named.push_back(&t);
                std::string dropped = compactForSourceTarget(lg, named, cons);
                if (!dropped.empty()) lg.description += "; " + dropped;
                if (!lg.note.empty()) say(lg.note);
                for (int t : targets) {
                    std::string warning = reachWarning(lg, source, t, base.maxLen);
                    if (!warning.empty()) say(warning);
                    Job j;
                    j.row = vertexLabel(lg.g, t);
                    j.graph = &lg;
                    j.set = base;
                    j.set.source = source;
                    j.set.target = t;
                    jobs.push_back(j);
                }
            }
            // Inside the try block so that an InputFailure from building the query is reported
            // like other input errors. When source and target are the same vertex, the request
            // goes on to the normal count, which decides whether the path of no arc is allowed.
            if (listing.wanted() && source != targets[0]) return listPaths(lg, source, targets[0], cons, listing);
        } catch (const InputFailure& f) {
            fail(f.what);
        }
        // Holds the encoder's notes already shown, so that a note raised for every target or
        // source appears once.
        std::set<std::string> said;

        std::vector<std::string> common;
        if (opt_progress) common.push_back("-progress");
        if (opt_by_length) common.push_back("-by-length");
        if (opt_mem_lim > 0) common.push_back("-mem-lim=" + std::to_string(opt_mem_lim));
        if (opt_cs > 0) common.push_back("-cs=" + std::to_string(opt_cs));

        mpz_class total = 0;
        bool complete = true;
        double cpu = 0;
        std::set<std::string> engines;
        std::string cacheKey;
        std::vector<Row> rows;
        std::vector<std::pair<long long, std::string>> lengths;
        std::string stopReason;
        for (const Job& job : jobs) {
            // Jobs that no longer get a turn still add a row, so the output keeps one line per
            // target or source. The test for a used-up budget also prevents a remainder of zero
            // from being passed below, where 0 stands for no limit.
            if (Paths::interrupted() != 0 || (opt_cpu_lim > 0 && cpu >= opt_cpu_lim)) {
                complete = false;
                rows.push_back({job.row, "0", false});
                continue;
            }
            Encoded encoded;
            try {
                encoded = encodeInstance(*job.graph, job.set, cons, text, lg.undirected);
            } catch (const InputFailure& f) {
                fail(f.what);
            }
            for (const std::string& n : encoded.notes)
                if (said.insert(n).second) say(n);
            std::string cnfPath, mapPath, error;
            if (!Paths::makeTemp(".cnf", cnfPath, error) || !Paths::makeTemp(".map", mapPath, error)) fail(error);
            try {
                Quodrel::OutputFile cnf(cnfPath), map(mapPath);
                writeInstance(cnf.stream(), map.stream(), *job.graph, job.set, encoded);
                // Both files are closed before quodrel starts, so it does not read a file whose
                // end is still in a buffer.
                cnf.close();
                map.close();
            } catch (const Quodrel::OutputError& e) {
                fflush(stdout);
                fprintf(stderr, "%s\n", e.what());
                exit(1);
            }
            std::vector<std::string> args = common;
            args.insert(args.end(), job.extra.begin(), job.extra.end());
            args.push_back(cnfPath);
            args.push_back(mapPath);
            // Each run gets what the earlier ones left over: with -cpu-lim=10 and 4 seconds used,
            // the next may take 6.
            Paths::Outcome o = Paths::runQuodrel(quodrel, args, opt_cpu_lim > 0 ? opt_cpu_lim - cpu : 0);
            // The files go before the outcome is looked at, because the branches below may leave
            // through fail() or continue.
            Paths::removeTemp(cnfPath);
            Paths::removeTemp(mapPath);
            if (!o.ran) fail("cannot start " + quodrel);
            if (o.cpuTime > 0) cpu += o.cpuTime;
            // A spent CPU budget replaces an earlier reason, while "interrupted" is set only when
            // no reason is known yet.
            if (o.cpuBudgetUsed) stopReason = "the CPU-time limit of " + std::to_string(opt_cpu_lim) + " s";
            else if (o.stopped && stopReason.empty()) stopReason = "interrupted";
            if (o.exitStatus != 0 || !o.haveCount) {
                if (o.stopped) {
                    // Stopped before counting began: nothing counted yet.
                    complete = false;
                    rows.push_back({job.row, "0", false});
                    continue;
                }
                // Gathers quodrel's own explanation from its last lines. rfind with position 0
                // tests for the prefix "c o ", and substr(4) removes it, so "c o INDETERMINATE"
                // adds " (INDETERMINATE)".
                std::string detail;
                for (const std::string& l : o.lastLines)
                    if (l.rfind("c o ", 0) == 0 && (l.find("INDETERMINATE") != std::string::npos ||
                                                    l.find("Invalid") != std::string::npos ||
                                                    l.find("INTERRUPTED") != std::string::npos))
                        detail += " (" + l.substr(4) + ")";
                if (o.termSignal != 0)
                    fail(quodrel + " was ended by signal " + std::to_string(o.termSignal) + detail);
                fail(quodrel + " failed with exit status " + std::to_string(o.exitStatus) + detail +
                     (opt_mem_lim > 0 && detail.find("memory") != std::string::npos
                          ? ": -mem-lim=" + std::to_string(opt_mem_lim) + " is too small"
                          : ""));
            }
            mpz_class count(o.count);
            count += job.alone;
            total += count;
            complete = complete && o.complete;
            if (!o.engine.empty()) engines.insert(o.engine);
            // The first key reported is kept for the whole request; 11 is the length of the prefix
            // "cache key: ".
            if (cacheKey.empty() && o.cacheKey.rfind("cache key: ", 0) == 0) cacheKey = o.cacheKey.substr(11);
            rows.push_back({job.row, count.get_str(), o.complete});
            lengths.clear();
            for (const auto& l : o.lengths) {
                // Takes off the arcs added at the ends: a path of 5 arcs in the graph with a
                // common source and target has 3 in the user's graph.
                long long k = l.first - job.lengthOffset;
                mpz_class n(l.second);
                // The vertices left out are paths of no arc, so they belong to the row for length
                // 0 alone.
                if (k == 0) n += job.alone;
                lengths.push_back({k, n.get_str()});
            }
        }
        if (!complete)
            say("the count is incomplete (" + (stopReason.empty() ? std::string("interrupted") : stopReason) +
                "): the figures are lower bounds");

        std::string engine;
        // The set removes duplicates and sorts, so the joined text does not depend on the order in
        // which jobs used the engines.
        for (const std::string& e : engines) engine += (engine.empty() ? "" : "+") + e;
        bool rowsWanted = opt_per_source || !targetsText.empty();
        if (listing.wanted()) {
            // From the source to itself: the path of no arc, when the count has it.
            long long lines = total == 0 ? 0 : listing.enumerate ? 1 : listing.samples;
            for (long long i = 0; i < lines; i++) printf("%s\n", vertexLabel(lg.g, source).c_str());
            if (total == 0 && !listing.enumerate) say(nothingToSample(lg, source, source));
        } else if (opt_json) {
            std::ostringstream j;
            // Counts are written as strings because many JSON readers store numbers as doubles,
            // which are exact only up to 2^53.
            j << "{\"count\": " << jsonString(total.get_str()) << ", \"complete\": " << (complete ? "true" : "false")
              << ", \"engine\": " << jsonString(engine) << ", \"cache_key\": " << jsonString(cacheKey);
            char cpuText[32];
            snprintf(cpuText, sizeof(cpuText), "%.2f", cpu);
            j << ", \"cpu_time\": " << cpuText;
            j << ", \"graph\": {\"vertices\": " << lg.g.nVertices << ", \"arcs\": " << lg.g.arcs.size()
              << ", \"directed\": " << (lg.undirected ? "false" : "true") << "}";
            if (allPairs)
                j << ", \"mode\": \"all-pairs\"";
            else {
                j << ", \"mode\": \"source-target\", \"source\": " << jsonVertex(lg.g, vertexLabel(lg.g, source));
                if (targetsText.empty()) j << ", \"target\": " << jsonVertex(lg.g, vertexLabel(lg.g, targets[0]));
            }
            // Tests for 0 or more, not for a positive value, so that a bound of 0 arcs is shown as
            // well.
            if (opt_maxlen >= 0) j << ", \"max_length\": " << opt_maxlen;
            if (rowsWanted) {
                j << (opt_per_source ? ", \"sources\": [" : ", \"targets\": [");
                for (size_t i = 0; i < rows.size(); i++)
                    j << (i ? ", " : "") << "{\"" << (opt_per_source ? "source" : "target") << "\": " << jsonVertex(lg.g, rows[i].key)
                      << ", \"count\": " << jsonString(rows[i].count)
                      << ", \"complete\": " << (rows[i].complete ? "true" : "false") << "}";
                j << "]";
            }
            if (opt_by_length) {
                j << ", \"lengths\": [";
                for (size_t i = 0; i < lengths.size(); i++)
                    j << (i ? ", " : "") << "{\"length\": " << lengths[i].first
                      << ", \"count\": " << jsonString(lengths[i].second) << "}";
                j << "]";
            }
            j << "}\n";
            fputs(j.str().c_str(), stdout);
        } else if (rowsWanted) {
            for (const Row& r : rows) printf("%s %s\n", r.key.c_str(), r.count.c_str());
        } else if (opt_by_length) {
            for (const auto& l : lengths) printf("%lld %s\n", l.first, l.second.c_str());
        } else {
            printf("%s\n", total.get_str().c_str());
        }
        // The status reflects the merged flag: a single incomplete job makes the whole run end
        // with 2, even if the other rows are exact.
        return finishStandardOutput(complete ? 0 : 2);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    }
}
