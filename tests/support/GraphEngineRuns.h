// The graph engine under the cache settings that its differential tests
// use (a roomy cache, none, and one so small that it is cleared all the
// time), with a hook to plant a deliberately wrong key before the count.
#ifndef QUODREL_TEST_GRAPH_ENGINE_RUNS_H
#define QUODREL_TEST_GRAPH_ENGINE_RUNS_H

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "graph/GraphCounter.h"
#include "support/BruteForcePaths.h"

namespace testsupport {

struct GraphCacheSetting {
    const char* name;
    bool cache;
    uint64_t budget;
};

inline const GraphCacheSetting kGraphCacheSettings[] = {
    {"cache", true, 64ull << 20},
    {"no cache", false, 0},
    {"tiny cache (constant reductions)", true, 1},
};

// The engine's count of p under s. `plant`, if given, sets one of the
// engine's test switches first; `productTables` as the engine's constructor.
inline mpz_class graphEngineCount(const Quodrel::PathProblem& p, const GraphCacheSetting& s,
                                  const std::function<void(Quodrel::GraphCounter&)>& plant = nullptr,
                                  bool productTables = true) {
    volatile bool flag = false;
    Quodrel::GraphCounter g(p, s.cache, s.budget, &flag, false, productTables);
    if (plant) plant(g);
    mpz_class r;
    EXPECT_TRUE(g.count(r));
    return r;
}

// The brute force's query for p: its graph, ends, bound, removed arcs,
// prefix and side clauses, and its side tables checked on each finished
// path (a table admits the path when its row for the signals the path
// makes true, bit i for signal i, is 1).
inline PathQuery pathQueryOf(const Quodrel::PathProblem& p) {
    PathQuery q;
    q.g.nVertices = p.nVertices;
    for (size_t a = 0; a < p.arcFrom.size(); a++) q.addArc(p.arcFrom[a], p.arcTo[a]);
    q.source = p.source;
    q.target = p.target;
    q.maxLen = p.maxLen;
    q.removed = p.arcRemoved;
    q.prefixStart = p.prefixStart;
    q.prefix = p.prefixArcs;
    q.clauses = p.sideClauses;
    if (!p.sideTables.empty())
        q.accept = [tables = p.sideTables](const BrutePath& path) {
            for (const Quodrel::SideTable& t : tables) {
                size_t row = 0;
                for (size_t i = 0; i < t.signals.size(); i++)
                    for (int a : t.signals[i])
                        if (path.uses(a)) row |= size_t{1} << i;
                if (!t.allow[row]) return false;
            }
            return true;
        };
    return q;
}

}  // namespace testsupport

#endif
