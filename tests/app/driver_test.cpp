// The driver through the binary: the lines it owns, file-open failures,
// verbosity, extra arguments, and signals while the input is being read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/Run.h"

using testsupport::lines;
using testsupport::runProgram;

namespace {

const std::string kData = QUODREL_TEST_DATA;
const std::string kCnf = kData + "/readers/path3.cnf";
const std::string kMap = kData + "/readers/path3.map";
const std::string kFpu = "c o WARNING: for repeatability, setting FPU to use double precision\n";
const std::string kBanner = "c o Quodrel-0.1\n";
const std::string kReading = "c o Reading from the files ...\n";

// Fewer than two files: the usage line on standard error and status 1.
TEST(Driver, MissingFilesPrintTheUsageLine) {
    const std::string usage =
        std::string("c USAGE: ") + QUODREL_BIN + " [options] <input-CNFfile> <input-GraphMapfile>\n";
    for (std::vector<std::string> args : {std::vector<std::string>{}, {kCnf}}) {
        auto r = runProgram(QUODREL_BIN, args);
        SCOPED_TRACE(args.size());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kFpu);
        EXPECT_EQ(r.err, usage);
    }
}

// The file that failed and the system's reason, in the one style.
TEST(Driver, ReportsFilesThatCannotBeOpened) {
    testsupport::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string failed;
    } cases[] = {{{dir.file("missing.cnf"), kMap}, dir.file("missing.cnf")},
                 {{kCnf, dir.file("missing.map")}, dir.file("missing.map")},
                 {{kCnf, dir.path() + "/none"}, dir.path() + "/none"}};
    for (const Case& c : cases) {
        auto r = runProgram(QUODREL_BIN, c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kFpu + kBanner + kReading);
        EXPECT_EQ(r.err, "quodrel: " + c.failed + ": No such file or directory\n");
    }
}

// The lines of a run that the driver owns, whatever the counter prints in
// between: the opening lines, the reading and simplification blocks, the
// result line after "c o [Result]", and the closing time and memory lines.
TEST(Driver, FramesARunWithItsOwnLines) {
    auto r = runProgram(QUODREL_BIN, {kCnf, kMap});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> l = lines(r.out);
    ASSERT_GE(l.size(), 17u) << r.out;
    EXPECT_EQ(l[0] + "\n", kFpu);
    EXPECT_EQ(l[1] + "\n", kBanner);
    EXPECT_EQ(l[2] + "\n", kReading);
    EXPECT_EQ(l[3], "c o Graph Stat[original]: 3 nodes, 2 edges, maxpathlen=5");
    EXPECT_TRUE(std::regex_match(l[4], std::regex("c o instance [0-9a-f]{16} [0-9a-f]{16}"))) << l[4];
    EXPECT_EQ(l[5], "c o Reading finished.");
    EXPECT_TRUE(std::regex_match(l[6], std::regex("c o Elapsed time [0-9]+\\.[0-9]{2} s"))) << l[6];
    EXPECT_EQ(l[7], "c o");
    // The map declares no plain path encoding: the recognition's block.
    EXPECT_EQ(l[8], "c o Recognition starts...");
    EXPECT_EQ(l[9].rfind("c o Recognition finished: ", 0), 0u) << l[9];
    EXPECT_TRUE(std::regex_match(l[10], std::regex("c o Elapsed time [0-9]+\\.[0-9]{2} s"))) << l[10];
    EXPECT_EQ(l[11], "c o");
    EXPECT_EQ(l[12], "c o Simplification starts...");

    auto at = std::find(l.begin(), l.end(), "c o [Result]");
    ASSERT_NE(at, l.end()) << r.out;
    ASSERT_NE(at + 1, l.end());
    EXPECT_TRUE(std::regex_match(*(at + 1), std::regex("c (complete|incomplete) path count (0|[1-9][0-9]*)")))
        << *(at + 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "c o [Result]"), 1);

    size_t n = l.size();
    bool memoryLine = std::regex_match(l[n - 1], std::regex("c o Memory used = [0-9]+\\.[0-9]{2} MB"));
    size_t cpu = memoryLine ? n - 3 : n - 2;
    EXPECT_EQ(l[cpu - 1], "c o ");
    EXPECT_TRUE(std::regex_match(l[cpu], std::regex("c o CPU time    = [0-9]+\\.[0-9]{2} s"))) << l[cpu];
    EXPECT_TRUE(std::regex_match(l[cpu + 1], std::regex("c o Real time   = [0-9]+\\.[0-9]{2} s"))) << l[cpu + 1];
}

TEST(Driver, VerbosityZeroHidesOnlyTheBanner) {
    auto quiet = runProgram(QUODREL_BIN, {"-verb=0", kCnf, kMap});
    auto loud = runProgram(QUODREL_BIN, {kCnf, kMap});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("Quodrel-0.1"), std::string::npos);
    EXPECT_EQ(quiet.out.compare(0, kFpu.size() + kReading.size(), kFpu + kReading), 0) << quiet.out;
    // Apart from the banner the same lines, time figures aside.
    auto shape = [](const std::string& out) {
        std::vector<std::string> v;
        for (const std::string& l : lines(out))
            if (l != "c o Quodrel-0.1") v.push_back(std::regex_replace(l, std::regex("[0-9]+\\.[0-9]+"), "T"));
        return v;
    };
    EXPECT_EQ(shape(quiet.out), shape(loud.out));
}

TEST(Driver, IgnoresFileArgumentsAfterTheSecond) {
    auto r = runProgram(QUODREL_BIN, {kCnf, kMap, "/nonexistent/third", "fourth"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c o Graph Stat[original]: 3 nodes, 2 edges, maxpathlen=5\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST(Driver, LimitsAtTheirMaximumChangeNothing) {
    auto r = runProgram(QUODREL_BIN, {"-cpu-lim=2147483647", "-mem-lim=2147483647", kCnf, kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("WARNING! Could not set"), std::string::npos);
}

// A signal while the CNF file is still being read: the file is a FIFO whose
// writer (this test) sends part of a clause and then waits, so the reader
// blocks inside loadCNF.
TEST(Driver, SignalWhileReadingEndsTheRunWithStatus1) {
    for (int sig : {SIGINT, SIGTERM}) {
        testsupport::TempDir dir;
        std::string fifo = dir.file("cnf.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never closes
        ASSERT_GE(fd, 0);
        const char part[] = "p cnf 3 2\n1 -2";
        ASSERT_EQ(write(fd, part, sizeof(part) - 1), static_cast<ssize_t>(sizeof(part) - 1));

        testsupport::RunOptions opt;
        opt.signalToSend = sig;
        opt.signalWhenSeen = "c o Reading from the files ...";
        opt.signalAfterSeconds = 0.3;
        opt.timeoutSeconds = 30;
        auto r = runProgram(QUODREL_BIN, {fifo, kMap}, opt);
        close(fd);

        SCOPED_TRACE("signal " + std::to_string(sig));
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> l = lines(r.out);
        ASSERT_EQ(l.size(), 6u) << r.out;
        EXPECT_EQ(l[0] + "\n", kFpu);
        EXPECT_EQ(l[1] + "\n", kBanner);
        EXPECT_EQ(l[2] + "\n", kReading);
        EXPECT_EQ(l[3], "c o");
        EXPECT_EQ(l[4], "c o *** INTERRUPTED by signal " + std::to_string(sig) + " ***");
        EXPECT_TRUE(std::regex_match(l[5], std::regex("c o Elapsed time [0-9]+\\.[0-9]{2} s"))) << l[5];
        EXPECT_EQ(r.out.find("path count"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
