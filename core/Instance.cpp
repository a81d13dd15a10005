// Placeholder until the readers land.
#include "core/Instance.h"

#include <cstdio>

namespace Quodrel {

// Vertices are stored 0-based, so source and target start out as the map file's vertex 1, which is
// what a map without a "t" line keeps.
Instance::Instance()
    : nVars(0), nPVars(0), nFreeVars(0), nVertices(0), nEdges(0), source(0), target(0), maxPathLen(0),
      allPairs(false), unsat(false) {}

void Instance::loadCNF(std::istream&) {}
bool Instance::addClause(std::vector<Sat::Lit>&) { return true; }
void Instance::loadGraph(std::istream&, bool) {}
void Instance::writeGraph(std::ostream&) const {}
void Instance::printGraphStats(const char* name) const {
    printf("c o Graph Stat[%s]: %d nodes, %d edges, maxpathlen=%d\n", name, nVertices, nEdges, maxPathLen);
    // Without the flush, the line could sit in the buffer when stdout is a pipe or file.
    fflush(stdout);
}
void Instance::toDimacs(std::ostream&) const {}

}  // namespace Quodrel
