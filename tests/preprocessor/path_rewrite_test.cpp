// Simplification for a path count: an arc that no counted path can use is
// false, not dropped with its clauses (a unit forcing it leaves no path), and
// a graph variable that the input mentions stays an arc when simplification
// removes its clauses (only one the input never mentions doubles the count).
// Each instance is counted by the program under the option sets that change
// the path from the formula to the count, and its simplified pair
// (-ppout/-mapout) is counted again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

namespace {

using testsupport::runProgram;
using testsupport::TempDir;

const std::vector<std::vector<std::string>> kOptionSets = {
    {}, {"-key=visited"}, {"-engine=search"}, {"-bj"}, {"-no-cc"}, {"-no-pp_ve", "-no-pp_ee", "-no-pp_cs"},
};

std::string countOf(const testsupport::RunResult& r) {
    const std::string prefix = "c complete path count ";
    for (const std::string& l : testsupport::lines(r.out))
        if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return "no count (status " + std::to_string(r.status) + "): " + r.err;
}

struct Case {
    const char* name;
    const char* cnf;
    const char* map;
    const char* count;
};

// Vertices and variables as in the files (1-based).
const Case kCases[] = {
    // 1 -> 2 -> 3 -> 4 forced by a chain of implications; the arc 5 -> 6,
    // which no path from 1 reaches, forced by one more.
    {"forced arc out of reach, implied", "p cnf 4 4\n1 0\n-1 2 0\n-2 3 0\n4 -3 0\n",
     "p map 6 4\n1 1 2\n2 2 3\n3 3 4\n4 5 6\nt 1 4\nl 5\n", "0"},
    {"forced arc out of reach, a unit", "p cnf 4 4\n1 0\n-1 2 0\n-2 3 0\n4 0\n",
     "p map 6 4\n1 1 2\n2 2 3\n3 3 4\n4 5 6\nt 1 4\nl 5\n", "0"},
    {"forced self-loop at the source", "p cnf 1 1\n1 0\n", "p map 4 1\n1 2 2\nt 2 4\nl 4\n", "0"},
    // Arc 1 -> 2 forced, arc 3 -> 2 forced: both enter vertex 2.
    {"two forced arcs into one vertex", "p cnf 3 3\n1 0\n2 0\n-3 3 0\n", "p map 3 3\n1 1 2\n2 3 2\n3 1 3\nt 1 2\nl 3\n",
     "0"},
    // Arc 3 -> 4 forced, reachable only through 1 -> 2 -> 3: every counted
    // path passes it; 1 -> 5 leads elsewhere (arcs 1, 2, 4 are mentioned by a
    // clause that an auxiliary satisfies).
    {"forced chain away from the source", "p cnf 5 2\n3 0\n5 1 2 4 0\n",
     "p map 5 4\n1 1 2\n2 2 3\n3 3 4\n4 1 5\nt 1 4\nl 4\n", "1"},
    // The arc 1 -> 2 out of reach of the source 3; its only clause goes with
    // the auxiliary 2, which elimination removes. Only the empty path counts.
    {"unreachable arc, pure auxiliary", "p cnf 2 1\n2 -1 0\n", "p map 7 1\n1 1 2\nt 3 1\nl 7\n", "1"},
    // Arc 1 -> 2 forced; arc 1 -> 3 is mentioned only by a clause that the
    // unit on the auxiliary 3 satisfies: it is an arc, not a free variable.
    {"arc freed by a satisfied clause", "p cnf 3 3\n3 0\n3 2 0\n1 0\n", "p map 3 2\n1 1 2\n2 1 3\nt 1 2\nl 2\n", "1"},
    // Arc 2 (1 -> 3) is freed as above; the count needs the search: 1 -> 2 and
    // 1 -> 2 -> 3 (clause "1 3" keeps the empty path and 1 -> 3 out).
    {"freed arc that the search decides", "p cnf 4 3\n4 0\n4 2 0\n1 3 0\n",
     "p map 3 3\n1 1 2\n2 1 3\n3 2 3\nt 1 3\nl 3\n", "2"},
    // Variable 2 (arc 1 -> 3) is in no clause of the input: free, a factor 2.
    {"arc the input never mentions", "p cnf 2 1\n1 0\n", "p map 3 2\n1 1 2\n2 1 3\nt 1 2\nl 2\n", "2"},
    // A tautology mentions variable 2: an arc, which the path 1 -> 2 leaves false.
    {"arc mentioned by a tautology only", "p cnf 2 2\n1 0\n2 -2 0\n", "p map 3 2\n1 1 2\n2 1 3\nt 1 2\nl 2\n", "1"},
};

TEST(PathRewrite, CountsTheSimplePathsUnderEveryOptionSet) {
    TempDir dir;
    for (const Case& c : kCases) {
        const std::string cnf = dir.write("c.cnf", c.cnf), map = dir.write("c.map", c.map);
        for (const auto& options : kOptionSets) {
            std::vector<std::string> args = options;
            args.push_back(cnf);
            args.push_back(map);
            const auto r = runProgram(QUODREL_BIN, args);
            std::string shown;
            for (const std::string& o : options) shown += o + " ";
            EXPECT_EQ(countOf(r), c.count) << c.name << " with " << shown;
        }
    }
}

// The simplified pair counts like the original; a kept arc that no clause
// mentions any more is written in a tautology, so the re-count does not take
// it for a free variable.
TEST(PathRewrite, TheSimplifiedPairCountsLikeTheOriginal) {
    TempDir dir;
    for (const Case& c : kCases) {
        const std::string cnf = dir.write("c.cnf", c.cnf), map = dir.write("c.map", c.map);
        const std::string ppCnf = dir.file("pp.cnf"), ppMap = dir.file("pp.map");
        std::remove(ppCnf.c_str());
        std::remove(ppMap.c_str());
        const auto first = runProgram(QUODREL_BIN, {"-engine=search", "-ppout=" + ppCnf, "-mapout=" + ppMap, cnf, map});
        EXPECT_EQ(countOf(first), c.count) << c.name;
        if (first.out.find("outputing simplified graph map...done") == std::string::npos) continue;
        EXPECT_EQ(countOf(runProgram(QUODREL_BIN, {ppCnf, ppMap})), c.count) << c.name << "\n"
                                                                            << testsupport::readFile(ppCnf)
                                                                            << testsupport::readFile(ppMap);
    }
}

TEST(PathRewrite, AKeptArcIsWrittenInATautology) {
    TempDir dir;
    const std::string cnf = dir.write("k.cnf", "p cnf 4 3\n4 0\n4 2 0\n1 3 0\n");
    const std::string map = dir.write("k.map", "p map 3 3\n1 1 2\n2 1 3\n3 2 3\nt 1 3\nl 3\n");
    const auto r = runProgram(QUODREL_BIN, {"-engine=search", "-ppout=" + dir.file("pp.cnf"), cnf, map});
    EXPECT_EQ(countOf(r), "2");
    EXPECT_EQ(testsupport::readFile(dir.file("pp.cnf")), "c free vars: 0\np cnf 3 2\nc p show 1 2 3 0\n1 3 0\n2 -2 0\n");
}

}  // namespace
