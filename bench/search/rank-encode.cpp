// rank-encode: writes a plain path encoding with binary ranks against cycles
// (a comparator per arc, encode/PathEncoding.h) and no plain-path
// declaration, so that quodrel counts it with the counting search: the rank
// rows of bench/search/run.sh. The formula is quodrel-encode's own with the
// ordering forced to binary ranks, which it would only pick in all-pairs
// mode; without the declaration line nothing tells quodrel that it is one.
//
//   rank-encode -grid=N [-allpairs] OUT-PREFIX
//   rank-encode -random-n=N -random-m=M [-undirected] [-seed=S] [-allpairs] OUT-PREFIX
//
// Source to target: from vertex 1 to the last vertex. Writes OUT-PREFIX.cnf
// and OUT-PREFIX.map.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "encode/Graph.h"
#include "encode/PathEncoding.h"

static long long number(const char* arg, const char* prefix) {
    char* end = nullptr;
    long long v = strtoll(arg + strlen(prefix), &end, 10);
    if (*end != '\0' || end == arg + strlen(prefix)) {
        fprintf(stderr, "rank-encode: '%s' is not a number option\n", arg);
        exit(2);
    }
    return v;
}

int main(int argc, char** argv) {
    int grid = 0, n = 0;
    long long m = 0, seed = 1;
    bool allPairs = false, undirected = false;
    std::string prefix;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strncmp(a, "-grid=", 6) == 0) grid = static_cast<int>(number(a, "-grid="));
        else if (strncmp(a, "-random-n=", 10) == 0) n = static_cast<int>(number(a, "-random-n="));
        else if (strncmp(a, "-random-m=", 10) == 0) m = number(a, "-random-m=");
        else if (strncmp(a, "-seed=", 6) == 0) seed = number(a, "-seed=");
        else if (strcmp(a, "-allpairs") == 0) allPairs = true;
        else if (strcmp(a, "-undirected") == 0) undirected = true;
        else if (a[0] != '-' && prefix.empty()) prefix = a;
        else {
            fprintf(stderr, "rank-encode: unknown argument '%s'\n", a);
            return 2;
        }
    }
    if (prefix.empty() || (grid <= 0) == (n <= 0)) {
        fprintf(stderr, "usage: rank-encode (-grid=N | -random-n=N -random-m=M [-undirected] [-seed=S]) [-allpairs] OUT-PREFIX\n");
        return 2;
    }
    Encode::Graph g = grid > 0 ? Encode::gridGraph(grid)
                               : Encode::randomGraph(n, m, static_cast<uint64_t>(seed), undirected);
    Encode::EncodeSettings set;
    set.allPairs = allPairs;
    set.ordering = Encode::Ordering::BinaryRanks;
    if (!allPairs) set.source = 0, set.target = g.nVertices - 1;
    Encode::Encoding enc = Encode::encodePaths(g, set);
    std::ofstream cnf(prefix + ".cnf"), map(prefix + ".map");
    Encode::writeCnf(cnf, enc, {"rank-encode: binary ranks, no plain-path declaration"});
    Encode::writeMap(map, g, enc, set, {"rank-encode: binary ranks, no plain-path declaration"});
    if (!cnf || !map) {
        fprintf(stderr, "rank-encode: cannot write %s.cnf or %s.map\n", prefix.c_str(), prefix.c_str());
        return 1;
    }
    return 0;
}
