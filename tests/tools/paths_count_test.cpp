// quodrel-paths and quodrel-encode's constraint options against a brute force
// that enumerates the simple paths of small random graphs and checks every
// constraint on each finished path: source to target (the source and the
// target named in constraints, s = t), all pairs (the source varies: vertex
// variables are source selectors), per source, with and without a length
// bound, directed and undirected, parallel arcs and self-loops.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Run.h"
#include "encode/Graph.h"

using testsupport::BruteGraph;
using testsupport::PathConstraints;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kQuodrel = QUODREL_BIN;

#if defined(__SANITIZE_ADDRESS__)
// Fewer cases under AddressSanitizer, where each run is slower. The other loops scale with this:
// 40 cases give 10 runs through the encoder and 40 / 16 = 2 per-source cases, against 40 and 10
// for 160.
const int kCases = 40;
#else
const int kCases = 160;
#endif

// One random instance held twice: file and args are the 1-based text the programs read, g, s, t
// and c the 0-based form the brute force reads. The two must describe the same problem, or a
// mismatch says nothing about the programs.
struct Case {
    std::string file;  // edge list, 1-based
    BruteGraph g;
    bool undirected = false;
    bool allPairs = false;
    // s and t are 0-based and stay unused when allPairs is set; maxLen 0 means no bound.
    int s = 0, t = 0, maxLen = 0;
    PathConstraints c;
    std::vector<std::string> args;  // the options naming all of the above
};

// Turns 0-based vertices into the 1-based list an option takes: {0, 2} gives "1,3".
std::string join(const std::vector<int>& vs) {
    std::string s;
    for (int v : vs) s += (s.empty() ? "" : ",") + std::to_string(v + 1);
    return s;
}

// Pairs become 1-based and colon-separated: {0, 1} and {2, 0} give "1:2,3:1".
std::string joinPairs(const std::vector<std::pair<int, int>>& ps) {
    std::string s;
    for (const auto& p : ps) s += (s.empty() ? "" : ",") + std::to_string(p.first + 1) + ":" + std::to_string(p.second + 1);
    return s;
}

// Every choice comes from rng in a fixed order, so a seed always gives the same cases; adding,
// removing or moving a draw changes everything generated after it.
Case randomCase(Encode::SplitMix64& rng) {
    Case k;
    int n = 2 + static_cast<int>(rng.below(6));
    k.undirected = rng.below(2) == 1;
    // An upper limit on the lines, not their exact number: the loop below skips two in three of
    // the self-loops it draws.
    int edges = 1 + static_cast<int>(rng.below(k.undirected ? 9 : 14));
    std::vector<std::pair<int, int>> lines;
    // Vertex n appears, so that the file has n vertices.
    lines.push_back({static_cast<int>(rng.below(n)), n - 1});
    // Starts at 1 because the line naming vertex n is already there. That line also keeps lines
    // non-empty for the arc constraints that pick from it.
    for (int i = 1; i < edges; i++) {
        int u = static_cast<int>(rng.below(n)), v = static_cast<int>(rng.below(n));
        if (u == v && rng.below(3) != 0) continue;  // self-loops now and then
        lines.push_back({u, v});
    }
    // Half the time the line that names vertex n moves to the end, so the largest number is not
    // always met first.
    if (rng.below(2) == 0) std::swap(lines.front(), lines.back());
    k.g.nVertices = n;
    for (const auto& l : lines) {
        k.file += std::to_string(l.first + 1) + " " + std::to_string(l.second + 1) + "\n";
        k.g.arcs.push_back(l);
        // An undirected edge is two opposite arcs to the brute force, while the file lists it once
        // and -undirected does the rest.
        if (k.undirected) k.g.arcs.push_back({l.second, l.first});
    }
    k.c.undirected = k.undirected;
    if (k.undirected) k.args.push_back("-undirected");
    k.allPairs = rng.below(4) == 0;
    if (k.allPairs) {
        k.args.push_back("-allpairs");
    } else {
        k.s = static_cast<int>(rng.below(n));
        // Forces s = t in one case of eight; the other draw can hit it by chance too.
        k.t = rng.below(8) == 0 ? k.s : static_cast<int>(rng.below(n));
        k.args.push_back("-source=" + std::to_string(k.s + 1));
        k.args.push_back("-target=" + std::to_string(k.t + 1));
    }
    if (rng.below(3) == 0) {
        // Ranges over 1 to n. A simple path has at most n - 1 arcs, so the top two values exclude
        // nothing and must leave the count unchanged.
        k.maxLen = 1 + static_cast<int>(rng.below(n));
        k.args.push_back("-maxlen=" + std::to_string(k.maxLen));
    }
    // May return the source, the target or a vertex drawn before, so constraints can overlap or
    // contradict each other; a count of 0 is then a valid answer.
    auto vertex = [&]() { return static_cast<int>(rng.below(n)); };
    // One to three kinds of constraint per case.
    int kinds = 1 + static_cast<int>(rng.below(3));
    // The same kind can come up twice and then extends the same list. That is why the options are
    // written only after the loop, one per kind.
    for (int i = 0; i < kinds; i++) {
        switch (rng.below(6)) {
            case 0:
                k.c.avoid.push_back(vertex());
                if (rng.below(2)) k.c.avoid.push_back(vertex());
                break;
            case 1:
                k.c.visit.push_back(vertex());
                if (rng.below(3) == 0) k.c.visit.push_back(vertex());
                break;
            case 2: {
                int u = vertex(), v = vertex();
                // A pair needs two distinct vertices, so equal draws are dropped and the list may
                // stay empty, in which case no option is passed.
                if (u != v) k.c.forbidPairs.push_back({u, v});
                u = vertex(), v = vertex();
                if (u != v && rng.below(2)) k.c.forbidPairs.push_back({u, v});
                break;
            }
            case 3: {
                std::vector<int> vs;
                int size = 1 + static_cast<int>(rng.below(4));
                for (int j = 0; j < size; j++) vs.push_back(vertex());
                // The limit is 0 to 2 over one to four vertices, repeats allowed. Limit 0 excludes
                // each listed vertex, and a limit as large as the list excludes nothing.
                k.c.atMost.push_back({static_cast<int>(rng.below(3)), vs});
                break;
            }
            case 4: {
                // Picked from the file's lines, so the arc named exists in the graph; it may be a
                // self-loop, which no simple path uses.
                const auto& l = lines[rng.below(lines.size())];
                k.c.forbidArcs.push_back(l);
                break;
            }
            default: {
                const auto& l = lines[rng.below(lines.size())];
                k.c.useArcs.push_back(l);
                break;
            }
        }
    }
    if (!k.c.avoid.empty()) k.args.push_back("-avoid=" + join(k.c.avoid));
    if (!k.c.visit.empty()) k.args.push_back("-visit=" + join(k.c.visit));
    if (!k.c.forbidPairs.empty()) k.args.push_back("-forbid-pairs=" + joinPairs(k.c.forbidPairs));
    if (!k.c.atMost.empty()) {
        std::string s;
        // Groups are separated by semicolons, each with its limit first: limit 2 on {0, 2} and
        // limit 0 on {3} give "2:1,3;0:4".
        for (const auto& a : k.c.atMost) s += (s.empty() ? "" : ";") + std::to_string(a.first) + ":" + join(a.second);
        k.args.push_back("-at-most=" + s);
    }
    if (!k.c.forbidArcs.empty()) k.args.push_back("-forbid-arcs=" + joinPairs(k.c.forbidArcs));
    if (!k.c.useArcs.empty()) k.args.push_back("-use-arcs=" + joinPairs(k.c.useArcs));
    return k;
}

// The brute force's count of the case's paths from s (-1: every vertex) to t
// (-1: anywhere, every prefix counted).
mpz_class bruteCount(const Case& k, int s, int t) {
    testsupport::PathQuery q;
    q.g = k.g;
    q.source = s;
    q.target = t;
    // Translates the case's 0 for no bound into the query's -1.
    q.maxLen = k.maxLen > 0 ? k.maxLen : -1;
    q.constraints = k.c;
    return testsupport::bruteForceCount(q);
}

mpz_class expected(const Case& k) { return k.allPairs ? bruteCount(k, -1, -1) : bruteCount(k, k.s, k.t); }

// Printed with a failure, this is enough to rerun the case by hand.
std::string describe(const Case& k) {
    std::string s = "graph:\n" + k.file + "options:";
    for (const std::string& a : k.args) s += " " + a;
    return s;
}

}  // namespace

TEST(PathsCount, RandomGraphsWithConstraintsMatchTheBruteForce) {
    TempDir dir;
    Encode::SplitMix64 rng(20261214);
    for (int i = 0; i < kCases; i++) {
        Case k = randomCase(rng);
        std::string file = dir.write("g" + std::to_string(i) + ".txt", k.file);
        std::vector<std::string> args = k.args;
        args.push_back(file);
        auto r = runProgram(kPaths, args);
        // Stops the test, since output from a failed run is not worth comparing; a wrong count
        // below only records a failure and goes on to the next case.
        ASSERT_EQ(r.status, 0) << describe(k) << "\n" << r.err;
        EXPECT_EQ(r.out, expected(k).get_str() + "\n") << describe(k) << "\n" << r.err;

        // The same instance through quodrel-encode and quodrel.
        if (i % 4 == 0) {
            std::vector<std::string> encArgs = k.args;
            encArgs.push_back(file);
            // The encoder's last argument is a prefix: the e.cnf and e.map read below come from
            // it, and each round replaces them.
            encArgs.push_back(dir.file("e"));
            auto e = runProgram(kEncode, encArgs);
            ASSERT_EQ(e.status, 0) << describe(k) << "\n" << e.err;
            std::vector<std::string> qArgs;
            // Of the case's options only this one is repeated to quodrel; the rest are given to
            // the encoder alone.
            if (k.allPairs) qArgs.push_back("-allpairs");
            qArgs.push_back(dir.file("e.cnf"));
            qArgs.push_back(dir.file("e.map"));
            auto q = runProgram(kQuodrel, qArgs);
            // The newline is part of the text searched for, so an expected 1 does not match a
            // printed 12.
            EXPECT_NE(q.out.find("c complete path count " + expected(k).get_str() + "\n"), std::string::npos)
                << describe(k) << "\n" << q.out;
        }
    }
}

// Per-source rows: each source's paths, constraints included.
TEST(PathsCount, PerSourceRowsMatchTheBruteForce) {
    TempDir dir;
    Encode::SplitMix64 rng(77);
    for (int i = 0; i < kCases / 16; i++) {
        Case k;
        // Only about one case in four is all-pairs, so this draws until one turns up.
        do k = randomCase(rng);
        while (!k.allPairs);
        std::string file = dir.write("g.txt", k.file);
        std::vector<std::string> args = k.args;
        args.push_back("-per-source");
        args.push_back(file);
        auto r = runProgram(kPaths, args);
        ASSERT_EQ(r.status, 0) << describe(k) << "\n" << r.err;
        std::string want;
        // Every vertex gets a row in ascending order, including those whose count is 0.
        for (int s = 0; s < k.g.nVertices; s++)
            want += std::to_string(s + 1) + " " + bruteCount(k, s, -1).get_str() + "\n";
        EXPECT_EQ(r.out, want) << describe(k);
    }
}

// Several targets: one row each, in the order given.
TEST(PathsCount, TargetRowsMatchTheBruteForce) {
    TempDir dir;
    std::string file = dir.write("g.txt", "1 2\n1 3\n2 3\n3 2\n2 4\n3 4\n4 5\n2 5\n");
    BruteGraph g;
    g.nVertices = 5;
    // The same arcs as the file's lines, 0-based; change both together.
    g.arcs = {{0, 1}, {0, 2}, {1, 2}, {2, 1}, {1, 3}, {2, 3}, {3, 4}, {1, 4}};
    auto r = runProgram(kPaths, {"-source=1", "-targets=5,2,4", file});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want;
    // Targets 5, 2, 4 in 0-based form, deliberately unsorted so that sorted rows would fail.
    // Vertex 2 is reached by 1-2 and 1-3-2, vertex 4 by four paths, and vertex 5 by those four
    // extended plus the two through 2-5, so the rows are "5 6", "2 2" and "4 4".
    for (int t : {4, 1, 3})
        want += std::to_string(t + 1) + " " + testsupport::bruteForceSourceTarget(g, 0, t).get_str() + "\n";
    EXPECT_EQ(r.out, want);
}
