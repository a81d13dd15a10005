// The counter's preprocessing bridge: runs settled by simplification, the
// optional output files and their messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/Config.h"
#include "search/Counter.h"
#include "io/OutputFile.h"
#include "support/PpInstance.h"
#include "support/ProjectedCount.h"
#include "support/Run.h"

namespace {

using Quodrel::Instance;
using testsupport::addEdge;
using testsupport::makeFormula;

// Fixture that builds a counter from its settings and lets a test fill the instance by hand, so
// preprocess() runs on a small formula without reading any input. Tests that check output files
// pass real paths.
struct Bridge {
    // Declared before the counter, so it is destroyed after it.
    Quodrel::Configuration config;
    std::unique_ptr<Quodrel::Counter> counter;

    Bridge(const std::string& ppOut = "NULL", const std::string& mapOut = "NULL") {
        config.ppOut = ppOut;
        config.mapOut = mapOut;
        config.timeLimit = 1e9;
        counter.reset(new Quodrel::Counter(config));
    }
    Instance& instance() { return counter->instance; }
};

TEST(PreprocessBridge, UnsatisfiableFormulaIsSettledWithCountZero) {
    testsupport::TempDir dir;
    Bridge b(dir.path() + "/f.cnf", dir.path() + "/m.map");
    // Each clause rules out one of the four assignments of two variables, {1, 2} the one with both
    // false. There is no unit clause, so propagation alone finds no conflict.
    b.instance() = makeFormula(2, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}});
    addEdge(b.instance(), 0, 0, 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(b.counter->preprocess());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.counter->state, 3);
    EXPECT_EQ(b.counter->count, 0);
    EXPECT_FALSE(b.counter->satisfiable);
    EXPECT_EQ(out.find("outputing"), std::string::npos);
    EXPECT_NE(out.find("c o Graph Stat[simplied]: "), std::string::npos);
    // The directory exists, so a missing file means that none was written, not that opening it
    // failed.
    EXPECT_FALSE(std::ifstream(dir.path() + "/f.cnf").good());
}

TEST(PreprocessBridge, FormulaWithoutVariablesCountsItsFreeGraphVariables) {
    // 40 edge variables that no clause mentions, and one forced edge out of
    // the source.
    Bridge b;
    // The unit clause fixes one of the 41 variables; the other 40 each double the count. The
    // chain's arcs do not limit it: the result counts assignments, not paths.
    Instance& in = b.instance() = makeFormula(41, {{1}});
    in.nVertices = 42;
    for (int v = 0; v < 41; v++) addEdge(in, v, v, v + 1);
    in.maxPathLen = 41;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(b.counter->preprocess());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.counter->state, 3);
    EXPECT_TRUE(b.counter->satisfiable);
    EXPECT_EQ(b.counter->count.get_str(), "1099511627776");  // 2^40
}

// An output file that cannot be opened ends the run through an OutputError
// naming it, before anything is announced or written for it.
TEST(PreprocessBridge, UnwritableOutputIsAnOutputErrorNamingTheFile) {
    testsupport::TempDir dir;
    // Only the formula's directory is missing. The map could be created, so its absence below
    // shows that the run stopped first.
    Bridge b(dir.path() + "/missing/f.cnf", dir.path() + "/m.map");
    Instance& in = b.instance() = makeFormula(3, {{1, 2, 3}, {-1, -2}, {-2, -3}});
    in.nVertices = 3;
    addEdge(in, 0, 0, 1);
    addEdge(in, 1, 1, 2);
    in.target = 2;
    in.maxPathLen = 2;
    testing::internal::CaptureStdout();
    try {
        b.counter->preprocess();
        // Non-fatal, so the capture below is still ended.
        ADD_FAILURE() << "no OutputError";
    } catch (const Quodrel::OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "quodrel: " + dir.path() + "/missing/f.cnf: No such file or directory");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("c o outputing simplified CNF..."), std::string::npos) << out;
    EXPECT_NE(access((dir.path() + "/m.map").c_str(), F_OK), 0);
}

}  // namespace
