// quodrel -cube / -cubes -cube-index: a cube run counts exactly the paths
// that agree with the cube (against brute force, for cubes that are path
// prefixes and for cubes that are not), and a bad cube ends the run with a
// message and status 1 before anything is counted.
#include <gtest/gtest.h>

#include "support/CubeFixtures.h"

using namespace cubetest;
using testsupport::runProgram;

namespace {

// Runs the quodrel program as a child process with cube options and judges it by its exit status,
// error text and printed path count. Refused cubes are held in a table of options and expected
// messages, in which a placeholder is swapped for the real path of a temporary cubes file.
// Accepted cubes are compared three ways: with known counts, with the same cube given by option
// text instead of by file line, and with a separate count of the agreeing paths on random graphs.
struct BadCube {
    std::vector<std::string> options;  // "@" stands for the cubes file; "-allpairs" counts small-allpairs
    std::string message;               // "@" stands for the cubes file
};

// Replaces each '@' and copies the other characters. Options and messages go through the same
// call, so the path in the expected text matches a temporary folder whose name is not known
// beforehand. "@.none" becomes the real path plus a suffix, which names a file the test never
// wrote.
std::string expand(const std::string& s, const std::string& file) {
    std::string out;
    for (char ch : s) out += ch == '@' ? file : std::string(1, ch);
    return out;
}

}  // namespace

TEST(CubeOption, BadCubesEndWithAMessageAndStatus1) {
    // small: 20 variables, arcs 1..12, auxiliaries 13..20.
    testsupport::TempDir dir;
    std::string cubes = dir.write("cubes.txt", "1,-5\n4,,-zz\n");
    // Variable 21 is out of range, while 13 is in range but is an auxiliary of small, so the two
    // get different messages. In "1,9" arc 1 leads to vertex 2 and arc 9 starts at 4, which breaks
    // the path. In small-allpairs variable 13 makes vertex 1 the source, so arc 5, which starts at
    // 2, does not continue from it.
    const BadCube cases[] = {
        {{"-cube=1,x"}, "quodrel: -cube=1,x: 'x' is not a literal"},
        {{"-cube=12x"}, "quodrel: -cube=12x: '12x' is not a literal"},
        {{"-cube=3,-3"}, "quodrel: -cube=3,-3: literals 3 and -3 contradict each other"},
        {{"-cube=1 0 2"}, "quodrel: -cube=1 0 2: literal 0 before the end of the cube"},
        {{"-cube=-21"}, "quodrel: -cube=-21: variable 21 outside the 20 variables of the CNF file"},
        {{"-cube=99999999999"}, "quodrel: -cube=99999999999: '99999999999' is not a literal"},
        {{"-cube=2,13"}, "quodrel: -cube=2,13: variable 13 is not a graph variable (an arc of the graph map)"},
        {{"-cube=1", "-cubes=@", "-cube-index=1"}, "quodrel: give either -cube or -cubes with -cube-index, not both"},
        {{"-cube-index=2"}, "quodrel: -cube-index needs -cubes=FILE"},
        {{"-cubes=@"}, "quodrel: -cubes needs -cube-index=N (a line number from 1)"},
        {{"-cubes=@.none", "-cube-index=1"}, "quodrel: @.none: cannot open the cubes file"},
        {{"-cubes=@", "-cube-index=3"}, "quodrel: @: no line 3 (the file has 2 lines)"},
        {{"-cubes=@", "-cube-index=2"}, "quodrel: @:2: '-zz' is not a literal"},
        // small: arc 1 is 1->2, arc 5 is 2->4, arc 9 is 4->6
        {{"-cube=-2,5"},
         "quodrel: -cube=-2,5: arc 5 (2 to 4) is made true but does not continue the path of true arcs from "
         "vertex 1; a cube's true arcs must form a path from the source"},
        {{"-cube=1,9"},
         "quodrel: -cube=1,9: arc 9 (4 to 6) is made true but does not continue the path of true arcs from "
         "vertex 1; a cube's true arcs must form a path from the source"},
        {{"-allpairs", "-cube=5"},
         "quodrel: -cube=5: arc 5 (2 to 4) is made true but no vertex is made the source; a cube's true arcs "
         "must form a path from its source"},
        {{"-allpairs", "-cube=13,-14,5"},
         "quodrel: -cube=13,-14,5: arc 5 (2 to 4) is made true but does not continue the path of true arcs from "
         "vertex 1; a cube's true arcs must form a path from the source"},
    };
    for (const BadCube& c : cases) {
        std::vector<std::string> args;
        for (const std::string& o : c.options) args.push_back(expand(o, cubes));
        // Only the first option is looked at, so a case meant for small-allpairs must put
        // "-allpairs" first.
        std::string name = c.options[0] == "-allpairs" ? "/small-allpairs" : "/small";
        args.push_back(kExamples + name + ".cnf");
        args.push_back(kExamples + name + ".map");
        auto r = runProgram(QUODREL_BIN, args);
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(r.status, 1);
        // The whole error output is compared, so an additional warning would fail the case too.
        EXPECT_EQ(r.err, expand(c.message, cubes) + "\n");
        EXPECT_EQ(r.out.find("path count"), std::string::npos) << r.out;
    }
}

TEST(CubeOption, EmptyCubeCountsEverythingAndFileLinesCountLikeTheOptionText) {
    testsupport::TempDir dir;
    // The first line has commas and a CRLF ending, the second a space and a closing 0; both must
    // give the same cube as the plain text below.
    std::string cubes = dir.write("cubes.txt", "1,-5\r\n-1 0\n");
    const std::string cnf = kExamples + "/small.cnf", map = kExamples + "/small.map";
    auto whole = runProgram(QUODREL_BIN, {"-cube=", cnf, map});
    EXPECT_NE(whole.out.find("c o Cube:\n"), std::string::npos);
    EXPECT_EQ(completeCount(whole.out), "12");
    // A file of one blank line is the empty cube, as quodrel-split writes a
    // split into one part.
    auto alone = runProgram(QUODREL_BIN, {"-cubes=" + dir.write("one.txt", "\n"), "-cube-index=1", cnf, map});
    EXPECT_EQ(completeCount(alone.out), "12") << alone.err;
    for (int line = 1; line <= 2; line++) {
        std::string text = line == 1 ? "1,-5" : "-1 0";
        auto byText = runProgram(QUODREL_BIN, {"-cube=" + text, cnf, map});
        auto byLine = runProgram(QUODREL_BIN, {"-cubes=" + cubes, "-cube-index=" + std::to_string(line), cnf, map});
        ASSERT_EQ(byLine.status, 0) << byLine.err;
        EXPECT_EQ(completeCount(byLine.out), completeCount(byText.out));
        EXPECT_NE(byLine.out.find(line == 1 ? "c o Cube: 1 -5\n" : "c o Cube: -1\n"), std::string::npos);
    }
    // Beside other cubes a blank line would count every path again: refused,
    // whichever line is asked for.
    std::string blank = dir.write("blank.txt", "1,-5\n\n-1\n");
    for (const char* index : {"1", "2"}) {
        auto r = runProgram(QUODREL_BIN, {"-cubes=" + blank, std::string("-cube-index=") + index, cnf, map});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quodrel: " + blank +
                             ":2: a blank line is the empty cube (every path) and may only stand alone in a cubes "
                             "file\n");
    }
}

// Random graphs in every mode; cubes made of a random path prefix from the
// source (in all-pairs mode from a random vertex made the source, or none)
// and random arcs and sources made false, some contradicting the prefix.
TEST(CubeOption, CountsThePathsThatAgreeWithTheCube) {
    testsupport::TempDir dir;
    for (int seed = 1; seed <= 24 / kCaseDivisor; seed++) {
        // The multiplier keeps this stream of choices apart from the graph generator, which is
        // given the plain seed. Failures print the seed, and everything drawn here follows from
        // it.
        Encode::SplitMix64 rng(static_cast<uint64_t>(seed) * 104729);
        int n = 3 + static_cast<int>(rng.below(5));
        bool undirected = rng.below(2) == 1;
        // Asks for n to 2n + 2 edges, cut down to what a simple graph can hold. With n = 3 the
        // request runs from 3 to 8, but an undirected simple graph on 3 vertices has room for only
        // 3.
        Encode::Graph g = Encode::randomGraph(n, std::min<long long>(Encode::maxSimpleEdges(n, undirected),
                                                                      n + static_cast<long long>(rng.below(n + 3))),
                                              static_cast<uint64_t>(seed), undirected);
        // Mode 0 counts from source to target, mode 1 does the same with a length bound of 1 to n,
        // and mode 2 counts all pairs.
        for (int mode = 0; mode < 3; mode++) {
            Encode::EncodeSettings set;
            set.allPairs = mode == 2;
            set.maxLen = mode == 1 ? 1 + static_cast<int>(rng.below(static_cast<uint64_t>(n))) : 0;
            if (!set.allPairs) set.source = 0, set.target = n - 1;
            Case c = makeCase(dir, "g", g, set);
            for (int k = 0; k < 3; k++) {
                std::vector<int> cube;
                // In all-pairs mode one draw in three gives -1, meaning no source is chosen. The
                // walk below is then skipped, since a true arc without a source would be refused
                // instead of counted.
                int at = set.allPairs ? (rng.below(3) == 0 ? -1 : static_cast<int>(rng.below(n))) : set.source;
                if (set.allPairs && at >= 0) cube.push_back(c.enc.vertexVar[static_cast<size_t>(at)]);
                std::vector<char> onPath(static_cast<size_t>(n), 0);
                // Walks at most 3 arcs. The current vertex is marked before its arcs are gathered,
                // so self loops and arcs back to visited vertices drop out and the true arcs form
                // a simple path. The walk ends early at a vertex with no arc left to take.
                for (int step = static_cast<int>(rng.below(4)); at >= 0 && step > 0; step--) {
                    onPath[static_cast<size_t>(at)] = 1;
                    std::vector<int> outs;
                    for (size_t i = 0; i < g.arcs.size(); i++)
                        if (g.arcs[i].from == at && !onPath[static_cast<size_t>(g.arcs[i].to)])
                            outs.push_back(static_cast<int>(i));
                    if (outs.empty()) break;
                    int a = outs[static_cast<size_t>(rng.below(outs.size()))];
                    // Arc index i has CNF variable i + 1.
                    cube.push_back(a + 1);
                    at = g.arcs[static_cast<size_t>(a)].to;
                }
                for (int i = static_cast<int>(rng.below(3)); i > 0; i--) {
                    int var = 1 + static_cast<int>(rng.below(static_cast<uint64_t>(c.enc.nGraphVars)));
                    bool dup = false;
                    // A variable already in the cube is skipped, whatever its sign: adding -3 to a
                    // cube with 3 would be refused as a contradiction, and no count would be
                    // printed to compare.
                    for (int l : cube) dup |= std::abs(l) == var;
                    if (!dup) cube.push_back(-var);
                }
                std::string text;
                // With no literals the text stays empty and the option becomes "-cube=", the cube
                // that agrees with every path.
                for (int l : cube) text += (text.empty() ? "" : ",") + std::to_string(l);
                std::vector<std::string> args = c.modeArgs();
                args.insert(args.end(), {"-cube=" + text, c.cnf, c.map});
                auto r = runProgram(QUODREL_BIN, args);
                EXPECT_EQ(completeCount(r.out), agreeing(c, cube).get_str())
                    << "seed " << seed << " mode " << mode << " cube " << text << "\n"
                    << r.err;
            }
        }
    }
}
