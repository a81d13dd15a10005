// GraphML and GML files, read with igraph's C library (Debian's
// libigraph-dev): igraph_read_graph_graphml and igraph_read_graph_gml parse
// the file, and this reader takes from the graph they build its vertices,
// its edges in file order and whether it is directed.
//
// Directedness comes from the file: GraphML's edgedefault, GML's
// "directed 1". Each edge of an undirected file becomes two opposite arcs;
// the parallel edges of a multigraph stay parallel arcs (each a path of its
// own, as NetworkX counts a multigraph's paths).
//
// Vertex names come from the first vertex attribute that names every vertex
// with a text of its own: GraphML tries "name", "label", then the node's "id"
// (NetworkX's write_graphml writes the node as its id); GML tries "label"
// (NetworkX's write_gml writes the node there and numbers the ids 0, 1, ...),
// "name", then "id". Numeric attributes name a vertex by their value. A file
// in which none of them names every vertex apart numbers its vertices 1, 2,
// ... in file order.
//
// The library is linked into the programs that read graph files when the
// build finds it (QUODREL_HAVE_IGRAPH); without it, such a file gets a
// message saying what to install. igraph reports a fault through an error
// handler that by default aborts: the reader installs one that keeps the
// message for GraphInputError, and silences igraph's warnings (about
// attribute types it skips) for the time of the call.
#ifndef QUODREL_ENCODE_GRAPH_ML_H
#define QUODREL_ENCODE_GRAPH_ML_H

#include <cmath>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifdef QUODREL_HAVE_IGRAPH
#include <igraph.h>
#endif

#include "encode/Formats.h"
#include "encode/Graph.h"

namespace Encode {

// Does the text look like GraphML (an XML file with a <graphml> element)?
inline bool looksLikeGraphMl(const std::vector<std::string>& lines) {
    size_t looked = 0;
    for (const std::string& line : lines) {
        if (line.find("<graphml") != std::string::npos) return true;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (looked++ == 0 && line.find('<') == std::string::npos) return false;  // not XML
        if (looked > 20) break;
    }
    return false;
}

// Does the text look like GML: before its "graph [" only '#' comments and
// the "Creator"/"Version" lines GML writers put there?
inline bool looksLikeGml(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); i++) {
        std::vector<std::string> toks = detail::splitTokens(lines[i]);
        if (toks.empty() || toks[0][0] == '#') continue;
        if (toks[0] == "Creator" || toks[0] == "Version" || toks[0] == "creator" || toks[0] == "version") continue;
        if (toks[0] == "graph[") return true;
        if (toks[0] != "graph") return false;
        if (toks.size() > 1) return toks[1][0] == '[';
        for (size_t j = i + 1; j < lines.size(); j++) {
            std::vector<std::string> next = detail::splitTokens(lines[j]);
            if (!next.empty()) return next[0][0] == '[';
        }
        return false;
    }
    return false;
}

// Whether this program can read GraphML and GML.
inline bool canReadGraphMl() {
#ifdef QUODREL_HAVE_IGRAPH
    return true;
#else
    return false;
#endif
}

#ifdef QUODREL_HAVE_IGRAPH
namespace detail {

inline std::string& igraphFault() {
    static std::string fault;
    return fault;
}

inline void keepIgraphError(const char* reason, const char* file, int line, igraph_error_t err) {
    if (igraphFault().empty()) igraphFault() = reason != nullptr && reason[0] != '\0' ? reason : igraph_strerror(err);
    igraph_error_handler_ignore(reason, file, line, err);  // frees what the failed call had allocated
}

inline void dropIgraphWarning(const char*, const char*, int) {}

// The texts of vertex attribute `name` for every vertex, or empty when the
// graph has no such attribute of text or number.
inline std::vector<std::string> vertexTexts(const igraph_t* graph, const char* name) {
    std::vector<std::string> texts;
    igraph_strvector_t gnames, vnames, enames;
    igraph_vector_int_t gtypes, vtypes, etypes;
    igraph_strvector_init(&gnames, 0);
    igraph_strvector_init(&vnames, 0);
    igraph_strvector_init(&enames, 0);
    igraph_vector_int_init(&gtypes, 0);
    igraph_vector_int_init(&vtypes, 0);
    igraph_vector_int_init(&etypes, 0);
    int type = -1;
    if (igraph_cattribute_list(graph, &gnames, &gtypes, &vnames, &vtypes, &enames, &etypes) == IGRAPH_SUCCESS)
        for (igraph_integer_t i = 0; i < igraph_strvector_size(&vnames); i++)
            if (std::string(igraph_strvector_get(&vnames, i)) == name) type = static_cast<int>(VECTOR(vtypes)[i]);
    igraph_integer_t n = igraph_vcount(graph);
    if (type == IGRAPH_ATTRIBUTE_STRING) {
        for (igraph_integer_t v = 0; v < n; v++) texts.push_back(igraph_cattribute_VAS(graph, name, v));
    } else if (type == IGRAPH_ATTRIBUTE_NUMERIC) {
        for (igraph_integer_t v = 0; v < n; v++) {
            double x = igraph_cattribute_VAN(graph, name, v);
            char buf[40];
            if (std::isnan(x))
                buf[0] = '\0';
            else if (x == std::floor(x) && std::fabs(x) < 1e15)
                snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(x));
            else
                snprintf(buf, sizeof(buf), "%.17g", x);
            texts.push_back(buf);
        }
    }
    igraph_strvector_destroy(&gnames);
    igraph_strvector_destroy(&vnames);
    igraph_strvector_destroy(&enames);
    igraph_vector_int_destroy(&gtypes);
    igraph_vector_int_destroy(&vtypes);
    igraph_vector_int_destroy(&etypes);
    return texts;
}

// Every text present and none twice.
inline bool namesEveryVertexApart(const std::vector<std::string>& texts) {
    std::set<std::string> seen;
    for (const std::string& t : texts)
        if (t.empty() || !seen.insert(t).second) return false;
    return true;
}

// The graph igraph read: its edges in file order (both arcs of each when
// `both`), its vertices named by the first attribute that names them apart.
inline Graph graphOf(const igraph_t* graph, GraphFormat format, bool both) {
    Graph g;
    g.nVertices = static_cast<int>(igraph_vcount(graph));
    const bool directed = igraph_is_directed(graph);
    for (igraph_integer_t e = 0; e < igraph_ecount(graph); e++) {
        igraph_integer_t from = 0, to = 0;
        igraph_edge(graph, e, &from, &to);
        if (!directed && from > to) std::swap(from, to);
        addEdge(g, static_cast<int>(from), static_cast<int>(to), both);
    }
    const char* graphMlOrder[] = {"name", "label", "id"};
    const char* gmlOrder[] = {"label", "name", "id"};
    for (const char* attribute : format == GraphFormat::GraphMl ? graphMlOrder : gmlOrder) {
        std::vector<std::string> texts = vertexTexts(graph, attribute);
        if (!texts.empty() && namesEveryVertexApart(texts)) {
            g.names = std::move(texts);
            break;
        }
    }
    return g;
}

}  // namespace detail
#endif

// Reads a GraphML (GraphMl) or GML (Gml) text; `directedOut` says whether
// the file is directed. With `asUndirected`, the arcs of a directed file are
// read as undirected edges. An undirected file cannot be read directed (igraph
// gives the ends of an undirected edge in an order of its own): the caller
// refuses that. Throws GraphInputError (line 0) with igraph's message.
inline Graph readGraphMlText(const std::string& text, GraphFormat format, bool asUndirected, bool& directedOut) {
    const char* what = format == GraphFormat::GraphMl ? "GraphML" : "GML";
#ifndef QUODREL_HAVE_IGRAPH
    (void)text;
    (void)asUndirected;
    (void)directedOut;
    throw GraphInputError{0, std::string("reading ") + what +
                                 " needs the igraph library, which this program was built without (install "
                                 "libigraph-dev and pkg-config, or run tools/install-deps.sh, then build again)"};
#else
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw GraphInputError{0, std::string("the file is empty: it holds no ") + what + " graph"};
    detail::igraphFault().clear();
    const igraph_attribute_table_t* oldTable = igraph_set_attribute_table(&igraph_cattribute_table);
    igraph_error_handler_t* oldError = igraph_set_error_handler(detail::keepIgraphError);
    igraph_warning_handler_t* oldWarning = igraph_set_warning_handler(detail::dropIgraphWarning);
    auto restore = [&] {
        igraph_set_warning_handler(oldWarning);
        igraph_set_error_handler(oldError);
        igraph_set_attribute_table(oldTable);
    };
    std::string copy = text;
    FILE* in = fmemopen(&copy[0], copy.size(), "r");
    if (in == nullptr) {
        restore();
        throw GraphInputError{0, "cannot read the file's text"};
    }
    igraph_t graph;
    igraph_error_t rc = format == GraphFormat::GraphMl ? igraph_read_graph_graphml(&graph, in, 0)
                                                       : igraph_read_graph_gml(&graph, in);
    fclose(in);
    if (rc != IGRAPH_SUCCESS) {
        restore();
        std::string fault = detail::igraphFault();
        if (fault.empty()) fault = igraph_strerror(rc);
        throw GraphInputError{0, std::string("igraph cannot read the file as ") + what + ": " + fault};
    }
    directedOut = igraph_is_directed(&graph);
    bool tooLarge = igraph_vcount(&graph) > INT32_MAX - 2 || igraph_ecount(&graph) > INT32_MAX / 2;
    Graph g;
    if (!tooLarge) g = detail::graphOf(&graph, format, !directedOut || asUndirected);
    igraph_destroy(&graph);
    restore();
    if (tooLarge)
        throw GraphInputError{0, "the graph has more vertices or edges than the 32-bit numbers of a DIMACS file"};
    return g;
#endif
}

}  // namespace Encode

#endif
