// quodrel counts what quodrel-encode encodes: random small multigraphs
// (self-loops, parallel arcs, unreachable targets, sources equal to targets)
// in every mode, each count compared with the brute-force count.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/BruteForcePaths.h"
#include "support/Run.h"
#include "encode/Graph.h"
#include "encode/PathEncoding.h"

using namespace Encode;

namespace {

// Sanitizer builds run a quarter of the random cases (see encode_paths_test).
#if defined(__SANITIZE_ADDRESS__)
const uint64_t kCaseDivisor = 4;
#else
// With divisor 1 the loop runs seeds 1 to 75; with 4 the integer division leaves 75 / 4 = 18.
const uint64_t kCaseDivisor = 1;
#endif

// Returns the text between the key and the end of its line. Without the key it returns words that
// equal no decimal number, so the caller's comparison fails and shows why.
std::string countLine(const std::string& out) {
    const std::string key = "c complete path count ";
    size_t at = out.find(key);
    if (at == std::string::npos) return "(no complete count)";
    size_t end = out.find('\n', at);
    // If the last line has no newline, end is npos and the length stays huge; substr then cuts it
    // at the end of the output.
    return out.substr(at + key.size(), end - at - key.size());
}

// Probes the binary on the small example, whose count is 12. The newline in the searched text
// keeps a count such as 120 from matching.
bool quodrelCounts() {
    std::string dir = std::string(QUODREL_SOURCE_DIR) + "/examples";
    auto r = testsupport::runProgram(QUODREL_BIN, {dir + "/small.cnf", dir + "/small.map"});
    return r.out.find("c complete path count 12\n") != std::string::npos;
}

}  // namespace

TEST(EncodeQuodrel, RandomGraphsCountLikeBruteForceInEveryMode) {
    if (!quodrelCounts()) GTEST_SKIP() << "this build of quodrel does not count yet";
    testsupport::TempDir dir;
    for (uint64_t seed = 1; seed <= 75 / kCaseDivisor; seed++) {
        // The generator depends on the seed alone, so a reported seed rebuilds the same graph.
        // Adding or reordering draws below changes the graphs of all seeds.
        SplitMix64 rng(seed * 7919);
        Graph g;
        g.nVertices = 1 + static_cast<int>(rng.below(8));
        bool undirected = rng.below(2) == 1;
        int edges = static_cast<int>(rng.below(undirected ? 10 : 18));
        testsupport::BruteGraph b;
        b.nVertices = g.nVertices;
        for (int i = 0; i < edges; i++) {
            // The two ends are drawn independently, which is how self-loops and parallel arcs
            // arise.
            int u = static_cast<int>(rng.below(g.nVertices)), v = static_cast<int>(rng.below(g.nVertices));
            g.arcs.push_back({u, v});
            if (undirected) g.arcs.push_back({v, u});
        }
        for (const Arc& a : g.arcs) b.arcs.push_back({a.from, a.to});
        int s = static_cast<int>(rng.below(g.nVertices)), t = static_cast<int>(rng.below(g.nVertices));
        int bound = 1 + static_cast<int>(rng.below(g.nVertices));
        // Modes 0 and 1 count from s to t, 2 and 3 over all pairs; the odd modes set the length
        // bound, so mode 3 is all pairs with a bound.
        for (int mode = 0; mode < 4; mode++) {
            EncodeSettings set;
            set.allPairs = mode >= 2;
            set.maxLen = mode % 2 ? bound : 0;
            if (!set.allPairs) set.source = s, set.target = t;
            mpz_class expected = set.allPairs ? testsupport::bruteForceAllPairs(b, set.maxLen)
                                              : testsupport::bruteForceSourceTarget(b, s, t, set.maxLen);
            Encoding enc = encodePaths(g, set);
            {
                // The inner block destroys both streams, which flushes and closes the files before
                // quodrel reads them. Each mode overwrites the files of the one before.
                std::ofstream cnf(dir.file("g.cnf")), map(dir.file("g.map"));
                writeCnf(cnf, enc, {});
                writeMap(map, g, enc, set, {});
            }
            std::vector<std::string> args;
            if (set.allPairs) args.push_back("-allpairs");
            args.push_back(dir.file("g.cnf"));
            args.push_back(dir.file("g.map"));
            auto r = testsupport::runProgram(QUODREL_BIN, args);
            std::ostringstream arcs;
            // Vertices are printed from 1, though the graph numbers them from 0.
            for (const Arc& a : g.arcs) arcs << " " << a.from + 1 << ">" << a.to + 1;
            EXPECT_EQ(countLine(r.out), expected.get_str())
                << "seed " << seed << " mode " << mode << " n=" << g.nVertices << " s=" << s + 1 << " t=" << t + 1
                << " maxlen=" << set.maxLen << " arcs:" << arcs.str();
        }
        // Checked after the mode loop, so a failing seed still reports all its modes before the
        // test stops.
        if (HasFailure()) return;
    }
}

// The documented commands: 'quodrel-encode -grid=N gN' then 'quodrel gN.cnf
// gN.map' (grid 6, 1262816 paths, takes seconds and is left to benchmarks).
TEST(EncodeQuodrel, GridCommandsPrintTheGridCounts) {
    if (!quodrelCounts()) GTEST_SKIP() << "this build of quodrel does not count yet";
    testsupport::TempDir dir;
    const char* expected[] = {"1", "2", "12", "184", "8512"};
    for (int n = 1; n <= 5; n++) {
        std::string prefix = dir.file("g" + std::to_string(n));
        auto e = testsupport::runProgram(std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode",
                                         {"-grid=" + std::to_string(n), prefix});
        // A failed encoder ends the test here, since the count below needs the files it writes.
        ASSERT_EQ(e.status, 0) << e.err;
        auto r = testsupport::runProgram(QUODREL_BIN, {prefix + ".cnf", prefix + ".map"});
        EXPECT_EQ(countLine(r.out), expected[n - 1]) << "grid " << n;
    }
}
