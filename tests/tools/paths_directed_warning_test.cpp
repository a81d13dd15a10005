// An edge list read as directed in which no edge appears both ways is most
// likely an undirected graph written with each edge once (NetworkX's
// write_edgelist writes it so). quodrel-paths and quodrel-encode say so in
// one warning line naming -undirected; -directed and -undirected silence it,
// and so does an edge listed both ways, a single edge, or a format that
// says its direction itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";

std::string warningFor(const std::string& file) {
    return "warning: " + file +
           " is read as directed, and none of its edges appears in both directions: if its lines are undirected "
           "edges (as NetworkX's write_edgelist writes an undirected graph), give -undirected; -directed reads it "
           "as arcs without this warning\n";
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST(DirectedWarning, ShownOnceWhenNoEdgeAppearsBothWays) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;  // besides the source and target 1 and 3
        bool warned;
        std::string count;
    };
    const Case cases[] = {
        {"a path written once", "1 2\n2 3\n", {}, true, "1"},
        {"all pairs too", "1 2\n2 3\n", {"-allpairs"}, true, "6"},
        {"-directed silences it", "1 2\n2 3\n", {"-directed"}, false, "1"},
        {"-undirected reads it both ways", "3 2\n2 1\n", {"-undirected"}, false, "1"},
        {"read directed, the count the arcs allow", "3 2\n2 1\n", {}, true, "0"},
        {"an edge both ways", "1 2\n2 1\n2 3\n", {}, false, "1"},
        {"a single edge", "1 3\n", {}, false, "1"},
        {"self-loops are no edges", "1 1\n3 3\n1 3\n", {}, false, "1"},
        {"NetworkX's dicts", "1 2 {}\n2 3 {'weight': 1}\n", {}, true, "1"},
        {"names", "a b\nb c\n", {"-source=a", "-target=c"}, true, "1"},
        {"names both ways", "a b\nb a\nb c\n", {"-source=a", "-target=c"}, false, "1"},
        {"DIMACS shortest-path files are directed", "p sp 3 2\na 1 2 5\na 2 3 5\n", {}, false, "1"},
        {"SNAP files say their direction", "# Directed graph\n# Nodes: 3 Edges: 2\n1\t2\n2\t3\n", {}, false, "1"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir.write("g.txt", c.text);
        std::vector<std::string> args = c.options;
        bool named = false;
        for (const std::string& o : c.options) named = named || o.rfind("-source=", 0) == 0 || o == "-allpairs";
        if (!named) args.insert(args.begin(), {"-source=1", "-target=3"});
        args.push_back(file);
        auto r = runProgram(kPaths, args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.count + "\n") << c.name;
        std::string warning = "quodrel-paths: " + warningFor(file);
        if (c.warned) {
            EXPECT_EQ(occurrences(r.err, warning), 1u) << c.name << ": " << r.err;
            EXPECT_EQ(r.err.compare(0, warning.size(), warning), 0) << c.name << ": comes first: " << r.err;
        } else {
            EXPECT_EQ(r.err.find("is read as directed"), std::string::npos) << c.name << ": " << r.err;
        }
        // quodrel-encode says the same.
        std::vector<std::string> encodeArgs = args;
        encodeArgs.push_back(dir.file("out"));
        auto e = runProgram(kEncode, encodeArgs);
        EXPECT_EQ(e.status, 0) << c.name << ": " << e.err;
        EXPECT_EQ(occurrences(e.err, "quodrel-encode: " + warningFor(file)), c.warned ? 1u : 0u)
            << c.name << ": " << e.err;
    }
}

// A request with an error hears of the error only.
TEST(DirectedWarning, NotShownBeforeAnError) {
    TempDir dir;
    std::string file = dir.write("g.txt", "1 2\n2 3\n");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-source=1", "-target=9"}, std::vector<std::string>{"-source=1", "-target=3",
                                                                                       "-use-arcs=3:1"},
          std::vector<std::string>{"-source=1", "-target=3", "-avoid=7"}}) {
        std::vector<std::string> args = options;
        args.push_back(file);
        auto r = runProgram(kPaths, args);
        EXPECT_EQ(r.status, 1) << options.back();
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::lines(r.err).size(), 1u) << r.err;
    }
}
