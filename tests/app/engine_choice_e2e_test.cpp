// The engine choice end to end: it is made once, on the instance as read, so
// that an all-pairs instance whose source a side clause fixes is not taken
// for a single-source one after simplification; the warnings on standard
// error when a declaration does not fit or -key=graph drops clauses; and how
// a count ends at a resource limit (memory: a message and status 1; CPU
// time: the lower bound, marked incomplete).
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::lines;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";

std::string resultLine(const std::string& out) {
    for (const std::string& l : lines(out))
        if (l.compare(0, 13, "c complete pa") == 0 || l.compare(0, 15, "c incomplete pa") == 0) return l;
    return "(none)";
}

// The CNF text with `extra` clauses appended and its header's clause count raised.
std::string withClauses(const std::string& cnf, const std::vector<std::string>& extra) {
    std::string out;
    for (const std::string& l : lines(cnf)) {
        if (l.compare(0, 6, "p cnf ") == 0) {
            size_t sp = l.rfind(' ');
            long n = std::stol(l.substr(sp + 1)) + static_cast<long>(extra.size());
            out += l.substr(0, sp + 1) + std::to_string(n) + "\n";
        } else {
            out += l + "\n";
        }
    }
    for (const std::string& c : extra) out += c + " 0\n";
    return out;
}

// The variable of the map's edge from `u` to `v` (1-based vertices), or of
// the source vertex `u` when `v` is 0.
std::string mapVar(const std::string& map, int u, int v) {
    for (const std::string& l : lines(map)) {
        std::vector<std::string> t;
        size_t i = 0;
        while (i < l.size()) {
            size_t j = l.find(' ', i);
            if (j == std::string::npos) j = l.size();
            if (j > i) t.push_back(l.substr(i, j - i));
            i = j + 1;
        }
        if (v == 0 && t.size() == 3 && t[0] == "s" && t[2] == std::to_string(u)) return t[1];
        if (v != 0 && t.size() == 3 && t[0] != "c" && t[0] != "s" && t[1] == std::to_string(u) &&
            t[2] == std::to_string(v))
            return t[0];
    }
    ADD_FAILURE() << "no such edge or source in the map: " << u << " " << v;
    return "0";
}

const std::vector<std::vector<std::string>> kOptionSets = {{}, {"-key=visited"}, {"-bj"}, {"-no-cc"}};

TEST(EngineChoice, AllPairsWithAFixedSourceKeepsCountingAllPairs) {
    TempDir dir;
    dir.write("p5.txt", "1 2\n2 3\n3 4\n4 5\n");
    ASSERT_EQ(runProgram(kEncode, {"-undirected", "-allpairs", dir.file("p5.txt"), dir.file("p5")}).status, 0);
    ASSERT_EQ(runProgram(kEncode, {"-allpairs", "-grid=3", dir.file("g3")}).status, 0);
    const std::string p5 = readFile(dir.file("p5.cnf")), p5map = readFile(dir.file("p5.map"));
    const std::string g3 = readFile(dir.file("g3.cnf")), g3map = readFile(dir.file("g3.map"));
    const struct {
        const char* name;
        std::string cnf;
        const char* map;
        const char* count;
    } cases[] = {
        // Simplification fixes the source and rewrites the instance as a
        // single-source one; all-pairs has no target to cut at.
        {"grid 3, the source is vertex 1", withClauses(g3, {mapVar(g3map, 1, 0)}), "g3.map", "79"},
        // A side clause over arcs only: not for the graph engine in all-pairs
        // mode, which would drop it.
        {"path of 5, arc 1->2 used", withClauses(p5, {mapVar(p5map, 1, 2)}), "p5.map", "4"},
        {"path of 5, plain", p5, "p5.map", "25"},
    };
    for (const auto& c : cases) {
        std::string cnf = dir.write("case.cnf", c.cnf);
        for (const auto& opts : kOptionSets) {
            std::vector<std::string> args = {"-allpairs"};
            args.insert(args.end(), opts.begin(), opts.end());
            args.push_back(cnf);
            args.push_back(dir.file(c.map));
            auto r = runProgram(QUODREL_BIN, args);
            EXPECT_EQ(r.status, 0) << c.name << r.err;
            EXPECT_EQ(resultLine(r.out), std::string("c complete path count ") + c.count)
                << c.name << " with " << (opts.empty() ? "defaults" : opts[0]);
        }
    }
}

// A small dense graph has a frontier as wide as the graph: the choice
// takes the graph engine there (the complete digraph on 14 vertices took
// the frontier engine 15 s, the graph engine 0.04 s), and keeps the frontier
// engine on a grid. Both engines give the closed form of the complete
// digraph's count, the sum of (n-2)! / (n-2-k)! over the k inner vertices.
TEST(EngineChoice, ASmallDenseGraphGoesToTheGraphEngine) {
    TempDir dir;
    const int n = 11;
    std::string edges;
    for (int u = 1; u <= n; u++)
        for (int v = 1; v <= n; v++)
            if (u != v) edges += std::to_string(u) + " " + std::to_string(v) + "\n";
    auto enc = runProgram(kEncode, {"-source=1", "-target=" + std::to_string(n), dir.write("k.txt", edges),
                                    dir.file("k")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    mpz_class expected = 0, term = 1;
    for (int k = 0; k <= n - 2; k++) {
        expected += term;
        term *= n - 2 - k;
    }
    auto chosen = runProgram(QUODREL_BIN, {dir.file("k.cnf"), dir.file("k.map")});
    EXPECT_NE(chosen.out.find("c o cache key: graph (the map declares a plain path encoding of this CNF; "),
              std::string::npos)
        << chosen.out;
    EXPECT_EQ(resultLine(chosen.out), "c complete path count " + expected.get_str());
    auto frontier = runProgram(QUODREL_BIN, {"-engine=frontier", dir.file("k.cnf"), dir.file("k.map")});
    EXPECT_EQ(resultLine(frontier.out), "c complete path count " + expected.get_str());

    auto grid = runProgram(kEncode, {"-grid=6", dir.file("g")});
    ASSERT_EQ(grid.status, 0) << grid.err;
    auto g = runProgram(QUODREL_BIN, {dir.file("g.cnf"), dir.file("g.map")});
    EXPECT_NE(g.out.find("c o engine: frontier ("), std::string::npos) << g.out;
    EXPECT_EQ(resultLine(g.out), "c complete path count 1262816");
}

// Side clauses over arcs keep a narrow graph on the frontier engine: the 8 x 8
// grid with ten "not both" clauses over arcs far apart (seven open at once)
// takes the frontier engine 1.6 s and the graph engine 25 s. An estimate
// that doubled the states per open clause sent it to the graph engine. The
// count is the one both engines give.
TEST(EngineChoice, SideClausesOverArcsKeepANarrowGridOnTheFrontier) {
    TempDir dir;
    auto enc = runProgram(kEncode, {"-grid=8", dir.file("g8")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    const std::string cnf = withClauses(readFile(dir.file("g8.cnf")),
                                        {"-8 -214", "-17 -196", "-25 -125", "-31 -66", "-35 -146", "-54 -202",
                                         "-98 -167", "-116 -121", "-127 -195", "-206 -217"});
    auto r = runProgram(QUODREL_BIN, {dir.write("f.cnf", cnf), dir.file("g8.map")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c o engine: frontier (the CNF adds 10 clauses over arcs to its declared plain path encoding"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(resultLine(r.out), "c complete path count 424052843930");
}

TEST(EngineChoice, WarnsWhenTheDeclarationDoesNotFitOrClausesAreIgnored) {
    TempDir dir;
    ASSERT_EQ(runProgram(kEncode, {"-grid=4", dir.file("g4")}).status, 0);
    ASSERT_EQ(runProgram(kEncode, {"-grid=5", dir.file("g5")}).status, 0);
    const std::string g4 = readFile(dir.file("g4.cnf"));
    // Variable 60 is an auxiliary of the encoding: a clause the graph engine cannot take.
    std::string aux = dir.write("aux.cnf", withClauses(g4, {"-60"}));
    std::string arc = dir.write("arc.cnf", withClauses(g4, {"1"}));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* count;    // nullptr: not checked
        const char* warning;  // nullptr: standard error stays empty
    } cases[] = {
        {"matching files", {dir.file("g4.cnf"), dir.file("g4.map")}, "184", nullptr},
        {"another instance's map", {dir.file("g5.cnf"), dir.file("g4.map")}, nullptr, "does not match the CNF"},
        {"a clause over arcs", {"-key=graph", arc, dir.file("g4.map")}, "92", nullptr},
        {"-key=graph drops a clause", {"-key=graph", aux, dir.file("g4.map")}, "184", "ignores the CNF's 1 clause"},
        {"the default keeps it", {aux, dir.file("g4.map")}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto r = runProgram(QUODREL_BIN, c.args);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        if (c.count != nullptr) {
            EXPECT_EQ(resultLine(r.out), std::string("c complete path count ") + c.count) << c.name;
        }
        if (c.warning == nullptr) {
            EXPECT_EQ(r.err, "") << c.name;
        } else {
            EXPECT_NE(r.err.find("quodrel: " + dir.file("g4.map") + ": warning: "), std::string::npos) << c.name << r.err;
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.name << r.err;
        }
    }
}

// The CPU-time limit ends the count of either engine with the paths counted
// so far, marked incomplete, and status 0 as an interrupt does.
TEST(ResourceLimits, CpuLimitReportsALowerBound) {
    TempDir dir;
    ASSERT_EQ(runProgram(kEncode, {"-grid=7", dir.file("g7")}).status, 0);
    const mpz_class total("575780564");
    // Grid 7 takes the graph engines a fraction of a second: it is counted
    // by the counting search.
    for (const char* key : {"-key=visited", "-engine=search"}) {
        auto r = runProgram(QUODREL_BIN, {"-cpu-lim=2", key, dir.file("g7.cnf"), dir.file("g7.map")});
        EXPECT_NE(r.out.find("INTERRUPTED by signal 24"), std::string::npos) << key;
        if (r.out.find("c o Counting starts") == std::string::npos) {
            // On a loaded machine the limit may come during simplification,
            // before any path is counted: the run then ends with status 1.
            EXPECT_EQ(r.status, 1) << key;
            continue;
        }
        EXPECT_EQ(r.status, 0) << key << r.err;
        std::string line = resultLine(r.out);
        ASSERT_EQ(line.compare(0, 24, "c incomplete path count "), 0) << key << "\n" << r.out;
        EXPECT_LE(mpz_class(line.substr(24)), total) << key;
    }
    ASSERT_EQ(runProgram(kEncode, {"-grid=9", dir.file("g9")}).status, 0);
    auto r = runProgram(QUODREL_BIN, {"-cpu-lim=1", "-engine=graph", dir.file("g9.cnf"), dir.file("g9.map")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string line = resultLine(r.out);
    ASSERT_EQ(line.compare(0, 24, "c incomplete path count "), 0) << r.out;
    EXPECT_LE(mpz_class(line.substr(24)), mpz_class("3266598486981642"));
}

// Out of memory in the graph engine, which counts on a thread of its own:
// the message and status of the other engines, not an abort.
TEST(ResourceLimits, GraphEngineOutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under the address sanitizer";
#endif
    TempDir dir;
    ASSERT_EQ(runProgram(kEncode, {"-grid=9", dir.file("g9")}).status, 0);
    auto r = runProgram(QUODREL_BIN, {"-mem-lim=60", "-engine=graph", dir.file("g9.cnf"), dir.file("g9.map")});
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("c o INDETERMINATE (bad_alloc exception)"), std::string::npos) << r.out;
}

// Progress lines of the graph engine: its steps and cache entries, never a
// paths figure that would stay 0 (its partial sums are no lower bounds).
TEST(ResourceLimits, GraphEngineProgressShowsSteps) {
    TempDir dir;
    ASSERT_EQ(runProgram(kEncode, {"-grid=9", dir.file("g9")}).status, 0);
    auto r = runProgram(QUODREL_BIN, {"-progress", "-cpu-lim=7", "-engine=graph", dir.file("g9.cnf"), dir.file("g9.map")});
    EXPECT_NE(r.err.find("c o progress "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", steps "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("paths >="), std::string::npos) << r.err;
}

// Paths by length: the frontier engine's lines before the result, one per
// length from 0, adding up to the total; refused where only the counting
// search can count.
TEST(EngineChoice, ByLengthLinesAddUpToTheTotal) {
    TempDir dir;
    ASSERT_EQ(runProgram(kEncode, {"-grid=4", "-maxlen=8", dir.file("g4")}).status, 0);
    auto r = runProgram(QUODREL_BIN, {"-by-length", dir.file("g4.cnf"), dir.file("g4.map")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Corner to corner in a 4 x 4 grid: 20 paths of 6 arcs, 36 of 8.
    std::vector<std::string> want = {"c o length 0: 0", "c o length 1: 0", "c o length 2: 0",
                                     "c o length 3: 0", "c o length 4: 0", "c o length 5: 0",
                                     "c o length 6: 20", "c o length 7: 0", "c o length 8: 36"};
    std::vector<std::string> got;
    for (const std::string& l : lines(r.out))
        if (l.compare(0, 11, "c o length ") == 0) got.push_back(l);
    EXPECT_EQ(got, want);
    EXPECT_EQ(resultLine(r.out), "c complete path count 56");

    auto visited = runProgram(QUODREL_BIN, {"-by-length", "-key=visited", dir.file("g4.cnf"), dir.file("g4.map")});
    EXPECT_EQ(visited.status, 1);
    EXPECT_NE(visited.err.find("quodrel: -by-length: only the frontier and graph engines count paths by length"),
              std::string::npos)
        << visited.err;
}

}  // namespace
