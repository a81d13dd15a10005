// The simplified graph as a graph map file (option "mapout").
//
// Together with the simplified CNF of option "ppout" the map forms an
// instance that quodrel counts again: `quodrel PP.cnf MAP.map` (with
// "-allpairs" when the map has "s" lines) prints the count of the run that
// wrote them. The map is the reader's own format, 1-based: "p map N M", one
// "VAR A B" line per edge, "t S D" or one "s VAR V" line per vertex, "l L".
//
// Why the count comes out the same. The simplified CNF numbers the graph
// variables first, exactly as the rewritten edges and vertex variables name
// them, so every edge line keeps its variable. The free graph variables
// (edges that no clause constrains any more; each doubles the count) are the
// variables nVars+1 .. nVars+nFreeVars of the CNF's header, which no clause
// mentions. The map lists each of them as a loop on vertex 1: the next run's
// simplification finds them unmentioned and unfixed, counts them as free
// again and drops their loops before counting, so they multiply the count by
// the same 2^nFreeVars and never become edges of the search. An arc whose
// clauses simplification removed although the input mentioned it is no free
// variable: it keeps its edge line, and the simplified CNF mentions it in a
// tautology (io/CnfWriter.cpp), so that the next run counts it as an arc too.
//
// The rewrite leaves the target without a vertex when no remaining edge
// touches it (no path can reach it); the map then adds one isolated vertex as
// the target, since the reader needs a vertex there.
//
// What a map cannot say, reported by mapOutProblem instead of writing a file
// that would count differently: in all-pairs mode a vertex that can no longer
// be a source (its variable was fixed false, or is free), since the reader
// wants a variable for every vertex; an all-pairs graph left without
// vertices; a negative length bound. When simplification fixes the source of
// an all-pairs run, the instance is a single-source one from then on and the
// map is written as such (count it without "-allpairs"; a comment says so).
#include "io/MapWriter.h"

#include <cstdio>
#include <fstream>


namespace Quodrel {

std::string mapOutProblem(const Instance& in) {
    if (in.maxPathLen < 0)
        return "the simplified length bound is negative (" + std::to_string(in.maxPathLen) + ")";
    if (in.allPairs) {
        if (in.nVertices == 0) return "the simplified all-pairs graph has no vertex left";
        for (int v = 0; v < in.nVertices; v++) {
            size_t i = static_cast<size_t>(v);
            if (i >= in.vertexVar.size() || in.vertexVar[i] < 0)
                return "vertex " + std::to_string(v + 1) +
                       " of the simplified graph can no longer be a source, which an all-pairs map cannot express";
        }
    }
    return std::string();
}

void writeGraphMap(const Instance& in, std::ostream& out) {
    int edges = 0;
    for (const Edge& e : in.edges)
        if (e.var >= 0) edges++;
    // The rewrite may leave the target without a vertex: add an isolated one.
    const bool extraTarget = !in.allPairs && (in.target < 0 || in.target >= in.nVertices);
    const int vertices = in.nVertices + (extraTarget ? 1 : 0);

    out << "c quodrel: simplified graph map; count it with the simplified CNF written by -ppout\n";
    out << "c free graph variables: " << in.nFreeVars;
    if (in.nFreeVars > 0)
        out << " (variables " << in.nVars + 1 << ".." << static_cast<long long>(in.nVars) + in.nFreeVars
            << ", loops on vertex 1)";
    out << '\n';
    if (in.allPairs)
        out << "c all-pairs map: count it with -allpairs\n";
    else
        out << "c single-source map: count it without -allpairs\n";
    out << "p map " << vertices << ' ' << static_cast<long long>(edges) + in.nFreeVars << '\n';
    for (const Edge& e : in.edges)
        if (e.var >= 0) out << e.var + 1 << ' ' << e.from + 1 << ' ' << e.to + 1 << '\n';
    for (int i = 1; i <= in.nFreeVars; i++) out << static_cast<long long>(in.nVars) + i << " 1 1\n";
    if (in.allPairs) {
        for (int v = 0; v < in.nVertices; v++) out << "s " << in.vertexVar[static_cast<size_t>(v)] + 1 << ' ' << v + 1 << '\n';
    } else {
        out << "t " << in.source + 1 << ' ' << (extraTarget ? vertices : in.target + 1) << '\n';
    }
    out << "l " << in.maxPathLen << '\n';
}

bool writeGraphMapFile(const Instance& in, const std::string& path, std::string& error) {
    std::string problem = mapOutProblem(in);
    if (!problem.empty()) {
        error = "quodrel: " + path + ": cannot write the simplified graph map: " + problem;
        return false;
    }
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        error = "quodrel: " + path + ": cannot open the graph map output file for writing";
        return false;
    }
    writeGraphMap(in, out);
    out.close();
    if (!out) {
        error = "quodrel: " + path + ": cannot write the graph map output file";
        return false;
    }
    return true;
}

}  // namespace Quodrel
