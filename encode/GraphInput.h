// The graph a user names on the command line of quodrel-encode or
// quodrel-paths: a file ("-" for standard input) in any format of
// encode/Graph.h and encode/Formats.h, or a generated grid or
// random graph; how its vertices are named to the user; and the renumbering
// that keeps the encoder's tables to the vertices a count can use.
//
// Formats. -format names one, or the file's extension (.graphml, .gml) or
// its first lines tell (encode/Formats.h, encode/GraphMl.h); an edge list
// whose first edge line names a vertex by text is an edge list of names
// (encode/NamedEdgeList.h).
//
// Directedness. DIMACS "p edge" files, symmetric Matrix Market files and grids
// are undirected by their nature; GraphML and GML files say it themselves;
// edge lists are directed unless the user says -undirected. An edge list
// read directed in which no edge appears in both directions is most likely
// an undirected graph written with each edge once (NetworkX's
// write_edgelist writes it so): the note says so and names -undirected,
// unless the user said -directed. A SNAP file whose header says "Undirected graph" is read
// undirected unless the user says -directed: reading it directed would count
// only the paths that follow the order the file happens to store each pair in.
// SNAP stores some undirected graphs with each pair once and others with both
// orders, so an undirected SNAP file gives one edge per unordered pair, however
// often it is listed (two opposite arcs, never parallel ones).
//
// Vertex names. A vertex is named to the user by its number in the file (an
// id for SNAP files); Graph::ids holds the name of each vertex when the
// reader or the renumbering below changed the numbers, and the map then
// lists them as "c vertex V id X" lines. A file that names its vertices by
// text (Graph::names) has them named so everywhere, and the map lists
// "c vertex V name X" lines.
//
// Renumbering. A file's size line may announce far more vertices than have
// arcs (a Matrix Market file of 100,000,000 rows with one entry); the encoder
// keeps tables per vertex, so in source-to-target mode the vertices without
// an arc that no option names are dropped when they outnumber the others (and
// are over kCompactMin): a simple path from the source to the target never
// visits them. In all-pairs mode every vertex is a path of its own, so none
// is dropped; the variable numbering (one per arc and one per vertex) is
// checked against the 32-bit range instead (fitsAllPairs).
#ifndef QUODREL_ENCODE_GRAPH_INPUT_H
#define QUODREL_ENCODE_GRAPH_INPUT_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "encode/Formats.h"
#include "encode/Graph.h"
#include "encode/GraphMl.h"
#include "encode/NamedEdgeList.h"
#include "utils/ParseInt.h"

namespace Encode {

// A fault the user must fix; the message is complete without the program name.
struct InputFailure {
    std::string what;
};

struct GraphRequest {
    std::string path;     // "-": standard input; empty with a generator
    std::string format = "auto";
    bool undirected = false;  // -undirected
    bool directed = false;    // -directed: SNAP files and edge lists are meant directed
    int grid = 0;
    long long randomN = 0, randomM = 0;
    long long seed = 1;
};

struct LoadedGraph {
    Graph g;
    std::string name;         // for messages: the file name, "standard input", "the 5x5 grid"
    std::string description;  // for the files' comments
    bool undirected = false;  // every edge was read as two opposite arcs
    bool generated = false;
    int defaultSource = -1, defaultTarget = -1;  // 0-based; generators only
    std::string note;         // something the user should hear about the reading, or empty
};

const int kCompactMin = 1000;

namespace detail {

inline bool headerSaysUndirected(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::vector<std::string> toks = splitTokens(line);
        if (toks.empty()) continue;
        if (toks[0][0] != '#' && toks[0][0] != '%') break;
        if (lowered(line).find("undirected graph") != std::string::npos) return true;
    }
    return false;
}

inline bool mtxSymmetric(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    std::vector<std::string> banner = splitTokens(lines[0]);
    return banner.size() == 5 && lowered(banner[4]) != "general";
}

// One edge per unordered pair of a graph read directed, in the order of
// first appearance, each as two opposite arcs (a self-loop as one).
inline int mergeUndirected(Graph& g) {
    std::set<std::pair<int, int>> seen;
    std::vector<Arc> arcs;
    int merged = 0;
    for (const Arc& a : g.arcs) {
        std::pair<int, int> key(std::min(a.from, a.to), std::max(a.from, a.to));
        if (!seen.insert(key).second) {
            merged++;
            continue;
        }
        arcs.push_back(a);
        if (a.from != a.to) arcs.push_back({a.to, a.from});
    }
    g.arcs = std::move(arcs);
    return merged;
}

inline bool endsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && lowered(s.substr(s.size() - n)) == suffix;
}

// The format -format names, or the one the file's name and lines show.
inline GraphFormat chosenFormat(const GraphRequest& req, const std::vector<std::string>& lines) {
    const std::string& f = req.format;
    if (f == "snap") return GraphFormat::Snap;
    if (f == "mtx") return GraphFormat::MatrixMarket;
    if (f == "names") return GraphFormat::NamedEdgeList;
    if (f == "graphml") return GraphFormat::GraphMl;
    if (f == "gml") return GraphFormat::Gml;
    if (f == "plain") return looksNamed(lines) ? GraphFormat::NamedEdgeList : GraphFormat::EdgeList;
    if (f != "auto")
        throw InputFailure{"-format=" + f + " is not a format (auto, plain, names, snap, mtx, graphml or gml)"};
    if (endsWith(req.path, ".graphml")) return GraphFormat::GraphMl;
    if (endsWith(req.path, ".gml")) return GraphFormat::Gml;
    if (looksLikeGraphMl(lines)) return GraphFormat::GraphMl;
    if (looksLikeGml(lines)) return GraphFormat::Gml;
    GraphFormat format = detectFormat(lines);
    if (format == GraphFormat::EdgeList && looksNamed(lines)) return GraphFormat::NamedEdgeList;
    return format;
}

// The note for an edge list read directed whose arcs (two at least, leaving
// out self-loops) never join a pair both ways, or empty.
inline std::string directedReadingNote(const LoadedGraph& lg) {
    std::vector<uint64_t> keys;
    keys.reserve(lg.g.arcs.size());
    for (const Arc& a : lg.g.arcs)
        if (a.from != a.to) keys.push_back(static_cast<uint64_t>(a.from) << 32 | static_cast<uint32_t>(a.to));
    if (keys.size() < 2) return "";
    std::sort(keys.begin(), keys.end());
    for (uint64_t k : keys) {
        uint64_t reverse = (k & 0xffffffffu) << 32 | k >> 32;
        if (std::binary_search(keys.begin(), keys.end(), reverse)) return "";
    }
    return "warning: " + lg.name +
           " is read as directed, and none of its edges appears in both directions: if its lines are "
           "undirected edges (as NetworkX's write_edgelist writes an undirected graph), give -undirected; "
           "-directed reads it as arcs without this warning";
}

// Reads a GraphML or GML file into out (directedness from the file).
inline void readGraphMlInto(LoadedGraph& out, const GraphRequest& req, const std::vector<std::string>& lines,
                            GraphFormat format) {
    std::string text;
    for (const std::string& line : lines) text += line, text += '\n';
    bool directed = false;
    out.g = readGraphMlText(text, format, req.undirected, directed);
    if (!directed && req.directed)
        throw InputFailure{"-directed: " + out.name + " is an undirected " + formatName(format) +
                           " file, whose edges have no direction to keep"};
    out.undirected = !directed || req.undirected;
}

}  // namespace detail

inline LoadedGraph loadGraph(const GraphRequest& req) {
    using namespace detail;
    if (req.undirected && req.directed) throw InputFailure{"-undirected and -directed exclude each other"};
    LoadedGraph out;
    if (req.grid > 0) {
        int n = req.grid;
        out.g = gridGraph(n);
        out.name = "the " + std::to_string(n) + "x" + std::to_string(n) + " grid";
        out.description = std::to_string(n) + "x" + std::to_string(n) + " grid";
        out.undirected = out.generated = true;
        out.defaultSource = 0;
        out.defaultTarget = n * n - 1;
        return out;
    }
    if (req.randomN > 0) {
        long long n = req.randomN, m = req.randomM;
        long long maxPairs = maxSimpleEdges(n, req.undirected);
        if (m > maxPairs)
            throw InputFailure{"-random-m=" + std::to_string(m) + " exceeds the " + std::to_string(maxPairs) + " " +
                               (req.undirected ? "undirected edges" : "arcs") + " a simple graph on " +
                               std::to_string(n) + " vertices has"};
        out.g = randomGraph(static_cast<int>(n), m, static_cast<uint64_t>(static_cast<int64_t>(req.seed)),
                            req.undirected);
        out.name = "the random graph";
        out.description = std::string("random ") + (req.undirected ? "undirected" : "directed") + " graph n=" +
                          std::to_string(n) + " m=" + std::to_string(m) + " seed=" + std::to_string(req.seed);
        out.undirected = req.undirected;
        out.generated = true;
        out.defaultSource = 0;
        out.defaultTarget = static_cast<int>(n) - 1;
        return out;
    }

    bool fromStdin = req.path == "-";
    out.name = fromStdin ? "standard input" : req.path;
    std::vector<std::string> lines;
    {
        std::ifstream file;
        if (!fromStdin) {
            file.open(req.path);
            if (!file.is_open()) throw InputFailure{req.path + ": cannot open the file"};
        }
        std::istream& in = fromStdin ? std::cin : file;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (in.bad()) throw InputFailure{"cannot read " + out.name};
    }
    std::string where = fromStdin ? "stdin" : req.path;

    GraphFormat format = chosenFormat(req, lines);

    bool snapUndirected = false;
    try {
        if (format == GraphFormat::GraphMl || format == GraphFormat::Gml) {
            readGraphMlInto(out, req, lines, format);
        } else if (format == GraphFormat::NamedEdgeList) {
            out.g = readNamedEdgeLines(lines, req.undirected);
            out.undirected = req.undirected;
        } else if (format == GraphFormat::MatrixMarket) {
            out.g = readMatrixMarketLines(lines);
            out.undirected = mtxSymmetric(lines);
        } else if (format == GraphFormat::Snap) {
            snapUndirected = headerSaysUndirected(lines);
            out.undirected = req.undirected || (snapUndirected && !req.directed);
            out.g = readSnapLines(lines, false);
            if (out.undirected) {
                int merged = mergeUndirected(out.g);
                if (merged > 0)
                    out.note = "read " + out.name + " undirected: " + std::to_string(merged) +
                               " lines repeat an edge already read (in either order) and add no arc";
            }
        } else {
            out.g = readGraphLines(lines, req.undirected, &format);
            out.undirected = format == GraphFormat::DimacsEdge || (format == GraphFormat::EdgeList && req.undirected);
        }
    } catch (const GraphInputError& e) {
        if (e.line > 0) throw InputFailure{where + ":" + std::to_string(e.line) + ": " + e.what};
        throw InputFailure{where + ": " + e.what};
    }
    bool plainEdgeList = format == GraphFormat::EdgeList || format == GraphFormat::NamedEdgeList;
    bool fileSays = format == GraphFormat::GraphMl || format == GraphFormat::Gml;
    bool edgeList = plainEdgeList || format == GraphFormat::Snap || fileSays;
    std::string how = out.undirected ? "undirected" : "directed";
    if (format == GraphFormat::Snap && snapUndirected)
        how += req.directed ? " (-directed; the header says undirected)" : " (as its header says)";
    if (fileSays) how += req.undirected ? " (-undirected)" : " (as the file says)";
    out.description = out.name + " (" + formatName(format) + (edgeList ? ", " + how : "") +
                      (out.g.ids.empty() ? "" : ", vertices renumbered in id order: 'c vertex V id X' lines") +
                      (out.g.names.empty() ? "" : ", vertices numbered in file order: 'c vertex V name X' lines") +
                      ")";
    if (out.g.nVertices == 0) throw InputFailure{out.name + " has no vertices: there is nothing to count"};
    if (plainEdgeList && !out.undirected && !req.directed) out.note = directedReadingNote(out);
    return out;
}

// The user's name of vertex v (0-based): its id, or its number from 1.
inline long long vertexName(const Graph& g, int v) {
    return g.ids.empty() ? static_cast<long long>(v) + 1 : g.ids[static_cast<size_t>(v)];
}

// The user's name of vertex v (0-based) as text: its name in a file of
// names, else its id or number.
inline std::string vertexLabel(const Graph& g, int v) {
    if (!g.names.empty()) return g.names[static_cast<size_t>(v)];
    return std::to_string(vertexName(g, v));
}

// The vertex (0-based) the user's name stands for, or -1.
inline int vertexNamed(const Graph& g, long long name) {
    if (!g.ids.empty()) return vertexOfId(g, name);
    if (name < 1 || name > g.nVertices) return -1;
    return static_cast<int>(name - 1);
}

// The vertex (0-based) a name of a file of names stands for, or -1. A
// linear search: the options name a few vertices.
inline int vertexWithName(const Graph& g, const std::string& name) {
    auto it = std::find(g.names.begin(), g.names.end(), name);
    return it == g.names.end() ? -1 : static_cast<int>(it - g.names.begin());
}

// The vertices' names as the user writes them: "1..N" or "the file's ids".
inline std::string vertexRange(const Graph& g) {
    if (!g.names.empty()) return "a vertex name of the graph";
    if (!g.ids.empty()) return "a vertex id of the graph";
    return "a vertex (1.." + std::to_string(g.nVertices) + ")";
}

// Drops, when they outnumber the others and are over kCompactMin, the
// vertices without an arc that `keep` does not name; the names stay as
// before (Graph::ids, or Graph::names in a file of names). Works in the size of the arc list, not of the vertex
// count. Returns the old numbers of the vertices kept, in order (new vertex i
// was old vertex kept[i]), or an empty vector when nothing changed.
inline std::vector<int> compactVertices(Graph& g, const std::vector<int>& keep) {
    std::vector<int> kept;
    for (const Arc& a : g.arcs) kept.push_back(a.from), kept.push_back(a.to);
    for (int v : keep)
        if (v >= 0) kept.push_back(v);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    long long nUsed = static_cast<long long>(kept.size());
    long long unused = g.nVertices - nUsed;
    if (unused <= kCompactMin || unused <= nUsed) return {};
    auto renum = [&](int v) { return static_cast<int>(std::lower_bound(kept.begin(), kept.end(), v) - kept.begin()); };
    std::vector<long long> ids;
    std::vector<std::string> names;
    for (int v : kept) {
        if (g.names.empty())
            ids.push_back(vertexName(g, v));
        else
            names.push_back(g.names[static_cast<size_t>(v)]);
    }
    for (Arc& a : g.arcs) a.from = renum(a.from), a.to = renum(a.to);
    g.ids = std::move(ids);
    g.names = std::move(names);
    g.nVertices = static_cast<int>(nUsed);
    return kept;
}

// The new number of old vertex v after compactVertices returned `kept`.
inline int renumbered(const std::vector<int>& kept, int v) {
    if (kept.empty() || v < 0) return v;
    return static_cast<int>(std::lower_bound(kept.begin(), kept.end(), v) - kept.begin());
}

// All-pairs mode numbers a variable per arc and per vertex: they must fit the
// 32-bit numbers DIMACS files carry here.
inline bool fitsAllPairs(const Graph& g) {
    return static_cast<long long>(g.nVertices) + static_cast<long long>(g.arcs.size()) <= INT32_MAX;
}

// Arcs on a shortest path from s to t (BFS over the arcs, self-loops
// ignored), or -1 when t cannot be reached.
inline long long distance(const Graph& g, int s, int t) {
    std::vector<std::vector<int>> out(static_cast<size_t>(g.nVertices));
    for (const Arc& a : g.arcs)
        if (a.from != a.to) out[a.from].push_back(a.to);
    std::vector<long long> dist(static_cast<size_t>(g.nVertices), -1);
    std::deque<int> queue{s};
    dist[s] = 0;
    while (!queue.empty()) {
        int u = queue.front();
        queue.pop_front();
        if (u == t) return dist[u];
        for (int v : out[u])
            if (dist[v] < 0) dist[v] = dist[u] + 1, queue.push_back(v);
    }
    return dist[t];
}

// The warning for a target no path can reach (within maxLen arcs when
// maxLen > 0), or the empty string.
inline std::string reachWarning(const LoadedGraph& lg, int s, int t, int maxLen) {
    if (s == t) return "";
    long long d = distance(lg.g, s, t);
    std::string st = "vertex " + vertexLabel(lg.g, t) + " cannot be reached from vertex " + vertexLabel(lg.g, s);
    std::string directed = lg.undirected ? "" : " (the graph was read as directed; -undirected reads every edge both ways)";
    if (d < 0) return "warning: " + st + directed + ": the count is 0";
    if (maxLen > 0 && d > maxLen)
        return "warning: " + st + " within " + std::to_string(maxLen) + " arcs (the shortest path has " +
               std::to_string(d) + ")" + directed + ": the count is 0";
    return "";
}

}  // namespace Encode

#endif
