// Graph: the primal graph of a clause set (one vertex per variable, an edge
// between two variables that share a clause), with adjacency lists for
// iteration and a bit matrix for constant-time edge tests. Variable
// elimination uses it to find variables whose neighbourhood is a clique.
// Above matrixLimit vertices the n-squared-bit matrix is not built and
// sorted copies of the adjacency lists answer the same tests.
#ifndef Vantrel_graph_h
#define Vantrel_graph_h

#include <cstdint>
#include <ostream>
#include <vector>

#include "io/Instance.h"
#include "preprocessor/bitset.h"

class Graph {
public:
    Graph(int n, const Quodrel::ClauseList& clauses);
    // Also counts literal occurrences of both lists: occurrences[2v] and
    // occurrences[2v + 1] are the positive and negative counts of v.
    Graph(int n, const Quodrel::ClauseList& clauses, const Quodrel::ClauseList& learnts,
          std::vector<int>& occurrences);

    void init(int n);
    void addEdge(int u, int w);
    bool isClique(const std::vector<int>& vertices) const;
    bool adjacent(int u, int w) const;
    void clear();
    // "p tw" format, vertices 1-based, each edge once.
    void toDimacs(std::ostream& out, bool header) const;

    int n = 0;
    int m = 0;
    std::vector<std::vector<int>> adj;
    std::vector<kit::Bitset> matrix;            // rows while n <= matrixLimit
    std::vector<std::vector<int>> sortedAdj;    // sorted neighbours above it

    // 16384 vertices: 32 MB of rows. At the 200,000-variable limit of the
    // pipeline the matrix would take 5 GB.
    static const int matrixLimit = 1 << 14;

private:
    bool useMatrix() const { return n <= matrixLimit; }
    void addClauses(const Quodrel::ClauseList& list, std::vector<int>* occurrences);
    // Without the matrix, construction appends every pair and removes the
    // repeats afterwards (keeping first occurrences, so the lists come out
    // as addEdge would have built them).
    void finishLists();
};

#endif
