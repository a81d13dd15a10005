// Path encodings of quodrel-encode checked against the brute-force counts:
// the reference counter (the counter's rules over plain unit propagation)
// must count exactly the brute-force number of paths, without leaves that are
// no models and without cache keys whose counts differ, and the models
// projected onto the graph variables must be exactly that many.
#include <gtest/gtest.h>

#include <sstream>

#include "support/BruteForcePaths.h"
#include "support/ReferenceCounter.h"
#include "encode/Graph.h"
#include "encode/PathEncoding.h"

using namespace Encode;
using testsupport::BruteGraph;
using testsupport::ReferenceCounter;
using testsupport::ReferenceResult;

namespace {

// Sanitizer builds (ten to a hundred times slower) run a quarter of the
// random cases: they look for memory faults, the Release run for breadth.
#if defined(__SANITIZE_ADDRESS__)
const uint64_t kCaseDivisor = 4;
#else
const uint64_t kCaseDivisor = 1;
#endif

struct Encoded {
    std::string cnf, map;
    Encoding enc;
};

Encoded encode(const Graph& g, const EncodeSettings& set) {
    Encoded e;
    e.enc = encodePaths(g, set);
    std::ostringstream cnf, map;
    writeCnf(cnf, e.enc, {"test"});
    writeMap(map, g, e.enc, set, {"test"});
    e.cnf = cnf.str();
    e.map = map.str();
    return e;
}

BruteGraph brute(const Graph& g) {
    BruteGraph b;
    b.nVertices = g.nVertices;
    for (const Arc& a : g.arcs) b.arcs.push_back({a.from, a.to});
    return b;
}

mpz_class bruteCount(const Graph& g, const EncodeSettings& set) {
    if (set.allPairs) return testsupport::bruteForceAllPairs(brute(g), set.maxLen);
    return testsupport::bruteForceSourceTarget(brute(g), set.source, set.target, set.maxLen);
}

std::string describe(const Graph& g, const EncodeSettings& set) {
    std::ostringstream s;
    s << "n=" << g.nVertices << " arcs:";
    for (const Arc& a : g.arcs) s << " " << a.from + 1 << ">" << a.to + 1;
    if (set.allPairs)
        s << " allpairs";
    else
        s << " s=" << set.source + 1 << " t=" << set.target + 1;
    s << " maxlen=" << set.maxLen << " outAmo=" << set.outAtMostOne << " axioms=" << set.orderAxioms
      << " windows=" << set.distanceWindows << " ordering=" << static_cast<int>(set.ordering) << " pairwiseMax=" << set.amoPairwiseMax;
    return s.str();
}

// Checks one encoding completely; the projected model count only when the
// graph is small enough for the enumeration.
void checkEncoding(const Graph& g, const EncodeSettings& set, const std::string& context, bool projected = true) {
    SCOPED_TRACE(context + " " + describe(g, set));
    Encoded e = encode(g, set);
    mpz_class expected = bruteCount(g, set);
    ReferenceResult r = ReferenceCounter(e.cnf, e.map, set.allPairs).run();
    EXPECT_EQ(r.count, expected);
    EXPECT_EQ(r.anomalies, 0) << r.firstAnomaly;
    if (projected && e.enc.nGraphVars <= 24) {
        EXPECT_EQ(testsupport::projectedModelCount(e.cnf, e.map, set.allPairs), expected);
    }
}

// Small random multigraph: self-loops and parallel arcs allowed; undirected
// edges become two arcs.
Graph randomMultigraph(SplitMix64& rng) {
    Graph g;
    g.nVertices = 1 + static_cast<int>(rng.below(7));
    bool undirected = rng.below(2) == 1;
    int edges = static_cast<int>(rng.below(undirected ? 8 : 15));
    for (int i = 0; i < edges; i++) {
        int u = static_cast<int>(rng.below(g.nVertices));
        int v = static_cast<int>(rng.below(g.nVertices));
        g.arcs.push_back({u, v});
        if (undirected) g.arcs.push_back({v, u});
    }
    return g;
}

}  // namespace

TEST(EncodePaths, GridCountsFromCornerToCorner) {
    const long expected[] = {1, 2, 12, 184, 8512};
    for (int n = 1; n <= 5; n++) {
        EncodeSettings set;
        set.source = 0;
        set.target = n * n - 1;
        Encoded e = encode(gridGraph(n), set);
        ReferenceCounter::Options opt;
        opt.checkLeaves = n <= 4;  // the 5x5 grid is checked for the count only, to stay fast
        ReferenceResult r = ReferenceCounter(e.cnf, e.map, false, opt).run();
        EXPECT_EQ(r.count, expected[n - 1]) << "grid " << n;
        EXPECT_EQ(r.anomalies, 0) << "grid " << n << ": " << r.firstAnomaly;
    }
}

// Every mode on a few hundred random multigraphs (sources equal to targets,
// unreachable targets, self-loops and parallel arcs come up on their own).
TEST(EncodePaths, RandomGraphsMatchBruteForceInEveryMode) {
    for (uint64_t seed = 1; seed <= 300 / kCaseDivisor; seed++) {
        SplitMix64 rng(seed);
        Graph g = randomMultigraph(rng);
        std::string context = "seed " + std::to_string(seed);
        EncodeSettings st;
        st.source = static_cast<int>(rng.below(g.nVertices));
        st.target = static_cast<int>(rng.below(g.nVertices));
        checkEncoding(g, st, context);
        EncodeSettings bounded = st;
        bounded.maxLen = 1 + static_cast<int>(rng.below(g.nVertices));
        checkEncoding(g, bounded, context);
        EncodeSettings all;
        all.allPairs = true;
        checkEncoding(g, all, context);
        EncodeSettings allBounded = all;
        allBounded.maxLen = 1 + static_cast<int>(rng.below(g.nVertices));
        checkEncoding(g, allBounded, context);
        if (HasFailure()) return;
    }
}

// The alternatives kept for measurement must stay right as well.
TEST(EncodePaths, EncodingAlternativesMatchBruteForce) {
    struct Variant {
        const char* name;
        void (*apply)(EncodeSettings&);
    };
    const Variant variants[] = {
        {"out at most one", [](EncodeSettings& s) { s.outAtMostOne = true; }},
        {"binary ranks", [](EncodeSettings& s) { s.ordering = Ordering::BinaryRanks; }},
        {"positions", [](EncodeSettings& s) { s.ordering = Ordering::Positions; }},
        {"positions with order axioms",
         [](EncodeSettings& s) { s.ordering = Ordering::Positions, s.orderAxioms = true; }},
        {"positions without distance windows",
         [](EncodeSettings& s) { s.ordering = Ordering::Positions, s.distanceWindows = false; }},
        {"sequential at-most-one", [](EncodeSettings& s) { s.amoPairwiseMax = 1; }},
    };
    for (const Variant& variant : variants) {
        for (uint64_t seed = 1000; seed < 1000 + 60 / kCaseDivisor; seed++) {
            SplitMix64 rng(seed);
            Graph g = randomMultigraph(rng);
            std::string context = std::string(variant.name) + ", seed " + std::to_string(seed);
            EncodeSettings st;
            st.source = static_cast<int>(rng.below(g.nVertices));
            st.target = static_cast<int>(rng.below(g.nVertices));
            st.maxLen = seed % 2 ? 0 : 1 + static_cast<int>(rng.below(g.nVertices));
            variant.apply(st);
            checkEncoding(g, st, context);
            EncodeSettings all;
            all.allPairs = true;
            all.maxLen = st.maxLen;
            variant.apply(all);
            checkEncoding(g, all, context);
            if (HasFailure()) return;
        }
    }
}

// Hand-made cases whose counts are known by heart.
TEST(EncodePaths, SmallCasesHaveTheirKnownCounts) {
    struct Case {
        const char* name;
        int n;
        std::vector<Arc> arcs;
        bool allPairs;
        int source, target, maxLen;
        long expected;
    };
    const std::vector<Case> cases = {
        {"source is the target", 3, {{0, 1}, {1, 0}, {1, 2}}, false, 0, 0, 0, 1},
        {"unreachable target", 3, {{0, 1}, {2, 1}}, false, 0, 2, 0, 0},
        {"source without arcs", 2, {{1, 0}}, false, 0, 1, 0, 0},
        {"two parallel arcs", 2, {{0, 1}, {0, 1}}, false, 0, 1, 0, 2},
        {"self-loop on the way", 2, {{0, 0}, {0, 1}, {1, 1}}, false, 0, 1, 0, 1},
        {"bound cuts the long way", 3, {{0, 1}, {1, 2}, {0, 2}}, false, 0, 2, 1, 1},
        {"bound admits both ways", 3, {{0, 1}, {1, 2}, {0, 2}}, false, 0, 2, 2, 2},
        {"cycle beside the path", 4, {{0, 1}, {2, 3}, {3, 2}}, false, 0, 1, 0, 1},
        {"all pairs of an empty graph", 0, {}, true, 0, 0, 0, 0},
        {"all pairs of one vertex with a loop", 1, {{0, 0}}, true, 0, 0, 0, 1},
        {"all pairs of a directed triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, true, 0, 0, 0, 3 + 3 + 3},
        {"all pairs, one arc at most", 3, {{0, 1}, {1, 2}, {2, 0}}, true, 0, 0, 1, 3 + 3},
    };
    for (const Case& c : cases) {
        Graph g;
        g.nVertices = c.n;
        g.arcs = c.arcs;
        EncodeSettings set;
        set.allPairs = c.allPairs;
        set.source = c.source;
        set.target = c.target;
        set.maxLen = c.maxLen;
        EXPECT_EQ(bruteCount(g, set), c.expected) << c.name;
        checkEncoding(g, set, c.name);
    }
}

// The map must tie arc i to variable i + 1 with 1-based vertices, name the
// mode's source, target and bound, and in all-pairs mode one vertex variable
// per vertex after the arcs.
TEST(EncodePaths, MapListsEveryArcWithItsVariable) {
    Graph g;
    g.nVertices = 3;
    g.arcs = {{0, 1}, {1, 2}, {1, 2}, {2, 2}};
    EncodeSettings st;
    st.source = 0;
    st.target = 2;
    EXPECT_EQ(encode(g, st).map,
              "c test\np map 3 4\n1 1 2\n2 2 3\n3 2 3\n4 3 3\nt 1 3\nl 2\n");
    EncodeSettings all;
    all.allPairs = true;
    all.maxLen = 1;
    EXPECT_EQ(encode(g, all).map,
              "c test\np map 3 4\n1 1 2\n2 2 3\n3 2 3\n4 3 3\nl 1\ns 5 1\ns 6 2\ns 7 3\n");
}

// The automatic ordering: positions from source to target, binary ranks when
// positions would be over four times larger, binary ranks for all pairs, and
// positions whenever a bound binds.
TEST(EncodePaths, AutomaticOrderingPicksByModeAndSize) {
    auto clauses = [](const Graph& g, EncodeSettings set, Ordering o) {
        set.ordering = o;
        return encodePaths(g, set).clauses.size();
    };
    struct Case {
        const char* name;
        int grid;
        bool allPairs;
        int maxLen;
        Ordering expected;
    };
    const Case cases[] = {
        {"grid 6 corner to corner", 6, false, 0, Ordering::Positions},
        {"grid 20 corner to corner", 20, false, 0, Ordering::BinaryRanks},
        {"grid 20 with a bound", 20, false, 40, Ordering::Positions},
        {"grid 5 all pairs", 5, true, 0, Ordering::BinaryRanks},
        {"grid 5 all pairs with a bound", 5, true, 6, Ordering::Positions},
    };
    for (const Case& c : cases) {
        Graph g = gridGraph(c.grid);
        EncodeSettings set;
        set.allPairs = c.allPairs;
        set.maxLen = c.maxLen;
        if (!c.allPairs) set.source = 0, set.target = c.grid * c.grid - 1;
        EXPECT_EQ(clauses(g, set, Ordering::Automatic), clauses(g, set, c.expected)) << c.name;
    }
}
