// The foreign path encodings (support/ForeignEncoding.h, also the benchmark's
// foreign-encode) against brute force: on small random graphs (parallel arcs
// and self-loops included), every style, bound, all-pairs mode, s = t and side
// constraints (over vertices and clauses over arcs),
// the models of the CNF projected onto the arc variables (and the source
// variables in all-pairs mode) must be exactly the admissible simple paths,
// path by path. The projection is enumerated by a small DPLL (support/Dpll.h), so
// the check does not rest on the counter. A few cases also go through the
// quodrel binary with both cache keys, which checks the map files too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/ForeignEncoding.h"
#include "support/Dpll.h"
#include "support/Run.h"

namespace {

using Foreign::Acyclic;
using Foreign::Amo;
using testsupport::Dpll;

// A projected model: the true arcs in order of index, then the source (-1
// outside all-pairs mode).
using Projected = std::vector<int>;

struct Case {
    Foreign::Graph g;
    Foreign::Settings set;
    Foreign::SideConstraints side;
};

// The brute force's query for a case: its graph, ends, bound and constraints.
testsupport::PathQuery pathQuery(const Case& c) { return testsupport::foreignQuery(c.g, c.set, c.side); }

std::set<Projected> bruteForcePaths(const Case& c) {
    testsupport::PathQuery q = pathQuery(c);
    std::set<Projected> paths;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& p) {
        Projected key = p.arcs;
        std::sort(key.begin(), key.end());
        key.push_back(c.set.allPairs ? p.source() : -1);
        EXPECT_TRUE(paths.insert(key).second);
    });
    return paths;
}

std::set<Projected> projectedModels(const Foreign::Formula& f) {
    std::vector<int> proj = f.arcVar;
    proj.insert(proj.end(), f.sourceVar.begin(), f.sourceVar.end());
    std::set<Projected> models;
    Dpll(f.nVars, f.clauses).enumerate(proj, [&](const std::vector<signed char>& v) {
        Projected key;
        for (size_t i = 0; i < f.arcVar.size(); i++)
            if (v[i] > 0) key.push_back(static_cast<int>(i));
        int source = -1, sources = 0;
        for (size_t i = 0; i < f.sourceVar.size(); i++)
            if (v[f.arcVar.size() + i] > 0) source = static_cast<int>(i), sources++;
        EXPECT_LE(sources, 1);
        key.push_back(source);
        models.insert(key);
    });
    return models;
}

std::string describe(const Case& c) {
    std::string s = "n=" + std::to_string(c.g.n) + " arcs:";
    for (const auto& a : c.g.arcs) s += " " + std::to_string(a.first) + ">" + std::to_string(a.second);
    s += c.set.allPairs ? " allpairs" : " s=" + std::to_string(c.set.source) + " t=" + std::to_string(c.set.target);
    s += " maxLen=" + std::to_string(c.set.maxLen) + " amo=" + std::to_string(static_cast<int>(c.set.amo)) +
         " acyclic=" + std::to_string(static_cast<int>(c.set.acyclic)) +
         " shuffle=" + std::to_string(c.set.shuffleSeed) + " pairs=" + std::to_string(c.side.pairs.size()) +
         " triples=" + std::to_string(c.side.triples.size()) + " atmost=" + std::to_string(c.side.atMost.size()) +
         " visit=" + std::to_string(c.side.visit.size()) + " arcclauses=" + std::to_string(c.side.arcClauses.size());
    return s;
}

// n is 2..5 and up to 9 arc draws unless asked for bigger graphs.
Case randomCase(uint64_t seed, int nMin = 2, int nSpan = 4, int mMax = 9) {
    Foreign::Rng rng(seed * 7919 + 17);
    Case c;
    c.g.n = nMin + static_cast<int>(rng.below(static_cast<uint64_t>(nSpan)));
    int m = 1 + static_cast<int>(rng.below(static_cast<uint64_t>(mMax)));
    for (int i = 0; i < m; i++) {
        int u = static_cast<int>(rng.below(c.g.n)), v = static_cast<int>(rng.below(c.g.n));
        if (u == v && rng.below(3) != 0) v = (v + 1) % c.g.n;  // self-loops now and then
        c.g.arcs.push_back({u, v});
        if (rng.below(3) == 0) c.g.arcs.push_back({v, u});  // undirected edges and parallel arcs
    }
    c.set.allPairs = rng.below(4) == 0;
    c.set.source = static_cast<int>(rng.below(c.g.n));
    c.set.target = rng.below(6) == 0 ? c.set.source : static_cast<int>(rng.below(c.g.n));
    c.set.maxLen = rng.below(2) == 0 ? -1 : static_cast<int>(rng.below(c.g.n));
    c.set.amo = static_cast<Amo>(rng.below(3));
    c.set.acyclic = static_cast<Acyclic>(rng.below(4));
    c.set.shuffleSeed = rng.below(2) == 0 ? 0 : seed;
    // Side constraints over any vertices, the source and target included.
    if (rng.below(2) == 0) {
        int np = static_cast<int>(rng.below(3)), nt = static_cast<int>(rng.below(2)),
            na = static_cast<int>(rng.below(2));
        for (int i = 0; i < np; i++) {
            int u = static_cast<int>(rng.below(c.g.n)), v = static_cast<int>(rng.below(c.g.n));
            if (u != v) c.side.pairs.push_back({u, v});
        }
        if (c.g.n >= 3)
            for (int i = 0; i < nt; i++) {
                std::vector<int> all;
                for (int v = 0; v < c.g.n; v++) all.push_back(v);
                rng.shuffle(all);
                c.side.triples.push_back({all[0], all[1], all[2]});
            }
        for (int i = 0; i < na; i++) {
            Foreign::SideConstraints::AtMost am;
            am.k = static_cast<int>(rng.below(3));
            for (int v = 0; v < c.g.n; v++)
                if (rng.below(2) == 0) am.vertices.push_back(v);
            c.side.atMost.push_back(am);
        }
        if (rng.below(4) == 0) c.side.visit.push_back(static_cast<int>(rng.below(c.g.n)));
        const int nc = static_cast<int>(rng.below(3));
        for (int i = 0; i < nc; i++) {
            std::vector<int> clause;
            for (int k = 1 + static_cast<int>(rng.below(3)); k > 0; k--)
                clause.push_back((rng.below(2) == 0 ? 1 : -1) * (1 + static_cast<int>(rng.below(c.g.arcs.size()))));
            c.side.arcClauses.push_back(clause);
        }
    }
    return c;
}

TEST(ForeignEncoding, ModelsAreExactlyTheAdmissiblePathsOnRandomGraphs) {
    for (uint64_t seed = 1; seed <= 400; seed++) {
        Case c = randomCase(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(c));
        Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
        ASSERT_EQ(bruteForcePaths(c), projectedModels(f));
    }
}

// Each style on its own, on fixtures where a wrong style shows: a cycle beside
// the path (flow conservation and at most one in and out admit it; only the
// ranks or positions refute it), a bound that cuts the longer of two paths,
// and a vertex class of which a path may visit one.
TEST(ForeignEncoding, EveryStyleRefutesCyclesAndKeepsTheBound) {
    Foreign::Graph g;
    g.n = 6;
    // 0 -> 1 -> 5, 0 -> 2 -> 3 -> 5, and the cycle 2 -> 4 -> 3 -> 2 ... beside them.
    g.arcs = {{0, 1}, {1, 5}, {0, 2}, {2, 3}, {3, 5}, {2, 4}, {4, 3}, {3, 2}, {4, 1}, {1, 4}};
    struct Row {
        int maxLen;
        bool withClass;
    };
    for (Row row : {Row{-1, false}, Row{2, false}, Row{3, false}, Row{-1, true}})
        for (Acyclic ac : {Acyclic::Ranks, Acyclic::Positions, Acyclic::OneHot, Acyclic::Steps})
            for (Amo amo : {Amo::Pairwise, Amo::Sequential}) {
                Case c;
                c.g = g;
                c.set.source = 0;
                c.set.target = 5;
                c.set.maxLen = row.maxLen;
                c.set.acyclic = ac;
                c.set.amo = amo;
                c.set.shuffleSeed = 3;
                if (row.withClass) c.side.atMost.push_back({1, {1, 3, 4}});
                SCOPED_TRACE(describe(c));
                std::set<Projected> expect = bruteForcePaths(c);
                EXPECT_FALSE(expect.empty());
                EXPECT_EQ(expect, projectedModels(Foreign::encode(c.g, c.set, c.side)));
            }
}

// The files as written, counted by quodrel with the default key and with the
// visited-set key: checks the map (shuffled arc lines, "t", "l", "s" lines).
TEST(ForeignEncoding, QuodrelCountsTheWrittenFiles) {
    const testsupport::TempDir dir;
    int checked = 0;
    for (uint64_t seed = 1; checked < 12; seed++) {
        Case c = randomCase(seed + 1000);
        if (c.set.shuffleSeed == 0) c.set.shuffleSeed = seed;
        c.set.allPairs = checked % 3 == 0;  // both modes of the map file
        SCOPED_TRACE("seed " + std::to_string(seed + 1000) + ": " + describe(c));
        Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
        const std::string cnf = dir.file("foreign.cnf"), map = dir.file("foreign.map");
        {
            std::ofstream oc(cnf), om(map);
            Foreign::writeCnf(oc, f, "test");
            Foreign::writeMap(om, c.g, f, c.set);
        }
        const std::string expect = "c complete path count " + std::to_string(bruteForcePaths(c).size());
        for (const char* key : {"-key=auto", "-key=visited"}) {
            std::vector<std::string> args{key};
            if (c.set.allPairs) args.push_back("-allpairs");
            args.push_back(cnf);
            args.push_back(map);
            testsupport::RunResult r = testsupport::runProgram(QUODREL_BIN, args);
            EXPECT_EQ(r.status, 0) << key << "\n" << r.err;
            EXPECT_NE(r.out.find(expect + "\n"), std::string::npos) << key << " expected '" << expect << "'\n" << r.out;
        }
        checked++;
    }
}

// A randomized case, and how to run it alone.
std::string reproduce(uint64_t seed, const Case& c) {
    return "seed " + std::to_string(seed) + " (QUODREL_DIFF_CASES=1 QUODREL_DIFF_SEED=" + std::to_string(seed) +
           "): " + describe(c);
}

// The cases of a randomized test: QUODREL_DIFF_CASES of them from seed
// QUODREL_DIFF_SEED, or the defaults where those are unset (fewer cases
// under the sanitizers, which run the program many times slower).
struct DiffRange {
    int cases;
    uint64_t first;
};
DiffRange diffRange(int plainCases, int sanitizedCases, uint64_t defaultSeed) {
#if defined(__SANITIZE_ADDRESS__)
    const int defaultCases = sanitizedCases;
    (void)plainCases;
#else
    const int defaultCases = plainCases;
    (void)sanitizedCases;
#endif
    const char* envCases = getenv("QUODREL_DIFF_CASES");
    const char* envSeed = getenv("QUODREL_DIFF_SEED");
    return {envCases != nullptr && *envCases != '\0' ? atoi(envCases) : defaultCases,
            envSeed != nullptr && *envSeed != '\0' ? strtoull(envSeed, nullptr, 10) : defaultSeed};
}

// Counts by quodrel on bigger graphs (4 to 8 vertices, where the caches hit),
// every style, under the main option sets, against the brute-force count.
// QUODREL_DIFF_CASES and QUODREL_DIFF_SEED set the number of cases and the
// first seed.
TEST(ForeignEncoding, QuodrelMatchesTheBruteForceUnderTheOptionSets) {
    const DiffRange range = diffRange(40, 6, 5000);
    const int cases = range.cases;
    const uint64_t first = range.first;
    struct OptionSet {
        std::vector<std::string> args;
        const char* race;  // QUODREL_KEY_RACE: a short key race and its winner
    };
    // The default run counts a formula recognized as plain on the graph;
    // "-engine=search" keeps the counting search on every formula.
    const std::vector<OptionSet> optionSets = {
        {{}, nullptr},
        {{"-engine=search", "-bj"}, nullptr},
        {{"-engine=search", "-bj", "-restart", "-cs=1"}, nullptr},
        {{"-engine=search", "-no-cc"}, nullptr},
        {{"-key=visited"}, nullptr},
        {{"-engine=search", "-rmvsatclthd=0", "-no-pp_ve"}, nullptr},
        {{"-engine=search"}, "5:visited"},
        {{"-engine=search"}, "5:residual"}};
    const testsupport::TempDir dir;
    const std::string cnf = dir.file("foreign-opt.cnf"), map = dir.file("foreign-opt.map");
    int wrong = 0;
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(cases); seed++) {
        Case c = randomCase(seed, 4, 5, 16);
        if (c.set.shuffleSeed == 0) c.set.shuffleSeed = seed;
        SCOPED_TRACE(reproduce(seed, c));
        testsupport::PathQuery q = pathQuery(c);
        uint64_t expectCount = 0;
        testsupport::bruteForceEach(q, [&](const testsupport::BrutePath&) { expectCount++; });
        Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
        {
            std::ofstream oc(cnf), om(map);
            Foreign::writeCnf(oc, f, "test");
            Foreign::writeMap(om, c.g, f, c.set);
        }
        const std::string expect = "c complete path count " + std::to_string(expectCount) + "\n";
        for (const OptionSet& set : optionSets) {
            std::vector<std::string> args = set.args;
            if (c.set.allPairs) args.push_back("-allpairs");
            args.push_back(cnf);
            args.push_back(map);
            testsupport::RunEnv env;
            if (set.race != nullptr) env.push_back({"QUODREL_KEY_RACE", set.race});
            testsupport::RunResult r = testsupport::runProgram(QUODREL_BIN, args, testsupport::RunOptions(), env);
            std::string opts;
            for (const auto& o : set.args) opts += o + " ";
            if (set.race != nullptr) opts += std::string("(key race ") + set.race + ")";
            bool ok = r.status == 0 && r.out.find(expect) != std::string::npos;
            wrong += ok ? 0 : 1;
            EXPECT_TRUE(ok) << "options: " << opts << "\nexpected '" << expect << "'\n" << r.out << r.err;
        }
    }
    printf("foreign differential: %d cases, %d wrong runs\n", cases, wrong);
}

// Rewrites a formula so that its models, projected onto the arc and source
// variables, stay the same while its auxiliaries look like nothing the
// encoder writes: an auxiliary's polarity flipped everywhere (the all-false
// values of the residual key's autarky become all-true ones), a clause A OR B
// split into A OR e and -e OR B over a fresh e (chains of auxiliaries that
// only resolution ties together), a variable replaced in a clause by a
// fresh copy defined equal to it (arcs included), a fresh e defined as the
// AND of two literals and put in place of both in a clause, clauses repeated,
// literals repeated in a clause, tautologies, and fresh variables that occur
// in one clause only (pure, of either sign) or in none.
void disguise(Foreign::Formula& f, uint64_t seed) {
    Foreign::Rng rng(seed * 104729 + 7);
    std::vector<char> projected(static_cast<size_t>(f.nVars) + 1, 0);
    for (int x : f.arcVar) projected[static_cast<size_t>(x)] = 1;
    for (int x : f.sourceVar) projected[static_cast<size_t>(x)] = 1;
    auto fresh = [&] { return ++f.nVars; };
    auto anyLit = [&] {
        int x = 1 + static_cast<int>(rng.below(static_cast<uint64_t>(f.nVars)));
        return rng.below(2) == 0 ? x : -x;
    };
    std::vector<char> flip(projected.size(), 0);  // every other auxiliary, at random
    for (size_t x = 1; x < projected.size(); x++) flip[x] = !projected[x] && rng.below(2) == 0;
    for (auto& c : f.clauses)
        for (int& l : c)
            if (flip[static_cast<size_t>(std::abs(l))]) l = -l;
    const size_t rounds = f.clauses.size() / 3 + 2;
    for (size_t r = 0; r < rounds && !f.clauses.empty(); r++) {
        size_t ci = static_cast<size_t>(rng.below(f.clauses.size()));
        std::vector<int> c = f.clauses[ci];
        if (c.empty()) continue;
        switch (rng.below(7)) {
            case 0:
            case 1:
                if (c.size() >= 2) {  // split
                    rng.shuffle(c);
                    size_t cut = 1 + static_cast<size_t>(rng.below(c.size() - 1));
                    int e = fresh();
                    std::vector<int> a(c.begin(), c.begin() + static_cast<long>(cut)), b(c.begin() + static_cast<long>(cut), c.end());
                    a.push_back(e), b.push_back(-e);
                    f.clauses[ci] = a;
                    f.clauses.push_back(b);
                }
                break;
            case 2: {  // a copy b <-> x of one of its variables, in this clause only
                size_t i = static_cast<size_t>(rng.below(c.size()));
                int x = std::abs(c[i]), b = fresh();
                c[i] = c[i] > 0 ? b : -b;
                f.clauses[ci] = c;
                f.clauses.push_back({-b, x});
                f.clauses.push_back({b, -x});
                break;
            }
            case 3:
                if (c.size() >= 2) {  // e <-> (l1 AND l2) replacing -l1 OR -l2
                    int e = fresh(), l1 = -c[0], l2 = -c[1];
                    if (std::abs(l1) == std::abs(l2)) break;
                    f.clauses.push_back({-e, l1});
                    f.clauses.push_back({-e, l2});
                    f.clauses.push_back({e, -l1, -l2});
                    std::vector<int> d{-e};
                    d.insert(d.end(), c.begin() + 2, c.end());
                    f.clauses[ci] = d;
                }
                break;
            case 4:  // the clause again, with a literal repeated
                c.push_back(c[static_cast<size_t>(rng.below(c.size()))]);
                f.clauses.push_back(c);
                break;
            case 5: {  // a tautology
                int l = anyLit();
                f.clauses.push_back({l, anyLit(), -l});
                break;
            }
            default: {  // a fresh variable in this clause's copy only, and one in no clause
                int e = fresh();
                std::vector<int> d = c;
                d.push_back(rng.below(2) == 0 ? e : -e);
                f.clauses.push_back(d);
                fresh();
                break;
            }
        }
    }
    rng.shuffle(f.clauses);
}

// The disguised formulas keep their projected models (checked against the
// brute force path by path), so every count below rests on a sound fixture.
TEST(ForeignEncoding, DisguisedFormulasKeepTheirProjectedModels) {
    for (uint64_t seed = 1; seed <= 300; seed++) {
        Case c = randomCase(seed + 40000);
        SCOPED_TRACE("seed " + std::to_string(seed + 40000) + ": " + describe(c));
        Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
        disguise(f, seed);
        ASSERT_EQ(bruteForcePaths(c), projectedModels(f));
    }
}

// Counts a disguised encoding of `c` with quodrel under each option set
// against the brute force; returns the runs that were wrong.
int countDisguised(const Case& c, uint64_t disguiseSeed, const std::vector<std::vector<std::string>>& optionSets,
                   const testsupport::TempDir& dir) {
    uint64_t expectCount = 0;
    testsupport::bruteForceEach(pathQuery(c), [&](const testsupport::BrutePath&) { expectCount++; });
    Foreign::Formula f = Foreign::encode(c.g, c.set, c.side);
    disguise(f, disguiseSeed);
    const std::string cnf = dir.file("disguised.cnf"), map = dir.file("disguised.map");
    {
        std::ofstream oc(cnf), om(map);
        Foreign::writeCnf(oc, f, "test");
        Foreign::writeMap(om, c.g, f, c.set);
    }
    const std::string expect = "c complete path count " + std::to_string(expectCount) + "\n";
    int wrong = 0;
    for (const auto& set : optionSets) {
        std::vector<std::string> args = set;
        if (c.set.allPairs) args.push_back("-allpairs");
        args.push_back(cnf);
        args.push_back(map);
        testsupport::RunResult r = testsupport::runProgram(QUODREL_BIN, args);
        std::string opts;
        for (const auto& o : set) opts += o + " ";
        bool ok = r.status == 0 && r.out.find(expect) != std::string::npos;
        wrong += ok ? 0 : 1;
        EXPECT_TRUE(ok) << "options: " << opts << "\nexpected '" << expect << "'\n" << r.out << r.err;
    }
    return wrong;
}

// Disguised encodings of small random graphs, every style, bound, all-pairs
// mode and s = t, counted by quodrel under the main option sets against the
// brute force. QUODREL_DIFF_CASES and QUODREL_DIFF_SEED set the number of
// cases and the first seed.
TEST(ForeignEncoding, QuodrelCountsDisguisedEncodings) {
    const DiffRange range = diffRange(30, 6, 70000);
    const int cases = range.cases;
    const uint64_t first = range.first;
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"-bj", "-restart", "-cs=1"}, {"-no-cc"}, {"-key=visited"}, {"-rmvsatclthd=0", "-no-pp_ve"}};
    const testsupport::TempDir dir;
    int wrong = 0;
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(cases); seed++) {
        Case c = randomCase(seed, 4, 5, 14);
        if (c.set.shuffleSeed == 0) c.set.shuffleSeed = seed;
        SCOPED_TRACE(reproduce(seed, c));
        wrong += countDisguised(c, seed, optionSets, dir);
    }
    printf("disguised differential: %d cases, %d wrong runs\n", cases, wrong);
}

// Grids big enough that states recur and the cache answers, so that a key
// which misses part of a disguised residual formula gives a wrong count:
// each style, with forbidden triples and an at-most class that stay open
// while the path has not decided them, with and without a bound.
TEST(ForeignEncoding, QuodrelCountsDisguisedGridsWhereTheCacheHits) {
    const std::vector<std::vector<std::string>> optionSets = {{}, {"-bj", "-restart", "-cs=1"}};
    const testsupport::TempDir dir;
    for (int k = 4; k <= 5; k++)
        for (Acyclic ac : {Acyclic::Ranks, Acyclic::Positions, Acyclic::OneHot, Acyclic::Steps}) {
#if defined(__SANITIZE_ADDRESS__)
            if (k == 5 && ac != Acyclic::Ranks) continue;
#endif
            Case c;
            c.g = Foreign::gridGraph(k);
            c.set.source = 0;
            c.set.target = k * k - 1;
            c.set.acyclic = ac;
            c.set.amo = ac == Acyclic::Positions ? Amo::Sequential : Amo::Mixed;
            c.set.maxLen = ac == Acyclic::Ranks ? -1 : k * k - 3;
            c.set.shuffleSeed = static_cast<uint64_t>(k * 10 + static_cast<int>(ac) + 1);
            c.side = Foreign::randomConstraints(c.g.n, 1, k, {{k - 1, k * k / 2}}, c.set.shuffleSeed, c.set.source,
                                                c.set.target);
            SCOPED_TRACE(describe(c));
            countDisguised(c, c.set.shuffleSeed, optionSets, dir);
        }
}

}  // namespace
