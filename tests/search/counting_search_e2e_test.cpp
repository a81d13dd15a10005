// End-to-end checks of the counter through the quodrel program: the
// statistics block and result lines byte for byte, the interrupt path, the
// all-pairs interruption line and the progress bar.
#include <gtest/gtest.h>

#include <gmpxx.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::lines;
using testsupport::runProgram;
using testsupport::RunOptions;
using testsupport::TempDir;

namespace {

const std::string kData = std::string(QUODREL_TEST_DATA) + "/counter/";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";

// The lines from "c o Counting starts ..." through the result line.
std::string countingSection(const std::string& out) {
    size_t a = out.find("c o Counting starts ...\n");
    size_t b = out.find(" path count ", a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return "";
    size_t e = out.find('\n', b);
    return out.substr(a, e + 1 - a);
}

std::string lineStartingWith(const std::string& out, const std::string& prefix) {
    for (const std::string& l : lines(out))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

}  // namespace

TEST(CounterE2E, StatisticsAndResultLinesAreExact) {
    auto r = runProgram(QUODREL_BIN, {"-key=visited", kData + "grid4.cnf", kData + "grid4.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countingSection(r.out),
              "c o Counting starts ...\n"
              "c o cache key: visited set (option -key=visited)\n"
              "c o [Statistics]\n"
              "c o conflicts             = 10         \n"
              "c o decisions             = 190        \n"
              "c o propagations          = 3772       \n"
              "c o simp dbs              = 2           (0.000 s)\n"
              "c o reduce dbs            = 0          \n"
              "c o learnts (uni/bin/lbd2)= 0/0/0\n"
              "c o last learnts          = 10          (0 learnts removed, 0.00%)\n"
              "c o backjumps             = 0           (sp 0)\n"
              "c o restarts              = 0          \n"
              "c o cacheHitRate          = 1.55   %    (193 searches, 3 hits)\n"
              "c o last cacheSize        = 0.00   MB   (rough estimate)\n"
              "c o #cacheReductions      = 0           (capacity lim: around 4000 MB)\n"
              "c o\n"
              "c o [Result]\n"
              "c complete path count 184\n");
    std::vector<std::string> ls = lines(r.out);
    ASSERT_GE(ls.size(), 4u);
    EXPECT_EQ(ls[ls.size() - 4], "c o ");
    EXPECT_EQ(ls[ls.size() - 3].compare(0, 18, "c o CPU time    = "), 0);
    EXPECT_EQ(ls[ls.size() - 2].compare(0, 18, "c o Real time   = "), 0);
    EXPECT_EQ(ls[ls.size() - 1].compare(0, 18, "c o Memory used = "), 0);
}

// Without the cache the three cache lines are left out; "cs" only changes the
// capacity shown.
TEST(CounterE2E, CacheLinesFollowTheCacheOptions) {
    auto off = runProgram(QUODREL_BIN, {"-key=visited", "-no-cc", kData + "grid4.cnf", kData + "grid4.map"});
    ASSERT_EQ(off.status, 0);
    EXPECT_EQ(off.out.find("cacheHitRate"), std::string::npos);
    EXPECT_EQ(off.out.find("#cacheReductions"), std::string::npos);
    EXPECT_NE(off.out.find("c o restarts              = 0          \nc o\nc o [Result]\nc complete path count 184\n"),
              std::string::npos);
    // The counting search's lines: without the option, quodrel recognizes
    // the grid's formula as a plain path encoding and counts on the graph.
    auto small = runProgram(QUODREL_BIN, {"-engine=search", "-cs=1", kData + "grid4.cnf", kData + "grid4.map"});
    EXPECT_EQ(lineStartingWith(small.out, "c o #cacheReductions"),
              "c o #cacheReductions      = 0           (capacity lim: around 1 MB)");
    EXPECT_EQ(lineStartingWith(small.out, "c complete"), "c complete path count 184");
}

// A count without conflicts learns and removes nothing: the share of removed
// learnt clauses reads 0.00 %, not the 0/0 of an empty division.
TEST(CounterE2E, NoConflictsShowNoRemovedLearnts) {
    const std::string readers = std::string(QUODREL_TEST_DATA) + "/readers/";
    for (const std::vector<std::string>& key : {std::vector<std::string>{}, {"-key=visited"}}) {
        std::vector<std::string> args = key;
        args.push_back(readers + "path3.cnf");
        args.push_back(readers + "path3.map");
        auto r = runProgram(QUODREL_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineStartingWith(r.out, "c o conflicts"), "c o conflicts             = 0          ");
        EXPECT_EQ(lineStartingWith(r.out, "c o last learnts"),
                  "c o last learnts          = 0           (0 learnts removed, 0.00%)");
    }
}

// Units that force a path longer than the map's bound: simplification takes
// each forced arc off the bound, and a bound below 0 leaves no path (the
// count was 1, the forced path, whatever its length).
TEST(CounterE2E, ForcedArcsPastTheBoundLeaveNoPath) {
    for (const std::vector<std::string>& set :
         {std::vector<std::string>{}, {"-key=visited"}, {"-engine=search"}, {"-pptimelim=0", "-key=visited"}}) {
        std::vector<std::string> args = set;
        args.push_back(kData + "forced-past-bound.cnf");
        args.push_back(kData + "forced-past-bound.map");
        auto r = runProgram(QUODREL_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineStartingWith(r.out, "c complete"), "c complete path count 0") << (set.empty() ? "" : set[0]);
    }
}

TEST(CounterE2E, CountsUnderEveryCountingOption) {
    const std::vector<std::vector<std::string>> sets = {
        {}, {"-no-cc"}, {"-bj"}, {"-bj", "-bjthd=0.9"}, {"-restart"}, {"-cs=1"}, {"-rmvsatclthd=0"},
        {"-no-rmvsatcl"}, {"-ppreps=1"}, {"-no-pp_ve"}, {"-no-pp_ee"}, {"-pptimelim=0"}};
    for (const auto& set : sets) {
        // The counting search itself (the default run is recognized as a
        // plain path encoding and counted on the graph).
        std::vector<std::string> args = set;
        if (!set.empty()) args.insert(args.begin(), "-engine=search");
        args.push_back(kData + "grid4.cnf");
        args.push_back(kData + "grid4.map");
        auto r = runProgram(QUODREL_BIN, args);
        std::string name = set.empty() ? "default" : set[0];
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(lineStartingWith(r.out, "c complete"), "c complete path count 184") << name;
    }
}

// SIGINT during a long count: the interrupted line, a lower bound labelled
// incomplete, the final lines, status 0.
TEST(CounterE2E, InterruptDuringCountingReportsAnIncompleteCount) {
    TempDir dir;
    auto enc = runProgram(kEncode, {"-grid=7", dir.file("g7")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    RunOptions opt;
    opt.signalToSend = SIGINT;
    opt.signalWhenSeen = "c o Counting starts";
    opt.signalAfterSeconds = 0.3;
    opt.timeoutSeconds = 120;
    // The visited-set key: with the graph key the grid counts before the signal.
    auto r = runProgram(QUODREL_BIN, {"-key=visited", dir.file("g7.cnf"), dir.file("g7.map")}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c o *** INTERRUPTED by signal 2 ***\n"), std::string::npos);
    EXPECT_NE(r.out.find("c o !!! Interrupted !!!\n"), std::string::npos);
    EXPECT_NE(r.out.find("c o [Statistics]\n"), std::string::npos);
    std::string result = lineStartingWith(r.out, "c incomplete path count ");
    ASSERT_FALSE(result.empty()) << r.out;
    // A lower bound of the 575780564 paths of the 7 x 7 grid.
    mpz_class partial(result.substr(24));
    EXPECT_LT(partial, 575780564);
    std::vector<std::string> ls = lines(r.out);
    ASSERT_GE(ls.size(), 4u);
    EXPECT_EQ(ls[ls.size() - 4], "c o ");
    EXPECT_EQ(ls[ls.size() - 3].compare(0, 18, "c o CPU time    = "), 0);
}

TEST(CounterE2E, InterruptDuringAllPairsCountingNamesTheSource) {
    TempDir dir;
    auto enc = runProgram(kEncode, {"-grid=6", "-allpairs", dir.file("g6a")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    RunOptions opt;
    opt.signalToSend = SIGTERM;
    opt.signalWhenSeen = "c o Counting starts";
    opt.signalAfterSeconds = 0.3;
    opt.timeoutSeconds = 120;
    auto r = runProgram(QUODREL_BIN, {"-allpairs", "-key=visited", dir.file("g6a.cnf"), dir.file("g6a.map")}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string line = lineStartingWith(r.out, "c o !!! Interrupted (");
    ASSERT_FALSE(line.empty()) << r.out;
    int src = -1, n = -1;
    ASSERT_EQ(sscanf(line.c_str(), "c o !!! Interrupted (%d/%d)!!!", &src, &n), 2);
    EXPECT_EQ(n, 36);
    EXPECT_GE(src, 0);
    EXPECT_LT(src, 36);
    EXPECT_EQ(line, "c o !!! Interrupted (" + std::to_string(src) + "/36)!!!");
    EXPECT_FALSE(lineStartingWith(r.out, "c incomplete path count ").empty());
}

// The progress bar: redrawn at every source choice over the previous line,
// 0.0 % with remaining -1.0 at the first source, the half bar at 50 %, and a
// final 100 % line.
TEST(CounterE2E, ProgressBarAtFirstSourceHalfwayAndEnd) {
    TempDir dir;
    // A directed cycle on 4 vertices: no vertex variable is settled by
    // simplification, so all four are chosen as sources in order.
    std::string edges = dir.write("c4.txt", "1 2\n2 3\n3 4\n4 1\n");
    auto enc = runProgram(kEncode, {"-allpairs", edges, dir.file("c4")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    auto r = runProgram(QUODREL_BIN, {"-allpairs", "-progress", "-engine=graph", dir.file("c4.cnf"), dir.file("c4.map")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineStartingWith(r.out, "c complete path count"), "c complete path count 16");
    const std::string erase = "\x1b[1F\x1b[G\x1b[2K";
    size_t first = r.out.find(erase + "c o   0.0% [>                        ] (0/4), elaspsed: ");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("remaining:  -1.0 s\n", first), std::string::npos);
    EXPECT_NE(r.out.find(erase + "c o  50.0% [============>            ] (2/4), elaspsed: "), std::string::npos);
    EXPECT_NE(r.out.find(erase + "c o  75.0% [==================>      ] (3/4), elaspsed: "), std::string::npos);
    EXPECT_NE(r.out.find(erase + "c o 100% [========================>] (4/4)\n"), std::string::npos);
    // The final line comes after the last source's line and before the statistics.
    EXPECT_LT(r.out.find("(3/4)"), r.out.find("c o 100%"));
    EXPECT_LT(r.out.find("c o 100%"), r.out.find("c o [Statistics]"));
}

TEST(CounterE2E, AllPairsExamplesCountAsExpected) {
    const std::string ex = std::string(QUODREL_SOURCE_DIR) + "/examples/";
    auto r = runProgram(QUODREL_BIN, {"-allpairs", ex + "grid4-allpairs.cnf", ex + "grid4-allpairs.map"});
    EXPECT_EQ(lineStartingWith(r.out, "c complete"), "c complete path count 28512");
    r = runProgram(QUODREL_BIN, {"-allpairs", "-no-cc", ex + "small-allpairs-max2.cnf", ex + "small-allpairs-max2.map"});
    EXPECT_EQ(lineStartingWith(r.out, "c complete"), "c complete path count 31");
}
