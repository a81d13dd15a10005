// Graphs as NetworkX writes them, through quodrel-paths and quodrel-encode:
// edge lists of vertex names (write_edgelist, with its data dicts), GraphML
// and GML (write_graphml, write_gml), counted from and to named vertices
// with named constraints, named in every row and in the map.
//
// The files in tests/data/formats/ and the counts below come from NetworkX
// 2.8 with Debian's python3:
//   import networkx as nx
//   F, L = nx.florentine_families_graph(), nx.les_miserables_graph()
//   nx.write_edgelist(F, "florentine.txt"); nx.write_edgelist(L, "lesmis.txt")
//   nx.write_graphml(F, "florentine.graphml"); nx.write_gml(F, "florentine.gml")
//   nx.write_graphml(L, "lesmis.graphml"); nx.write_gml(L, "lesmis.gml")
//   D = nx.DiGraph([("a","b"), ("b","c"), ("a","c"), ("c","d"), ("b","d")])
//   M = nx.MultiGraph([("x","y"), ("x","y"), ("y","z"), ("x","z")])
//   (D and M written as directed.* and multigraph.* the same way)
//   count = lambda G, s, t, k=None: sum(1 for _ in nx.all_simple_paths(G, s, t, cutoff=k))
// and for a constraint, the same sum over the paths that meet it, e.g.
//   sum(1 for p in nx.all_simple_paths(F, "Medici", "Strozzi") if "Peruzzi" not in p)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kQuodrel = QUODREL_BIN;
const std::string kFormats = std::string(QUODREL_TEST_DATA) + "/formats/";

// A program built without igraph says so for a GraphML file: the GraphML
// and GML cases are then skipped, not failed (tools/install-deps.sh installs it).
bool readsGraphMl() {
    auto r = runProgram(kPaths, {"-source=a", "-target=d", kFormats + "directed.graphml"});
    return r.err.find("needs the igraph library") == std::string::npos;
}

bool isGraphMlOrGml(const std::string& file) {
    return file.find(".graphml") != std::string::npos || file.find(".gml") != std::string::npos;
}

}  // namespace

TEST(NamedGraphs, CountsMatchNetworkX) {
    struct Case {
        std::string file;
        std::vector<std::string> args;
        std::string count;
    };
    const std::vector<std::string> florentine{"florentine.txt", "florentine.graphml", "florentine.gml"};
    const std::vector<std::string> lesmis{"lesmis.txt", "lesmis.graphml", "lesmis.gml"};
    std::vector<Case> cases;
    for (const std::string& f : florentine) {
        cases.push_back({f, {"-source=Medici", "-target=Strozzi"}, "16"});
        cases.push_back({f, {"-source=Ginori", "-target=Lamberteschi"}, "16"});
        cases.push_back({f, {"-source=Acciaiuoli", "-target=Pazzi"}, "1"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-maxlen=4"}, "6"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-avoid=Peruzzi"}, "7"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-visit=Ridolfi"}, "7"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-at-most=1:Guadagni,Bischeri"}, "6"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-forbid-pairs=Ridolfi:Tornabuoni"}, "10"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-use-arcs=Ridolfi:Medici"}, "4"});
        cases.push_back({f, {"-source=Medici", "-target=Strozzi", "-forbid-arcs=Peruzzi:Strozzi"}, "12"});
    }
    for (const std::string& f : lesmis) {
        cases.push_back({f, {"-source=Valjean", "-target=Javert", "-maxlen=4"}, "552"});
        cases.push_back({f, {"-source=Valjean", "-target=Javert", "-maxlen=6"}, "27000"});
        cases.push_back({f, {"-source=Myriel", "-target=Cosette", "-maxlen=5"}, "497"});
        cases.push_back({f, {"-source=Napoleon", "-target=Gavroche", "-maxlen=6"}, "992"});
        cases.push_back({f, {"-source=Valjean", "-target=Marius", "-maxlen=5"}, "5650"});
    }
    // Directed as the file says; a multigraph's parallel edges are paths of their own.
    for (const char* f : {"directed.graphml", "directed.gml"}) {
        cases.push_back({f, {"-source=a", "-target=d"}, "3"});
        cases.push_back({f, {"-source=d", "-target=a"}, "0"});
        cases.push_back({f, {"-source=d", "-target=a", "-undirected"}, "4"});
    }
    for (const char* f : {"multigraph.graphml", "multigraph.gml"}) cases.push_back({f, {"-source=x", "-target=z"}, "3"});
    const bool graphMl = readsGraphMl();
    for (const Case& c : cases) {
        if (!graphMl && isGraphMlOrGml(c.file)) continue;
        std::vector<std::string> args = c.args;
        // An edge list says nothing of direction: NetworkX wrote each edge once.
        if (!isGraphMlOrGml(c.file)) args.push_back("-undirected");
        args.push_back(kFormats + c.file);
        auto r = runProgram(kPaths, args);
        std::string what = c.file + " " + c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(r.out, c.count + "\n") << what;
        if (c.count != "0") {  // else a warning that no path reaches the target
            EXPECT_EQ(r.err, "") << what;
        }
    }
    if (!graphMl) GTEST_SKIP() << "quodrel-paths was built without igraph: GraphML and GML cases skipped";
}

// The format comes from the name, from the text (standard input has no
// name), or from -format.
TEST(NamedGraphs, FormatsAreRecognised) {
    if (!readsGraphMl()) GTEST_SKIP() << "quodrel-paths was built without igraph";
    TempDir dir;
    std::string graphml = testsupport::readFile(kFormats + "florentine.graphml");
    std::string gml = testsupport::readFile(kFormats + "florentine.gml");
    const std::vector<std::string> st{"-source=Medici", "-target=Strozzi"};
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"GraphML by its text", dir.write("f.xml", graphml), {}},
        {"GML by its text", dir.write("f.txt", gml), {}},
        {"GraphML by -format", dir.write("f.data", graphml), {"-format=graphml"}},
        {"GML by -format", dir.write("g.data", gml), {"-format=gml"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = st;
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.file);
        auto r = runProgram(kPaths, args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "16\n") << c.name;
    }
    auto r = runProgram("/bin/sh", {"-c", "'" + kPaths + "' -source=Medici -target=Strozzi - < '" + kFormats +
                                              "florentine.gml'"});
    EXPECT_EQ(r.out, "16\n") << r.err;
}

// Rows, JSON and the map name the vertices as the file does; a file of
// numbers keeps its numbers; -format=names reads numbers as names.
TEST(NamedGraphs, OutputNamesTheVertices) {
    const std::string f = kFormats + "florentine.txt";
    auto r = runProgram(kPaths, {"-undirected", "-source=Medici", "-targets=Strozzi,Pazzi,Ginori", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Strozzi 16\nPazzi 1\nGinori 16\n");
    r = runProgram(kPaths, {"-undirected", "-source=Medici", "-targets=Strozzi,Pazzi", "--json", f});
    EXPECT_NE(r.out.find("\"mode\": \"source-target\", \"source\": \"Medici\", \"targets\": [{\"target\": "
                         "\"Strozzi\", \"count\": \"16\", \"complete\": true}, {\"target\": \"Pazzi\", \"count\": "
                         "\"1\", \"complete\": true}]"),
              std::string::npos)
        << r.out;
    r = runProgram(kPaths, {"-undirected", "-source=Medici", "-target=Strozzi", "--json", f});
    EXPECT_NE(r.out.find("\"source\": \"Medici\", \"target\": \"Strozzi\""), std::string::npos) << r.out;
    r = runProgram(kPaths, {"-undirected", "-allpairs", "-per-source", "-maxlen=1", f});
    ASSERT_EQ(r.status, 0) << r.err;
    // Numbered in order of first appearance; one arc: the vertex and its neighbours.
    auto rows = testsupport::lines(r.out);
    ASSERT_EQ(rows.size(), 15u) << r.out;
    EXPECT_EQ(rows[0], "Acciaiuoli 2");
    EXPECT_EQ(rows[1], "Medici 7");
    r = runProgram(kPaths, {"-undirected", "-source=Medici", "-target=Strozzi", "-enumerate=1", f});
    EXPECT_EQ(r.out, "Medici Barbadori Castellani Peruzzi Strozzi\n") << r.err;

    TempDir dir;
    auto e = runProgram(kEncode, {"-undirected", "-source=Medici", "-target=Strozzi", f, dir.file("f")});
    ASSERT_EQ(e.status, 0) << e.err;
    std::string map = testsupport::readFile(dir.file("f.map"));
    EXPECT_NE(map.find("c vertex 1 name Acciaiuoli\nc vertex 2 name Medici\n"), std::string::npos) << map;
    EXPECT_NE(map.find("mode: simple paths from 2 (name Medici) to 10 (name Strozzi)"), std::string::npos) << map;
    EXPECT_NE(map.find("(edge list of vertex names, undirected, vertices numbered in file order: 'c vertex V name X' "
                       "lines)"),
              std::string::npos)
        << map;
    auto q = runProgram(kQuodrel, {dir.file("f.cnf"), dir.file("f.map")});
    EXPECT_NE(q.out.find("c complete path count 16\n"), std::string::npos) << q.out;

    // NetworkX numbers its generated graphs from 0 and writes a dict after
    // each edge: numbers stay numbers (vertex 0 is refused), -format=names
    // reads them as names.
    std::string zero = dir.write("zero.txt", "0 1 {'weight': 2}\n1 2 {}\n2 0 {}\n");
    r = runProgram(kPaths, {"-source=0", "-target=2", zero});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quodrel-paths: " + zero + ":1: vertex 0 out of range (vertices are numbered from 1)\n");
    r = runProgram(kPaths, {"-format=names", "-undirected", "-source=0", "-target=2", zero});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    std::string numbers = dir.write("numbers.txt", "1 2 {}\n2 3 {'weight': 1}\n");
    r = runProgram(kPaths, {"-undirected", "-source=3", "-target=1", "--json", numbers});
    EXPECT_NE(r.out.find("\"source\": 3, \"target\": 1"), std::string::npos) << r.out;
}

TEST(NamedGraphs, BadNamesAndFilesGetAClearMessage) {
    TempDir dir;
    const std::string f = kFormats + "florentine.txt";
    std::string badGraphMl = dir.write("bad.graphml",
                                       "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/"
                                       "xmlns\"><graph edgedefault=\"undirected\"><node id=\"a\"/>\n");
    std::string badGml = dir.write("bad.gml", "graph [ node [ id 0 ] edge [ source 0 target 5 ] ]\n");
    std::string shortLine = dir.write("short.txt", "a b\nc\n");
    std::string thirdName = dir.write("third.txt", "a b\nb c d\n");
    std::string numbers = dir.write("numbers.txt", "1 2\n2 3\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;  // the whole of standard error
        bool graphMl = false;
    };
    const Case cases[] = {
        {"source not a vertex", {"-source=Medicis", "-target=Strozzi", f},
         "source vertex Medicis is not a vertex name of " + f},
        {"target in the wrong case", {"-source=Medici", "-target=strozzi", f},
         "target vertex strozzi is not a vertex name of " + f + " (did you mean Strozzi?)"},
        {"target not in -targets", {"-source=Medici", "-targets=Strozzi,Nobody", f},
         "target vertex Nobody is not a vertex name of " + f},
        {"empty source", {"-source=", "-target=Strozzi", f}, "option -source=: no vertex named (give -source=V)"},
        {"avoid not a vertex", {"-source=Medici", "-target=Strozzi", "-avoid=Nobody", f},
         "-avoid=Nobody: Nobody is not a vertex name of the graph"},
        {"empty name in a list", {"-source=Medici", "-target=Strozzi", "-visit=Ridolfi,,Pazzi", f},
         "-visit=Ridolfi,,Pazzi: an empty name (two commas, or one at an end)"},
        {"empty name in -targets", {"-source=Medici", "-targets=Ridolfi,", f},
         "-targets=Ridolfi,: an empty name (two commas, or one at an end)"},
        {"empty list", {"-source=Medici", "-target=Strozzi", "-avoid=", f},
         "option -avoid=: the list is empty (leave the option out for no such constraint)"},
        {"an edge the graph lacks", {"-undirected", "-source=Medici", "-target=Strozzi", "-use-arcs=Medici:Pazzi", f},
         "-use-arcs: the graph has no edge Medici-Pazzi"},
        {"a name for a file of numbers", {"-source=Medici", "-target=2", numbers},
         "option -source=Medici: \"Medici\" is not a vertex number (" + numbers +
             " numbers its vertices; a file of names names them)"},
        {"a line of one name", {"-source=a", "-target=b", shortLine},
         shortLine + ":2: malformed edge line: expected two vertex names, found 1 tokens"},
        {"a third name", {"-source=a", "-target=b", thirdName},
         thirdName + ":2: 'd' is not a weight (after its two vertex names a line holds numbers or a {...} data dict, "
                     "which are ignored)"},
        {"GraphML igraph refuses", {"-source=a", "-target=b", badGraphMl},
         badGraphMl + ": igraph cannot read the file as GraphML: ", true},
        {"GML igraph refuses", {"-source=0", "-target=1", badGml},
         badGml + ": igraph cannot read the file as GML: ", true},
        {"undirected GraphML read directed", {"-directed", "-source=Medici", "-target=Strozzi",
                                             kFormats + "florentine.graphml"},
         "-directed: " + kFormats + "florentine.graphml is an undirected GraphML file, whose edges have no direction "
                                    "to keep",
         true},
    };
    const bool graphMl = readsGraphMl();
    for (const Case& c : cases) {
        if (c.graphMl && !graphMl) continue;
        auto r = runProgram(kPaths, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        std::string expected = "quodrel-paths: " + c.err;
        if (expected.back() == ' ')  // igraph's own words follow
            EXPECT_EQ(r.err.compare(0, expected.size(), expected), 0) << c.name << ": " << r.err;
        else
            EXPECT_EQ(r.err, expected + "\n") << c.name;
    }
    // quodrel-encode names itself.
    auto e = runProgram(kEncode, {"-source=Medicis", "-target=Strozzi", f, dir.file("out")});
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, "quodrel-encode: source vertex Medicis is not a vertex name of " + f + "\n");
}

// Other programs' names of an option get a "did you mean".
TEST(NamedGraphs, OtherProgramsOptionNamesAreHinted) {
    struct Case {
        std::string program;
        std::string option;
        std::string meant;
    };
    const Case cases[] = {
        {kPaths, "-cutoff=3", "maxlen"},     {kPaths, "-symmetric", "undirected"}, {kPaths, "-dst=4", "target"},
        {kPaths, "-paths", "enumerate"},     {kEncode, "-cutoff=3", "maxlen"},     {kEncode, "-symmetric", "undirected"},
    };
    for (const Case& c : cases) {
        auto r = runProgram(c.program, {"-grid=3", c.option});
        std::string name = c.program.substr(c.program.rfind('/') + 1);
        EXPECT_EQ(r.status, 1) << c.option;
        EXPECT_EQ(r.err, name + ": unknown option \"" + c.option + "\" (did you mean -" + c.meant + "?); use --help\n")
            << c.option;
    }
}
