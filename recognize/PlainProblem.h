// From an instance as read to what a graph engine counts: the graph as the
// map states it, the plain-path declaration check, a cube as a path prefix,
// and side clauses over arcs.
//
// A cube (literals asserted before preprocessing) keeps a plain formula when
// its true arcs form a path prefix from the source (in all-pairs mode: from
// its one true source vertex), the rest of its literals being false arcs and,
// in all-pairs mode, false source vertices; the graph engine then counts
// with that prefix and without those arcs and sources. Any other cube is a
// side constraint that a graph engine cannot take.
#ifndef Quodrel_PlainProblem_h
#define Quodrel_PlainProblem_h

#include <string>
#include <vector>

#include "graph/PathProblem.h"
#include "io/Instance.h"

namespace Quodrel {

// The graph as the map states it, with the variable of each arc and, in
// all-pairs mode, of each vertex.
struct MapGraph {
    PathProblem problem;
    std::vector<int> edgeVar;
    std::vector<int> vertexVar;
};
MapGraph mapGraph(const Instance& in);

// Does the map declare a plain path encoding that the CNF starts with? Empty
// when it does (with `extra` the number of clauses that follow it), else why not.
std::string declarationMismatch(const Instance& in, long long& extra);

// Turns the instance's cube into the engine's terms (prefix, removed arcs,
// allowed sources) in `p`; false, with `why`, when the cube is not a path
// prefix with false arcs and sources.
bool applyPlainCube(const Instance& in, const std::vector<int>& edgeVar, const std::vector<int>& vertexVar,
                    PathProblem& p, std::string& why);

// The clauses after the declared ones: those over arcs alone as clauses
// over arcs (+-(arc + 1)) in `side`, those with auxiliaries of their own as
// tables over arc signals (recognize/SideTables.h, single source only). False,
// with `why`, when a clause fits neither, or when they were not kept as read.
bool readSideConstraints(const Instance& in, const std::vector<int>& edgeVar, long long extra,
                         std::vector<std::vector<int>>& side, std::vector<SideTable>& tables, std::string& why);

}  // namespace Quodrel

#endif
