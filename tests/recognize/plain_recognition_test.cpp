// Formulas from another encoder that quodrel recognizes as plain path
// encodings and counts on the graph: the count must be the counting
// search's on every formula, recognized or not, and the brute force's where
// the formula is the encoder's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Dpll.h"
#include "support/ForeignEncoding.h"
#include "support/Run.h"

namespace {

using Foreign::Acyclic;
using Foreign::Amo;

const char* const kRecognized = "quodrel checked that its models are the simple paths of the map's graph";

std::string countLine(const std::string& out) {
    size_t p = out.find("c complete path count ");
    if (p == std::string::npos) return "";
    return out.substr(p, out.find('\n', p) - p);
}

void write(const testsupport::TempDir& dir, const Foreign::Graph& g, const Foreign::Formula& f,
           const Foreign::Settings& set, const std::string& name) {
    std::ofstream oc(dir.file(name + ".cnf")), om(dir.file(name + ".map"));
    Foreign::writeCnf(oc, f, "recognition test");
    Foreign::writeMap(om, g, f, set);
}

uint64_t bruteCount(const Foreign::Graph& g, const Foreign::Settings& set) {
    const testsupport::PathQuery q = testsupport::foreignQuery(g, set);
    uint64_t n = 0;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath&) { n++; });
    return n;
}

// The one side constraint "at most k of these vertices".
Foreign::SideConstraints atMost(int k, const std::vector<int>& vertices) {
    Foreign::SideConstraints side;
    side.atMost.push_back({k, vertices});
    return side;
}

// From the first corner of a k x k grid to the last, in one of the styles.
Foreign::Settings cornerToCorner(int k, Acyclic acyclic, Amo amo, int maxLen = -1, uint64_t shuffle = 0) {
    Foreign::Settings set;
    set.source = 0;
    set.target = k * k - 1;
    set.acyclic = acyclic;
    set.amo = amo;
    set.maxLen = maxLen;
    set.shuffleSeed = shuffle;
    return set;
}

// Which encodings are recognized, and that each counts right either way.
TEST(PlainRecognition, EncodingStylesOfAGrid) {
    const testsupport::TempDir dir;
    const Foreign::Graph g = Foreign::gridGraph(4);
    const struct {
        const char* name;
        Amo amo;
        Acyclic acyclic;
        int maxLen;
        bool recognized;
        bool mapStatesTheBound = true;  // otherwise the formula alone sets it
        bool allPairs = false;
    } cases[] = {
        {"ranks", Amo::Mixed, Acyclic::Ranks, -1, true},
        {"positions", Amo::Mixed, Acyclic::Positions, -1, true},
        {"positions, bound 8", Amo::Pairwise, Acyclic::Positions, 8, true},
        {"one-hot positions", Amo::Pairwise, Acyclic::OneHot, -1, true},
        {"steps", Amo::Pairwise, Acyclic::Steps, -1, true},
        {"ranks, bound 8 by a counter over all arcs", Amo::Mixed, Acyclic::Ranks, 8, true},
        {"ranks, bound 3 by a counter over all arcs", Amo::Sequential, Acyclic::Ranks, 3, true},
        {"ranks, bound 8 by the counter alone", Amo::Mixed, Acyclic::Ranks, 8, true, false},
        {"ranks, bound 7 by the counter alone", Amo::Pairwise, Acyclic::Ranks, 7, true, false},
        {"one-hot positions, sequential at-most-one", Amo::Sequential, Acyclic::OneHot, -1, true},
        {"positions, sequential at-most-one, bound 6", Amo::Sequential, Acyclic::Positions, 6, true},
        {"all pairs, ranks", Amo::Mixed, Acyclic::Ranks, -1, true, true, true},
        {"all pairs, positions, bound 4", Amo::Pairwise, Acyclic::Positions, 4, true, true, true},
        {"all pairs, one-hot positions", Amo::Sequential, Acyclic::OneHot, -1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Foreign::Settings set = cornerToCorner(4, c.acyclic, c.amo, c.maxLen, 7);
        set.allPairs = c.allPairs;
        Foreign::Formula f = Foreign::encode(g, set);
        if (!c.mapStatesTheBound) f.bound = g.n - 1;
        write(dir, g, f, set, "g");
        std::vector<std::string> args{dir.file("g.cnf"), dir.file("g.map")};
        if (c.allPairs) args.insert(args.begin(), "-allpairs");
        auto r = testsupport::runProgram(QUODREL_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find(kRecognized) != std::string::npos, c.recognized) << r.out;
        EXPECT_EQ(countLine(r.out), "c complete path count " + std::to_string(bruteCount(g, set)));
    }
}

// The bits of a binary or product at-most-one over a 6 x 6 grid's arcs: the
// samples suggest a position for a bit (the arc that sets it fixes its
// head's), whose check runs past its budget; read as the arcs that set it,
// every clause is shown. 1262816 is the number of corner-to-corner paths.
TEST(PlainRecognition, BitsOfAnAtMostOneOverArcsReadAsTheirArcs) {
    const testsupport::TempDir dir;
    const Foreign::Graph g = Foreign::gridGraph(6);
    for (Amo amo : {Amo::Binary, Amo::Bimander})
        for (Acyclic acyclic : {Acyclic::Ranks, Acyclic::Positions}) {
            SCOPED_TRACE(static_cast<int>(amo) * 10 + static_cast<int>(acyclic));
            const Foreign::Settings set = cornerToCorner(6, acyclic, amo, -1, 7);
            write(dir, g, Foreign::encode(g, set), set, "g");
            auto r = testsupport::runProgram(QUODREL_BIN, {dir.file("g.cnf"), dir.file("g.map")});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(kRecognized), std::string::npos) << r.out;
            EXPECT_EQ(countLine(r.out), "c complete path count 1262816");
        }
}

// A formula that says more or less than the graph is not the graph's: each
// edit below changes the count, and the count must follow the formula,
// recognized (a side constraint over vertices) or not.
TEST(PlainRecognition, EditedFormulasCountAsTheirClausesSay) {
    const testsupport::TempDir dir;
    const Foreign::Graph g = Foreign::gridGraph(3);
    const Foreign::Settings set = cornerToCorner(3, Acyclic::Positions, Amo::Pairwise);
    const Foreign::Formula f = Foreign::encode(g, set);
    const int y4 = f.onVar[4], a01 = f.arcVar[0];
    // Without the clauses "an arc into vertex 1 needs an arc out of it" and
    // "the target has an arc in", a path may end at vertex 1.
    auto isArcVar = [&](int x, int from, int to) {
        for (size_t k = 0; k < g.arcs.size(); k++)
            if (f.arcVar[k] == x && (from < 0 || g.arcs[k].first == from) && (to < 0 || g.arcs[k].second == to))
                return true;
        return false;
    };
    std::vector<size_t> endAnywhere;
    for (size_t i = 0; i < f.clauses.size(); i++) {
        const auto& c = f.clauses[i];
        bool intoTarget = !c.empty(), flowAt1 = c.size() >= 2 && c[0] < 0 && isArcVar(-c[0], -1, 1);
        for (int l : c) intoTarget = intoTarget && l > 0 && isArcVar(l, -1, 8);
        for (size_t j = 1; j < c.size() && flowAt1; j++) flowAt1 = c[j] > 0 && isArcVar(c[j], 1, -1);
        if (intoTarget || flowAt1) endAnywhere.push_back(i);
    }
    ASSERT_EQ(endAnywhere.size(), 4u);  // three arcs into vertex 1 (from 0, 2 and 4), one clause at the target
    const struct {
        const char* name;
        std::vector<std::vector<int>> add;
        std::vector<size_t> drop;  // clause indices, ascending
        bool recognized;
        const char* side;  // in the engine line where recognized with side constraints
    } cases[] = {
        {"as written", {}, {}, true, nullptr},
        // "Not vertex 4" through its auxiliary: a side constraint over
        // vertices, which the graph engines take over arcs.
        {"vertex 4 forbidden", {{-y4}}, {}, true, "that keep its 1 side constraint over vertices (4 clauses over arcs)"},
        // An arc that no model takes: the graph engines count without it.
        {"arc 0 forbidden", {{-a01}}, {}, true, nullptr},
        {"a path may end at vertex 1", {}, endAnywhere, false, nullptr},
    };
    write(dir, g, f, set, "f");
    const auto first = testsupport::runProgram(QUODREL_BIN, {"-key=visited", dir.file("f.cnf"), dir.file("f.map")}).out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Foreign::Formula e = f;
        for (size_t i = c.drop.size(); i-- > 0;) e.clauses.erase(e.clauses.begin() + static_cast<long>(c.drop[i]));
        for (const auto& cl : c.add) e.clauses.push_back(cl);
        write(dir, g, e, set, "e");
        auto r = testsupport::runProgram(QUODREL_BIN, {dir.file("e.cnf"), dir.file("e.map")});
        auto ref = testsupport::runProgram(QUODREL_BIN, {"-key=visited", dir.file("e.cnf"), dir.file("e.map")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(countLine(r.out), countLine(ref.out));
        EXPECT_EQ(r.out.find(kRecognized) != std::string::npos, c.recognized) << r.out;
        if (c.side != nullptr) {
            EXPECT_NE(r.out.find(c.side), std::string::npos) << r.out;
        }
        if (!c.add.empty() || !c.drop.empty()) {
            EXPECT_NE(countLine(r.out), countLine(first)) << "the edit changes nothing";
        }
    }
}

// Clauses with auxiliaries of their own, tied only to auxiliaries of
// vertices, say what they say about those vertices: the graph engine takes
// them as a table where the formula makes each vertex auxiliary exactly "v
// is on the path". An auxiliary that the formula only forces up (true with
// each arc into v, free without one) is no such signal: a constraint that
// demands it true then demands nothing of the path.
TEST(PlainRecognition, CountersOverVerticesCountAsTheirClausesSay) {
    const testsupport::TempDir dir;
    const Foreign::Graph g = Foreign::gridGraph(3);
    const Foreign::Settings set = cornerToCorner(3, Acyclic::Positions, Amo::Pairwise, -1, 5);
    const Foreign::Formula plain = Foreign::encode(g, set);
    write(dir, g, plain, set, "p");
    const auto plainCount = countLine(testsupport::runProgram(QUODREL_BIN, {dir.file("p.cnf"), dir.file("p.map")}).out);
    // An auxiliary only above vertex 4, demanded true through two
    // auxiliaries of its own that cannot both hold.
    Foreign::Formula above = plain;
    const int y = above.nVars + 1, z = above.nVars + 2, w = above.nVars + 3;
    above.nVars += 3;
    for (size_t a = 0; a < g.arcs.size(); a++)
        if (g.arcs[a].second == 4) above.clauses.push_back({-above.arcVar[a], y});
    above.clauses.push_back({y, z});
    above.clauses.push_back({-z, w});
    above.clauses.push_back({-z, -w});
    const struct {
        const char* name;
        Foreign::Formula f;
        const char* tables;  // in the engine line, where recognized with tables
        bool sameAsPlain;
    } cases[] = {
        {"at most 2 of 1, 3, 4 and 5", Foreign::encode(g, set, atMost(2, {1, 3, 4, 5})), "through auxiliaries (1 table",
         false},
        {"at most 5 of every vertex", Foreign::encode(g, set, atMost(5, {0, 1, 2, 3, 4, 5, 6, 7, 8})),
         "through auxiliaries (1 table", false},
        // The target is always on: no path visits 4 or 7, and their arcs
        // are dead.
        {"at most 1 of 4, 7 and the target", Foreign::encode(g, set, atMost(1, {4, 7, 8})), nullptr, false},
        {"vertex 4 demanded through an auxiliary only above it", above, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir, g, c.f, set, "c");
        auto r = testsupport::runProgram(QUODREL_BIN, {dir.file("c.cnf"), dir.file("c.map")});
        auto ref = testsupport::runProgram(QUODREL_BIN, {"-key=visited", dir.file("c.cnf"), dir.file("c.map")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(countLine(r.out), countLine(ref.out));
        EXPECT_EQ(countLine(r.out) == plainCount, c.sameAsPlain) << r.out;
        if (c.tables != nullptr) {
            EXPECT_NE(r.out.find(c.tables), std::string::npos) << r.out << r.err;
        }
    }
}

// One clause forbids one path, the snake through every vertex of the 5 x 5
// grid: no random sample finds that path, so only the clause checks can.
// The clause is over arcs alone: a side constraint that the graph engines
// take, and the count is one less than the graph's.
TEST(PlainRecognition, ARarePathForbiddenIsASideClauseOverArcs) {
    const testsupport::TempDir dir;
    const Foreign::Graph g = Foreign::gridGraph(5);
    const Foreign::Settings set = cornerToCorner(5, Acyclic::Positions, Amo::Mixed, -1, 3);
    Foreign::Formula f = Foreign::encode(g, set);
    std::vector<int> snake;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) snake.push_back(r * 5 + (r % 2 == 0 ? c : 4 - c));
    std::vector<int> notAll;
    for (size_t i = 0; i + 1 < snake.size(); i++)
        for (size_t k = 0; k < g.arcs.size(); k++)
            if (g.arcs[k].first == snake[i] && g.arcs[k].second == snake[i + 1]) notAll.push_back(-f.arcVar[k]);
    ASSERT_EQ(notAll.size(), 24u);
    f.clauses.push_back(notAll);
    write(dir, g, f, set, "s");
    auto r = testsupport::runProgram(QUODREL_BIN, {dir.file("s.cnf"), dir.file("s.map")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(kRecognized) + " that keep its 1 side clause over arcs"), std::string::npos)
        << r.out;
    EXPECT_EQ(countLine(r.out), "c complete path count " + std::to_string(bruteCount(g, set) - 1));
}

// Formulas whose walks are not all simple: with flow clauses alone, a walk
// may come back to the source (1 -> 2 -> 1 -> 2 -> 3 within the bound of 4)
// or enter a vertex twice by parallel arcs. They are not recognized, and the
// counting search counts the simple paths the formula admits (back to the
// source: 1-2-3 alone, the arc 2 -> 1 false; the input mentions it, so it
// is an arc to decide, not a free variable that doubles the count).
TEST(PlainRecognition, WalksThatComeBackAreNotThePlainCount) {
    const testsupport::TempDir dir;
    const struct {
        const char* name;
        const char* cnf;
        const char* map;
        const char* count;
        bool allPairs = false;
    } cases[] = {
        {"back to the source", "p cnf 3 4\n-1 2 3 0\n-2 1 0\n1 0\n3 0\n", "p map 3 3\n1 1 2\n2 2 1\n3 2 3\nt 1 3\nl 4\n",
         "1"},
        {"into a vertex twice", "p cnf 4 4\n-1 -2 3 4 0\n-3 1 2 0\n1 2 0\n4 0\n",
         "p map 3 4\n1 1 2\n2 1 2\n3 2 1\n4 2 3\nt 1 3\nl 4\n", nullptr},
        // Exactly one source, and an arc out of a vertex needs it to be the
        // source or entered; nothing keeps an arc out of the source's way
        // back. The search counts the 5 simple paths ([] from each vertex,
        // 1-2, 2-1), but the formula is not the graph's plain encoding.
        {"back to its source, all pairs", "p cnf 5 6\n3 4 5 0\n-3 -4 0\n-3 -5 0\n-4 -5 0\n-1 3 2 0\n-2 4 1 0\n",
         "p map 3 2\n1 1 2\n2 2 1\nl 2\ns 3 1\ns 4 2\ns 5 3\n", "5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cnf = dir.write("w.cnf", c.cnf), map = dir.write("w.map", c.map);
        std::vector<std::string> args{cnf, map}, refArgs{"-key=visited", cnf, map};
        if (c.allPairs) args.insert(args.begin(), "-allpairs"), refArgs.insert(refArgs.begin(), "-allpairs");
        auto r = testsupport::runProgram(QUODREL_BIN, args);
        auto ref = testsupport::runProgram(QUODREL_BIN, refArgs);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find(kRecognized), std::string::npos) << r.out;
        EXPECT_EQ(countLine(r.out), countLine(ref.out));
        if (c.count != nullptr) {
            EXPECT_EQ(countLine(r.out), std::string("c complete path count ") + c.count);
        }
    }
}

// Random graphs (parallel arcs, self-loops, both directions), every style,
// bounds, all-pairs mode, side constraints (pairs, triples, at most k of a
// class), and formulas edited by dropped clauses or an added one. A
// recognized formula's count (the graph's) against the brute force of what
// the counting search counts on it, the simple paths from the source whose
// arcs extend to a model; an unrecognized encoder's own formula against the
// graph's paths. QUODREL_DIFF_CASES and QUODREL_DIFF_SEED set the
// number of cases and the first seed.
TEST(PlainRecognition, RandomFormulasCountAsTheCountingSearch) {
    const char* envCases = getenv("QUODREL_DIFF_CASES");
    const char* envSeed = getenv("QUODREL_DIFF_SEED");
    const int cases = envCases ? atoi(envCases) : 150;
    const uint64_t first = envSeed ? strtoull(envSeed, nullptr, 10) : 1;
    const testsupport::TempDir dir;
    int recognized = 0, withTables = 0, allPairs = 0, wrong = 0;
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(cases); seed++) {
        Foreign::Rng rng(seed * 104729 + 3);
        Foreign::Graph g;
        g.n = 3 + static_cast<int>(rng.below(5));
        const bool gridLike = rng.below(3) == 0;
        if (gridLike) {
            g = Foreign::gridGraph(2 + static_cast<int>(rng.below(2)));
        } else {
            for (int i = 0, m = 2 + static_cast<int>(rng.below(12)); i < m; i++) {
                int u = static_cast<int>(rng.below(g.n)), v = static_cast<int>(rng.below(g.n));
                if (u == v && rng.below(3) != 0) v = (v + 1) % g.n;
                g.arcs.push_back({u, v});
                if (rng.below(2) == 0) g.arcs.push_back({v, u});
            }
        }
        Foreign::Settings set;
        set.source = static_cast<int>(rng.below(g.n));
        set.target = rng.below(8) == 0 ? set.source : static_cast<int>(rng.below(g.n));
        set.maxLen = rng.below(2) == 0 ? -1 : static_cast<int>(rng.below(g.n));
        set.amo = static_cast<Amo>(rng.below(3));
        set.acyclic = static_cast<Acyclic>(rng.below(4));
        set.shuffleSeed = seed;
        set.allPairs = rng.below(5) == 0;
        Foreign::SideConstraints side;
        if (rng.below(4) == 0 && g.n >= 2) side.pairs.push_back({0, 1 + static_cast<int>(rng.below(g.n - 1))});
        auto someVertices = [&](size_t k) {
            std::vector<int> vs;
            for (int v = 0; v < g.n; v++) vs.push_back(v);
            for (size_t i = vs.size(); i > 1; i--) std::swap(vs[i - 1], vs[rng.below(i)]);
            vs.resize(std::min(k, vs.size()));
            return vs;
        };
        if (rng.below(6) == 0 && g.n >= 3) side.triples.push_back(someVertices(3));
        // At most k of a class of vertices, through a counter of its own
        // (the source and the target may be in it).
        if (rng.below(3) == 0) {
            std::vector<int> cls = someVertices(2 + rng.below(static_cast<uint64_t>(g.n)));
            side.atMost.push_back({static_cast<int>(rng.below(cls.size())), cls});
        }
        Foreign::Formula f = Foreign::encode(g, set, side);
        // Now and then the map states no bound of its own: the formula's
        // counter over the arcs, if any, is then the only one.
        if (set.maxLen >= 0 && rng.below(2) == 0) f.bound = std::max(g.n - 1, 0);
        // 0, 1: as written; 2: a clause dropped; 3: a clause added; 4: about
        // a tenth of the clauses dropped.
        const uint64_t edit = rng.below(5);
        if (edit == 2 && !f.clauses.empty()) f.clauses.erase(f.clauses.begin() + static_cast<long>(rng.below(f.clauses.size())));
        if (edit == 4)
            for (size_t i = f.clauses.size(); i-- > 0;)
                if (rng.below(10) == 0) f.clauses.erase(f.clauses.begin() + static_cast<long>(i));
        if (edit == 3) {
            std::vector<int> c;
            for (int k = 0, len = 1 + static_cast<int>(rng.below(3)); k < len; k++) {
                int x = 1 + static_cast<int>(rng.below(static_cast<uint64_t>(f.nVars)));
                c.push_back(rng.below(2) == 0 ? x : -x);
            }
            f.clauses.push_back(c);
        }
        write(dir, g, f, set, "r");
        const std::string trace = "seed " + std::to_string(seed) + " (QUODREL_DIFF_CASES=1 QUODREL_DIFF_SEED=" +
                                  std::to_string(seed) + ")";
        std::vector<std::string> args{dir.file("r.cnf"), dir.file("r.map")};
        if (set.allPairs) args.insert(args.begin(), "-allpairs");
        auto r = testsupport::runProgram(QUODREL_BIN, args);
        const bool rec = r.out.find(kRecognized) != std::string::npos;
        recognized += rec;
        withTables += rec && r.out.find(" through auxiliaries (") != std::string::npos;
        allPairs += rec && set.allPairs;
        std::string want;
        if (rec) {
            // What the counting search counts on a formula whose walks are
            // simple: the simple paths from the source (all pairs: from
            // each vertex, that vertex's source variable alone true),
            // ending anywhere within the map's bound, whose arcs (every
            // other arc false) extend to a model.
            testsupport::PathQuery q;
            q.g.nVertices = g.n;
            q.g.arcs = g.arcs;
            q.source = set.allPairs ? -1 : set.source;
            q.target = -1;
            q.maxLen = f.bound;
            uint64_t models = 0;
            testsupport::Dpll dpll(f.nVars, f.clauses);
            testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& p) {
                std::vector<int> lits;
                for (int x : f.arcVar) lits.push_back(-x);
                for (int a : p.arcs) lits[static_cast<size_t>(a)] = f.arcVar[static_cast<size_t>(a)];
                for (size_t v = 0; set.allPairs && v < f.sourceVar.size(); v++)
                    lits.push_back(static_cast<int>(v) == p.source() ? f.sourceVar[v] : -f.sourceVar[v]);
                models += dpll.extends(lits);
            });
            want = "c complete path count " + std::to_string(models);
        } else if (edit <= 1 && side.empty()) {
            want = "c complete path count " + std::to_string(bruteCount(g, set));
        } else {
            continue;  // the counting search, as in the other differentials
        }
        const bool ok = r.status == 0 && countLine(r.out) == want && !want.empty();
        wrong += !ok;
        EXPECT_TRUE(ok) << trace << (rec ? " (recognized)" : "") << "\nwant '" << want << "'\n" << r.out << r.err;
    }
    printf("recognition differential: %d cases, %d recognized (%d with tables, %d in all-pairs mode), %d wrong\n",
           cases, recognized, withTables, allPairs, wrong);
    // The test is about the recognized formulas: a good share must be.
    if (cases >= 50) {
        EXPECT_GT(recognized, cases / 5);
    }
}

}  // namespace
