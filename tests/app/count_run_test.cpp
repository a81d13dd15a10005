// The driver's run through the binary: the engines taking over from one
// another, the recognition lines, the instance line, the simplified graph
// of -gout, the options kept for compatibility, and outputs that cannot be
// written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::lines;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples";
const std::string kGrid5Cnf = kExamples + "/grid5.cnf";
const std::string kGrid5Map = kExamples + "/grid5.map";
const std::string kSmallCnf = kExamples + "/small.cnf";
const std::string kSmallMap = kExamples + "/small.map";

std::string resultLine(const std::string& out) {
    for (const std::string& l : lines(out))
        if (l.rfind("c complete path count", 0) == 0 || l.rfind("c incomplete path count", 0) == 0) return l;
    return "(none)";
}

std::vector<std::string> linesStarting(const std::string& out, const std::string& prefix) {
    std::vector<std::string> v;
    for (const std::string& l : lines(out))
        if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
}

// The declared grid counted with each engine order: the frontier engine
// giving up on a tiny budget hands the count to the graph engine (which
// counts the lengths too), a log line saying why; with the lengths asked
// for and no graph engine possible the counting search would lose them.
TEST(CountRun, EnginesTakeOverInTheOrderOfTheChoice) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> engineLines;
    } cases[] = {
        {{}, {"c o engine: frontier (the map declares a plain path encoding of this CNF; estimated cost 1.02e+04, a "
              "narrow frontier)"}},
        {{"-engine=frontier", "-cs=1"},
         {"c o engine: frontier (option -engine=frontier; the map declares a plain path encoding of this CNF; "
          "estimated cost 1.02e+04)"}},
        {{"-engine=graph"}, {"c o cache key: graph (option -engine=graph; the map declares a plain path encoding of "
                             "this CNF)"}},
        {{"-engine=search"}, {"c o cache key: residual formula (option -engine=search)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(kGrid5Cnf);
        args.push_back(kGrid5Map);
        auto r = runProgram(QUODREL_BIN, args);
        SCOPED_TRACE(testing::PrintToString(c.options));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(resultLine(r.out), "c complete path count 8512");
        std::vector<std::string> engine = linesStarting(r.out, "c o engine:");
        for (const std::string& l : linesStarting(r.out, "c o cache key:")) engine.push_back(l);
        ASSERT_FALSE(engine.empty()) << r.out;
        EXPECT_EQ(engine[0], c.engineLines[0]);
        const std::vector<std::string> all = lines(r.out);
        EXPECT_EQ(std::count(all.begin(), all.end(), "c o [Result]"), 1);
    }
}

// Every run names the instance as read, before a cube: the parts of one
// count print the same line, another instance a different one.
TEST(CountRun, TheInstanceLineIsTheSameForEveryPartOfOneInstance) {
    auto whole = runProgram(QUODREL_BIN, {kGrid5Cnf, kGrid5Map});
    auto part = runProgram(QUODREL_BIN, {"-cube=-1", kGrid5Cnf, kGrid5Map});
    auto other = runProgram(QUODREL_BIN, {kSmallCnf, kSmallMap});
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(part.status, 0);
    ASSERT_EQ(other.status, 0);
    std::vector<std::string> a = linesStarting(whole.out, "c o instance ");
    std::vector<std::string> b = linesStarting(part.out, "c o instance ");
    std::vector<std::string> c = linesStarting(other.out, "c o instance ");
    ASSERT_EQ(a.size(), 1u) << whole.out;
    EXPECT_TRUE(std::regex_match(a[0], std::regex("c o instance [0-9a-f]{16} [0-9a-f]{16}"))) << a[0];
    EXPECT_EQ(a, b);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(a[0], c[0]);
    EXPECT_EQ(resultLine(part.out), "c complete path count 4256");
}

// A map without a declaration: the recognition runs between reading and
// simplification, on lines of its own with its time, and says why a
// formula is not one.
TEST(CountRun, RecognitionHasItsOwnLinesAndTime) {
    TempDir dir;
    // The path 1 -> 2 -> 3 with the clauses of a plain encoding, but no
    // declaration; and a formula that says less than a path (both arcs
    // may be false at once) and more (not both true).
    const std::string map = "p map 3 2\n1 1 2\n2 2 3\nt 1 3\nl 5\n";
    struct Case {
        std::string cnf;
        std::string verdict;
        std::string count;
    } cases[] = {
        {"p cnf 2 2\n1 0\n2 0\n", "c o Recognition finished: a plain path encoding", "c complete path count 1"},
        // (Counted: the walks of no arc and of the first arc, which the formula allows.)
        {"p cnf 2 1\n-1 -2 0\n", "c o Recognition finished: not a plain path encoding (", "c complete path count 2"},
    };
    for (const Case& c : cases) {
        dir.write("f.cnf", c.cnf);
        dir.write("f.map", map);
        auto r = runProgram(QUODREL_BIN, {dir.file("f.cnf"), dir.file("f.map")});
        SCOPED_TRACE(c.cnf);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> l = lines(r.out);
        auto start = std::find(l.begin(), l.end(), "c o Recognition starts...");
        auto simp = std::find(l.begin(), l.end(), "c o Simplification starts...");
        ASSERT_NE(start, l.end()) << r.out;
        ASSERT_LT(start, simp);
        ASSERT_LT(start + 3, simp);
        EXPECT_EQ((start + 1)->rfind(c.verdict, 0), 0u) << *(start + 1);
        EXPECT_TRUE(std::regex_match(*(start + 2), std::regex("c o Elapsed time [0-9]+\\.[0-9]{2} s")))
            << *(start + 2);
        EXPECT_EQ(resultLine(r.out), c.count);
    }
}

// A declared map is never put through the recognition.
TEST(CountRun, ADeclaredMapHasNoRecognitionLines) {
    auto r = runProgram(QUODREL_BIN, {kGrid5Cnf, kGrid5Map});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Recognition"), std::string::npos) << r.out;
}

// -gout: the simplified graph in the "p di_edge" format, edges numbered from
// 1 with 0-based vertices, the edges simplification dropped left out; with
// -ppout beside it.
TEST(CountRun, GoutWritesTheSimplifiedGraphAsDiEdges) {
    TempDir dir;
    const std::string g = dir.file("g.txt");
    auto r = runProgram(QUODREL_BIN, {"-gout=" + g, "-ppout=" + dir.file("p.cnf"), kSmallCnf, kSmallMap});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(resultLine(r.out), "c complete path count 12");
    std::vector<std::string> l = lines(readFile(g));
    ASSERT_GE(l.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[0], m, std::regex("p di_edge ([0-9]+) ([0-9]+)"))) << l[0];
    const size_t edges = std::stoul(m[2]);
    ASSERT_EQ(l.size(), edges + 3);
    for (size_t i = 1; i <= edges; i++)
        EXPECT_TRUE(std::regex_match(l[i], std::regex(std::to_string(i) + " [0-9]+ [0-9]+"))) << l[i];
    // The loop 6 -> 6 is on no path: simplification drops it.
    EXPECT_EQ(l[0], "p di_edge 6 11");
    EXPECT_EQ(l[edges + 1], "t 0 5");
    EXPECT_EQ(l[edges + 2].rfind("l ", 0), 0u);
    // quodrel does not take it as a map.
    auto back = runProgram(QUODREL_BIN, {dir.file("p.cnf"), g});
    EXPECT_NE(back.status, 0);
}

// Kept for callers of the original command line: accepted within their
// ranges, listed in the help, and without effect on the run.
TEST(CountRun, OptionsKeptForCompatibilityChangeNothing) {
    auto plain = runProgram(QUODREL_BIN, {kSmallCnf, kSmallMap});
    for (std::vector<std::string> opts :
         {std::vector<std::string>{"-vs=0"}, {"-vs=1"}, {"-dve_reps=0"}, {"-dve_reps=7"}, {"-dve_timelim=0"},
          {"-dve_timelim=1.5"}}) {
        std::vector<std::string> args = opts;
        args.push_back(kSmallCnf);
        args.push_back(kSmallMap);
        auto r = runProgram(QUODREL_BIN, args);
        SCOPED_TRACE(opts[0]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(resultLine(r.out), resultLine(plain.out));
        EXPECT_EQ(linesStarting(r.out, "c o cache key:"), linesStarting(plain.out, "c o cache key:"));
    }
    for (std::string bad : {"-vs=2", "-vs=-1", "-dve_reps=-1", "-dve_timelim=-1"}) {
        auto r = runProgram(QUODREL_BIN, {bad, kSmallCnf, kSmallMap});
        SCOPED_TRACE(bad);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("option " + bad), std::string::npos) << r.err;
    }
    auto help = runProgram(QUODREL_BIN, {"--help"});
    for (std::string name : {"-vs ", "-dve_reps ", "-dve_timelim ", "-gout "})
        EXPECT_NE(help.out.find(name) == std::string::npos ? help.err.find(name) : 0, std::string::npos) << name;
}

// Standard output on a full disk: the count would be lost, so the run
// fails with a message.
TEST(CountRun, AFullStandardOutputFailsTheRun) {
    auto r = runProgram("/bin/sh", {"-c", std::string("exec '") + QUODREL_BIN + "' '" + kGrid5Cnf + "' '" +
                                              kGrid5Map + "' > /dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quodrel: standard output: No space left on device"), std::string::npos) << r.err;
}

// Under an address-space limit and no -mem-lim the caches stay within the
// limit the process was started under: the count completes where the
// default budget (4000 MB) would not fit.
TEST(CountRun, TheInheritedAddressSpaceLimitBoundsTheCaches) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space: no run fits under ulimit -v";
#endif
    auto r = runProgram("/bin/sh", {"-c", std::string("ulimit -v 1500000 && exec '") + QUODREL_BIN +
                                              "' -engine=graph '" + kGrid5Cnf + "' '" + kGrid5Map + "'"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(resultLine(r.out), "c complete path count 8512");
    // The graph engine's cache budget is half the limit.
    EXPECT_NE(r.out.find("capacity lim: around 732 MB"), std::string::npos) << r.out;
}

// A folder given as a file is refused, not read as an empty formula.
TEST(CountRun, AFolderIsNotAFile) {
    TempDir dir;
    auto r = runProgram(QUODREL_BIN, {dir.path(), kSmallMap});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quodrel: " + dir.path() + ": Is a directory\n");
    auto m = runProgram(QUODREL_BIN, {kSmallCnf, dir.path()});
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.err, "quodrel: " + dir.path() + ": Is a directory\n");
}

}  // namespace
