// Depth-first enumeration of simple source-target paths with a reachability
// cut, the peer of the counter on formulas with side constraints. Reads a
// graph map as quodrel-encode writes it and, optionally, a file of forbidden
// vertex pairs ("u v" per line, 1-based, as bench/count/forbid.py writes):
// no counted path visits both vertices of a pair. Before each step the
// search checks, by a breadth-first search that avoids the path and the
// vertices its pairs forbid, that the target is still reachable within the
// remaining length; a branch that cannot reach it ends at once.
//
//   dfs-cut [-maxlen=L] FILE.map [PAIRS-FILE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MapGraph.h"

static int n = 0, target = -1, maxLen = 1 << 30;
static std::vector<int> adjStart, adj;
static std::vector<char> onPath;
static std::vector<int> blocked;  // how many path vertices forbid this vertex
static std::vector<std::vector<int>> forbid;
static std::vector<int> mark, dist, queue;
static int epoch = 0;

static bool reachable(int v, int left) {
    ++epoch;
    queue.clear();
    queue.push_back(v);
    mark[v] = epoch;
    dist[v] = 0;
    for (size_t h = 0; h < queue.size(); h++) {
        int u = queue[h];
        if (dist[u] >= left) continue;
        for (int i = adjStart[u]; i < adjStart[u + 1]; i++) {
            int w = adj[i];
            if (w == target) return true;
            if (mark[w] == epoch || onPath[w] || blocked[w]) continue;
            mark[w] = epoch;
            dist[w] = dist[u] + 1;
            queue.push_back(w);
        }
    }
    return false;
}

static uint64_t count(int v, int left) {
    if (v == target) return 1;
    if (left == 0 || !reachable(v, left)) return 0;
    uint64_t c = 0;
    for (int i = adjStart[v]; i < adjStart[v + 1]; i++) {
        int w = adj[i];
        if (onPath[w] || blocked[w]) continue;
        onPath[w] = 1;
        for (int x : forbid[w]) blocked[x]++;
        c += count(w, left - 1);
        for (int x : forbid[w]) blocked[x]--;
        onPath[w] = 0;
    }
    return c;
}

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* pairs = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "-maxlen=", 8) == 0)
            maxLen = atoi(argv[i] + 8);
        else if (file == nullptr)
            file = argv[i];
        else
            pairs = argv[i];
    }
    if (file == nullptr) {
        fprintf(stderr, "usage: dfs-cut [-maxlen=L] FILE.map [PAIRS-FILE]\n");
        return 1;
    }
    MapGraph g;
    if (!readMapGraph(file, g, false)) {
        fprintf(stderr, "dfs-cut: cannot open %s\n", file);
        return 1;
    }
    n = g.n;
    target = g.target;
    int source = g.source;
    if (g.bound >= 0 && g.bound < maxLen) maxLen = g.bound;
    adjStart.swap(g.adjStart);
    adj.swap(g.adj);
    onPath.assign(n, 0);
    blocked.assign(n, 0);
    forbid.assign(n, {});
    mark.assign(n, 0);
    dist.assign(n, 0);
    if (pairs != nullptr) {
        std::ifstream pf(pairs);
        int u, v;
        while (pf >> u >> v) {
            forbid[u - 1].push_back(v - 1);
            forbid[v - 1].push_back(u - 1);
        }
    }
    onPath[source] = 1;
    for (int x : forbid[source]) blocked[x]++;
    uint64_t c = source == target ? 1 : count(source, maxLen);
    printf("%llu\n", static_cast<unsigned long long>(c));
    return 0;
}
