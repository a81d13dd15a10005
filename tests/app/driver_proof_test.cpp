// The proof output of -certified: a file that cannot be opened stops the
// run before reading, instead of counting silently without a proof.
#include <gtest/gtest.h>

#include <string>

#include "support/Run.h"

TEST(DriverProof, UnopenableProofFileIsAnError) {
    std::string ex = std::string(QUODREL_SOURCE_DIR) + "/examples/";
    auto r = testsupport::runProgram(QUODREL_BIN, {"-certified", "-certified-output=/nonexistent-dir/proof.drup",
                                                   ex + "small.cnf", ex + "small.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quodrel: /nonexistent-dir/proof.drup: cannot open the proof output file\n");
    EXPECT_EQ(r.out.find("path count"), std::string::npos);
    EXPECT_EQ(r.out.find("Reading from the files"), std::string::npos);
}

// Solver-core options reach the counting search too: a zero reduction
// interval must reduce at once, not divide by zero.
TEST(DriverSolverOptions, ZeroFirstReduceIntervalStillCounts) {
    std::string ex = std::string(QUODREL_SOURCE_DIR) + "/examples/";
    auto r = testsupport::runProgram(QUODREL_BIN, {"-firstReduceDB=0", "-incReduceDB=0", "-specialIncReduceDB=0",
                                                   ex + "grid5.cnf", ex + "grid5.map"});
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nc complete path count 8512\n"), std::string::npos) << r.out;
}
