// The graph of a map file as quodrel-encode writes it ("p map N M", "VAR
// FROM TO" arc lines, "t S T", "l L"), read into a compressed adjacency for
// the plain enumerations that the counter is timed against. Standalone: the
// baselines share nothing with the program they measure.
#ifndef BENCH_COUNT_MAP_GRAPH_H
#define BENCH_COUNT_MAP_GRAPH_H

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct MapGraph {
    int n = 0;
    int source = 0, target = -1;  // 0-based
    int bound = -1;               // the "l" line, -1 without one
    std::vector<int> adjStart, adj;  // out-neighbours of v: adj[adjStart[v] .. adjStart[v + 1])
};

// Reads `file` into `g`; false when it cannot be opened. Self-loops are kept
// only when `keepLoops` (a simple path never uses one).
inline bool readMapGraph(const char* file, MapGraph& g, bool keepLoops) {
    std::ifstream in(file);
    if (!in) return false;
    std::vector<std::pair<int, int>> arcs;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tok;
        if (!(ls >> tok)) continue;
        if (tok == "p") {
            std::string m;
            ls >> m >> g.n;
        } else if (tok[0] == 't') {
            ls >> g.source >> g.target;
            g.source--, g.target--;
        } else if (tok[0] == 'l') {
            ls >> g.bound;
        } else if (tok[0] != 'c' && tok[0] != 's') {
            int a, b;
            ls >> a >> b;
            if (keepLoops || a != b) arcs.push_back({a - 1, b - 1});
        }
    }
    g.adjStart.assign(g.n + 1, 0);
    for (auto& a : arcs) g.adjStart[a.first + 1]++;
    for (int v = 0; v < g.n; v++) g.adjStart[v + 1] += g.adjStart[v];
    g.adj.resize(arcs.size());
    std::vector<int> fill(g.adjStart.begin(), g.adjStart.end() - 1);
    for (auto& a : arcs) g.adj[fill[a.first]++] = a.second;
    return true;
}

#endif
