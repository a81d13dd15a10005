// The graph map reader, the simplified-graph writer and the statistics line.
#include <gtest/gtest.h>

#include "support/ReaderCheck.h"

using testsupport::Outcome;
using testsupport::readMap;

namespace {

// Feeds short graph maps, each paired with a small CNF text, to the map reader and checks the
// resulting instance, the warnings or the exact error message. The CNF goes with every map because
// its variable count limits which edge and vertex variables are accepted. Results fall into three
// groups: loaded, perhaps with a warning about an ignored line; refused with a message that names
// the line where there is one; or stopped on a token that is not a number. Maps count variables
// and vertices from 1, the loaded instance from 0.
const char* kCnf3 = "p cnf 3 1\n1 2 0\n";
// Five variables leave room for the two edges of the path and one variable for each of its three
// vertices, as all-pairs maps need.
const char* kCnf5 = "p cnf 5 1\n1 2 0\n";
const char* kPath3 = "p map 3 2\n1 1 2\n2 2 3\nt 1 3\nl 5\n";

// Turns each edge into {variable, from, to} in stored order, so that a whole edge list can be
// compared and printed at once.
std::vector<std::vector<int>> edgesOf(const Quodrel::Instance& in) {
    std::vector<std::vector<int>> v;
    for (const Quodrel::Edge& e : in.edges) v.push_back({e.var, e.from, e.to});
    return v;
}

TEST(LoadGraph, ReadsThePathOfThreeVertices) {
    auto r = readMap(kCnf3, kPath3);
    ASSERT_EQ(r.outcome, Outcome::Loaded) << r.message;
    const Quodrel::Instance& in = r.inst;
    EXPECT_EQ(in.nVertices, 3);
    // The line "2 2 3" is stored as {1, 1, 2}: variable and both vertices each drop by one.
    EXPECT_EQ(edgesOf(in), (std::vector<std::vector<int>>{{0, 0, 1}, {1, 1, 2}}));
    EXPECT_EQ(in.source, 0);
    EXPECT_EQ(in.target, 2);
    EXPECT_EQ(in.maxPathLen, 5);
    EXPECT_EQ(in.nEdges, 2);
    EXPECT_EQ(in.nPVars, 2);
    // The table has an entry for each of the 3 CNF variables; the third stands for no edge, so it
    // is false.
    EXPECT_EQ(in.isGraphVar, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(in.allPairs);
    EXPECT_TRUE(in.vertexVar.empty());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::graphProblems(in), "");
}

TEST(LoadGraph, PrintsTheStatisticsLine) {
    auto r = readMap(kCnf3, kPath3);
    // Capturing has to start before the print and is ended by GetCapturedStdout, which hands over
    // the text.
    testing::internal::CaptureStdout();
    r.inst.printGraphStats("original");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "c o Graph Stat[original]: 3 nodes, 2 edges, maxpathlen=5\n");
}

TEST(LoadGraph, ReadsVertexVariablesInAllPairsMode) {
    auto r = readMap(kCnf5, std::string(kPath3) + "s 3 1\ns 4 2\ns 5 3\n", true);
    ASSERT_EQ(r.outcome, Outcome::Loaded) << r.message;
    EXPECT_TRUE(r.inst.allPairs);
    // Indexed by vertex: "s 3 1" puts variable 2 at vertex 0.
    EXPECT_EQ(r.inst.vertexVar, (std::vector<int>{2, 3, 4}));
    // Vertex variables are projected as well: 2 edges + 3 vertices = 5.
    EXPECT_EQ(r.inst.nPVars, 5);
    EXPECT_EQ(r.inst.isGraphVar, (std::vector<bool>{true, true, true, true, true}));
}

// Without its "s" line a vertex would stand for variable 0, which belongs
// to something else (or does not exist): a wrong count or a crash.
TEST(LoadGraph, AllPairsModeNeedsTheVariableOfEveryVertex) {
    // Vertices 1 and 3 both lack a variable; the message names the first of them and the last line
    // of the map, since only the end of the input shows that a line is missing.
    auto r = readMap(kCnf5, std::string(kPath3) + "s 4 2\n", true);
    EXPECT_EQ(r.outcome, Outcome::InputError);
    EXPECT_EQ(r.message,
              "quodrel: graph map:6: vertex 1 has no \"s\" line; all-pairs mode needs the variable of every vertex");
    r = readMap("p cnf 0 0\n", "p map 1 0\nt 1 1\n", true);
    EXPECT_EQ(r.message,
              "quodrel: graph map:2: vertex 1 has no \"s\" line; all-pairs mode needs the variable of every vertex");
    // A second header asks for the lines of its own vertices.
    r = readMap(kCnf5, "p map 1 0\ns 1 1\np map 2 0\ns 2 2\n", true);
    EXPECT_EQ(r.message,
              "quodrel: graph map:4: vertex 1 has no \"s\" line; all-pairs mode needs the variable of every vertex");
}

// Accepted maps that differ from the plain example in one respect.
TEST(LoadGraph, LineKindsAndTheirLeniency) {
    // Holds a map and what it must load to, with edges, source and target counted from 0. Without
    // a "t" line both ends stay at vertex 0. A header with one token too few or too many is
    // ignored with a warning, while a trailing space does no harm; extra tokens on edge, "t" and
    // "l" lines are dropped silently. A "t" or "l" line may precede the header and is kept, but a
    // new header discards the edges read so far.
    struct Case {
        const char* name;
        const char* map;
        std::vector<std::vector<int>> edges;
        int source, target, maxPathLen;
        std::string err;
    } cases[] = {
        {"comments", "c this is a comment\np map 3 2\ncx\n1 1 2\nc 1 1 1\nt 1 3\nl 5\n", {{0, 0, 1}}, 0, 2, 5, ""},
        {"extra tokens ignored", "p map 3 2 \n1 1 2 99\nt 1 3 7\nl 5 6\n", {{0, 0, 1}}, 0, 2, 5, ""},
        {"first letter decides", "p map 3 2\ntx 2 3\nlength 4\n1 1 2\n", {{0, 0, 1}}, 1, 2, 4, ""},
        {"no t line, no l line: at most n - 1 edges", "p map 3 1\n1 1 2\n", {{0, 0, 1}}, 0, 0, 2, ""},
        {"t line before the header", "t 1 3\nl 2\np map 3 1\n2 2 3\n", {{1, 1, 2}}, 0, 2, 2, ""},
        {"second header resets edges", "p map 2 1\n1 1 2\np map 3 1\n2 2 3\n", {{1, 1, 2}}, 0, 0, 2, ""},
        {"bad header ignored",
         "p map 3\np map 3 2\n1 1 2\n",
         {{0, 0, 1}},
         0,
         0,
         2,
         "quodrel: graph map:1: \"p\" line is not \"p map VERTICES EDGES\"; the line is ignored\n"},
        {"header of another kind",
         "p di_edge 3 2\np map 3 2 1\np map 1 2\n",
         {},
         0,
         0,
         0,
         std::string("quodrel: graph map:1: \"p\" line is not \"p map VERTICES EDGES\"; the line is ignored\n") +
             "quodrel: graph map:2: \"p\" line is not \"p map VERTICES EDGES\"; the line is ignored\n"},
        {"CRLF and blank lines", "p map 3 2\r\n\r\n  \n1 1 2\r\nt 1 3\r\nl 5\r\n", {{0, 0, 1}}, 0, 2, 5, ""},
        {"edge count not read", "p map 3 x\n1 1 2\n", {{0, 0, 1}}, 0, 0, 2, ""},
        {"zero bound", "p map 1 0\nl 0\n", {}, 0, 0, 0, ""},
        {"self loop and parallel edges kept",
         "p map 2 3\n1 1 1\n2 1 2\n3 1 2\n",
         {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}},
         0,
         0,
         1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every map here is read against 3 variables, so a new case can use edge variables 1 to 3
        // only.
        auto r = readMap(kCnf3, c.map);
        ASSERT_EQ(r.outcome, Outcome::Loaded) << r.message;
        EXPECT_EQ(edgesOf(r.inst), c.edges);
        EXPECT_EQ(r.inst.source, c.source);
        EXPECT_EQ(r.inst.target, c.target);
        // Without an "l" line the bound is the vertex count minus one, the longest a path without
        // repeated vertices can be: 3 vertices give 2, one vertex gives 0.
        EXPECT_EQ(r.inst.maxPathLen, c.maxPathLen);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testsupport::graphProblems(r.inst), "");
    }
}

// Malformed tokens end in a different outcome from well-formed numbers that are out of range. A
// number must fill its whole token, so "2x" and "5abc" fail rather than being read as 2 and 5. "px
// 1 2" fails too, although "tx" and "length" are taken as "t" and "l" lines.
TEST(LoadGraph, ATokenThatIsNotANumberIsAnInvalidArgument) {
    for (const char* map :
         {"p map x 2\n", "p map 3 2\nx 1 2\n", "p map 3 2\n1 y 2\n", "p map 3 2\nt 1 z\n", "p map 3 2\nl %\n",
          "p map 3 2\npx 1 2\n", "p map 3 2\n%\n", "p map 3 2\n1 1 2x\n", "p map 3x 2\n", "p map 3 2\nl 5abc\n"}) {
        auto r = readMap(kCnf3, map);
        EXPECT_EQ(r.outcome, Outcome::InvalidArgument) << map;
    }
}

TEST(LoadGraph, RejectsWhatTheDataModelCannotHold) {
    struct Case {
        const char* map;
        bool allPairs;
        const char* message;
    } cases[] = {
        {"1 1 2\np map 3 2\n", false, "quodrel: graph map:1: edge line comes before the \"p map\" header"},
        {"p map 3 2\n4 1 2\n", false, "quodrel: graph map:2: edge variable 4 outside the 3 variables of the CNF file"},
        {"p map 3 2\n0 1 2\n", false, "quodrel: graph map:2: edge variable 0 outside the 3 variables of the CNF file"},
        {"p map 3 2\n-1 1 2\n", false,
         "quodrel: graph map:2: edge variable -1 outside the 3 variables of the CNF file"},
        {"p map 3 2\n1 1 4\n", false, "quodrel: graph map:2: edge vertex 4 outside the 3 vertices of the header"},
        {"p map 3 2\n1 0 2\n", false, "quodrel: graph map:2: edge vertex 0 outside the 3 vertices of the header"},
        {"p map 3 2\n1 1\n", false, "quodrel: graph map:2: edge line needs a variable and two vertices"},
        {"p map 3 2\n1\n", false, "quodrel: graph map:2: edge line needs a variable and two vertices"},
        {"p map 3 2\ns 3 1\n", false,
         "quodrel: graph map:2: the map has vertex (\"s\") lines, which need the option \"-allpairs\""},
        {"s 3 1\np map 3 2\n", true, "quodrel: graph map:1: vertex line comes before the \"p map\" header"},
        {"p map 3 2\ns 6 1\n", true, "quodrel: graph map:2: vertex variable 6 outside the 5 variables of the CNF file"},
        {"p map 3 2\ns 5 4\n", true, "quodrel: graph map:2: vertex 4 outside the 3 vertices of the header"},
        {"p map 3 2\ns 5\n", true, "quodrel: graph map:2: \"s\" line needs a variable and a vertex"},
        {"p map 3 2\nt 1\n", false, "quodrel: graph map:2: \"t\" line needs a source and a target vertex"},
        {"p map 3 2\nt\n", false, "quodrel: graph map:2: \"t\" line needs a source and a target vertex"},
        {"p map 3 2\nt 1 4\n", false, "quodrel: graph map:2: target vertex 4 outside the 3 vertices of the header"},
        {"p map 3 2\nt 9 2\nc\n", false, "quodrel: graph map:2: source vertex 9 outside the 3 vertices of the header"},
        {"t 3 1\np map 2 2\n", false, "quodrel: graph map:1: source vertex 3 outside the 2 vertices of the header"},
        {"p map 3 2\nt 0 2\n", false, "quodrel: graph map:2: source vertex 0 is not a vertex"},
        {"p map 3 2\nt 1 -2147483648\n", false, "quodrel: graph map:2: target vertex -2147483648 is not a vertex"},
        {"p map 3 2\nl\n", false, "quodrel: graph map:2: \"l\" line needs a length bound"},
        // One variable for two edges, or for an edge and a vertex: the count
        // would be meaningless.
        {"p map 3 2\n1 1 2\n1 2 3\n", false,
         "quodrel: graph map:3: variable 1 already stands for the edge or vertex of line 2"},
        {"p map 3 2\n1 1 2\n2 2 3\ns 3 1\ns 1 2\n", true,
         "quodrel: graph map:5: variable 1 already stands for the edge or vertex of line 2"},
        {"p map 3 2\n1 1 2\ns 3 1\ns 3 2\n", true,
         "quodrel: graph map:4: variable 3 already stands for the edge or vertex of line 3"},
        {"p map 3 2\n1 1 2\ns 3 1\ns 4 1\n", true, "quodrel: graph map:4: vertex 1 already has the variable of line 3"},
        {"p map 3 2\nl -1\n", false, "quodrel: graph map:2: length bound -1 is negative"},
        {"p map -3 2\n", false, "quodrel: graph map:1: vertex count -3 in the header is negative"},
        {"p map 0 0\nl 3\n", false,
         "quodrel: graph map:2: the map has no \"t\" line naming vertices among its 0 vertices (source and "
         "target default to vertex 1)"},
        {"p map 0 0\nt 1 1\n", false, "quodrel: graph map:2: source vertex 1 outside the 0 vertices of the header"},
        {"c only a comment\n", false, "quodrel: graph map:1: the map has no \"p map\" header"},
        {"", false, "quodrel: graph map: the map has no \"p map\" header"},
        {"p map 3\n1 1 2\n", false, "quodrel: graph map:2: edge line comes before the \"p map\" header"},
        {"p map 4294967296 2\n", false, "quodrel: graph map:1: number 4294967296 outside the signed 32-bit range"},
        {"p map 3 2\n1 1 2\nl 2147483648\n", false,
         "quodrel: graph map:3: number 2147483648 outside the signed 32-bit range"},
    };
    for (const auto& c : cases) {
        // All-pairs cases get the CNF with 5 variables, so "s 5" is in range and "s 6" is the
        // first that is not; the others have 3, which makes edge variable 4 the first one refused.
        auto r = readMap(c.allPairs ? kCnf5 : kCnf3, c.map, c.allPairs);
        EXPECT_EQ(r.outcome, Outcome::InputError) << c.map;
        EXPECT_EQ(r.message, c.message) << c.map;
    }
}

TEST(LoadGraph, ChecksVariablesAgainstTheCnfFileReadBefore) {
    // An empty CNF text leaves 0 variables, so the very first edge of an otherwise good map is out
    // of range.
    auto r = readMap("", kPath3);
    EXPECT_EQ(r.message, "quodrel: graph map:2: edge variable 1 outside the 0 variables of the CNF file");
    // A CNF file found unsatisfiable still sizes the graph tables.
    r = readMap("p cnf 3 2\n0\n", kPath3);
    ASSERT_EQ(r.outcome, Outcome::Loaded) << r.message;
    // The lone 0 is an empty clause, which no assignment satisfies. The header's 3 variables still
    // count, so edge variables 1 and 2 are accepted.
    EXPECT_TRUE(r.inst.unsat);
    EXPECT_EQ(r.inst.nEdges, 2);
}

}  // namespace
