// The primal graph. Built from the clause lists, queried by variable
// elimination for clique neighbourhoods and literal occurrence counts, then
// thrown away. Both representations are kept: the lists give a vertex's
// neighbourhood without scanning a row, the rows answer "adjacent?" in
// constant time. The matrix costs n-squared bits, so above 16384 vertices
// sorted neighbour lists replace it (a binary search per test; a hash set of
// edges measured 3 times slower there).
#include "preprocessor/graph.h"

#include <algorithm>

Graph::Graph(int nv, const Quodrel::ClauseList& clauses) {
    init(nv);
    addClauses(clauses, nullptr);
    finishLists();
}

Graph::Graph(int nv, const Quodrel::ClauseList& clauses, const Quodrel::ClauseList& learnts,
             std::vector<int>& occurrences) {
    init(nv);
    occurrences.resize(2 * static_cast<size_t>(nv), 0);
    addClauses(clauses, &occurrences);
    addClauses(learnts, &occurrences);
    finishLists();
}

void Graph::init(int nv) {
    n = nv;
    adj.clear();
    adj.resize(nv);
    matrix.clear();
    sortedAdj.clear();
    if (!useMatrix()) sortedAdj.resize(nv);
    if (useMatrix()) {
        matrix.resize(nv);
        for (kit::Bitset& row : matrix) row.resize(nv);
    }
}

bool Graph::adjacent(int u, int w) const {
    if (useMatrix()) return matrix[u].test(w);
    return std::binary_search(sortedAdj[u].begin(), sortedAdj[u].end(), w);
}

void Graph::addEdge(int u, int w) {
    if (adjacent(u, w)) return;
    adj[u].push_back(w);
    adj[w].push_back(u);
    if (useMatrix()) {
        matrix[u].set(w);
        matrix[w].set(u);
    } else {
        sortedAdj[u].insert(std::lower_bound(sortedAdj[u].begin(), sortedAdj[u].end(), w), w);
        sortedAdj[w].insert(std::lower_bound(sortedAdj[w].begin(), sortedAdj[w].end(), u), u);
    }
    m++;
}

bool Graph::isClique(const std::vector<int>& vertices) const {
    for (size_t i = 0; i < vertices.size(); i++)
        for (size_t j = i + 1; j < vertices.size(); j++)
            if (!adjacent(vertices[i], vertices[j])) return false;
    return true;
}

void Graph::clear() {
    n = 0;
    m = 0;
    adj.clear();
    matrix.clear();
    sortedAdj.clear();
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
                if (v == w) continue;
                if (useMatrix()) {
                    addEdge(v, w);
                } else {
                    adj[v].push_back(w);
                    adj[w].push_back(v);
                }
            }
        }
    }
}

void Graph::finishLists() {
    if (useMatrix()) return;
    std::vector<int> mark(n, -1);
    long long ends = 0;
    for (int u = 0; u < n; u++) {
        std::vector<int>& row = adj[u];
        size_t out = 0;
        for (int w : row)
            if (mark[w] != u) {
                mark[w] = u;
                row[out++] = w;
            }
        row.resize(out);
        ends += static_cast<long long>(out);
        sortedAdj[u] = row;
        std::sort(sortedAdj[u].begin(), sortedAdj[u].end());
    }
    m = static_cast<int>(ends / 2);
}
