// From a loaded graph and the user's choices to the CNF and map that quodrel
// counts, shared by quodrel-encode (which writes them for the user) and
// quodrel-paths (which writes them to temporary files and counts them).
//
// Order matters: the plain path declaration hashes the encoding's clauses
// before the side constraints are appended, so that it binds exactly the
// first K clauses and the constraints follow as side clauses.
#ifndef QUODREL_ENCODE_BUILD_H
#define QUODREL_ENCODE_BUILD_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "encode/Constraints.h"
#include "encode/GraphInput.h"
#include "encode/PathEncoding.h"

namespace Encode {

// The vertex the user named for `role` ("source", "target"), or the
// generator's default when name < 0. Throws InputFailure.
inline int resolveVertex(const LoadedGraph& lg, long long name, int fallback, const std::string& role) {
    if (name < 0) {
        if (fallback >= 0) return fallback;
        throw InputFailure{"no " + role + " vertex given (use -" + role + "=V)"};
    }
    int v = vertexNamed(lg.g, name);
    if (v >= 0) return v;
    if (!lg.g.ids.empty())
        throw InputFailure{role + " vertex " + std::to_string(name) + " is not a vertex id of " + lg.name};
    throw InputFailure{role + " vertex " + std::to_string(name) + " is not a vertex of " + lg.name + " (1.." +
                       std::to_string(lg.g.nVertices) + ")"};
}

// The vertex a file of names calls `name`, for `role` ("source",
// "target"). Throws InputFailure, with the name that differs only in case
// when there is one.
inline int namedVertex(const LoadedGraph& lg, const std::string& name, const std::string& role) {
    int v = vertexWithName(lg.g, name);
    if (v >= 0) return v;
    std::string hint;
    for (const std::string& n : lg.g.names)
        if (detail::lowered(n) == detail::lowered(name)) {
            hint = " (did you mean " + n + "?)";
            break;
        }
    throw InputFailure{role + " vertex " + name + " is not a vertex name of " + lg.name + hint};
}

// The vertex option -ROLE=TEXT names: a name in a file of names, else a
// number or id as resolveVertex takes it, with the messages an integer
// option gives for a number out of its range. A null text: not given (the
// generator's default). Throws InputFailure.
inline int resolveVertexOption(const LoadedGraph& lg, const char* text, int fallback, const std::string& role) {
    if (text == nullptr) return resolveVertex(lg, -1, fallback, role);
    const std::string t = text;
    const std::string option = "option -" + role + "=" + t + ": ";
    if (t.empty()) throw InputFailure{option + "no vertex named (give -" + role + "=V)"};
    if (!lg.g.names.empty()) return namedVertex(lg, t, role);
    int64_t value = 0;
    Quodrel::IntParse read = Quodrel::parseInt(t, INT64_MIN, INT64_MAX, value);
    if (read == Quodrel::IntParse::NotANumber)
        throw InputFailure{option + "\"" + t + "\" is not a vertex " + (lg.g.ids.empty() ? "number" : "id") + " (" +
                           lg.name + " numbers its vertices; a file of names names them)"};
    if (read == Quodrel::IntParse::OutOfRange) value = t[0] == '-' ? INT64_MIN : INT64_MAX;
    if (value > INT32_MAX) throw InputFailure{option + "value " + t + " is too large (range [0 .. imax])"};
    if (value < 0) throw InputFailure{option + "value " + t + " is too small (range [0 .. imax])"};
    return resolveVertex(lg, value, fallback, role);
}

// Drops the vertices no source-to-target count can use (see compactVertices)
// keeping `named`, which it renumbers in place, with the constraints.
// Returns a phrase for the description, or empty.
inline std::string compactForSourceTarget(LoadedGraph& lg, std::vector<int*> named, Constraints& c) {
    std::vector<int> keep = c.vertices();
    for (int* v : named) keep.push_back(*v);
    int before = lg.g.nVertices;
    std::vector<int> kept = compactVertices(lg.g, keep);
    if (kept.empty()) return "";
    for (int* v : named) *v = renumbered(kept, *v);
    c.renumber(kept);
    return std::to_string(before - lg.g.nVertices) +
           " vertices without arcs left out, the others renumbered: 'c vertex V id X' lines give the file's numbers";
}

// Refuses an all-pairs count whose variables would not fit.
inline void checkAllPairs(const LoadedGraph& lg) {
    if (!fitsAllPairs(lg.g))
        throw InputFailure{"all-pairs mode needs one variable per vertex and per arc: " + std::to_string(lg.g.nVertices) +
                           " vertices and " + std::to_string(lg.g.arcs.size()) +
                           " arcs exceed the 2147483647 variables a DIMACS file can number"};
}

// The graph with a new vertex T (the last) that every vertex has an arc to
// and, when `withSource`, a new vertex S (before T) with an arc to every
// vertex; g's arcs keep their numbers, the new arcs follow. The simple paths
// from S to T are the simple paths of g between any two vertices (the
// one-vertex paths included) with two arcs more; those from a vertex s to T
// are g's paths from s with one arc more. Constraints on g's vertices and
// arcs keep their meaning, since S and T are always on such a path. Counted
// this way, an all-pairs count with side constraints is a source-to-target
// count.
inline Graph withEnds(const Graph& g, bool withSource) {
    Graph e = g;
    int n = g.nVertices;
    int t = withSource ? n + 1 : n;
    e.nVertices = t + 1;
    for (int v = 0; v < n; v++) e.arcs.push_back({v, t});
    if (withSource)
        for (int v = 0; v < n; v++) e.arcs.push_back({n, v});
    // Names for the new vertices, so that every vertex has one.
    if (!e.ids.empty())
        for (int v = n; v <= t; v++) e.ids.push_back(-1);
    if (!e.names.empty())
        for (int v = n; v <= t; v++) e.names.push_back("");
    return e;
}

struct Encoded {
    Encoding enc;
    std::string declaration;            // the map's plain path declaration (without "c ")
    std::vector<std::string> comments;  // for both files (without "c ")
    std::vector<std::string> notes;     // for the user: constraints that leave no path
};

// Encodes the paths `set` admits and appends the constraints. Throws
// InputFailure when the encoding would be too large.
inline Encoded encodeInstance(const LoadedGraph& lg, const EncodeSettings& set, const Constraints& c,
                              const ConstraintText& text, bool undirectedArcs) {
    const Graph& g = lg.g;
    Encoded out;
    try {
        out.enc = encodePaths(g, set);
    } catch (const EncodingTooLarge& e) {
        throw InputFailure{"-maxlen=" + std::to_string(set.maxLen) + " needs about " +
                           std::to_string(e.positionClauses) + " position clauses on this graph, over the limit of " +
                           std::to_string(kMaxPositionClauses)};
    } catch (const TooManyVariables&) {
        throw InputFailure{"the encoding of " + lg.name + " needs more than 2147483647 variables"};
    }
    out.declaration = plainPathDeclaration(g, out.enc, set);
    size_t declared = out.enc.clauses.size();
    int graphAndEncodingVars = out.enc.nVars;
    out.notes = addConstraintClauses(g, set, undirectedArcs, c, out.enc);
    if (set.noArcs)
        for (size_t a = 0; a < g.arcs.size(); a++) out.enc.clauses.push_back({-static_cast<int>(a + 1)});

    out.comments.push_back("quodrel-encode: " + lg.description);
    std::string mode;
    if (set.allPairs)
        mode = "all-pairs simple paths (count with quodrel -allpairs)";
    else
    {
        auto named = [&](int v) {
            if (!g.names.empty()) return std::to_string(v + 1) + " (name " + vertexLabel(g, v) + ")";
            return std::to_string(v + 1) + (g.ids.empty() ? "" : " (id " + std::to_string(vertexName(g, v)) + ")");
        };
        mode = "simple paths from " + named(set.source) + " to " + named(set.target);
    }
    if (set.maxLen > 0) mode += ", at most " + std::to_string(set.maxLen) + " arcs";
    if (set.noArcs) mode += ", of no arc (every arc is false)";
    out.comments.push_back("mode: " + mode);
    out.comments.push_back(std::to_string(g.nVertices) + " vertices, " + std::to_string(g.arcs.size()) +
                           " arcs; variables: arcs 1.." + std::to_string(g.arcs.size()) +
                           (set.allPairs ? ", vertices " + std::to_string(g.arcs.size() + 1) + ".." +
                                               std::to_string(out.enc.nGraphVars)
                                         : std::string()) +
                           ", auxiliaries after");
    std::string side = constraintComment(text);
    if (set.noArcs)
        side += side.empty() ? "side constraints after the declared clauses: -maxlen=0 (every arc false)"
                             : " -maxlen=0 (every arc false)";
    if (!side.empty()) {
        out.comments.push_back(side);
        out.comments.push_back("clauses " + std::to_string(declared + 1) + ".." +
                               std::to_string(out.enc.clauses.size()) + " are the side constraints" +
                               (out.enc.nVars > graphAndEncodingVars
                                    ? ", with auxiliaries " + std::to_string(graphAndEncodingVars + 1) + ".." +
                                          std::to_string(out.enc.nVars)
                                    : std::string()));
    }
    return out;
}

inline void writeInstance(std::ostream& cnf, std::ostream& map, const LoadedGraph& lg, const EncodeSettings& set,
                          const Encoded& e) {
    writeCnf(cnf, e.enc, e.comments);
    std::vector<std::string> mapComments = e.comments;
    mapComments.push_back(e.declaration);
    writeMap(map, lg.g, e.enc, set, mapComments);
}

}  // namespace Encode

#endif
