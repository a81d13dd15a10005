// Unusual and malformed input through the real binaries, one small fixture
// per case (tests/data/safety): what was once a silent wrong count or a lost
// output file. Each case checks the status, standard error and, where the
// run counts, the count; counts of path encodings are compared with a
// brute-force count of the map's graph (with the edges the case's extra
// clauses forbid removed).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/BruteForcePaths.h"
#include "support/Run.h"

using testsupport::runProgram;

namespace {

const std::string kData = std::string(QUODREL_TEST_DATA) + "/safety/";
const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples/";
const std::string kTool = std::string(QUODREL_TOOLS_DIR) + "/quodrel-sat";

std::string fixture(const std::string& name) {
    return name.rfind("examples/", 0) == 0 ? kExamples + name.substr(9) : kData + name;
}

// The graph, source, target and bound of a map file, read independently of
// the reader under test; `bound` stays 0 (no bound) without an "l" line.
struct MapGraph {
    testsupport::BruteGraph g;
    std::vector<int> arcVar;  // the variable of each arc
    int source = 0, target = 0, bound = 0;
};

MapGraph readMapGraph(const std::string& path) {
    MapGraph m;
    std::istringstream in(testsupport::readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string first;
        if (!(w >> first) || first[0] == 'c' || first[0] == 's') continue;
        if (first == "p") {
            std::string kind;
            w >> kind >> m.g.nVertices;
        } else if (first[0] == 't') {
            w >> m.source >> m.target;
            m.source--;
            m.target--;
        } else if (first[0] == 'l') {
            w >> m.bound;
        } else {
            int a = 0, b = 0;
            w >> a >> b;
            m.g.arcs.push_back({a - 1, b - 1});
            m.arcVar.push_back(std::stoi(first));
        }
    }
    return m;
}

// Paths of the map's graph without the arcs of the `forbidden` variables.
std::string bruteCount(const std::string& mapPath, const std::vector<int>& forbidden) {
    MapGraph m = readMapGraph(mapPath);
    // Only the vertices that the arcs and endpoints use matter to a path.
    int used = std::max(m.source, m.target) + 1;
    testsupport::BruteGraph g;
    for (size_t i = 0; i < m.g.arcs.size(); i++) {
        if (std::find(forbidden.begin(), forbidden.end(), m.arcVar[i]) != forbidden.end()) continue;
        g.arcs.push_back(m.g.arcs[i]);
        used = std::max(used, std::max(m.g.arcs[i].first, m.g.arcs[i].second) + 1);
    }
    g.nVertices = used;
    return testsupport::bruteForceSourceTarget(g, m.source, m.target, m.bound).get_str();
}

std::string countLine(const std::string& out) {
    size_t at = out.find("c complete path count ");
    if (at == std::string::npos) return "";
    return out.substr(at + 22, out.find('\n', at) - at - 22);
}

std::string statLine(const std::string& out) {
    size_t at = out.find("c o Graph Stat[original]: ");
    if (at == std::string::npos) return "";
    return out.substr(at + 26, out.find('\n', at) - at - 26);
}

const int kNoBrute = -1;

struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string cnf, map;
    int status;
    std::string err;    // "CNF@" and "MAP@" stand for the two files' paths
    std::string count;  // "" when the run must not print one
    std::string stat;   // the original graph statistics after "c o Graph Stat[original]: ", "" for none
    // Brute force: the count must be `bruteFactor` times the brute-force count
    // with the arcs of `forbidden` removed (kNoBrute: not a path encoding).
    int bruteFactor;
    std::vector<int> forbidden;
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(fixture(c.cnf));
    args.push_back(fixture(c.map));
    auto r = runProgram(QUODREL_BIN, args);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::string err = c.err;
    for (const auto& name :
         {std::make_pair(std::string("CNF@"), fixture(c.cnf)), std::make_pair(std::string("MAP@"), fixture(c.map))})
        for (size_t at = err.find(name.first); at != std::string::npos; at = err.find(name.first, at))
            err.replace(at, name.first.size(), name.second);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(countLine(r.out), c.count) << r.out;
    EXPECT_EQ(statLine(r.out), c.stat);
    if (c.bruteFactor != kNoBrute && !c.count.empty()) {
        mpz_class brute(bruteCount(fixture(c.map), c.forbidden));
        EXPECT_EQ(c.count, mpz_class(brute * c.bruteFactor).get_str()) << "brute force: " << brute;
    }
}

const std::string kSmallStat = "6 nodes, 12 edges, maxpathlen=5";

TEST(InputSafety, FilesWrittenByOtherToolsOrByHandCountRightOrAreRefused) {
    const Case cases[] = {
        // Every clause of a line counts.
        {"whole formula on one line", {}, "small-one-line.cnf", "examples/small.map", 0, "", "12", kSmallStat, 1, {}},
        {"three units on one line close every way into the target",
         {},
         "small-no-way-in-on-one-line.cnf",
         "examples/small.map",
         0,
         "",
         "0",
         kSmallStat,
         1,
         {9, 10, 11}},
        {"unsatisfiable only through the second clause of a line",
         {},
         "unsat-two-clauses-on-a-line.cnf",
         "one-edge.map",
         0,
         "",
         "0",
         "2 nodes, 1 edges, maxpathlen=1",
         kNoBrute,
         {}},
        // A last clause without its 0 is a clause.
        {"last clause without 0",
         {},
         "small-last-clause-without-zero.cnf",
         "examples/small.map",
         0,
         "quodrel: CNF@:39: clause line ends without 0; the clause goes on at the next clause line\n",
         "8",
         kSmallStat,
         1,
         {9}},
        // No "l" line: at most n - 1 edges.
        {"map without an l line",
         {},
         "examples/grid4.cnf",
         "grid4-without-l.map",
         0,
         "",
         "184",
         "16 nodes, 48 edges, maxpathlen=15",
         1,
         {}},
        // One variable, one edge or vertex.
        {"variable of two edges",
         {},
         "path3.cnf",
         "variable-of-two-edges.map",
         1,
         "quodrel: MAP@:3: variable 1 already stands for the edge or vertex of line 2\n",
         "",
         "",
         kNoBrute,
         {}},
        {"vertex line reusing an edge's variable",
         {"-allpairs"},
         "path3-allpairs.cnf",
         "vertex-reuses-edge-variable.map",
         1,
         "quodrel: MAP@:5: variable 1 already stands for the edge or vertex of line 2\n",
         "",
         "",
         kNoBrute,
         {}},
        {"two vertex lines for one vertex",
         {"-allpairs"},
         "path3-allpairs.cnf",
         "vertex-named-twice.map",
         1,
         "quodrel: MAP@:5: vertex 1 already has the variable of line 4\n",
         "",
         "",
         kNoBrute,
         {}},
        // Header counts far beyond what the files use cost nothing and change nothing.
        {"huge headers in both files",
         {},
         "small-huge-header.cnf",
         "small-huge-header.map",
         0,
         "",
         "12",
         kSmallStat,
         1,
         {}},
        {"huge map header without an l line: the bound follows the vertices used",
         {},
         "small-huge-header.cnf",
         "small-huge-header-without-l.map",
         0,
         "",
         "12",
         kSmallStat,
         1,
         {}},
        {"an edge variable in no clause, under a huge header, is free",
         {},
         "small-huge-header.cnf",
         "small-free-edge-huge-header.map",
         0,
         "",
         "24",
         "6 nodes, 13 edges, maxpathlen=5",
         2,
         {25}},
        {"the same edge variable under a header that names it",
         {},
         "small-header-25.cnf",
         "small-free-edge-huge-header.map",
         0,
         "",
         "24",
         "6 nodes, 13 edges, maxpathlen=5",
         2,
         {25}},
        {"a sparse variable number far beyond the file",
         {},
         "sparse-variable.cnf",
         "one-edge.map",
         1,
         "quodrel: CNF@:2: variable 2000000000 lies far beyond the 2 literals read so far; variable "
         "numbers above 1048576 must be dense\n",
         "",
         "",
         kNoBrute,
         {}},
        // The reader's own message beside the specified line.
        {"token that is not a number",
         {},
         "not-a-number.cnf",
         "one-edge.map",
         1,
         "quodrel: CNF@:3: token \"x\" is not a number\n",
         "",
         "",
         kNoBrute,
         {}},
    };
    for (const Case& c : cases) check(c);
}

// An output file that cannot be written fails the run with its name and the
// system's reason; the count printed (if any) is the count of a plain run.
TEST(InputSafety, OutputFilesThatCannotBeWrittenFailTheRun) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("no-such-folder/out.cnf");
    const Case cases[] = {
        {"simplified CNF to a full device",
         {"-ppout=/dev/full"},
         "examples/small.cnf",
         "examples/small.map",
         1,
         "quodrel: /dev/full: No space left on device\n",
         "",
         kSmallStat,
         kNoBrute,
         {}},
        {"simplified CNF into a missing folder",
         {"-ppout=" + missing},
         "examples/small.cnf",
         "examples/small.map",
         1,
         "quodrel: " + missing + ": No such file or directory\n",
         "",
         kSmallStat,
         kNoBrute,
         {}},
        {"proof to a full device",
         {"-certified", "-certified-output=/dev/full"},
         "examples/small.cnf",
         "examples/small.map",
         1,
         "quodrel: /dev/full: No space left on device\n",
         "12",
         kSmallStat,
         1,
         {}},
    };
    for (const Case& c : cases) check(c);
}

TEST(InputSafety, QuodrelSatReportsALostProof) {
    testsupport::TempDir dir;
    std::string cnf = dir.write("unsat.cnf", "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n");
    auto r = runProgram(kTool, {"-certified", "-certified-output=/dev/full", cnf});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "s UNSATISFIABLE\n");
    EXPECT_EQ(r.err, "quodrel-sat: /dev/full: No space left on device\n");

    // A written proof still gives the usual status.
    std::string proof = dir.file("proof.drup");
    r = runProgram(kTool, {"-certified", "-certified-output=" + proof, cnf});
    EXPECT_EQ(r.status, 20) << r.err;
    EXPECT_EQ(r.err, "");
    std::string text = testsupport::readFile(proof);
    EXPECT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "0\n");
}

}  // namespace
