// Values the tools used to take silently for "not given" or for a default
// (a negative vertex, an empty list, a memory limit of 0, "-" as an output
// prefix, a word that looks like an option) are refused with a message that
// names the program and the option, and status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kTools = QUODREL_TOOLS_DIR;

}  // namespace

TEST(BadValues, AreRefusedWithAMessageNamingTheOption) {
    TempDir dir;
    const std::string g = dir.file("g");
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string emptyList = "=: the list is empty (leave the option out for no such constraint)\n";
    const Case cases[] = {
        {"quodrel-paths", {"-grid=3", "-source=-1"},
         "quodrel-paths: option -source=-1: value -1 is too small (range [0 .. imax])\n"},
        {"quodrel-paths", {"-grid=3", "-target=-7"},
         "quodrel-paths: option -target=-7: value -7 is too small (range [0 .. imax])\n"},
        {"quodrel-paths", {"-grid=3", "-targets="},
         "quodrel-paths: option -targets=: the list is empty (give T,T,... or leave the option out)\n"},
        {"quodrel-paths", {"-grid=3", "-mem-lim=0"},
         "quodrel-paths: option -mem-lim=0: value 0 is too small (range [1 .. imax])\n"},
        {"quodrel-paths", {"-grid=3", "-cs=0"}, "quodrel-paths: option -cs=0: value 0 is too small (range [1 .. imax])\n"},
        {"quodrel-paths", {"-grid=3", "-avoid="}, "quodrel-paths: option -avoid" + emptyList},
        {"quodrel-paths", {"-grid=3", "-at-most="}, "quodrel-paths: option -at-most" + emptyList},
        {"quodrel-paths", {"-grid=3", "-frobnicate"}, "quodrel-paths: unknown option \"-frobnicate\"; use --help\n"},
        {"quodrel-encode", {"-grid=3", "-source=-1", g},
         "quodrel-encode: option -source=-1: value -1 is too small (range [0 .. imax])\n"},
        {"quodrel-encode", {"-grid=3", "-use-arcs=", g}, "quodrel-encode: option -use-arcs" + emptyList},
        {"quodrel-encode", {"-grid=3", ""},
         "quodrel-encode: the output prefix is empty; give a prefix P to write P.cnf and P.map\n"},
        {"quodrel-sum", {"-foo", "cubes.txt", "out"}, "quodrel-sum: unknown option \"-foo\"; use --help\n"},
        {"quodrel-sum", {"cubes.txt", "-foo"}, "quodrel-sum: unknown option \"-foo\"; use --help\n"},
        {"quodrel-split", {"-parts=0", "g.cnf", "g.map"},
         "quodrel-split: option -parts=0: value 0 is too small (range [1 .. 100000000])\n"},
        {"quodrel-split", {"-", "g.map"},
         "quodrel-split: the CNF and the map are read from files: '-' (standard input) is not one\n"},
    };
    for (const Case& c : cases) {
        auto r = runProgram(kTools + "/" + c.tool, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
}

// "-" as the output prefix would have written files named after standard
// input; the CNF and the map cannot share standard output, so it is refused
// and nothing is written.
TEST(BadValues, EncoderRefusesStandardOutputAsItsPrefix) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-grid=3", "-"}, std::vector<std::string>{"-", "-"}}) {
        std::vector<std::string> shellArgs{"-c", "cd \"$0\" && exec \"$@\" < /dev/null", dir.path(),
                                           kTools + "/quodrel-encode"};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        auto r = runProgram("/bin/sh", shellArgs);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err,
                  "quodrel-encode: output prefix '-': the CNF and the map are two files and cannot both go to "
                  "standard output; give a prefix P to write P.cnf and P.map\n")
            << args[0];
        EXPECT_EQ(r.out, "");
        auto listing = runProgram("/bin/ls", {"-A", dir.path()});
        EXPECT_EQ(listing.out, "") << args[0];
    }
}

// quodrel-split writes one file, so "-" for it is standard output, as no
// cubes file is.
TEST(BadValues, SplitTakesADashForStandardOutput) {
    const std::string examples = std::string(QUODREL_SOURCE_DIR) + "/examples";
    const std::vector<std::string> instance{"-parts=5", examples + "/grid5.cnf", examples + "/grid5.map"};
    std::vector<std::string> dash = instance;
    dash.push_back("-");
    auto plain = runProgram(kTools + "/quodrel-split", instance), r = runProgram(kTools + "/quodrel-split", dash);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(testsupport::lines(r.out).size(), 5u);
}
