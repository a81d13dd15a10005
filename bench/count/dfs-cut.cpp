// Depth-first enumeration of simple source-target paths with a reachability
// cut, the peer of the counter on formulas with side constraints. Reads a
// graph map as quodrel-encode writes it and, optionally, a file of side
// constraints on the visited vertices, one per line, 1-based:
//   "U V" or "pair U V"     no counted path visits both U and V
//                           (bench/count/forbid.py writes the first form);
//   "triple U V W"          no counted path visits all three;
//   "atmost K V1 V2 ..."    a counted path visits at most K of these.
// A vertex that a constraint forbids given the path so far is blocked: the
// path may not enter it. Before each step the search checks, by a
// breadth-first search that avoids the path and the blocked vertices, that
// the target is still reachable within the remaining length; a branch that
// cannot reach it ends at once. With -allpairs it counts the paths from every
// vertex to every vertex (zero-length ones included) that satisfy the
// constraints; every vertex is then an end, so there is no cut.
//
//   dfs-cut [-allpairs] [-maxlen=L] FILE.map [CONSTRAINTS-FILE]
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
static std::vector<int> blocked;                // how many constraints forbid this vertex now
static std::vector<std::vector<int>> partners;  // pairs: the other vertex
// Triples and at-most classes, as groups: members, the number of members on
// the path, and the number of them allowed (2 for a triple).
struct Group {
    std::vector<int> members;
    int allowed = 0;
    int onCount = 0;
};
static std::vector<Group> groups;
static std::vector<std::vector<int>> groupsOf;  // per vertex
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
            if (mark[w] == epoch || onPath[w] || blocked[w]) continue;
            if (w == target) return true;
            mark[w] = epoch;
            dist[w] = dist[u] + 1;
            queue.push_back(w);
        }
    }
    return false;
}

// Puts v on the path and blocks what its constraints now forbid; leave(v)
// undoes it (calls nest, so the members off the path are the same).
static void enter(int v) {
    onPath[v] = 1;
    for (int x : partners[v]) blocked[x]++;
    for (int gi : groupsOf[v]) {
        Group& g = groups[gi];
        if (++g.onCount == g.allowed)
            for (int x : g.members)
                if (!onPath[x]) blocked[x]++;
    }
}

static void leave(int v) {
    for (int gi : groupsOf[v]) {
        Group& g = groups[gi];
        if (g.onCount-- == g.allowed)
            for (int x : g.members)
                if (!onPath[x]) blocked[x]--;
    }
    for (int x : partners[v]) blocked[x]--;
    onPath[v] = 0;
}

static uint64_t count(int v, int left) {
    if (v == target) return 1;
    if (left == 0 || !reachable(v, left)) return 0;
    uint64_t c = 0;
    for (int i = adjStart[v]; i < adjStart[v + 1]; i++) {
        int w = adj[i];
        if (onPath[w] || blocked[w]) continue;
        enter(w);
        c += count(w, left - 1);
        leave(w);
    }
    return c;
}

static uint64_t anywhere(int v, int left) {
    uint64_t c = 1;
    if (left == 0) return c;
    for (int i = adjStart[v]; i < adjStart[v + 1]; i++) {
        int w = adj[i];
        if (onPath[w] || blocked[w]) continue;
        enter(w);
        c += anywhere(w, left - 1);
        leave(w);
    }
    return c;
}

static void readConstraints(const char* file) {
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "dfs-cut: cannot open %s\n", file);
        exit(1);
    }
    std::string line;
    int lineNo = 0;
    auto bad = [&]() {
        fprintf(stderr, "dfs-cut: %s:%d: malformed constraint\n", file, lineNo);
        exit(1);
    };
    auto vertex = [&](long v) {
        if (v < 1 || v > n) bad();
        return static_cast<int>(v) - 1;
    };
    while (std::getline(in, line)) {
        lineNo++;
        std::istringstream ls(line);
        std::string kind;
        if (!(ls >> kind)) continue;
        std::vector<long> nums;
        long x;
        if (kind[0] >= '0' && kind[0] <= '9') nums.push_back(atol(kind.c_str())), kind = "pair";
        while (ls >> x) nums.push_back(x);
        if (kind == "pair") {
            if (nums.size() != 2) bad();
            int u = vertex(nums[0]), v = vertex(nums[1]);
            partners[u].push_back(v);
            partners[v].push_back(u);
        } else if (kind == "triple" || kind == "atmost") {
            Group g;
            size_t first = kind == "triple" ? 0 : 1;
            if (kind == "triple" ? nums.size() != 3 : nums.empty()) bad();
            g.allowed = kind == "triple" ? 2 : static_cast<int>(nums[0]);
            for (size_t i = first; i < nums.size(); i++) g.members.push_back(vertex(nums[i]));
            groups.push_back(g);
        } else {
            bad();
        }
    }
    groupsOf.assign(n, {});
    for (size_t gi = 0; gi < groups.size(); gi++) {
        for (int v : groups[gi].members) groupsOf[v].push_back(static_cast<int>(gi));
        if (groups[gi].allowed <= 0)  // nothing of the group may be visited
            for (int v : groups[gi].members) blocked[v]++;
    }
}

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* constraints = nullptr;
    bool allPairs = false;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "-maxlen=", 8) == 0)
            maxLen = atoi(argv[i] + 8);
        else if (strcmp(argv[i], "-allpairs") == 0)
            allPairs = true;
        else if (file == nullptr)
            file = argv[i];
        else
            constraints = argv[i];
    }
    if (file == nullptr) {
        fprintf(stderr, "usage: dfs-cut [-allpairs] [-maxlen=L] FILE.map [CONSTRAINTS-FILE]\n");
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
    partners.assign(n, {});
    groupsOf.assign(n, {});
    mark.assign(n, 0);
    dist.assign(n, 0);
    if (constraints != nullptr) readConstraints(constraints);
    uint64_t c = 0;
    if (allPairs) {
        for (int s = 0; s < n; s++) {
            if (blocked[s]) continue;
            enter(s);
            c += anywhere(s, maxLen);
            leave(s);
        }
    } else if (!blocked[source]) {
        enter(source);
        c = source == target ? 1 : count(source, maxLen);
        leave(source);
    }
    printf("%llu\n", static_cast<unsigned long long>(c));
    return 0;
}
