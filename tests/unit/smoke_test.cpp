/*
 * Runs the program without arguments and pins its exit status and output.
 */
#include <gtest/gtest.h>

#include "support/Run.h"

TEST(Driver, NoArgumentsPrintsOnlyTheFpuLine) {
    auto r = testsupport::runProgram(QUODREL_BIN, {});
    EXPECT_EQ(r.status, 1);
    // Compares the whole string, so any extra line fails.
    EXPECT_EQ(r.out, "c o WARNING: for repeatability, setting FPU to use double precision\n");
    EXPECT_EQ(r.err, "");
}
