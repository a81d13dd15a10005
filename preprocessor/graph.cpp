// The primal graph. Built from the clause lists, queried by variable
// elimination for clique neighbourhoods and literal occurrence counts, then
// thrown away. Both representations are kept: the lists give a vertex's
// neighbourhood without scanning a row, the rows answer "adjacent?" in
// constant time. Memory is n-squared bits, which is why elimination only
// builds it below the preprocessor's variable limit.
#include "preprocessor/graph.h"

Graph::Graph(int nv, const Quodrel::ClauseList& clauses) {
    init(nv);
    addClauses(clauses, nullptr);
}

Graph::Graph(int nv, const Quodrel::ClauseList& clauses, const Quodrel::ClauseList& learnts,
             std::vector<int>& occurrences) {
    init(nv);
    occurrences.resize(2 * static_cast<size_t>(nv), 0);
    addClauses(clauses, &occurrences);
    addClauses(learnts, &occurrences);
}

void Graph::init(int nv) {
    n = nv;
    adj.clear();
    adj.resize(nv);
    matrix.clear();
    matrix.resize(nv);
    for (kit::Bitset& row : matrix) row.resize(nv);
}

void Graph::addEdge(int u, int w) {
    if (matrix[u].test(w)) return;
    adj[u].push_back(w);
    adj[w].push_back(u);
    matrix[u].set(w);
    matrix[w].set(u);
    m++;
}

bool Graph::isClique(const std::vector<int>& vertices) const {
    for (size_t i = 0; i < vertices.size(); i++)
        for (size_t j = i + 1; j < vertices.size(); j++)
            if (!matrix[vertices[i]].test(vertices[j])) return false;
    return true;
}

void Graph::clear() {
    n = 0;
    m = 0;
    adj.clear();
    matrix.clear();
}

void Graph::toDimacs(std::ostream& out, bool header) const {
    if (header) out << "p tw " << n << " " << m << std::endl;
    for (int v = 0; v < n; v++)
        for (int w : adj[v])
            if (v < w) out << v + 1 << " " << w + 1 << std::endl;
}

void Graph::addClauses(const Quodrel::ClauseList& list, std::vector<int>* occurrences) {
    for (const Quodrel::LitList& c : list) {
        for (size_t i = 0; i < c.size(); i++) {
            if (occurrences != nullptr) (*occurrences)[Sat::toInt(c[i])]++;
            int v = Sat::var(c[i]);
            for (size_t j = i + 1; j < c.size(); j++) {
                int w = Sat::var(c[j]);
                if (v != w) addEdge(v, w);
            }
        }
    }
}
