// quodrel-paths -allpairs on an edge list whose vertex numbers run far
// beyond its arcs: every vertex without an arc is one path (of length 0) and
// on no other, so the count is the paths among the vertices with arcs plus
// one per vertex without. The vertices without arcs are left out of the
// instance quodrel counts; before, a largest vertex of 3,000,000 made an
// instance of millions of variables that quodrel's map reader refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";

}  // namespace

TEST(PathsSparseAllPairs, VerticesWithoutArcsCountOnePathEach) {
    TempDir dir;
    // The chain 1 -> 2 -> 3 -> LAST: 6 paths of one arc or more.
    auto chain = [&](long last) {
        return dir.write("chain" + std::to_string(last) + ".txt", "1 2\n2 3\n3 " + std::to_string(last) + "\n");
    };
    struct Case {
        const char* name;
        long last;
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {"a few vertices without arcs (kept in the instance)", 10, {}, "16\n"},
        {"thousands of vertices without arcs", 5000, {}, "5006\n"},
        {"the largest vertex 3,000,000", 3000000, {}, "3000006\n"},
        {"undirected: each path both ways", 3000000, {"-undirected"}, "3000012\n"},
        {"at most one arc", 3000000, {"-maxlen=1"}, "3000003\n"},
        {"by length: the vertices without arcs are paths of length 0",
         3000000,
         {"-by-length"},
         "0 3000000\n1 3\n2 2\n3 1\n"},
    };
    for (const Case& c : cases) {
        // -directed where the case does not say: the chain is meant directed
        // (no warning that its edges might be undirected ones).
        std::vector<std::string> args{"-allpairs"};
        if (std::find(c.options.begin(), c.options.end(), "-undirected") == c.options.end())
            args.push_back("-directed");
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(chain(c.last));
        auto r = runProgram(kPaths, args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
    // The JSON object describes the graph as read, all its vertices.
    auto r = runProgram(kPaths, {"-allpairs", "--json", chain(3000000)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"count\": \"3000006\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"vertices\": 3000000, \"arcs\": 3"), std::string::npos) << r.out;
}
