// Graphs for quodrel-encode: the three input formats and the two generated
// families.
//
// A graph is a vertex count and a list of arcs in input order; vertices are
// 0-based here and 1-based in every file. Undirected edges become two
// opposite arcs, the one written first (from the first vertex of the line to
// the second) before its reverse, so an edge on input line i yields arcs 2i-1
// and 2i when every line is an edge. Self-loops and parallel arcs are kept as
// they are: each arc gets its own variable and the encoder decides what a
// simple path may use.
//
// Formats, told apart by the first line that is not blank and not a '#' or
// '%' comment: a DIMACS file begins with a "p", "e" or "a" line or a "c"
// comment, an edge list with anything else (normally a vertex number).
//   - Edge list: one edge per line as two vertex numbers, optionally followed
//     by a data dict "{...}" as NetworkX writes it (ignored); '#' and '%'
//     lines are comments; the vertex count is the largest vertex number.
//   - DIMACS undirected: "p edge N M", then "e U V" lines; "c" comments.
//   - DIMACS shortest path: "p sp N M", then "a U V W" lines, W (a number)
//     ignored; directed.
// The edge count M of a DIMACS header is not checked against the lines that
// follow: published files disagree with it often enough (edges listed in both
// directions, trailing duplicates) that refusing them helps nobody.
//
// Every fault (a token that is not a number, a vertex out of range, a line of
// the wrong shape, a second header, an arc before the header) throws
// GraphInputError with the line number, so the tool prints one message.
//
// The random family is G(n, m): m distinct pairs chosen uniformly, no
// self-loops, directed pairs or unordered pairs. The generator is a
// splitmix64 stream with rejection sampling, so a seed gives the same graph on
// every platform and compiler.
#ifndef QUODREL_ENCODE_GRAPH_H
#define QUODREL_ENCODE_GRAPH_H

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utils/ParseInt.h"
#include "utils/SplitMix.h"
#include "utils/Tokens.h"

namespace Encode {

struct Arc {
    int from;  // 0-based
    int to;
};

struct Graph {
    int nVertices = 0;
    std::vector<Arc> arcs;
    // When the reader renumbered the vertices (SNAP edge lists): the file's id
    // of each vertex, in increasing order. Empty when vertex v is v+1 in the
    // file.
    std::vector<long long> ids;
    // When the file names its vertices by text (an edge list of names,
    // GraphML, GML): the name of each vertex, in the order the reader
    // numbered them. Empty otherwise; never together with ids.
    std::vector<std::string> names;
};

// The formats of encode/Formats.h, encode/NamedEdgeList.h and
// encode/GraphMl.h follow the first three.
enum class GraphFormat { EdgeList, DimacsEdge, DimacsShortestPath, MatrixMarket, Snap, NamedEdgeList, GraphMl, Gml };

inline const char* formatName(GraphFormat f) {
    switch (f) {
        case GraphFormat::EdgeList:
            return "edge list";
        case GraphFormat::DimacsEdge:
            return "DIMACS edge";
        case GraphFormat::MatrixMarket:
            return "Matrix Market";
        case GraphFormat::Snap:
            return "SNAP edge list";
        case GraphFormat::NamedEdgeList:
            return "edge list of vertex names";
        case GraphFormat::GraphMl:
            return "GraphML";
        case GraphFormat::Gml:
            return "GML";
        default:
            return "DIMACS shortest path";
    }
}

// A fault in a graph file; line is 1-based, 0 when no line applies.
struct GraphInputError {
    int line;
    std::string what;
};

namespace detail {

// The project's tokenizer (utils/Tokens.h).
inline std::vector<std::string> splitTokens(const std::string& line) { return Quodrel::splitTokens(line); }

// The whole token must be a decimal integer within 32 bits (utils/ParseInt.h).
inline bool parseInt(const std::string& tok, long long& out) {
    int64_t v = 0;
    if (Quodrel::parseInt(tok, INT32_MIN, INT32_MAX, v) != Quodrel::IntParse::Ok) return false;
    out = v;
    return true;
}

inline int vertexNumber(const std::string& tok, int lineNo, long long maxVertex) {
    long long v;
    if (!parseInt(tok, v)) throw GraphInputError{lineNo, "'" + tok + "' is not a vertex number"};
    if (v < 1 || v > maxVertex) {
        if (maxVertex == INT32_MAX)
            throw GraphInputError{lineNo, "vertex " + tok + " out of range (vertices are numbered from 1)"};
        throw GraphInputError{lineNo, "vertex " + tok + " out of range 1.." + std::to_string(maxVertex)};
    }
    return static_cast<int>(v) - 1;
}

inline void addEdge(Graph& g, int u, int v, bool undirected) {
    g.arcs.push_back({u, v});
    if (undirected) g.arcs.push_back({v, u});
}

inline bool isEdgeListComment(const std::vector<std::string>& toks) {
    return toks.empty() || toks[0][0] == '#' || toks[0][0] == '%';
}

// An edge line's tokens without the trailing data dict that NetworkX's
// write_edgelist writes after the two vertices ("1 2 {}", "a b {'weight':
// 3}"): from the first token after the vertices that starts with '{', when
// the line ends with '}'.
inline std::vector<std::string> withoutDataDict(std::vector<std::string> toks) {
    if (toks.size() < 3 || toks.back().back() != '}') return toks;
    for (size_t k = 2; k < toks.size(); k++)
        if (toks[k][0] == '{') {
            toks.resize(k);
            break;
        }
    return toks;
}

}  // namespace detail

// Reads a graph in any of the three formats from the lines of a file.
// undirectedEdgeList applies to edge lists only; the DIMACS headers say
// themselves.
inline Graph readGraphLines(const std::vector<std::string>& lines, bool undirectedEdgeList,
                            GraphFormat* formatOut = nullptr) {
    using namespace detail;

    GraphFormat format = GraphFormat::EdgeList;
    for (const std::string& line : lines) {
        std::vector<std::string> toks = splitTokens(line);
        if (isEdgeListComment(toks)) continue;
        if (toks[0] == "p" || toks[0] == "e" || toks[0] == "a" || toks[0][0] == 'c')
            format = GraphFormat::DimacsEdge;  // refined by the header
        break;
    }

    Graph g;
    if (format == GraphFormat::EdgeList) {
        long long maxSeen = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            int lineNo = static_cast<int>(i) + 1;
            std::vector<std::string> toks = withoutDataDict(splitTokens(lines[i]));
            if (isEdgeListComment(toks)) continue;
            if (toks.size() != 2)
                throw GraphInputError{lineNo, "malformed edge line: expected two vertex numbers, found " +
                                                  std::to_string(toks.size()) + " tokens"};
            int u = vertexNumber(toks[0], lineNo, INT32_MAX);
            int v = vertexNumber(toks[1], lineNo, INT32_MAX);
            if (u + 1 > maxSeen) maxSeen = u + 1;
            if (v + 1 > maxSeen) maxSeen = v + 1;
            addEdge(g, u, v, undirectedEdgeList);
        }
        g.nVertices = static_cast<int>(maxSeen);
        if (formatOut) *formatOut = format;
        return g;
    }

    bool haveHeader = false;
    for (size_t i = 0; i < lines.size(); i++) {
        int lineNo = static_cast<int>(i) + 1;
        std::vector<std::string> toks = splitTokens(lines[i]);
        if (toks.empty() || toks[0][0] == 'c' || toks[0][0] == '#' || toks[0][0] == '%') continue;
        if (toks[0] == "p") {
            if (haveHeader) throw GraphInputError{lineNo, "second problem line"};
            if (toks.size() != 4 || (toks[1] != "edge" && toks[1] != "sp"))
                throw GraphInputError{lineNo, "malformed problem line: expected \"p edge N M\" or \"p sp N M\""};
            long long n, m;
            if (!parseInt(toks[2], n) || n < 0)
                throw GraphInputError{lineNo, "'" + toks[2] + "' is not a vertex count"};
            if (!parseInt(toks[3], m) || m < 0)
                throw GraphInputError{lineNo, "'" + toks[3] + "' is not an edge count"};
            format = toks[1] == "edge" ? GraphFormat::DimacsEdge : GraphFormat::DimacsShortestPath;
            g.nVertices = static_cast<int>(n);
            haveHeader = true;
            continue;
        }
        const char* want = format == GraphFormat::DimacsEdge ? "e" : "a";
        if (toks[0] == "e" || toks[0] == "a") {
            if (!haveHeader) throw GraphInputError{lineNo, "edge line before the problem line"};
            if (toks[0] != want)
                throw GraphInputError{lineNo, "\"" + toks[0] + "\" line in a \"p " +
                                                  (format == GraphFormat::DimacsEdge ? "edge" : "sp") + "\" file"};
            size_t expect = format == GraphFormat::DimacsEdge ? 3 : 4;
            if (toks.size() != expect)
                throw GraphInputError{lineNo, std::string("malformed edge line: expected \"") +
                                                  (expect == 3 ? "e U V" : "a U V W") + "\""};
            int u = vertexNumber(toks[1], lineNo, g.nVertices);
            int v = vertexNumber(toks[2], lineNo, g.nVertices);
            long long w;
            if (expect == 4 && !parseInt(toks[3], w))
                throw GraphInputError{lineNo, "'" + toks[3] + "' is not a weight"};
            addEdge(g, u, v, format == GraphFormat::DimacsEdge);
            continue;
        }
        throw GraphInputError{lineNo, "malformed line: expected a \"" + std::string(want) + "\" line or a comment"};
    }
    if (!haveHeader) throw GraphInputError{0, "no problem line (\"p edge N M\" or \"p sp N M\")"};
    if (formatOut) *formatOut = format;
    return g;
}

inline Graph readGraph(std::istream& in, bool undirectedEdgeList, GraphFormat* formatOut = nullptr) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return readGraphLines(lines, undirectedEdgeList, formatOut);
}

// n x n grid, vertex (row r, column c) numbered r*n + c (1-based: +1); each
// vertex joined to its right and lower neighbour by an undirected edge, so
// the top-left corner is vertex 1 and the bottom-right corner vertex n*n.
inline Graph gridGraph(int n) {
    Graph g;
    g.nVertices = n * n;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            int v = r * n + c;
            if (c + 1 < n) detail::addEdge(g, v, v + 1, true);
            if (r + 1 < n) detail::addEdge(g, v, v + n, true);
        }
    return g;
}

class SplitMix64 {
    uint64_t state;

public:
    explicit SplitMix64(uint64_t seed) : state(seed) {}
    uint64_t next() { return Quodrel::splitMix64(state); }
    // Uniform in [0, bound), bound > 0, without modulo bias.
    uint64_t below(uint64_t bound) {
        uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t x;
        do x = next();
        while (x >= limit);
        return x % bound;
    }
};

// Largest number of distinct pairs without self-loops.
inline long long maxSimpleEdges(long long n, bool undirected) {
    return undirected ? n * (n - 1) / 2 : n * (n - 1);
}

// G(n, m): m distinct pairs without self-loops, in the order drawn. Requires
// 0 <= m <= maxSimpleEdges(n, undirected).
inline Graph randomGraph(int n, long long m, uint64_t seed, bool undirected) {
    Graph g;
    g.nVertices = n;
    SplitMix64 rng(seed);
    long long maxPairs = maxSimpleEdges(n, undirected);
    auto pairOf = [&](long long code) {
        // Enumerates the admissible pairs: directed (u, v != u), or u < v.
        if (!undirected) {
            int u = static_cast<int>(code / (n - 1));
            int v = static_cast<int>(code % (n - 1));
            if (v >= u) v++;
            return std::make_pair(u, v);
        }
        // Row u holds the pairs (u, u+1..n-1) and starts at u(n-1) - u(u-1)/2.
        auto rowStart = [&](long long u) { return u * (n - 1) - u * (u - 1) / 2; };
        long long lo = 0, hi = n - 1;  // the last row u with rowStart(u) <= code
        while (lo < hi) {
            long long mid = (lo + hi + 1) / 2;
            if (rowStart(mid) <= code)
                lo = mid;
            else
                hi = mid - 1;
        }
        return std::make_pair(static_cast<int>(lo), static_cast<int>(lo + 1 + code - rowStart(lo)));
    };
    std::vector<long long> codes;
    if (m * 2 <= maxPairs) {
        std::unordered_set<long long> seen;
        while (static_cast<long long>(codes.size()) < m) {
            long long c = static_cast<long long>(rng.below(static_cast<uint64_t>(maxPairs)));
            if (seen.insert(c).second) codes.push_back(c);
        }
    } else {
        // Dense: shuffle all pairs partially and keep the first m.
        for (long long c = 0; c < maxPairs; c++) codes.push_back(c);
        for (long long i = 0; i < m; i++) {
            long long j = i + static_cast<long long>(rng.below(static_cast<uint64_t>(maxPairs - i)));
            std::swap(codes[i], codes[j]);
        }
        codes.resize(m);
    }
    for (long long c : codes) {
        std::pair<int, int> p = pairOf(c);
        detail::addEdge(g, p.first, p.second, undirected);
    }
    return g;
}

}  // namespace Encode

#endif
