// The graph map file: reader and the one-line graph statistics.
//
// A map file names the vertex count ("p map N M"), the edges ("V A B": the
// edge from vertex A to vertex B stands for variable V), the source and the
// target ("t S D"), the bound on path length ("l L") and, in all-pairs mode,
// the variable of each vertex ("s V N"). Everything is 1-based in the file
// and stored 0-based, except the length bound. Without an "l" line the
// length is not bounded: a path has at most nVertices - 1 edges, and that
// bound is stored (and shown by the statistics line).
//
// The header sizes the tables that edge and vertex lines write into, so
// every variable and vertex is checked against the header before it is
// stored: an edge or vertex line before the header, a variable outside the
// CNF file's variables, a vertex outside the header's count, a line short of
// the tokens it needs, a negative count or bound, or a source or target that
// is not a vertex once the whole file is read ends the reading with an
// InputError naming the line. So does a vertex line while all-pairs mode is
// off (ignored, its variable would count as a free graph variable and double
// the result), and in all-pairs mode a vertex without a vertex line (its
// variable would default to variable 0, which stands for something else).
// A graph variable stands for one edge or one vertex: a second edge or "s"
// line with the same variable, or a second "s" line for one vertex, would
// make the count meaningless and is refused too.
//
// As in the CNF reader, a vertex count beyond kDenseLimit sizes the tables
// only up to the largest vertex the map uses (isolated vertices beyond it
// are on no path), and an edge variable that the CNF file declares but no
// clause uses grows the variable tables to it: it is a free edge.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "io/InputLine.h"
#include "io/Instance.h"

namespace Quodrel {

namespace {

std::string str(int v) { return std::to_string(v); }
std::string str(long v) { return std::to_string(v); }

}  // namespace

void Instance::loadGraph(std::istream& in, bool allPairsMode, const std::string& file) {
    allPairs = allPairsMode;
    declaration = PlainPath::Declaration();

    InputLine at(file);
    std::vector<std::string> tokens;
    bool headerSeen = false;
    bool boundSeen = false;
    long endpointsLine = 0;             // the "t" line that set source and target
    std::vector<long> vertexNamedAt;    // all-pairs mode: the "s" line of each vertex, 0 for none
    std::unordered_map<int, long> tiedAt;  // graph variable -> the line that tied it to an edge or a vertex

    auto checkVar = [&](int v, const char* what) {
        if (v < 1 || v > nDeclaredVars)
            at.fail(std::string(what) + " variable " + str(v) + " outside the " + str(nDeclaredVars) +
                    " variables of the CNF file");
        if (v > nVars) {
            useVariable(v, at.number, "lines", at);
            isGraphVar.resize(static_cast<size_t>(nVars), false);
        }
    };
    // A graph variable stands for one edge or one vertex; a second use would
    // make the count meaningless.
    auto tie = [&](int v) {
        auto tied = tiedAt.emplace(v, at.number);
        if (!tied.second)
            at.fail("variable " + str(v) + " already stands for the edge or vertex of line " + str(tied.first->second));
        isGraphVar[static_cast<size_t>(v - 1)] = true;
    };
    auto checkVertex = [&](int v, const char* what) {
        if (v < 1 || v > nDeclaredVertices)
            at.fail(std::string(what) + " " + str(v) + " outside the " + str(nDeclaredVertices) +
                    " vertices of the header");
        if (v > nVertices) useVertex(v, at.number, at);
    };

    while (at.nextTokens(in, tokens)) {

        if (tokens[0] == "p") {
            if (tokens.size() == 4 && tokens[1] == "map") {
                int n = at.readNumber(tokens[2]);
                if (n < 0) at.fail("vertex count " + str(n) + " in the header is negative");
                nDeclaredVertices = n;
                // A count beyond kDenseLimit only sizes the tables as far as
                // the vertices that are used.
                nVertices = n <= kDenseLimit ? n : 0;
                isGraphVar.assign(static_cast<size_t>(nVars), false);
                tiedAt.clear();
                vertexNamedAt.clear();
                if (allPairs) vertexVar.assign(static_cast<size_t>(nVertices), 0);
                edges.clear();
                headerSeen = true;
            } else {
                at.warn("\"p\" line is not \"p map VERTICES EDGES\"; the line is ignored");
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
                boundSeen = true;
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
                vertexNamedAt.resize(static_cast<size_t>(nVertices), 0);
                long& namedAt = vertexNamedAt[static_cast<size_t>(x - 1)];
                if (namedAt != 0) at.fail("vertex " + str(x) + " already has the variable of line " + str(namedAt));
                tie(v);
                vertexVar[static_cast<size_t>(x - 1)] = v - 1;
                namedAt = at.number;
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
                tie(v);
                edges.push_back(Edge{v - 1, a - 1, b - 1});
                break;
            }
        }
    }

    // The counter starts from the source and compares against the target, so
    // both must be vertices of the graph that was read.
    if (!headerSeen) at.fail("the map has no \"p map\" header");
    if (source >= nDeclaredVertices || target >= nDeclaredVertices) {
        if (endpointsLine == 0) {
            at.fail("the map has no \"t\" line naming vertices among its " + str(nDeclaredVertices) +
                    " vertices (source and target default to vertex 1)");
        }
        at.number = endpointsLine;
        bool badSource = source >= nDeclaredVertices;
        at.fail(std::string(badSource ? "source" : "target") + " vertex " + str((badSource ? source : target) + 1) +
                " outside the " + str(nDeclaredVertices) + " vertices of the header");
    }
    int endpoints = (source > target ? source : target) + 1;
    if (endpoints > nVertices) {
        at.number = endpointsLine;
        useVertex(endpoints, at.number, at);
    }

    // All-pairs counting reads every vertex's variable; a vertex without one
    // would stand for variable 0, an unrelated variable (or none at all).
    if (allPairs) {
        vertexNamedAt.resize(static_cast<size_t>(nVertices), 0);
        for (size_t v = 0; v < vertexNamedAt.size(); v++)
            if (vertexNamedAt[v] == 0)
                at.fail("vertex " + str(static_cast<int>(v) + 1) +
                        " has no \"s\" line; all-pairs mode needs the variable of every vertex");
    }

    // Without an "l" line the length is not bounded: a path visits each
    // vertex at most once, so it has at most nVertices - 1 edges.
    if (!boundSeen) maxPathLen = nVertices - 1;

    nEdges = static_cast<int>(edges.size());
    nPVars = nEdges + (allPairs ? nVertices : 0);

    std::vector<int> ev, ef, et;
    for (const Edge& e : edges) ev.push_back(e.var), ef.push_back(e.from), et.push_back(e.to);
    graphHash = PlainPath::mapHash(nVertices, ev, ef, et, source, target, maxPathLen, allPairs, vertexVar);
}

void Instance::useVertex(int x, long linesRead, const InputLine& at) {
    if (x > kDenseLimit && static_cast<long long>(x) > kDenseLimit + kDenseSlack * static_cast<long long>(linesRead))
        at.fail("vertex " + std::to_string(x) + " lies far beyond the " + std::to_string(linesRead) +
                " lines read so far; vertex numbers above " + std::to_string(kDenseLimit) + " must be dense");
    nVertices = x;
    if (allPairs) vertexVar.resize(static_cast<size_t>(x), 0);
}

void Instance::writeGraph(std::ostream& out) const {
    int kept = 0;
    for (const Edge& e : edges)
        if (e.var >= 0) kept++;
    out << "p di_edge " << nVertices << ' ' << kept << '\n';
    int number = 1;
    for (const Edge& e : edges)
        if (e.var >= 0) out << number++ << ' ' << e.from << ' ' << e.to << '\n';
    out << "t " << source << ' ' << target << '\n';
    out << "l " << maxPathLen << '\n';
}

void Instance::printGraphStats(const char* name) const {
    printf("c o Graph Stat[%s]: %d nodes, %d edges, maxpathlen=%d\n", name, nVertices, nEdges, maxPathLen);
    fflush(stdout);
}

}  // namespace Quodrel
