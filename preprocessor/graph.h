// Graph: the primal graph of a clause set (one vertex per variable, an edge
// between two variables that share a clause), with adjacency lists for
// iteration and a bit matrix for constant-time edge tests. Variable
// elimination uses it to find variables whose neighbourhood is a clique.
#ifndef Vantrel_graph_h
#define Vantrel_graph_h

#include <ostream>
#include <vector>

#include "core/Instance.h"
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
    void clear();
    // "p tw" format, vertices 1-based, each edge once.
    void toDimacs(std::ostream& out, bool header) const;

    int n = 0;
    int m = 0;
    std::vector<std::vector<int>> adj;
    std::vector<kit::Bitset> matrix;

private:
    void addClauses(const Quodrel::ClauseList& list, std::vector<int>* occurrences);
};

#endif
