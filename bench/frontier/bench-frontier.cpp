// Counts the paths of a map file with the frontier engine and prints the
// count, the CPU time, the peak memory and the plan, one line:
//
//   bench-frontier MAPFILE [-allpairs] [-maxlen=K] [-budget=MB] [-threads=N]
//                  [-bylength] [-graph] [-forbid=K] [-chunk=N]
//
// The map's "l" line is the bound unless -maxlen gives one (no line and no
// option: unbounded). -graph also counts with the graph engine and prints
// its count and time on a second line. -forbid=K adds K forbidden arc pairs
// (side clauses -a -b, pairs drawn with a fixed seed). -chunk=N sets the
// states a thread expands between two hand-overs of successors. A benchmark,
// never a test.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "bench/count/MapGraph.h"
#include "graph/GraphCounter.h"
#include "frontier/FrontierCounter.h"
#include "frontier/FrontierOrder.h"

namespace {

double cpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

double peakMB() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double wallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MAPFILE [-allpairs] [-maxlen=K] [-budget=MB] [-threads=N] [-bylength] [-graph] [-forbid=K] [-chunk=N]\n",
                     argv[0]);
        return 1;
    }
    bool allPairs = false, byLength = false, graph = false;
    long maxLen = -1, budgetMB = 16384;
    int threads = 1;
    int forbid = 0;
    long chunk = 0;
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "-allpairs")) allPairs = true;
        else if (!std::strcmp(argv[i], "-bylength")) byLength = true;
        else if (!std::strcmp(argv[i], "-graph")) graph = true;
        else if (!std::strncmp(argv[i], "-maxlen=", 8)) maxLen = std::atol(argv[i] + 8);
        else if (!std::strncmp(argv[i], "-budget=", 8)) budgetMB = std::atol(argv[i] + 8);
        else if (!std::strncmp(argv[i], "-threads=", 9)) threads = std::atoi(argv[i] + 9);
        else if (!std::strncmp(argv[i], "-forbid=", 8)) forbid = std::atoi(argv[i] + 8);
        else if (!std::strncmp(argv[i], "-chunk=", 7)) chunk = std::atol(argv[i] + 7);
        else {
            std::fprintf(stderr, "bench-frontier: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    MapGraph g;
    if (!readMapGraph(argv[1], g, true)) {
        std::fprintf(stderr, "bench-frontier: %s: cannot open\n", argv[1]);
        return 1;
    }
    Quodrel::PathProblem p;
    p.nVertices = g.n;
    for (int u = 0; u < g.n; u++)
        for (int e = g.adjStart[u]; e < g.adjStart[u + 1]; e++) {
            p.arcFrom.push_back(u);
            p.arcTo.push_back(g.adj[e]);
        }
    p.allPairs = allPairs;
    p.source = g.source;
    p.target = g.target < 0 ? 0 : g.target;
    p.maxLen = maxLen >= 0 ? static_cast<int>(maxLen) : g.bound >= 0 ? g.bound : g.n;

    std::mt19937_64 rng(1);
    for (int k = 0; k < forbid && !p.arcFrom.empty(); k++) {
        int a = static_cast<int>(rng() % p.arcFrom.size()), b = static_cast<int>(rng() % p.arcFrom.size());
        p.sideClauses.push_back({-(a + 1), -(b + 1)});
    }

    double c0 = cpuSeconds(), w0 = wallSeconds();
    Quodrel::FrontierPlan plan = Quodrel::estimateFrontierCost(p);
    double planCpu = cpuSeconds() - c0;
    volatile bool stop = false;
    Quodrel::FrontierCounter fc(p, static_cast<uint64_t>(budgetMB) << 20, &stop);
    fc.plan = &plan;
    fc.wantByLength = byLength;
    fc.threads = threads;
    if (chunk > 0) fc.chunkStates = static_cast<size_t>(chunk);
    mpz_class r;
    bool ok = fc.count(r);
    double cpu = cpuSeconds() - c0, wall = wallSeconds() - w0;
    if (byLength)
        for (size_t k = 0; k < fc.byLength.size(); k++) gmp_printf("length %zu: %Zd\n", k, fc.byLength[k].get_mpz_t());
    gmp_printf("frontier %s count %Zd cpu %.2f s wall %.2f s peak %.0f MB tables %.0f MB states %llu keywords %d "
               "valuewords %d frontier %d %s cost %.3g plan %.2f s order: %s\n",
               ok ? "complete" : fc.status == Quodrel::FrontierCounter::Status::OutOfBudget ? "out-of-budget"
                                                                                          : "interrupted",
               r.get_mpz_t(), cpu, wall, peakMB(), static_cast<double>(fc.peakBytes) / 1048576.0,
               static_cast<unsigned long long>(fc.maxStates), fc.keyWords, fc.valueWords, fc.maxFrontier,
               fc.undirected ? "undirected" : "directed", plan.cost, planCpu, plan.heuristic.c_str());
    if (graph) {
        double c1 = cpuSeconds();
        Quodrel::GraphCounter gc(p, true, 4ull << 30, &stop);
        mpz_class q;
        gc.count(q);
        gmp_printf("graph count %Zd cpu %.2f s %s\n", q.get_mpz_t(), cpuSeconds() - c1, q == r ? "agrees" : "DIFFERS");
    }
    return 0;
}
