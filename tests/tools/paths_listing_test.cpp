// quodrel-paths -enumerate and -sample against a brute force that lists the
// simple paths of small random graphs and checks every constraint on each
// finished path: -enumerate prints exactly the brute force's paths (as a
// multiset of vertex sequences: parallel arcs give the same sequence twice),
// -enumerate=N the first N of them; every path -sample prints is one of
// them, every path of a small graph turns up among many samples, and the
// frequencies pass a chi-square check (fixed seed, generous threshold).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "encode/Graph.h"
#include "support/BruteForcePaths.h"
#include "support/Run.h"

using testsupport::BruteGraph;
using testsupport::PathConstraints;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kFormats = std::string(QUODREL_TEST_DATA) + "/formats";

#if defined(__SANITIZE_ADDRESS__)
const int kCases = 30;
#else
const int kCases = 120;
#endif

using Path = std::vector<std::string>;

struct Case {
    std::string file;
    BruteGraph g;
    bool undirected = false;
    bool names = false;  // vertex v is "v<v+1>" in the file, else the number v+1
    int s = 0, t = 0, maxLen = -1;
    PathConstraints c;
    std::vector<std::string> args;

    std::string name(int v) const { return (names ? "v" : "") + std::to_string(v + 1); }
};

std::string join(const Case& k, const std::vector<int>& vs) {
    std::string s;
    for (int v : vs) s += (s.empty() ? "" : ",") + k.name(v);
    return s;
}

std::string joinPairs(const Case& k, const std::vector<std::pair<int, int>>& ps) {
    std::string s;
    for (const auto& p : ps) s += (s.empty() ? "" : ",") + k.name(p.first) + ":" + k.name(p.second);
    return s;
}

// A random graph of at most 6 vertices, a source and a target among the
// vertices its lines name, maybe a bound, and up to two kinds of constraint.
Case randomCase(Encode::SplitMix64& rng) {
    Case k;
    int n = 2 + static_cast<int>(rng.below(5));
    k.undirected = rng.below(2) == 1;
    k.names = rng.below(2) == 1;
    int edges = 2 + static_cast<int>(rng.below(k.undirected ? 8 : 12));
    std::vector<std::pair<int, int>> lines;
    std::set<int> named;
    for (int i = 0; i < edges; i++) {
        int u = static_cast<int>(rng.below(n)), v = static_cast<int>(rng.below(n));
        if (u == v && rng.below(3) != 0) continue;
        lines.push_back({u, v});
        named.insert(u), named.insert(v);
    }
    if (lines.empty()) lines.push_back({0, 1}), named = {0, 1};
    // A file of numbers has every vertex up to the largest; a file of names
    // only those it names.
    k.g.nVertices = n;
    for (const auto& l : lines) {
        k.file += k.name(l.first) + " " + k.name(l.second) + (rng.below(4) == 0 ? " {}" : "") + "\n";
        k.g.arcs.push_back(l);
        if (k.undirected) k.g.arcs.push_back({l.second, l.first});
    }
    std::vector<int> present(named.begin(), named.end());
    if (!k.names) {
        present.clear();
        for (int v = 0; v <= *named.rbegin(); v++) present.push_back(v);
    }
    auto vertex = [&]() { return present[rng.below(present.size())]; };
    k.c.undirected = k.undirected;
    k.args.push_back(k.undirected ? "-undirected" : "-directed");
    k.s = vertex();
    k.t = rng.below(10) == 0 ? k.s : vertex();
    k.args.push_back("-source=" + k.name(k.s));
    k.args.push_back("-target=" + k.name(k.t));
    if (rng.below(3) == 0) {
        k.maxLen = 1 + static_cast<int>(rng.below(n));
        k.args.push_back("-maxlen=" + std::to_string(k.maxLen));
    }
    int kinds = static_cast<int>(rng.below(3));
    for (int i = 0; i < kinds; i++) {
        switch (rng.below(6)) {
            case 0:
                k.c.avoid.push_back(vertex());
                break;
            case 1:
                k.c.visit.push_back(vertex());
                break;
            case 2: {
                int u = vertex(), v = vertex();
                if (u != v) k.c.forbidPairs.push_back({u, v});
                break;
            }
            case 3:
                k.c.atMost.push_back({static_cast<int>(rng.below(2)), {vertex(), vertex(), vertex()}});
                break;
            case 4:
                k.c.forbidArcs.push_back(lines[rng.below(lines.size())]);
                break;
            default:
                k.c.useArcs.push_back(lines[rng.below(lines.size())]);
                break;
        }
    }
    if (!k.c.avoid.empty()) k.args.push_back("-avoid=" + join(k, k.c.avoid));
    if (!k.c.visit.empty()) k.args.push_back("-visit=" + join(k, k.c.visit));
    if (!k.c.forbidPairs.empty()) k.args.push_back("-forbid-pairs=" + joinPairs(k, k.c.forbidPairs));
    if (!k.c.atMost.empty()) {
        std::string s;
        for (const auto& a : k.c.atMost) s += (s.empty() ? "" : ";") + std::to_string(a.first) + ":" + join(k, a.second);
        k.args.push_back("-at-most=" + s);
    }
    if (!k.c.forbidArcs.empty()) k.args.push_back("-forbid-arcs=" + joinPairs(k, k.c.forbidArcs));
    if (!k.c.useArcs.empty()) k.args.push_back("-use-arcs=" + joinPairs(k, k.c.useArcs));
    return k;
}

// The brute force's paths, as the vertex names quodrel-paths prints, sorted.
std::vector<Path> brutePaths(const Case& k) {
    testsupport::PathQuery q;
    q.g = k.g;
    q.source = k.s;
    q.target = k.t;
    q.maxLen = k.maxLen;
    q.constraints = k.c;
    std::vector<Path> paths;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& p) {
        Path named;
        for (int v : p.vertices) named.push_back(k.name(v));
        paths.push_back(named);
    });
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The printed lines as paths, sorted.
std::vector<Path> printedPaths(const std::string& out) {
    std::vector<Path> paths;
    for (const std::string& line : testsupport::lines(out)) {
        Path p;
        size_t at = 0;
        while (at <= line.size()) {
            size_t blank = line.find(' ', at);
            if (blank == std::string::npos) blank = line.size();
            p.push_back(line.substr(at, blank - at));
            at = blank + 1;
        }
        paths.push_back(p);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string describe(const Case& k) {
    std::string s = "graph:\n" + k.file + "options:";
    for (const std::string& a : k.args) s += " " + a;
    return s;
}

testsupport::RunResult run(const Case& k, const std::string& file, const std::vector<std::string>& more) {
    std::vector<std::string> args = k.args;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(file);
    return runProgram(kPaths, args);
}

}  // namespace

TEST(PathsListing, EnumerationPrintsExactlyTheBruteForcesPaths) {
    TempDir dir;
    Encode::SplitMix64 rng(20260104);
    for (int i = 0; i < kCases; i++) {
        Case k = randomCase(rng);
        std::string file = dir.write("g" + std::to_string(i) + ".txt", k.file);
        std::vector<Path> expected = brutePaths(k);
        auto r = run(k, file, {"-enumerate"});
        ASSERT_EQ(r.status, 0) << describe(k) << "\n" << r.err;
        EXPECT_EQ(printedPaths(r.out), expected) << describe(k) << "\n" << r.out;
        // At most N: the first N lines of the whole listing.
        if (expected.size() >= 2) {
            auto all = testsupport::lines(r.out);
            auto some = run(k, file, {"-enumerate=2"});
            ASSERT_EQ(some.status, 0) << describe(k) << "\n" << some.err;
            EXPECT_EQ(testsupport::lines(some.out), std::vector<std::string>(all.begin(), all.begin() + 2))
                << describe(k);
        }
    }
}

TEST(PathsListing, SamplesArePathsTheConstraintsAdmit) {
    TempDir dir;
    Encode::SplitMix64 rng(20260105);
    for (int i = 0; i < kCases; i++) {
        Case k = randomCase(rng);
        std::string file = dir.write("g" + std::to_string(i) + ".txt", k.file);
        std::vector<Path> expected = brutePaths(k);
        auto r = run(k, file, {"-sample=12", "-seed=" + std::to_string(i)});
        ASSERT_EQ(r.status, 0) << describe(k) << "\n" << r.err;
        std::vector<Path> drawn = printedPaths(r.out);
        if (expected.empty()) {
            EXPECT_TRUE(drawn.empty()) << describe(k) << "\n" << r.out;
            EXPECT_NE(r.err.find("there is nothing to sample"), std::string::npos) << describe(k) << "\n" << r.err;
            continue;
        }
        EXPECT_EQ(drawn.size(), 12u) << describe(k);
        for (const Path& p : drawn)
            EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), p)) << describe(k) << "\n" << r.out;
    }
}

// The 16 paths from Medici to Strozzi in the Florentine families graph
// (networkx.all_simple_paths): 3200 draws show every one, about 200 times
// each. The chi-square statistic has 15 degrees of freedom (mean 15,
// standard deviation 5.5); 60 is far in the tail, so only a sampler that
// favours some paths fails. The same for the corner-to-corner paths of the
// 3 x 3 grid that avoid its centre and pass vertex 2 or 4 at most once (2),
// and for those of at most 6 arcs (10).
TEST(PathsListing, SamplesAreUniform) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        size_t paths;
    };
    const Case cases[] = {
        {"florentine", {"-source=Medici", "-target=Strozzi", kFormats + "/florentine.graphml"}, 16},
        {"grid with constraints", {"-grid=3", "-avoid=5", "-at-most=1:2,4"}, 2},
        {"grid with a bound", {"-grid=3", "-maxlen=6"}, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> listArgs = c.args;
        listArgs.push_back("-enumerate");
        auto listed = runProgram(kPaths, listArgs);
        ASSERT_EQ(listed.status, 0) << c.name << ": " << listed.err;
        std::vector<std::string> all = testsupport::lines(listed.out);
        ASSERT_EQ(all.size(), c.paths) << c.name << ": " << listed.out;
        const int draws = 200 * static_cast<int>(c.paths);
        std::vector<std::string> sampleArgs = c.args;
        sampleArgs.push_back("-sample=" + std::to_string(draws));
        sampleArgs.push_back("-seed=7");
        auto r = runProgram(kPaths, sampleArgs);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::map<std::string, int> seen;
        for (const std::string& line : testsupport::lines(r.out)) seen[line]++;
        EXPECT_EQ(seen.size(), c.paths) << c.name;
        double chi2 = 0, mean = static_cast<double>(draws) / static_cast<double>(c.paths);
        for (const std::string& p : all) {
            EXPECT_GT(seen[p], 0) << c.name << ": never drawn: " << p;
            chi2 += (seen[p] - mean) * (seen[p] - mean) / mean;
        }
        EXPECT_LT(chi2, 60.0) << c.name;
        int total = 0;
        for (const auto& s : seen) total += s.second;
        EXPECT_EQ(total, draws) << c.name;
    }
}

// The path from a vertex to itself is the path of no arc, as the count has it.
TEST(PathsListing, FromAVertexToItself) {
    auto r = runProgram(kPaths, {"-grid=3", "-source=5", "-target=5", "-enumerate"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "5\n");
    r = runProgram(kPaths, {"-grid=3", "-source=5", "-target=5", "-sample=3"});
    EXPECT_EQ(r.out, "5\n5\n5\n");
    r = runProgram(kPaths, {"-grid=3", "-source=5", "-target=5", "-avoid=5", "-enumerate"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(PathsListing, RefusesWhatItCannotList) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"both", {"-grid=3", "-enumerate", "-sample=2"}, "-enumerate and -sample exclude each other"},
        {"all pairs", {"-grid=3", "-allpairs", "-enumerate"},
         "-enumerate gives the paths from -source to -target: not with -allpairs (count all pairs, or name a source "
         "and a target)"},
        {"several targets", {"-grid=3", "-targets=5,9", "-sample=2"},
         "-sample gives the paths to one -target: not with -targets"},
        {"json", {"-grid=3", "-enumerate", "--json"}, "-enumerate prints paths, not counts: not with -by-length or --json"},
        {"no number", {"-grid=3", "-enumerate=0"},
         "option -enumerate=0: give the number of paths to print, from 1 (or -enumerate alone for all of them)"},
        {"no sample", {"-grid=3", "-sample=0"}, "option -sample=0: value 0 is too small (range [1 .. imax])"},
    };
    for (const Case& c : cases) {
        auto r = runProgram(kPaths, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "quodrel-paths: " + c.err + "\n") << c.name;
    }
}
