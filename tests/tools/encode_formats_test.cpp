// quodrel-encode's Matrix Market and SNAP readers: what each file becomes
// (arcs, renumbering), format recognition, one message with file and line
// per kind of bad input, and end to end: the fixtures, the same graphs as
// examples/, count what the examples count, with -source/-target given in the
// SNAP file's own ids.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Run.h"
#include "encode/Formats.h"

using namespace Encode;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kEncoder = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
// Ends in a slash so that a fixture's file name can be appended directly.
const std::string kData = std::string(QUODREL_TEST_DATA) + "/formats/";

// Writes a graph as one line that the tables can hold, such as "3: 1>2 2>3 ids 0 1 2": the vertex
// count, the arcs, then the ids. Arcs are stored from 0 and printed from 1, while ids are printed
// unchanged. The arcs are not sorted, so a comparison also fixes the order in which the reader
// produces them.
std::string arcsText(const Graph& g) {
    std::string s = std::to_string(g.nVertices) + ":";
    for (const Arc& a : g.arcs) s += " " + std::to_string(a.from + 1) + ">" + std::to_string(a.to + 1);
    // Only a renumbered graph has ids, so a missing "ids" part in an expected text asserts that
    // the file's own numbers were kept.
    if (!g.ids.empty()) {
        s += " ids";
        for (long long id : g.ids) s += " " + std::to_string(id);
    }
    return s;
}

// Returns the whole line and not just the number, so that comparing it with "c complete path count
// N" also checks that the count is reported as complete. The fallback text can't equal such a
// line, so a run without a result fails the comparison.
std::string resultLine(const std::string& out) {
    for (const std::string& l : testsupport::lines(out))
        if (l.find(" path count ") != std::string::npos) return l;
    return "no result";
}

}  // namespace

// Calls readGraphFile directly on text in memory, without starting the encoder, and checks both
// the graph and the format that the reader reports.
TEST(EncodeFormats, ReadsEachFile) {
    struct Case {
        const char* name;
        std::string text;
        bool undirected;
        // Only null or not null matters: the loop below forces SNAP for whatever string stands
        // here, so a row that forces another format needs a change there too.
        const char* force;  // null: recognised
        GraphFormat format;
        std::string arcs;
    };
    // In a symmetric matrix an entry off the diagonal gives both arcs, one on the diagonal gives a
    // single self-loop, and a stored value of 0 still counts as an entry. A matrix takes its
    // vertex count from the size line, so vertices without entries remain. SNAP ids are numbered
    // in ascending order and not by first appearance: 900, 7 and 42 become 3, 1 and 2, so the line
    // "900 7" starts with arc 3>1. A plain list keeps its numbers, and "2 4" alone makes four
    // vertices.
    const Case cases[] = {
        {"mtx pattern general", "%%MatrixMarket matrix coordinate pattern general\n% c\n3 3 3\n1 2\n2 3\n3 3\n",
         false, nullptr, GraphFormat::MatrixMarket, "3: 1>2 2>3 3>3"},
        {"mtx real symmetric, diagonal once",
         "%%MatrixMarket matrix coordinate real symmetric\n\n3 3 3\n2 1 0.5\n3 3 -1e-3\n3 1 0\n", false, nullptr,
         GraphFormat::MatrixMarket, "3: 2>1 1>2 3>3 3>1 1>3"},
        {"mtx integer, upper case keywords, isolated vertex",
         "%%MatrixMarket MATRIX Coordinate INTEGER General\n4 4 1\n4 1 7\n", true, nullptr,
         GraphFormat::MatrixMarket, "4: 4>1"},
        {"mtx skew-symmetric", "%%MatrixMarket matrix coordinate real skew-symmetric\n2 2 1\n2 1 -3\n", false,
         nullptr, GraphFormat::MatrixMarket, "2: 2>1 1>2"},
        {"mtx without entries", "%%MatrixMarket matrix coordinate pattern general\n2 2 0\n", false, nullptr,
         GraphFormat::MatrixMarket, "2:"},
        {"snap from 0", "# Nodes: 3 Edges: 2\n0\t1\n1\t2\n", false, nullptr, GraphFormat::Snap,
         "3: 1>2 2>3 ids 0 1 2"},
        {"snap sparse ids, blanks, weights, undirected",
         "# Undirected graph\n# Nodes: 3 Edges: 2\n# FromNodeId\tToNodeId\n900 7 1.5\n\n7   42\n", true, nullptr,
         GraphFormat::Snap, "3: 3>1 1>3 1>2 2>1 ids 7 42 900"},
        {"snap forced without header", "5 3\n3 5\n", false, "snap", GraphFormat::Snap, "2: 2>1 1>2 ids 3 5"},
        {"'# Nodes:' after the first edge is not a header", "1 2\n# Nodes: 2\n", false, nullptr,
         GraphFormat::EdgeList, "2: 1>2"},
        {"plain edge list stays 1-based", "# a comment\n2 4\n", false, nullptr, GraphFormat::EdgeList, "4: 2>4"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        GraphFormat wanted = GraphFormat::Snap, got;
        // A null format pointer asks the reader to recognise the format from the text; got
        // receives the format used in either case.
        Graph g = readGraphFile(in, c.undirected, c.force ? &wanted : nullptr, &got);
        EXPECT_EQ(arcsText(g), c.arcs) << c.name;
        // Compared as integers so that a mismatch prints readable numbers.
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.format)) << c.name;
    }
}

// Bad input: one message naming the file and (where one applies) the line,
// status 1, nothing on standard output.
TEST(EncodeFormats, BadInputNamesFileAndLine) {
    const std::string mm = "%%MatrixMarket matrix coordinate ";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        // A message that starts with a colon follows the graph's path directly. One that starts
        // with a space follows the program name instead, and a final G in it stands for the path.
        std::string message;  // after "quodrel-encode: G"
    };
    const std::vector<std::string> st{"-source=1", "-target=2"};
    // The id 4294967296 is 2 to the power 32, which would wrap to 0 in 32-bit arithmetic, so its
    // row shows that large ids are refused and not cut down. In the row with ids 0 and 5, source 1
    // would be a valid number after renumbering; its refusal shows that -source is looked up among
    // the file's ids.
    const Case cases[] = {
        {"mtx short banner", "%%MatrixMarket matrix coordinate real\n", st,
         ":1: malformed banner: expected \"%%MatrixMarket matrix coordinate FIELD SYMMETRY\""},
        {"mtx array", "%%MatrixMarket matrix array real general\n2 2\n1\n0\n0\n1\n", st,
         ":1: format \"array\" is not supported (only coordinate files hold graphs)"},
        {"mtx complex", mm + "complex general\n2 2 1\n1 2 1 0\n", st,
         ":1: field \"complex\" is not supported (pattern, real or integer)"},
        {"mtx hermitian", mm + "real hermitian\n2 2 1\n1 2 1\n", st,
         ":1: symmetry \"hermitian\" is not supported (general, symmetric or skew-symmetric)"},
        {"mtx not square", mm + "pattern general\n% c\n2 3 1\n1 2\n", st,
         ":3: the matrix is 2 x 3, not square: it is not the adjacency matrix of a graph"},
        {"mtx bad size line", mm + "pattern general\n2 2\n", st,
         ":2: malformed size line: expected \"ROWS COLUMNS ENTRIES\""},
        {"mtx entry out of range", mm + "pattern general\n2 2 2\n1 2\n3 1\n", st, ":4: vertex 3 out of range 1..2"},
        {"mtx value missing", mm + "real general\n2 2 1\n1 2\n", st,
         ":3: malformed entry: expected \"ROW COLUMN VALUE\" (real matrix)"},
        {"mtx value not a number", mm + "integer general\n2 2 1\n1 2 x\n", st, ":3: 'x' is not a value"},
        {"mtx too many entries", mm + "pattern general\n2 2 1\n1 2\n2 1\n", st,
         ":4: more entries than the 1 of the size line"},
        {"mtx truncated", mm + "pattern general\n2 2 3\n1 2\n", st,
         ": the file ends after 1 of the 3 entries of the size line"},
        {"mtx no size line", mm + "pattern general\n% only comments\n", st,
         ": no size line (\"ROWS COLUMNS ENTRIES\")"},
        {"snap negative id", "# Nodes: 2\n0 1\n-1 0\n", {"-source=0", "-target=1"},
         ":3: '-1' is not a vertex id (a number from 0 to 2147483647)"},
        {"snap id beyond 32 bits", "# Nodes: 2\n0 4294967296\n", {"-source=0", "-target=1"},
         ":2: '4294967296' is not a vertex id (a number from 0 to 2147483647)"},
        {"snap one token", "# Nodes: 2\n0 1\n5\n", {"-source=0", "-target=1"},
         ":3: malformed edge line: expected two vertex ids (and at most a weight), found 1 tokens"},
        {"snap weight not a number", "# Nodes: 2\n0 1 w\n", {"-source=0", "-target=1"}, ":2: 'w' is not a weight"},
        {"snap source not an id", "# Nodes: 2\n0 5\n", {"-source=1", "-target=5"},
         " source vertex 1 is not a vertex id of G"},
        {"unknown format", "1 2\n", {"-format=csv", "-source=1", "-target=2"},
         " -format=csv is not a format (auto, plain, names, snap, mtx, graphml or gml)"},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so no output of an earlier row can be picked up.
        TempDir dir;
        std::string graph = dir.write("G", c.text);
        std::vector<std::string> args = c.options;
        args.push_back(graph);
        args.push_back(dir.file("out"));
        auto r = runProgram(kEncoder, args);
        std::string expected = "quodrel-encode: G" + c.message + "\n";
        if (c.message[0] == ' ') expected = "quodrel-encode:" + c.message + "\n";
        // The path is known only at run time, so the placeholder G is replaced here. It counts
        // only when a colon follows, as in "G:3:", or when it is the last character before the
        // newline, as in "vertex id of G". Replacing one character at position at + 1 keeps the
        // space in front. The message about the unknown format has no such G and stays as it is.
        size_t at = expected.find(" G");
        if (at != std::string::npos && (at + 2 == expected.size() - 1 || expected[at + 2] == ':'))
            expected.replace(at + 1, 1, graph);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, expected) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// The fixtures are examples/small.txt (12 paths from 1 to 6; 60 all-pairs
// paths) as a SNAP file with ids 10(v-1)+3 and as a real general matrix, and
// the Petersen graph (31 paths from 1 to 8) as a symmetric pattern matrix.
TEST(EncodeFormats, FixturesCountLikeTheExamples) {
    struct Case {
        const char* name;
        std::string file;
        // Options for the encoder and for the counter are kept apart because all-pairs mode has to
        // be given to both programs, while source and target go to the encoder alone.
        std::vector<std::string> encode, quodrel;
        std::string count;
    };
    // With ids 10(v-1)+3, source 3 is vertex 1 and target 53 is vertex 6. Read as a plain list,
    // the same file keeps 3 and 53 as vertex numbers; the unused numbers between them become
    // isolated vertices, which lie on no path between the two, so the count is still 12.
    const Case cases[] = {
        {"SNAP, ids as source and target", "small-snap.txt", {"-source=3", "-target=53"}, {}, "12"},
        {"SNAP, all pairs", "small-snap.txt", {"-allpairs"}, {"-allpairs"}, "60"},
        {"SNAP read as plain 1-based edge list", "small-snap.txt", {"-format=plain", "-source=3", "-target=53"},
         {}, "12"},
        {"Matrix Market real general", "small.mtx", {"-source=1", "-target=6"}, {}, "12"},
        {"Matrix Market pattern symmetric", "petersen.mtx", {"-source=1", "-target=8"}, {}, "31"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = c.encode;
        args.push_back(kData + c.file);
        args.push_back(dir.file("g"));
        auto enc = runProgram(kEncoder, args);
        // Ends the test on failure, since the counter below reads the two files written by this
        // run.
        ASSERT_EQ(enc.status, 0) << c.name << "\n" << enc.err;
        std::vector<std::string> q = c.quodrel;
        q.push_back(dir.file("g.cnf"));
        q.push_back(dir.file("g.map"));
        auto r = runProgram(QUODREL_BIN, q);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(resultLine(r.out), "c complete path count " + c.count) << c.name;
    }
}

// The map of a renumbered graph lists each vertex's id in comment lines that
// the map reader skips.
TEST(EncodeFormats, SnapMapListsTheIds) {
    TempDir dir;
    auto enc = runProgram(kEncoder, {"-source=3", "-target=53", kData + "small-snap.txt", dir.file("g")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    std::string map = testsupport::readFile(dir.file("g.map"));
    // One string for all the lines, so the ids have to appear in vertex order, without gaps, and
    // directly before the "p map" header.
    const char* idLines = "c vertex 1 id 3\nc vertex 2 id 13\nc vertex 3 id 23\nc vertex 4 id 33\nc vertex 5 id 43\n"
                          "c vertex 6 id 53\np map 6 12\n";
    EXPECT_NE(map.find(idLines), std::string::npos) << map;
    // The mode comment gives both numberings, whereas the "t" line checked next holds only the new
    // numbers: id 53 is vertex (53-3)/10+1 = 6.
    EXPECT_NE(map.find("c mode: simple paths from 1 (id 3) to 6 (id 53)\n"), std::string::npos) << map;
    // The newline in front ties the match to the start of a line, so the same text inside a
    // comment would not satisfy it.
    EXPECT_NE(map.find("\nt 1 6\n"), std::string::npos) << map;
}
