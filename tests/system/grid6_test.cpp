// The largest grid the suite counts end to end: 1262816 corner-to-corner
// paths on the 6 x 6 grid, through the documented commands. It is the one
// instance here where learnt clauses, clause removal and cache hits all
// happen at scale, so it catches faults the small random graphs miss.
#include <gtest/gtest.h>

#include <string>

#include "support/Run.h"

TEST(GridCounts, SixBySixGridHas1262816Paths) {
    testsupport::TempDir dir;
    std::string prefix = dir.file("g6");
    auto e = testsupport::runProgram(std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode", {"-grid=6", prefix});
    ASSERT_EQ(e.status, 0) << e.err;
    auto r = testsupport::runProgram(QUODREL_BIN, {prefix + ".cnf", prefix + ".map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nc o [Result]\nc complete path count 1262816\n"), std::string::npos) << r.out;
}
