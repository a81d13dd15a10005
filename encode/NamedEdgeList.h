// Edge lists whose vertices are names ("Medici Ridolfi"), as NetworkX's
// write_edgelist writes a graph whose nodes are strings.
//
// One edge per line: two vertex names (tokens up to white space), then
// optionally a data dict "{...}" (NetworkX's default, "{}" or
// "{'weight': 3}") or columns of numbers (write_edgelist with data=["weight"]),
// both ignored as the SNAP reader ignores a weight. Lines starting with '#'
// or '%' are comments. The vertices are numbered in the order their names
// first appear; Graph::names keeps the names, so that the options and every
// row of output name the vertices as the file does, and the map lists them
// as "c vertex V name X" lines.
//
// A file is read this way when its first edge line names a vertex by
// something other than a decimal integer and is not a DIMACS line (a "c"
// comment, a "p" problem line, "e U V" or "a U V W"), and the file has no
// DIMACS problem line. A file whose first edge line holds two numbers stays a file of
// vertex numbers, and a later token that is not a number is the error it
// always was: a typo in a numeric file is caught at its line rather than
// turning every vertex into a name. -format=names reads a file of numbers as
// names (a file numbered from 0, as NetworkX numbers its generated graphs).
#ifndef QUODREL_ENCODE_NAMED_EDGE_LIST_H
#define QUODREL_ENCODE_NAMED_EDGE_LIST_H

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

#include "encode/Formats.h"
#include "encode/Graph.h"

namespace Encode {

namespace detail {

// A token written as a decimal integer, whatever its size.
inline bool looksInteger(const std::string& tok) {
    size_t i = tok[0] == '-' || tok[0] == '+' ? 1 : 0;
    if (i == tok.size()) return false;
    for (; i < tok.size(); i++)
        if (tok[i] < '0' || tok[i] > '9') return false;
    return true;
}

}  // namespace detail

// Does the first edge line name a vertex by text (and the file have no
// DIMACS problem line "p edge" or "p sp")? A file of numbers is looked at up to its first edge
// line only.
inline bool looksNamed(const std::vector<std::string>& lines) {
    using namespace detail;
    size_t i = 0;
    std::vector<std::string> first;
    for (; i < lines.size() && first.empty(); i++) {
        std::vector<std::string> toks = splitTokens(lines[i]);
        if (!isEdgeListComment(toks)) first = withoutDataDict(toks);
    }
    if (first.size() < 2) return false;
    // DIMACS: a comment, a problem line, or an edge line "e U V" / "a U V W"
    // (before its problem line, which the DIMACS reader refuses).
    if (first[0] == "p" || first[0] == "c") return false;
    if ((first[0] == "e" || first[0] == "a") && first.size() >= 3 && looksInteger(first[1]) && looksInteger(first[2]))
        return false;
    if (looksInteger(first[0]) && looksInteger(first[1])) return false;
    for (; i < lines.size(); i++) {
        size_t at = lines[i].find_first_not_of(" \t");
        if (at == std::string::npos || lines[i][at] != 'p') continue;
        std::vector<std::string> toks = splitTokens(lines[i]);
        if (toks[0] == "p" && toks.size() >= 2 && (toks[1] == "edge" || toks[1] == "sp")) return false;
    }
    return true;
}

// Reads an edge list of names; undirected gives each line both arcs.
inline Graph readNamedEdgeLines(const std::vector<std::string>& lines, bool undirected) {
    using namespace detail;
    Graph g;
    std::unordered_map<std::string, int> index;
    auto vertex = [&](const std::string& name) {
        auto it = index.emplace(name, static_cast<int>(g.names.size()));
        if (it.second) g.names.push_back(name);
        return it.first->second;
    };
    for (size_t i = 0; i < lines.size(); i++) {
        int lineNo = static_cast<int>(i) + 1;
        std::vector<std::string> toks = withoutDataDict(splitTokens(lines[i]));
        if (isEdgeListComment(toks)) continue;
        if (toks.size() < 2)
            throw GraphInputError{lineNo, "malformed edge line: expected two vertex names, found " +
                                              std::to_string(toks.size()) + " tokens"};
        for (size_t k = 2; k < toks.size(); k++)
            if (!isNumber(toks[k]))
                throw GraphInputError{lineNo, "'" + toks[k] +
                                                  "' is not a weight (after its two vertex names a line holds "
                                                  "numbers or a {...} data dict, which are ignored)"};
        if (index.size() >= static_cast<size_t>(INT32_MAX) - 1)
            throw GraphInputError{lineNo, "more than 2147483646 vertex names"};
        int u = vertex(toks[0]);
        int v = vertex(toks[1]);
        addEdge(g, u, v, undirected);
    }
    g.nVertices = static_cast<int>(g.names.size());
    return g;
}

}  // namespace Encode

#endif
