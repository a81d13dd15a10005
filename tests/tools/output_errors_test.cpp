// Every companion program on a full disk: its result goes to /dev/full
// (standard output, or a file linked to it), and it must end with
// "PROGRAM: FILE: No space left on device" and status 1, never with the
// status of the result nobody got. Short outputs fail at the final flush,
// long ones (many cubes, a big model) on a write long before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kTools = QUODREL_TOOLS_DIR;
const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples";
const std::string kNoSpace = "No space left on device";

// Runs `tool` with its standard output on /dev/full.
testsupport::RunResult runOnFullDisk(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" > /dev/full", kTools + "/" + tool};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return runProgram("/bin/sh", shellArgs);
}

// A CNF of `n` unit clauses: its model is n/12 lines of "v ..." output.
std::string unitClauses(int n) {
    std::string s = "p cnf " + std::to_string(n) + " " + std::to_string(n) + "\n";
    for (int v = 1; v <= n; v++) s += std::to_string(v) + " 0\n";
    return s;
}

}  // namespace

TEST(OutputErrors, StandardOutputOnAFullDiskEndsWithAMessageAndStatusOne) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const std::string grid = kExamples + "/grid5.cnf", gridMap = kExamples + "/grid5.map";
    const std::string cubes = dir.write("cubes.txt", "1\n");
    const std::string part = dir.write("part.out",
                                       "c o Quodrel-0.1\nc o Cube: 1\nc complete path count 5\nc o CPU time    = 0.01 s\n");
    const std::string big = dir.write("big.cnf", unitClauses(20000));
    struct Case {
        const char* name;
        std::string tool;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a count", "quodrel-paths", {"-grid=5"}},
        {"a JSON object", "quodrel-paths", {"-grid=5", "--json"}},
        {"the version", "quodrel-paths", {"--version"}},
        {"a satisfiable answer (status 10 otherwise)", "quodrel-sat", {kExamples + "/small.cnf"}},
        {"a model of 20000 variables", "quodrel-sat", {big}},
        {"the encoder's summary line", "quodrel-encode", {"-grid=3", dir.file("g3")}},
        {"a few cubes", "quodrel-split", {"-parts=4", grid, gridMap}},
        {"thousands of cubes", "quodrel-split", {"-parts=3000", grid, gridMap}},
        {"a sum", "quodrel-sum", {cubes, part}},
    };
    for (const Case& c : cases) {
        auto r = runOnFullDisk(c.tool, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        const std::string message = c.tool + ": standard output: " + kNoSpace + "\n";
        ASSERT_GE(r.err.size(), message.size()) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << c.name;
    }
}

TEST(OutputErrors, FilesOnAFullDiskAreNamedInTheMessage) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const std::string grid = kExamples + "/grid5.cnf", gridMap = kExamples + "/grid5.map";
    // The encoder writes PREFIX.cnf and PREFIX.map: each in turn is a link
    // to the full device.
    for (const char* full : {"cnf", "map"}) {
        TempDir out;
        const std::string file = out.file(std::string("g.") + full);
        ASSERT_EQ(symlink("/dev/full", file.c_str()), 0);
        auto r = runProgram(kTools + "/quodrel-encode", {"-grid=6", out.file("g")});
        EXPECT_EQ(r.status, 1) << full;
        EXPECT_EQ(r.err, "quodrel-encode: " + file + ": " + kNoSpace + "\n") << full;
        EXPECT_EQ(r.out, "") << full;
    }
    for (const char* parts : {"-parts=4", "-parts=3000"}) {
        auto r = runProgram(kTools + "/quodrel-split", {parts, grid, gridMap, "/dev/full"});
        EXPECT_EQ(r.status, 1) << parts;
        // The message ends standard error (the warning that the parts
        // multiply the frontier engine's work may stand before it).
        const std::string message = "quodrel-split: /dev/full: " + kNoSpace + "\n";
        ASSERT_GE(r.err.size(), message.size()) << parts;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << parts;
    }
}
