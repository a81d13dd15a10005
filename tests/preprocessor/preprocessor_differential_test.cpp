// Differential tests of the whole preprocessing pipeline on small random
// formulas: the model count projected onto the graph variables before
// simplification must equal the projected count after it times
// 2^nFreeVars (0 when the formula was found unsatisfiable), for every
// combination of the switches that change what runs. Variables are
// renumbered by compaction, so counts are compared, not models.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

#include "preprocessor/Preprocessor.h"
#include "support/PpInstance.h"
#include "support/ProjectedCount.h"

namespace {

using Quodrel::ClauseList;
using Quodrel::Instance;
using Sat::Lit;
using testsupport::addEdge;
using testsupport::addNormalised;

struct Generated {
    Instance in;
    int originalEdges = 0;
    int originalPathLen = 0;
};

// A random formula of 3..16 variables with a random set of graph variables,
// each tied to an edge (or, in all-pairs mode, some to vertices). Clause
// shapes favour what the techniques look for: binary equivalences, small
// definitions of auxiliary variables, and occasional units.
Generated generate(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    Generated g;
    Instance& in = g.in;
    const int n = 3 + pick(14);
    in.nVars = n;
    in.assigns.assign(n, Sat::LUndef);
    in.isGraphVar.assign(n, false);

    auto lit = [&](int v) { return Sat::makeLit(v, pick(2) == 1); };
    const int nClauses = n + pick(3 * n + 1);
    for (int i = 0; i < nClauses; i++) {
        int shape = pick(100);
        std::vector<Lit> c;
        if (shape < 3) {
            c.push_back(lit(pick(n)));
        } else if (shape < 15) {
            // an equivalence or anti-equivalence a <-> (+/-)b
            int a = pick(n), b = pick(n);
            Lit la = Sat::makeLit(a), lb = lit(b);
            addNormalised(in, {~la, lb});
            c = {la, ~lb};
        } else if (shape < 25) {
            // x <-> (a and b)
            int x = pick(n), a = pick(n), b = pick(n);
            Lit lx = Sat::makeLit(x), la = lit(a), lb = lit(b);
            addNormalised(in, {~lx, la});
            addNormalised(in, {~lx, lb});
            c = {lx, ~la, ~lb};
        } else {
            int len = 2 + pick(3);
            for (int k = 0; k < len; k++) c.push_back(lit(pick(n)));
        }
        addNormalised(in, c);
    }

    // Graph variables: a random non-empty subset.
    std::vector<int> vars(n);
    for (int v = 0; v < n; v++) vars[v] = v;
    std::shuffle(vars.begin(), vars.end(), rng);
    const int nGraph = 1 + pick(std::min(n, 9));
    vars.resize(nGraph);

    const bool allPairs = nGraph >= 4 && pick(5) == 0;
    const int nVertices = 2 + pick(allPairs ? std::min(3, nGraph - 2) : 5);
    in.nVertices = nVertices;
    in.allPairs = allPairs;
    in.source = 0;
    in.target = nVertices - 1;
    in.maxPathLen = nVertices + 1;
    size_t next = 0;
    if (allPairs) {
        in.vertexVar.assign(nVertices, -1);
        for (int i = 0; i < nVertices; i++) {
            in.vertexVar[i] = vars[next];
            in.isGraphVar[vars[next]] = true;
            next++;
        }
    }
    for (; next < vars.size(); next++) addEdge(in, vars[next], pick(nVertices), pick(nVertices));
    in.nPVars = nGraph;
    g.originalEdges = static_cast<int>(in.edges.size());
    g.originalPathLen = in.maxPathLen;
    return g;
}

struct Switches {
    bool ee, ve, cs, veMore;
    int reps;
    int varLimit;
};

std::string describe(const Switches& s) {
    std::ostringstream o;
    o << "pp_ee=" << s.ee << " pp_ve=" << s.ve << " pp_cs=" << s.cs << " ve_more=" << s.veMore
      << " ppreps=" << s.reps << " varlim=" << s.varLimit;
    return o.str();
}

bool normalForm(const ClauseList& list) {
    for (const auto& c : list) {
        if (c.size() < 2) return false;
        for (size_t i = 1; i < c.size(); i++)
            if (!(c[i - 1] < c[i]) || Sat::var(c[i - 1]) == Sat::var(c[i])) return false;
    }
    return true;
}

uint64_t countBefore(const Generated& g) {
    const Instance& in = g.in;
    return in.unsat ? 0 : testsupport::projectedCount(in.nVars, in.clauses, testsupport::graphVars(in), in.units);
}

void checkOne(uint32_t seed, const Switches& sw, const Generated& g, uint64_t expected) {
    const Instance& before = g.in;

    Instance in = before;
    Vantrel::PreprocessorSettings settings;
    settings.doEquiv = sw.ee;
    settings.doElim = sw.ve;
    settings.doStrengthen = sw.cs;
    settings.veMore = sw.veMore;
    settings.reps = sw.reps;
    settings.varLimit = sw.varLimit;
    settings.timeLimit = 1e9;
    Vantrel::Preprocessor pp(settings);
    testing::internal::CaptureStdout();
    bool result = pp.Simplify(&in);
    testing::internal::GetCapturedStdout();

    SCOPED_TRACE("seed " + std::to_string(seed) + " " + describe(sw));
    if (expected == 0) {
        EXPECT_TRUE(in.unsat);
        return;
    }
    ASSERT_FALSE(in.unsat);
    EXPECT_TRUE(result);
    ASSERT_LE(in.nVars, 20);
    const uint64_t after = testsupport::projectedCount(in.nVars, in.clauses, testsupport::firstVars(in.nPVars));
    EXPECT_EQ(after << in.nFreeVars, expected);

    // The counter adds the learnt clauses to its database: they must be
    // implied, and every stored clause must be in normal form.
    EXPECT_TRUE(normalForm(in.clauses));
    EXPECT_TRUE(normalForm(in.learnts));
    ClauseList all = in.clauses;
    all.insert(all.end(), in.learnts.begin(), in.learnts.end());
    EXPECT_EQ(testsupport::projectedCount(in.nVars, all, testsupport::firstVars(in.nPVars)), after);
    EXPECT_TRUE(in.units.empty());
    ASSERT_LE(in.nPVars, in.nVars);

    // Graph: dense vertices, every edge keeps a live graph variable; every
    // original graph variable is now a graph variable, free, or fixed (and
    // then recorded as a graph change).
    for (const auto& e : in.edges) {
        EXPECT_GE(e.var, 0);
        EXPECT_LT(e.var, in.nPVars);
        EXPECT_GE(e.from, 0);
        EXPECT_LT(e.from, in.nVertices);
        EXPECT_GE(e.to, 0);
        EXPECT_LT(e.to, in.nVertices);
    }
    EXPECT_EQ(in.nEdges, static_cast<int>(in.edges.size()));
    if (!before.allPairs) {
        EXPECT_EQ(in.source, 0);
        EXPECT_EQ(in.nPVars + in.nFreeVars + static_cast<int>(in.fixedEdges.size()), g.originalEdges);
        EXPECT_EQ(static_cast<int>(in.edges.size()), in.nPVars);
        int forced = 0;
        for (Lit f : in.fixedEdges) forced += !Sat::sign(f);
        EXPECT_EQ(in.maxPathLen, g.originalPathLen - forced);
    } else if (in.allPairs) {
        EXPECT_EQ(static_cast<int>(in.vertexVar.size()), in.nVertices);
        for (int v : in.vertexVar) EXPECT_LT(v, in.nPVars);
    }
}

TEST(PpDifferential, ProjectedCountKeptForEverySwitchCombination) {
    std::vector<Switches> combos;
    for (int ee = 0; ee < 2; ee++)
        for (int ve = 0; ve < 2; ve++)
            for (int cs = 0; cs < 2; cs++)
                for (int more = 0; more < 2; more++)
                    for (int reps : {1, 20}) combos.push_back({ee == 1, ve == 1, cs == 1, more == 1, reps, 200000});
    for (uint32_t seed = 1; seed <= 60; seed++) {
        Generated g = generate(seed);
        const uint64_t expected = countBefore(g);
        for (const Switches& sw : combos) checkOne(seed, sw, g, expected);
    }
}

TEST(PpDifferential, VariableLimitStopsEarlyButKeepsTheCount) {
    for (uint32_t seed = 1000; seed < 1200; seed++) {
        Generated g = generate(seed);
        checkOne(seed, {true, true, true, true, 20, 0}, g, countBefore(g));
    }
}

TEST(PpDifferential, LargerSeedRangeWithDefaults) {
    for (uint32_t seed = 5000; seed < 5600; seed++) {
        Generated g = generate(seed);
        checkOne(seed, {true, true, true, true, 20, 200000}, g, countBefore(g));
    }
}

}  // namespace
