// The graph map file: reader, the simplified-graph writer and the one-line
// graph statistics.
//
// A map file names the vertex count ("p map N M"), the edges ("V A B": the
// edge from vertex A to vertex B stands for variable V), the source and the
// target ("t S D"), the bound on path length ("l L") and, in all-pairs mode,
// the variable of each vertex ("s V N"). Everything is 1-based in the file
// and stored 0-based, except the length bound.
//
// The header sizes the tables that edge and vertex lines write into, so
// every variable and vertex is checked against the sizes before it is
// stored: an edge or vertex line before the header, a variable outside the
// CNF file's variables, a vertex outside the header's count, a line short of
// the tokens it needs, a negative count or bound, or a source or target that
// is not a vertex once the whole file is read ends the reading with an
// InputError naming the line. So does a vertex line while all-pairs mode is
// off (ignored, its variable would count as a free graph variable and double
// the result), and in all-pairs mode a vertex without a vertex line (its
// variable would default to variable 0, which stands for something else).
#include <cstdio>
#include <string>

#include "core/InputLine.h"
#include "core/Instance.h"

namespace Quodrel {

namespace {

std::string str(int v) { return std::to_string(v); }

}  // namespace

void Instance::loadGraph(std::istream& in, bool allPairsMode) {
    allPairs = allPairsMode;
    declaration = PlainPath::Declaration();

    InputLine at("graph map");
    std::vector<std::string> tokens;
    bool headerSeen = false;
    long endpointsLine = 0;         // the "t" line that set source and target
    std::vector<bool> vertexNamed;  // all-pairs mode: the vertex has an "s" line

    auto checkVar = [&](int v, const char* what) {
        if (v < 1 || v > nVars)
            at.fail(std::string(what) + " variable " + str(v) + " outside the " + str(nVars) +
                    " variables of the CNF file");
    };
    auto checkVertex = [&](int v, const char* what) {
        if (v < 1 || v > nVertices)
            at.fail(std::string(what) + " " + str(v) + " outside the " + str(nVertices) + " vertices of the header");
    };

    while (at.nextTokens(in, tokens)) {

        if (tokens[0] == "p") {
            if (tokens.size() == 4 && tokens[1] == "map") {
                int n = at.readNumber(tokens[2]);
                if (n < 0) at.fail("vertex count " + str(n) + " in the header is negative");
                nVertices = n;
                isGraphVar.assign(static_cast<size_t>(nVars), false);
                if (allPairs) vertexVar.assign(static_cast<size_t>(n), 0);
                if (allPairs) vertexNamed.assign(static_cast<size_t>(n), false);
                edges.clear();
                headerSeen = true;
            } else {
                fprintf(stderr, "c c Header Error!\n");
            }
            continue;
        }

        switch (tokens[0][0]) {
            case 'c':
                PlainPath::parseDeclaration(tokens, at.number, declaration);
                break;
            case 't': {
                int s = tokens.size() > 1 ? at.readNumber(tokens[1]) : 0;
                if (tokens.size() < 3) at.fail("\"t\" line needs a source and a target vertex");
                int d = at.readNumber(tokens[2]);
                // Below 1 is never a vertex; the upper end waits for the header (checked at the end).
                if (s < 1) at.fail("source vertex " + str(s) + " is not a vertex");
                if (d < 1) at.fail("target vertex " + str(d) + " is not a vertex");
                source = s - 1;
                target = d - 1;
                endpointsLine = at.number;
                break;
            }
            case 'l': {
                if (tokens.size() < 2) at.fail("\"l\" line needs a length bound");
                int l = at.readNumber(tokens[1]);
                if (l < 0) at.fail("length bound " + str(l) + " is negative");
                maxPathLen = l;
                break;
            }
            case 's': {
                int v = tokens.size() > 1 ? at.readNumber(tokens[1]) : 0;
                if (tokens.size() < 3) at.fail("\"s\" line needs a variable and a vertex");
                int x = at.readNumber(tokens[2]);
                if (!allPairs) at.fail("the map has vertex (\"s\") lines, which need the option \"-allpairs\"");
                if (!headerSeen) at.fail("vertex line comes before the \"p map\" header");
                checkVar(v, "vertex");
                checkVertex(x, "vertex");
                isGraphVar[static_cast<size_t>(v - 1)] = true;
                vertexVar[static_cast<size_t>(x - 1)] = v - 1;
                vertexNamed[static_cast<size_t>(x - 1)] = true;
                break;
            }
            default: {
                int v = at.readNumber(tokens[0]);
                int a = tokens.size() > 1 ? at.readNumber(tokens[1]) : 0;
                if (tokens.size() < 3) at.fail("edge line needs a variable and two vertices");
                int b = at.readNumber(tokens[2]);
                if (!headerSeen) at.fail("edge line comes before the \"p map\" header");
                checkVar(v, "edge");
                checkVertex(a, "edge vertex");
                checkVertex(b, "edge vertex");
                isGraphVar[static_cast<size_t>(v - 1)] = true;
                edges.push_back(Edge{v - 1, a - 1, b - 1});
                break;
            }
        }
    }

    // The counter starts from the source and compares against the target, so
    // both must be vertices of the graph that was read.
    if (!headerSeen) at.fail("the map has no \"p map\" header");
    if (source >= nVertices || target >= nVertices) {
        if (endpointsLine == 0) {
            at.fail("the map has no \"t\" line naming vertices among its " + str(nVertices) +
                    " vertices (source and target default to vertex 1)");
        }
        at.number = endpointsLine;
        bool badSource = source >= nVertices;
        at.fail(std::string(badSource ? "source" : "target") + " vertex " + str((badSource ? source : target) + 1) +
                " outside the " + str(nVertices) + " vertices of the header");
    }

    // All-pairs counting reads every vertex's variable; a vertex without one
    // would stand for variable 0, an unrelated variable (or none at all).
    for (size_t v = 0; v < vertexNamed.size(); v++)
        if (!vertexNamed[v])
            at.fail("vertex " + str(static_cast<int>(v) + 1) +
                    " has no \"s\" line; all-pairs mode needs the variable of every vertex");

    nEdges = static_cast<int>(edges.size());
    nPVars = nEdges + (allPairs ? nVertices : 0);

    std::vector<int> ev, ef, et;
    for (const Edge& e : edges) ev.push_back(e.var), ef.push_back(e.from), et.push_back(e.to);
    graphHash = PlainPath::mapHash(nVertices, ev, ef, et, source, target, maxPathLen, allPairs, vertexVar);
}

void Instance::writeGraph(std::ostream& out) const {
    out << "p di_edge " << nVertices << ' ' << nEdges << '\n';
    int number = 1;
    for (const Edge& e : edges) out << number++ << ' ' << e.from << ' ' << e.to << '\n';
    out << "t " << source << ' ' << target << '\n';
    out << "l " << maxPathLen << '\n';
}

void Instance::printGraphStats(const char* name) const {
    printf("c o Graph Stat[%s]: %d nodes, %d edges, maxpathlen=%d\n", name, nVertices, nEdges, maxPathLen);
    fflush(stdout);
}

}  // namespace Quodrel
