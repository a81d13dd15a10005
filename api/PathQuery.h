// PathQuery: counting the simple paths of a graph held in memory, for a
// caller that embeds quodrel (the Python module, python/).
//
// The caller gives the graph as a vertex count and a list of arcs (0-based;
// an undirected graph gives each edge once and says so), a source, one or
// more targets, an optional length bound and the constraints that
// quodrel-paths takes on its command line. The query does in memory what
// quodrel-paths and quodrel do through files: the encoder of encode/
// writes the CNF and the map of a plain path encoding with the constraints
// as side clauses, the texts are loaded into an Instance, chooseEngine picks
// the engine, and the engine counts with its log lines off. Nothing is
// written to standard output: the counting search, which prints its log,
// runs with standard output sent to /dev/null (api/QuietStdout.h).
//
// Semantics are those of networkx.all_simple_paths: a path visits no vertex
// twice; parallel arcs give distinct paths; a path from a vertex to itself
// is not counted (source == target gives 0, as NetworkX yields no path
// then). The all-pairs count is quodrel's -allpairs: every simple path
// between any two vertices, the one-vertex paths included.
//
// A count stops early when the settings' interrupt flag is set: the outcome
// is then incomplete and its count the paths counted so far.
#ifndef Quodrel_PathQuery_h
#define Quodrel_PathQuery_h

#include <gmpxx.h>

#include <string>
#include <utility>
#include <vector>

namespace Quodrel {

struct QueryGraph {
    int nVertices = 0;
    std::vector<std::pair<int, int>> arcs;  // 0-based; an edge once when undirected
    bool undirected = false;                // every arc stands for an edge, walked both ways
};

// Every counted path ... (0-based vertices)
struct PathConstraints {
    struct AtMost {
        int k = 0;
        std::vector<int> vertices;
    };
    std::vector<int> avoid;                         // visits none of these
    std::vector<int> visit;                         // visits each of these
    std::vector<std::pair<int, int>> forbidPairs;   // does not visit both
    std::vector<AtMost> atMost;                     // visits at most k of the group
    std::vector<std::pair<int, int>> forbidArcs;    // uses no arc u->v (undirected: the edge)
    std::vector<std::pair<int, int>> useArcs;       // uses an arc u->v (undirected: the edge), for each pair

    bool empty() const {
        return avoid.empty() && visit.empty() && forbidPairs.empty() && atMost.empty() && forbidArcs.empty() &&
               useArcs.empty();
    }
};

struct PathQuery {
    QueryGraph graph;
    int source = -1;
    int target = -1;
    int maxLength = -1;  // at most this many arcs; -1: no bound
    PathConstraints constraints;
};

struct CountSettings {
    int threads = 1;                    // threads of the frontier engine
    bool byLength = false;              // also count the paths of each length
    volatile bool* interrupt = nullptr;  // set by the caller to stop the count
};

struct CountOutcome {
    bool complete = true;
    mpz_class count;
    std::vector<mpz_class> byLength;  // index: number of arcs; with CountSettings::byLength
    std::string engine;               // "frontier", "graph", "search", or "none" when no engine ran
};

// The simple paths from query.source to query.target. Throws
// std::invalid_argument for a vertex out of range or an arc constraint that
// names no arc of the graph.
CountOutcome countPaths(const PathQuery& query, const CountSettings& settings);

// The simple paths between any two vertices, the one-vertex paths included
// (query.source and query.target are ignored); with `perSource`, one
// outcome per vertex (the paths that start there), else one for the whole.
// An interrupted row leaves the rows after it at 0, incomplete.
std::vector<CountOutcome> countAllPairs(const PathQuery& query, bool perSource, const CountSettings& settings);

// A count stopped by the interrupt flag where no lower bound can be
// reported as the answer (the sampler needs complete counts).
struct CountInterrupted {
    mpz_class lowerBound;
};

// The graph's arcs as the counts number them: input order, an undirected
// edge u-v as the arc u->v and then v->u.
std::vector<std::pair<int, int>> directedArcs(const QueryGraph& g);

// Checks the query's vertices (the source and target when `needEnds`) and
// its constraints' vertices against the graph; throws
// std::invalid_argument naming the first that is out of range.
void checkQuery(const PathQuery& query, bool needEnds);

}  // namespace Quodrel

#endif
