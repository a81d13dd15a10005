// quodrel-sum on hand-written outputs: which runs count as complete, how
// parts without a complete count are named, and which inputs it refuses.
#include <gtest/gtest.h>

#include "support/Run.h"

using testsupport::runProgram;

namespace {

const std::string kSum = std::string(QUODREL_TOOLS_DIR) + "/quodrel-sum";

// A count is taken as complete only when these statistics follow it: the case whose result line
// stands without them expects its cube to be reported as without result.
const std::string kStats = "c o \nc o CPU time    = 0.01 s\nc o Real time   = 0.01 s\n";

// Every run names its instance; here they are all of one.
const std::string kInstance = "c o instance 0123456789abcdef fedcba9876543210\n";

// One run's output; a result line is followed by the statistics quodrel
// prints after it, as a finished run writes them.
std::string run(const std::string& cube, const std::string& result) {
    return "c o Quodrel-0.1\n" + kInstance + "c o Cube: " + cube + "\nc o Counting starts ...\n" + result +
           (result.empty() ? "" : kStats);
}

// One row of the table: the contents of the cubes file and the output files, and what quodrel-sum
// must answer. Status 0 means every cube has a complete count, 2 that some part is interrupted or
// without result, and 1 that the input is refused.
struct SumCase {
    const char* name;
    // The position of a line in this text is the part number that the messages and the redo list
    // use.
    std::string cubes;
    std::vector<std::string> outputs;  // one file each
    int status;
    std::string out;  // expected standard output (status 0 and 2)
    std::string err;  // expected standard error; "@" stands for the cubes file, "#N" for output N
};

// Fills in the paths, known only once the temporary files are written. With files {out1, out2},
// "#2:3" becomes the path of out2 followed by ":3". An expected text can therefore hold no literal
// "@" or "#".
std::string expand(const std::string& s, const std::string& cubes, const std::vector<std::string>& files) {
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '@') {
            r += cubes;
        } else if (s[i] == '#') {
            // The digit after "#" is consumed here; '2' - '1' picks files[1]. It must be a single
            // digit naming an output that the case has, since the index is not checked.
            r += files[static_cast<size_t>(s[++i] - '1')];
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

TEST(PartitionSum, CompleteOnlyWhenEveryCubeHasACompleteCount) {
    // Thirty digits do not fit in 64 bits, so the sum ending in 895 comes out right only with
    // big-number addition of this count, 5 and 0.
    const std::string big = "123456789012345678901234567890";
    // In the interrupted case the total 12 is 9 + 3: the complete rerun of cube 1 replaces its 4,
    // cube -1,2 gives the 3 it had reached, and the other two cubes add nothing. The first case
    // also writes cube 1,2 as "2 1", so the order of literals in a cube must not matter.
    const SumCase cases[] = {
        {"all complete, big numbers, one file holding two runs",
         "1,-2\n-1\n1,2\n",
         {run("1 -2", "c complete path count " + big + "\n") + run("-1", "c complete path count 5\n"),
          run("2 1", "c complete path count 0\n")},
         0,
         "c o parts 3: 3 complete, 0 incomplete, 0 without result\nc complete path count 123456789012345678901234567895\n",
         ""},
        {"the empty cube",
         "\n",
         {run("", "c complete path count 7\n")},
         0,
         "c o parts 1: 1 complete, 0 incomplete, 0 without result\nc complete path count 7\n",
         ""},
        {"interrupted, killed and missing parts; a rerun replaces an interrupted run",
         "1\n-1,2\n-1,-2\n-3\n",
         {run("1", "c incomplete path count 4\n") + run("1", "c complete path count 9\n"),
          run("-1 2", "c incomplete path count 3\n"), run("-1 -2", "")},
         2,
         "c o parts 4: 1 complete, 1 incomplete, 2 without result\nc o redo: 2,3,4\nc incomplete path count 12\n",
         "quodrel-sum: @:2: cube -1,2: interrupted run (#2:3 counted 3 so far)\n"
         "quodrel-sum: @:3: cube -1,-2: no result (not run, failed or killed)\n"
         "quodrel-sum: @:4: cube -3: no result (not run, failed or killed)\n"},
        {"a result line before any cube line belongs to no part",
         "1\n",
         {"c complete path count 5\n"},
         2,
         "c o parts 1: 0 complete, 0 incomplete, 1 without result\nc o redo: 1\nc incomplete path count 0\n",
         "quodrel-sum: #1: no cube run in this file\n"
         "quodrel-sum: @:1: cube 1: no result (not run, failed or killed)\n"},
        {"two complete runs of a cube disagree",
         "1\n",
         {run("1", "c complete path count 5\n"), run("1", "c complete path count 6\n")},
         1, "", "quodrel-sum: #2:3: cube 1 counted 6, but #1:3 counted 5\n"},
        {"an output of a cube that is not in the file", "1\n-1\n", {run("2", "c complete path count 5\n")}, 1, "",
         "quodrel-sum: #1:3: cube 2 is not in @ (outputs of another split?)\n"},
        {"the same cube twice", "1,-2\n-2,1\n", {}, 1, "",
         "quodrel-sum: @:2: the same cube as line 1; the cubes do not partition the paths\n"},
        {"a malformed cube", "1\nx\n", {}, 1, "", "quodrel-sum: @:2: 'x' is not a literal\n"},
        {"a malformed count", "1\n", {run("1", "c complete path count 12a\n")}, 1, "",
         "quodrel-sum: #1:5: '12a' is not a count\n"},
        // A killed job or a full disk cuts the output anywhere: "23" of 2362.
        {"a result line cut short at the end of the file",
         "1\n-1\n",
         {run("1", "c complete path count 5\n"), "c o Quodrel-0.1\n" + kInstance + "c o Cube: -1\nc complete path count 23"},
         2,
         "c o parts 2: 1 complete, 0 incomplete, 1 without result\nc o redo: 2\nc incomplete path count 5\n",
         "quodrel-sum: @:2: cube -1: no result (not run, failed or killed)\n"},
        {"a result line without the statistics after it",
         "1\n-1\n",
         {run("1", "c complete path count 5\n"), "c o Quodrel-0.1\n" + kInstance + "c o Cube: -1\nc complete path count 2362\n"},
         2,
         "c o parts 2: 1 complete, 0 incomplete, 1 without result\nc o redo: 2\nc incomplete path count 5\n",
         "quodrel-sum: @:2: cube -1: no result (not run, failed or killed)\n"},
        // A blank line is the empty cube, every path: beside other cubes it
        // would count them twice.
        {"a blank line beside other cubes", "1\n\n-1\n", {}, 1, "",
         "quodrel-sum: @:2: a blank line is the empty cube (every path) and may only stand alone in a cubes file\n"},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string cubes = dir.write("cubes.txt", c.cubes);
        // `args` starts with the cubes file, whereas `files` holds the outputs alone, so that "#1"
        // in an expected text maps to index 0.
        std::vector<std::string> args = {cubes}, files;
        for (size_t i = 0; i < c.outputs.size(); i++) {
            files.push_back(dir.write("out" + std::to_string(i + 1), c.outputs[i]));
            args.push_back(files.back());
        }
        // With the cubes file as its only argument the program prints its usage text and stops, so
        // a case without outputs passes an empty file to reach the check it is about.
        if (c.outputs.empty()) args.push_back(dir.write("none", ""));
        auto r = runProgram(kSum, args);
        EXPECT_EQ(r.status, c.status);
        // For refused input only the status and the error text are compared.
        if (c.status != 1) {
            EXPECT_EQ(r.out, c.out);
        }
        std::string err = r.err;
        if (c.outputs.empty()) {
            // the placeholder output file holds no run
            const std::string note = "quodrel-sum: " + dir.file("none") + ": no cube run in this file\n";
            // The note about the placeholder is cut only when it comes first, so the rows need not
            // mention it. A run refused before the outputs are read has no such note, and its
            // error text stays whole.
            if (err.compare(0, note.size(), note) == 0) err = err.substr(note.size());
        }
        // The whole text must match, so an extra warning fails the case as much as a missing one.
        EXPECT_EQ(err, expand(c.err, cubes, files));
    }
}

TEST(PartitionSum, MissingArgumentsOrFilesFail) {
    testsupport::TempDir dir;
    // The cubes file does not exist yet, but the missing output argument is what gets reported.
    auto usage = runProgram(kSum, {dir.file("cubes.txt")});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find("USAGE: "), std::string::npos);
    // The second argument is a directory, yet the only message expected is the one about the cubes
    // file.
    auto missing = runProgram(kSum, {dir.file("cubes.txt"), dir.path()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quodrel-sum: " + dir.file("cubes.txt") + ": cannot open the cubes file\n");
    // A file of zero bytes holds no cube at all, unlike the single blank line in the table above,
    // which is the empty cube.
    auto empty = runProgram(kSum, {dir.write("cubes.txt", ""), dir.path()});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "quodrel-sum: " + dir.file("cubes.txt") + ": no cubes\n");
}
