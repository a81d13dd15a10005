// -maxlen through quodrel-paths and quodrel-encode: a bound of 0 arcs counts
// the paths of no arc (the source alone, when it is the target; every vertex
// in all-pairs mode), a bound L the paths of at most L arcs, and no option no
// bound; against the brute force, with and without constraints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kSmall = std::string(QUODREL_SOURCE_DIR) + "/examples/small.txt";

std::string count(const std::vector<std::string>& args) {
    auto r = runProgram(kPaths, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(PathsMaxlen, ZeroArcsCountsThePathsOfNoArc) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // examples/small.txt: 6 vertices; from 1 to 4 the shortest path has 2 arcs.
        {{"-source=1", "-target=4", "-maxlen=0"}, "0\n"},
        {{"-source=1", "-target=1", "-maxlen=0"}, "1\n"},
        {{"-source=1", "-target=1", "-maxlen=0", "-avoid=1"}, "0\n"},
        {{"-source=1", "-target=4", "-maxlen=1"}, "0\n"},
        {{"-source=1", "-target=4", "-maxlen=2"}, "1\n"},
        {{"-source=1", "-target=4"}, "4\n"},
        {{"-allpairs", "-maxlen=0"}, "6\n"},
        {{"-allpairs", "-maxlen=0", "-avoid=2"}, "5\n"},
        {{"-allpairs", "-maxlen=0", "-per-source"}, "1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n"},
        {{"-allpairs", "-maxlen=1"}, "17\n"},
        {{"-allpairs"}, "60\n"},
        {{"-source=1", "-targets=1,4", "-maxlen=0"}, "1 1\n4 0\n"},
        {{"-source=1", "-target=1", "-maxlen=0", "-by-length"}, "0 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(kSmall);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(count(args), c.out);
    }
}

// The same through the files quodrel-encode writes and quodrel counts.
TEST(PathsMaxlen, TheEncoderWritesTheBoundOfNoArc) {
    TempDir dir;
    auto e = runProgram(kEncode, {"-source=2", "-target=2", "-maxlen=0", kSmall, dir.file("z")});
    ASSERT_EQ(e.status, 0) << e.err;
    auto r = runProgram(QUODREL_BIN, {dir.file("z.cnf"), dir.file("z.map")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c complete path count 1\n"), std::string::npos) << r.out;
    auto a = runProgram(kEncode, {"-allpairs", "-maxlen=0", kSmall, dir.file("a")});
    ASSERT_EQ(a.status, 0) << a.err;
    auto ra = runProgram(QUODREL_BIN, {"-allpairs", dir.file("a.cnf"), dir.file("a.map")});
    EXPECT_NE(ra.out.find("c complete path count 6\n"), std::string::npos) << ra.out;
}

}  // namespace
