// Plain depth-first enumeration of simple paths, the baseline the counter is
// timed against. Reads a graph map file as quodrel-encode writes it ("p map N
// M", "VAR FROM TO" arc lines, "t S T") and counts, with a visited bit set and
// 64-bit counters, the simple paths from S to T, or with -allpairs the simple
// paths from every vertex to every vertex (zero-length ones included).
// -maxlen=L keeps only paths of at most L arcs.
//
//   dfs [-allpairs] [-maxlen=L] FILE.map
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
static std::vector<int> adjStart, adj;  // CSR adjacency
static std::vector<uint64_t> visited;   // one bit per vertex

static inline bool seen(int v) { return visited[v >> 6] >> (v & 63) & 1; }
static inline void flip(int v) { visited[v >> 6] ^= uint64_t(1) << (v & 63); }

// Paths from v to the target with at most `left` more arcs.
static uint64_t toTarget(int v, int left) {
    if (v == target) return 1;
    if (left == 0) return 0;
    uint64_t c = 0;
    for (int i = adjStart[v], e = adjStart[v + 1]; i < e; i++) {
        int w = adj[i];
        if (seen(w)) continue;
        flip(w);
        c += toTarget(w, left - 1);
        flip(w);
    }
    return c;
}

// Paths from v of at most `left` more arcs, the one ending at v included.
static uint64_t anywhere(int v, int left) {
    uint64_t c = 1;
    if (left == 0) return c;
    for (int i = adjStart[v], e = adjStart[v + 1]; i < e; i++) {
        int w = adj[i];
        if (seen(w)) continue;
        flip(w);
        c += anywhere(w, left - 1);
        flip(w);
    }
    return c;
}

int main(int argc, char** argv) {
    bool allPairs = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-allpairs") == 0)
            allPairs = true;
        else if (strncmp(argv[i], "-maxlen=", 8) == 0)
            maxLen = atoi(argv[i] + 8);
        else
            file = argv[i];
    }
    if (file == nullptr) {
        fprintf(stderr, "usage: dfs [-allpairs] [-maxlen=L] FILE.map\n");
        return 1;
    }
    MapGraph g;
    if (!readMapGraph(file, g, true)) {
        fprintf(stderr, "dfs: cannot open %s\n", file);
        return 1;
    }
    n = g.n;
    target = g.target;
    int source = g.source;
    adjStart.swap(g.adjStart);
    adj.swap(g.adj);
    visited.assign((n + 63) / 64, 0);
    uint64_t count = 0;
    if (allPairs) {
        for (int s = 0; s < n; s++) {
            flip(s);
            count += anywhere(s, maxLen);
            flip(s);
        }
    } else {
        flip(source);
        count = toTarget(source, maxLen);
    }
    printf("%llu\n", static_cast<unsigned long long>(count));
    return 0;
}
