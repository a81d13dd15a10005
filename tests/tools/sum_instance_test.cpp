// quodrel-sum adds only parts of one instance: every run names its instance
// ("c o instance CNFHASH MAPHASH"), and two instances can share their cubes
// (a graph and the same graph with a side constraint), so the cubes alone do
// not tell. Runs without the line (older outputs) are summed with a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kTools = QUODREL_TOOLS_DIR;
const std::string kSum = kTools + "/quodrel-sum";
const std::string kA = "0123456789abcdef fedcba9876543210", kB = "1111111111111111 fedcba9876543210";

// One finished run, as quodrel prints it; an empty `instance` leaves the
// instance line out.
std::string run(const std::string& instance, const std::string& cube, int count) {
    return "c o Quodrel-0.1\nc o Reading from the files ...\n" +
           (instance.empty() ? std::string() : "c o instance " + instance + "\n") + "c o Cube: " + cube +
           "\nc o Counting starts ...\nc complete path count " + std::to_string(count) +
           "\nc o \nc o CPU time    = 0.01 s\n";
}

}  // namespace

TEST(SumInstance, OnlyPartsOfOneInstanceAreAdded) {
    struct Case {
        const char* name;
        std::vector<std::string> outputs;  // files #1, #2, ... for the cubes "1", "-1"
        int status;
        std::string out;
        std::string err;  // "#N" stands for output file N
    };
    const std::string complete = "c o parts 2: 2 complete, 0 incomplete, 0 without result\nc complete path count 7\n";
    const Case cases[] = {
        {"one instance", {run(kA, "1", 3), run(kA, "-1", 4)}, 0, complete, ""},
        {"two instances with the same cubes",
         {run(kA, "1", 3), run(kB, "-1", 4)},
         1,
         "",
         "quodrel-sum: #2:3: instance " + kB + ", but #1:3 counted instance " + kA +
             ": the parts of different instances do not add up\n"},
        {"two instances in one file of grouped runs",
         {run(kB, "1", 3) + run(kA, "-1", 4)},
         1,
         "",
         "quodrel-sum: #1:11: instance " + kA + ", but #1:3 counted instance " + kB +
             ": the parts of different instances do not add up\n"},
        {"an older output without the line is summed with a warning",
         {run("", "1", 3), run(kA, "-1", 4)},
         0,
         complete,
         "quodrel-sum: #1:3: a run without a 'c o instance' line (an older quodrel's output): not checked to be "
         "of the instance of the other parts\n"},
        {"the line of one run is not taken for the next run's",
         {run(kB, "1", 3) + run("", "-1", 4)},
         0,
         complete,
         "quodrel-sum: #1:11: a run without a 'c o instance' line (an older quodrel's output): not checked to be "
         "of the instance of the other parts\n"},
        {"a damaged instance line",
         {run("0123456789abcdef", "1", 3), run(kA, "-1", 4)},
         1,
         "",
         "quodrel-sum: #1:3: '0123456789abcdef' is not an instance fingerprint (CNFHASH MAPHASH)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args{dir.write("cubes.txt", "1\n-1\n")};
        for (size_t i = 0; i < c.outputs.size(); i++)
            args.push_back(dir.write("part" + std::to_string(i + 1) + ".out", c.outputs[i]));
        std::string err;
        for (size_t i = 0; i < c.err.size(); i++)
            if (c.err[i] == '#')
                err += args[static_cast<size_t>(c.err[++i] - '0')];
            else
                err += c.err[i];
        auto r = runProgram(kSum, args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, err) << c.name;
    }
}

// The user's case: grid 5 split in 4, two parts counted on the grid with
// -visit=13, whose cubes are the same.
TEST(SumInstance, PartsOfAConstrainedInstanceAreRefused) {
    TempDir dir;
    const std::string g = dir.file("g"), v = dir.file("v"), cubes = dir.file("cubes.txt");
    ASSERT_EQ(runProgram(kTools + "/quodrel-encode", {"-grid=5", g}).status, 0);
    ASSERT_EQ(runProgram(kTools + "/quodrel-encode", {"-grid=5", "-visit=13", v}).status, 0);
    ASSERT_EQ(runProgram(kTools + "/quodrel-split", {"-parts=4", g + ".cnf", g + ".map", cubes}).status, 0);
    std::vector<std::string> args{cubes};
    std::vector<std::string> instances;
    for (int i = 1; i <= 4; i++) {
        const std::string& base = i <= 2 ? g : v;
        auto r = runProgram(QUODREL_BIN,
                            {"-cubes=" + cubes, "-cube-index=" + std::to_string(i), base + ".cnf", base + ".map"});
        ASSERT_EQ(r.status, 0) << r.err;
        args.push_back(dir.write("part" + std::to_string(i) + ".out", r.out));
        size_t at = r.out.find("c o instance ");
        ASSERT_NE(at, std::string::npos);
        instances.push_back(r.out.substr(at + 13, 33));
    }
    ASSERT_NE(instances[0], instances[2]);
    auto r = runProgram(kSum, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(args[3] + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(args[1] + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("instance " + instances[2] + ", but "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("counted instance " + instances[0]), std::string::npos) << r.err;
    // The parts of the grid alone still add up to its 8512 paths once the
    // other two are counted on it.
    for (int i = 3; i <= 4; i++) {
        auto part = runProgram(QUODREL_BIN, {"-cubes=" + cubes, "-cube-index=" + std::to_string(i), g + ".cnf",
                                             g + ".map"});
        args[static_cast<size_t>(i)] = dir.write("part" + std::to_string(i) + ".out", part.out);
    }
    r = runProgram(kSum, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "c o parts 4: 4 complete, 0 incomplete, 0 without result\nc complete path count 8512\n");
}
