// The residual key's differential comparison must catch an unsound key: with
// a fault planted that leaves the residual formula out of the key (states
// with the same assigned graph variables and remaining length then share an
// entry whatever clauses they leave open), random foreign encodings counted
// with the residual key in process disagree with the brute force; without
// the fault none does.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/Counter.h"
#include "support/BruteForcePaths.h"
#include "support/ForeignEncoding.h"

namespace {

struct Case {
    Foreign::Graph g;
    Foreign::Settings set;
    Foreign::SideConstraints side;
};

// A small random graph or grid, in rank or one-hot position style, with side
// constraints on its vertices and arcs most of the time.
Case randomCase(uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    Case c;
    if (pick(3) == 0) {
        c.g = Foreign::gridGraph(3 + pick(2));
    } else {
        c.g.n = 4 + pick(5);
        for (int e = 0, m = c.g.n + pick(2 * c.g.n); e < m; e++) {
            const int a = pick(c.g.n), b = pick(c.g.n);
            c.g.arcs.push_back({a, b});
            if (pick(2) == 0) c.g.arcs.push_back({b, a});
        }
    }
    const int n = c.g.n;
    c.set.allPairs = pick(5) == 0;
    c.set.source = pick(n);
    c.set.target = pick(n);
    if (pick(3) == 0) c.set.maxLen = 1 + pick(n);
    c.set.amo = Foreign::Amo::Pairwise;
    c.set.acyclic = pick(2) == 0 ? Foreign::Acyclic::OneHot : Foreign::Acyclic::Ranks;
    c.set.shuffleSeed = seed;
    if (pick(4) != 0) {
        for (int i = pick(3); i > 0; i--) c.side.pairs.push_back({pick(n), pick(n)});
        for (int i = pick(3); i > 0; i--) c.side.triples.push_back({pick(n), pick(n), pick(n)});
        if (pick(2) == 0) {
            std::vector<int> set;
            for (int v = 0; v < n; v++)
                if (pick(2) == 0) set.push_back(v);
            c.side.atMost.push_back({1 + pick(3), set});
        }
        const int na = static_cast<int>(c.g.arcs.size());
        for (int i = pick(3); i > 0; i--) {
            std::vector<int> cl;
            for (int k = 1 + pick(3); k > 0; k--) cl.push_back((pick(2) == 0 ? 1 : -1) * (1 + pick(na)));
            c.side.arcClauses.push_back(cl);
        }
    }
    return c;
}

// The case counted by the counting search with the residual key alone (no
// key race), in process and without preprocessing.
mpz_class countWithResidualKey(const Case& c, bool keyIgnoresFormula) {
    const Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
    std::ostringstream cnf, map;
    Foreign::writeCnf(cnf, f, "a planted-fault case");
    Foreign::writeMap(map, c.g, f, c.set);
    Quodrel::CountingSettings settings;
    settings.allPairs = c.set.allPairs;
    settings.cacheSize = 64;
    Quodrel::Counter counter(settings);
    std::istringstream cnfIn(cnf.str()), mapIn(map.str());
    counter.instance.loadCNF(cnfIn);
    counter.instance.loadGraph(mapIn, c.set.allPairs);
    counter.state = 2;
    counter.residualKey = true;
    counter.leafCheck = true;
    counter.targetCut = !c.set.allPairs;
    counter.residual.keyIgnoresFormula = keyIgnoresFormula;
    counter.countPaths();
    return counter.satisfiable ? counter.count : mpz_class(0);
}

}  // namespace

// The same random cases with and without the fault: every count right
// without it, some wrong with it (about one case in sixty).
TEST(ResidualKeyDifferential, AKeyThatLeavesOutTheResidualFormulaIsCaught) {
    int wrong = 0;
    for (uint64_t seed = 1; seed <= 400; seed++) {
        const Case c = randomCase(seed);
        const mpz_class expected = testsupport::bruteForceCount(testsupport::foreignQuery(c.g, c.set, c.side));
        EXPECT_EQ(countWithResidualKey(c, false), expected) << "seed " << seed;
        if (countWithResidualKey(c, true) != expected) wrong++;
    }
    EXPECT_GT(wrong, 0);
}
