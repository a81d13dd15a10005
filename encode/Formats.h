// Graph formats people download, for quodrel-encode: Matrix Market
// coordinate files (the SuiteSparse collection) and SNAP edge lists (the
// Stanford collection), and the choice among all formats.
//
// Matrix Market. The first line is the banner "%%MatrixMarket matrix
// coordinate FIELD SYMMETRY" (keywords in any case); then '%' comments, the
// size line "M N NNZ" and NNZ entry lines "I J" (field pattern) or "I J V"
// (real, integer). The matrix is the adjacency matrix: entry (I, J) is the arc
// from vertex I to vertex J, whatever its value (an explicitly stored zero is
// an arc too: the file's structure is the graph, as SuiteSparse treats it).
// SYMMETRY general gives one arc per entry; symmetric and skew-symmetric
// store one triangle, so an off-diagonal entry gives both arcs and a diagonal
// one a single loop. The matrix must be square, the entry count must match
// NNZ (a truncated download is caught), and complex or hermitian matrices
// and dense "array" files are refused.
//
// SNAP edge lists. One edge per line as two vertex ids, separated by tabs or
// blanks, optionally a third number (a weight or a time stamp, ignored) or a
// data dict "{...}" as NetworkX writes it (ignored);
// lines starting with '#' (or '%') are comments. Ids start at 0 or are sparse,
// so the vertices are renumbered: the distinct ids in increasing order become
// vertices 1, 2, ...; Graph::ids keeps the ids so that the map can list the
// mapping and -source/-target can be given as ids. A file is read this way
// when asked for (-format=snap) or when a '#' comment before its first edge
// starts with "# Nodes:", the header every SNAP file carries.
//
// Errors throw GraphInputError with the line, like the other readers.
#ifndef QUODREL_ENCODE_FORMATS_H
#define QUODREL_ENCODE_FORMATS_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

#include "encode/Graph.h"

namespace Encode {

namespace detail {

inline std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole token that is a decimal number (integer or floating point).
inline bool isNumber(const std::string& tok) {
    if (tok.empty()) return false;
    char* end = nullptr;
    strtod(tok.c_str(), &end);
    return end != tok.c_str() && *end == '\0';
}

inline bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace detail

inline Graph readMatrixMarketLines(const std::vector<std::string>& lines) {
    using namespace detail;
    if (lines.empty() || !startsWith(lines[0], "%%MatrixMarket"))
        throw GraphInputError{1, "no \"%%MatrixMarket\" banner"};
    std::vector<std::string> banner = splitTokens(lines[0]);
    if (banner.size() != 5)
        throw GraphInputError{1, "malformed banner: expected \"%%MatrixMarket matrix coordinate FIELD SYMMETRY\""};
    std::string object = lowered(banner[1]), format = lowered(banner[2]), field = lowered(banner[3]),
                symmetry = lowered(banner[4]);
    if (object != "matrix") throw GraphInputError{1, "object \"" + banner[1] + "\" is not a matrix"};
    if (format != "coordinate")
        throw GraphInputError{1, "format \"" + banner[2] + "\" is not supported (only coordinate files hold graphs)"};
    if (field != "pattern" && field != "real" && field != "integer")
        throw GraphInputError{1, "field \"" + banner[3] + "\" is not supported (pattern, real or integer)"};
    if (symmetry != "general" && symmetry != "symmetric" && symmetry != "skew-symmetric")
        throw GraphInputError{1, "symmetry \"" + banner[4] +
                                     "\" is not supported (general, symmetric or skew-symmetric)"};
    const bool both = symmetry != "general";
    const size_t entryTokens = field == "pattern" ? 2 : 3;

    Graph g;
    bool haveSize = false;
    long long declared = 0, seen = 0;
    for (size_t i = 1; i < lines.size(); i++) {
        int lineNo = static_cast<int>(i) + 1;
        std::vector<std::string> toks = splitTokens(lines[i]);
        if (toks.empty() || toks[0][0] == '%') continue;
        if (!haveSize) {
            long long rows, cols;
            if (toks.size() != 3) throw GraphInputError{lineNo, "malformed size line: expected \"ROWS COLUMNS ENTRIES\""};
            if (!parseInt(toks[0], rows) || rows < 0)
                throw GraphInputError{lineNo, "'" + toks[0] + "' is not a row count"};
            if (!parseInt(toks[1], cols) || cols < 0)
                throw GraphInputError{lineNo, "'" + toks[1] + "' is not a column count"};
            if (!parseInt(toks[2], declared) || declared < 0)
                throw GraphInputError{lineNo, "'" + toks[2] + "' is not an entry count"};
            if (rows != cols)
                throw GraphInputError{lineNo, "the matrix is " + toks[0] + " x " + toks[1] +
                                                  ", not square: it is not the adjacency matrix of a graph"};
            g.nVertices = static_cast<int>(rows);
            haveSize = true;
            continue;
        }
        if (seen == declared)
            throw GraphInputError{lineNo, "more entries than the " + std::to_string(declared) +
                                              " of the size line"};
        if (toks.size() != entryTokens)
            throw GraphInputError{lineNo, std::string("malformed entry: expected \"") +
                                              (entryTokens == 2 ? "ROW COLUMN" : "ROW COLUMN VALUE") + "\" (" +
                                              field + " matrix)"};
        int u = vertexNumber(toks[0], lineNo, g.nVertices);
        int v = vertexNumber(toks[1], lineNo, g.nVertices);
        if (entryTokens == 3 && !isNumber(toks[2])) throw GraphInputError{lineNo, "'" + toks[2] + "' is not a value"};
        addEdge(g, u, v, both && u != v);
        seen++;
    }
    if (!haveSize) throw GraphInputError{0, "no size line (\"ROWS COLUMNS ENTRIES\")"};
    if (seen < declared)
        throw GraphInputError{0, "the file ends after " + std::to_string(seen) + " of the " +
                                     std::to_string(declared) + " entries of the size line"};
    return g;
}

inline Graph readSnapLines(const std::vector<std::string>& lines, bool undirected) {
    using namespace detail;
    auto id = [](const std::string& tok, int lineNo) {
        long long v;
        if (!parseInt(tok, v) || v < 0)
            throw GraphInputError{lineNo, "'" + tok + "' is not a vertex id (a number from 0 to 2147483647)"};
        return v;
    };
    std::vector<std::pair<long long, long long>> pairs;
    for (size_t i = 0; i < lines.size(); i++) {
        int lineNo = static_cast<int>(i) + 1;
        std::vector<std::string> toks = withoutDataDict(splitTokens(lines[i]));
        if (isEdgeListComment(toks)) continue;
        if (toks.size() != 2 && toks.size() != 3)
            throw GraphInputError{lineNo, "malformed edge line: expected two vertex ids (and at most a weight), found " +
                                              std::to_string(toks.size()) + " tokens"};
        long long u = id(toks[0], lineNo), v = id(toks[1], lineNo);
        if (toks.size() == 3 && !isNumber(toks[2]))
            throw GraphInputError{lineNo, "'" + toks[2] + "' is not a weight"};
        pairs.push_back({u, v});
    }
    Graph g;
    for (const auto& p : pairs) {
        g.ids.push_back(p.first);
        g.ids.push_back(p.second);
    }
    std::sort(g.ids.begin(), g.ids.end());
    g.ids.erase(std::unique(g.ids.begin(), g.ids.end()), g.ids.end());
    g.nVertices = static_cast<int>(g.ids.size());
    auto index = [&](long long x) {
        return static_cast<int>(std::lower_bound(g.ids.begin(), g.ids.end(), x) - g.ids.begin());
    };
    for (const auto& p : pairs) addEdge(g, index(p.first), index(p.second), undirected);
    return g;
}

// The vertex (0-based) whose file id is `id`, or -1.
inline int vertexOfId(const Graph& g, long long id) {
    auto it = std::lower_bound(g.ids.begin(), g.ids.end(), id);
    if (it == g.ids.end() || *it != id) return -1;
    return static_cast<int>(it - g.ids.begin());
}

// What the first meaningful lines say the format is: Matrix Market by its
// banner, SNAP by its "# Nodes:" header, otherwise one of the formats of
// readGraphLines (which tells them apart itself; EdgeList stands for them).
inline GraphFormat detectFormat(const std::vector<std::string>& lines) {
    if (!lines.empty() && detail::startsWith(lines[0], "%%MatrixMarket")) return GraphFormat::MatrixMarket;
    for (const std::string& line : lines) {
        std::vector<std::string> toks = detail::splitTokens(line);
        if (toks.empty()) continue;
        if (toks[0][0] != '#' && toks[0][0] != '%') break;
        if (toks.size() >= 2 && toks[0] == "#" && toks[1] == "Nodes:") return GraphFormat::Snap;
    }
    return GraphFormat::EdgeList;
}

// Reads a graph file in the format `want`, or, when `want` is null, in the
// format detectFormat finds. undirected applies to edge lists (plain and
// SNAP); DIMACS and Matrix Market files say themselves.
inline Graph readGraphFile(std::istream& in, bool undirected, const GraphFormat* want, GraphFormat* formatOut) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    GraphFormat f = want ? *want : detectFormat(lines);
    switch (f) {
        case GraphFormat::MatrixMarket:
            *formatOut = f;
            return readMatrixMarketLines(lines);
        case GraphFormat::Snap:
            *formatOut = f;
            return readSnapLines(lines, undirected);
        default:
            return readGraphLines(lines, undirected, formatOut);
    }
}

}  // namespace Encode

#endif
