// Split counts: quodrel-split's cubes partition the paths (each path agrees
// with exactly one cube, against brute force), their runs under GNU parallel
// and under the Slurm task script sum to the single run's count, and parts
// that are killed or interrupted are reported, redone and only then summed
// as complete.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/CubeFixtures.h"

using namespace cubetest;
using testsupport::runProgram;

namespace {

const std::string kSplit = kTools + "/quodrel-split";
const std::string kSum = kTools + "/quodrel-sum";

// Runs the splitter in the mode the case was encoded for and returns its output file as one cube
// per line. A failed run is recorded with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<std::string> split(const Case& c, int parts, const std::string& out) {
    std::vector<std::string> args = {"-parts=" + std::to_string(parts)};
    if (c.set.allPairs) args.push_back("-allpairs");
    args.insert(args.end(), {c.cnf, c.map, out});
    auto r = runProgram(kSplit, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return testsupport::lines(testsupport::readFile(out));
}

// The true arcs of a cube, followed from the source (all pairs: the vertex
// the cube makes the source), form one simple path: the shape of a plain
// path walk.
bool truePrefixIsAPath(const Case& c, const std::vector<int>& cube) {
    // Variables 1 to m stand for the arcs, so literal 5 is arc index 4. A larger positive literal
    // is looked up among the vertex variables and, if found there, fixes the source. Negative
    // literals only rule things out and play no part in the walk.
    int m = static_cast<int>(c.g.arcs.size());
    std::vector<int> trueArcs;
    int source = c.set.allPairs ? -1 : c.set.source;
    for (int lit : cube) {
        if (lit <= 0) continue;
        if (lit <= m) {
            trueArcs.push_back(lit - 1);
        } else {
            for (size_t v = 0; v < c.enc.vertexVar.size(); v++)
                if (c.enc.vertexVar[v] == lit) source = static_cast<int>(v);
        }
    }
    // An all-pairs cube that names no source gives the walk no place to start, so it passes only
    // if it sets no arc true either.
    if (source < 0) return trueArcs.empty();
    std::vector<char> seen(static_cast<size_t>(c.g.nVertices), 0);
    seen[static_cast<size_t>(source)] = 1;
    int at = source;
    size_t used = 0;
    // Each round follows the first true arc out of the current vertex. Reaching a seen vertex
    // returns false, which also bounds the loop: it cannot move more often than there are
    // vertices.
    for (bool moved = true; moved;) {
        moved = false;
        for (int a : trueArcs)
            if (c.g.arcs[static_cast<size_t>(a)].from == at) {
                at = c.g.arcs[static_cast<size_t>(a)].to;
                if (seen[static_cast<size_t>(at)]) return false;
                seen[static_cast<size_t>(at)] = 1;
                used++;
                moved = true;
                break;
            }
    }
    // An arc the walk did not take is either detached from the source or a second arc out of one
    // vertex. With source 1 and true arcs 1 -> 2 and 1 -> 3, the walk uses one arc of two and the
    // cube is rejected.
    return used == trueArcs.size();
}

// Grids and random graphs, source to target, length-bounded and all pairs.
std::vector<Case> instances(const testsupport::TempDir& dir, int randomGraphs) {
    // Mode 0 is source to target, mode 1 adds a length bound and mode 2 is all pairs. On the grids
    // the bound is 2n: for n = 3 that is 6 arcs, between the 4 of the shortest corner-to-corner
    // path and the 8 of the longest, so it really cuts some paths off.
    std::vector<Case> cases;
    for (int mode = 0; mode < 3; mode++) {
        for (int n = 3; n <= 4; n++) {
            Encode::EncodeSettings set;
            set.allPairs = mode == 2;
            set.maxLen = mode == 1 ? 2 * n : 0;
            if (!set.allPairs) set.source = 0, set.target = n * n - 1;
            cases.push_back(makeCase(dir, "grid" + std::to_string(n) + "-" + std::to_string(mode),
                                     Encode::gridGraph(n), set));
        }
        for (int seed = 1; seed <= randomGraphs; seed++) {
            // Since mode stays below 7, no two pairs of seed and mode share a generator seed. The
            // draws depend on their order: adding or moving one changes the instances that follow
            // from it.
            Encode::SplitMix64 rng(static_cast<uint64_t>(seed) * 7 + static_cast<uint64_t>(mode));
            int n = 4 + static_cast<int>(rng.below(5));
            bool undirected = rng.below(2) == 1;
            // The draw gives n to 3n - 1 edges, which a small graph may not have room for: 4
            // vertices hold at most 6 undirected edges, while up to 11 can be drawn. Hence the
            // cap.
            long long m = std::min<long long>(Encode::maxSimpleEdges(n, undirected),
                                              n + static_cast<long long>(rng.below(static_cast<uint64_t>(2 * n))));
            Encode::EncodeSettings set;
            set.allPairs = mode == 2;
            // The bound runs from 1 to n. A simple path has at most n - 1 arcs, so the top two
            // values exclude nothing and the lower ones may leave no path at all.
            set.maxLen = mode == 1 ? 1 + static_cast<int>(rng.below(static_cast<uint64_t>(n))) : 0;
            if (!set.allPairs) set.source = 0, set.target = n - 1;
            cases.push_back(makeCase(dir, "random" + std::to_string(seed) + "-" + std::to_string(mode),
                                     Encode::randomGraph(n, m, static_cast<uint64_t>(seed), undirected), set));
        }
    }
    return cases;
}

// Builds an argument list for /usr/bin/env, which takes NAME=VALUE words up to the first word that
// is not one and runs that as the command. The assignments must therefore come first, and args
// must begin with the script. The quodrel parameter lets a test put a wrapper in place of the real
// program.
std::vector<std::string> withEnv(const std::string& quodrel, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"QUODREL=" + quodrel, "QUODREL_SPLIT=" + kSplit, "QUODREL_SUM=" + kSum};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

bool haveParallel() { return system("parallel --version > /dev/null 2>&1") == 0; }

}  // namespace

TEST(Partition, SplitCubesCoverEveryPathExactlyOnce) {
    testsupport::TempDir dir;
    // The division only thins out the random graphs; the six grid cases run whatever the divisor
    // is.
    for (const Case& c : instances(dir, 8 / kCaseDivisor)) {
        for (int parts : {1, 2, 5, 16, 50}) {
            SCOPED_TRACE(c.name + " parts " + std::to_string(parts));
            std::vector<std::string> lines = split(c, parts, dir.file("cubes.txt"));
            ASSERT_GE(lines.size(), 1u);
            // Fewer cubes than requested are fine here, because small instances run out of paths
            // to separate: the 3 by 3 grid has 12 corner-to-corner paths, but up to 50 parts are
            // asked for.
            EXPECT_LE(lines.size(), static_cast<size_t>(parts));
            std::vector<std::vector<int>> cubes;
            for (const std::string& l : lines) {
                cubes.push_back(parseLits(l));
                EXPECT_TRUE(truePrefixIsAPath(c, cubes.back())) << l;
            }
            for (const PathRec& p : c.paths) {
                // Agreeing with no cube would lose the path from the summed count, and agreeing
                // with two would count it twice. Only exactly one keeps the sum of the parts equal
                // to the whole.
                int agreeing = 0;
                for (const auto& cube : cubes) agreeing += agrees(c, p, cube);
                ASSERT_EQ(agreeing, 1) << "a path from " << p.source << " agrees with " << agreeing << " cubes";
            }
        }
    }
}

TEST(Partition, SplitReachesTheRequestedNumberOfParts) {
    // 8512 paths leave room for every requested number.
    for (int parts : {2, 3, 16, 100}) {
        testsupport::TempDir dir;
        auto r = runProgram(kSplit, {"-parts=" + std::to_string(parts), kExamples + "/grid5.cnf",
                                     kExamples + "/grid5.map", dir.file("c.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(testsupport::lines(testsupport::readFile(dir.file("c.txt"))).size(), static_cast<size_t>(parts));
    }
}

TEST(Partition, GnuParallelPartsSumToTheSingleRunAndBruteForce) {
    ASSERT_TRUE(haveParallel()) << "GNU parallel is missing (tools/install-deps.sh installs it)";
    testsupport::TempDir dir;
    std::vector<Case> cases = instances(dir, 1);
    for (const Case& c : cases) {
        // Skipping the smallest grid leaves six of the nine cases: the 4 by 4 grid and one random
        // graph, each in all three modes.
        if (c.name.compare(0, 5, "grid3") == 0) continue;
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {kExamples + "/parallel/count-parallel.sh", "-j", "2", "-p", "6"};
        if (c.set.allPairs) args.push_back("-a");
        // Each case gets a work directory of its own, because the script resumes from what it
        // finds there, as the next test shows.
        args.insert(args.end(), {dir.file("work-" + c.name), c.cnf, c.map});
        auto r = runProgram("/usr/bin/env", withEnv(QUODREL_BIN, args));
        EXPECT_EQ(r.status, 0) << r.err;
        auto single = runProgram(QUODREL_BIN, [&] {
            std::vector<std::string> a = c.modeArgs();
            a.insert(a.end(), {c.cnf, c.map});
            return a;
        }());
        // The brute-force path count judges both runs, so a mistake shared by the split and the
        // single run would still show.
        mpz_class expected = static_cast<unsigned long>(c.paths.size());
        EXPECT_EQ(completeCount(r.out), expected.get_str()) << r.out << r.err;
        EXPECT_EQ(completeCount(single.out), expected.get_str());
    }
}

// The run of one part is cut off after reading (its output ends there, as
// when a machine dies); the sum names it, and running the same command again
// redoes only that part through --resume-failed.
TEST(Partition, KilledPartIsRedoneByResumeFailedAndTheTotalIsExact) {
    ASSERT_TRUE(haveParallel()) << "GNU parallel is missing (tools/install-deps.sh installs it)";
    testsupport::TempDir dir;
    std::string work = dir.file("work");
    std::string victim = dir.write("victim.sh",
                                   "#!/bin/sh\n"
                                   "case \"$*\" in *\"-cube=$(sed -n 3p cubes.txt) \"*)\n"
                                   "  \"$REAL\" \"$@\" | sed '/Reading finished/q'; exit 0;;\n"
                                   "esac\n"
                                   "exec \"$REAL\" \"$@\"\n");
    chmod(victim.c_str(), 0755);
    std::vector<std::string> args = {kExamples + "/parallel/count-parallel.sh", "-j", "2", "-p", "8", work,
                                     kExamples + "/grid5.cnf", kExamples + "/grid5.map"};
    std::vector<std::string> first = withEnv(victim, args);
    // The wrapper finds the real program through REAL, which has to stand before the script's name
    // for env to treat it as an assignment.
    first.insert(first.begin(), std::string("REAL=") + QUODREL_BIN);
    auto r1 = runProgram("/usr/bin/env", first);
    EXPECT_EQ(r1.status, 2) << r1.out << r1.err;
    EXPECT_NE(r1.err.find("quodrel-sum: cubes.txt:3: cube "), std::string::npos) << r1.err;
    EXPECT_NE(r1.err.find(": no result (not run, failed or killed)"), std::string::npos) << r1.err;
    EXPECT_NE(r1.out.find("c o redo: 3\nc incomplete path count "), std::string::npos) << r1.out;

    // Same arguments and same work directory, now with the real program: the finished parts are
    // kept and the total must come out exact.
    auto r2 = runProgram("/usr/bin/env", withEnv(QUODREL_BIN, args));
    EXPECT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(completeCount(r2.out), "8512");
    // The job log: the header, eight first runs, and the one rerun of part 3.
    std::vector<std::string> log = testsupport::lines(testsupport::readFile(work + "/jobs.log"));
    ASSERT_EQ(log.size(), 10u);
    // The first tab-separated column of GNU parallel's job log is the job's sequence number, here
    // equal to the cube's line number.
    EXPECT_EQ(log[9].substr(0, 2), "3\t");
}

// A run interrupted by SIGTERM prints "c incomplete path count N" with status
// 0; the sum reports that part as interrupted and the total as incomplete.
TEST(Partition, InterruptedRunIsNeverSummedAsComplete) {
    testsupport::TempDir dir;
    Encode::EncodeSettings set;
    set.source = 0;
    set.target = 35;
    Encode::Encoding enc = Encode::encodePaths(Encode::gridGraph(6), set);
    {
        // The inner block closes both streams, so the files are flushed to disk before quodrel
        // reads them.
        std::ofstream cnf(dir.file("g6.cnf")), map(dir.file("g6.map"));
        Encode::writeCnf(cnf, enc, {});
        Encode::writeMap(map, Encode::gridGraph(6), enc, set, {});
    }
    // The cubes 1 and -1 split the paths on the first variable. Only part 1 is run below, so the
    // sum meets an interrupted part and one that was not run at all, and has to tell them apart.
    std::string cubes = dir.write("cubes.txt", "1\n-1\n");
    testsupport::RunOptions opt;
    opt.signalToSend = SIGTERM;
    // Waiting for this line makes the signal arrive after reading, once counting has begun. Had
    // the count finished first, the check for an incomplete count below would stop the test.
    opt.signalWhenSeen = "c o Counting starts";
    auto r = runProgram(QUODREL_BIN, {"-cube=1", dir.file("g6.cnf"), dir.file("g6.map")}, opt);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r.out.find("c incomplete path count "), std::string::npos) << r.out;
    mkdir(dir.file("results").c_str(), 0755);
    // The sum finds a part's output by its name: the number is the cube's line in cubes.txt,
    // counted from 1.
    dir.write("results/part-1.out", r.out);
    auto s = runProgram(kSum, {cubes, dir.file("results")});
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find(cubes + ":1: cube 1: interrupted run ("), std::string::npos) << s.err;
    EXPECT_NE(s.err.find(cubes + ":2: cube -1: no result (not run, failed or killed)"), std::string::npos) << s.err;
    EXPECT_NE(s.out.find("c o redo: 1,2\nc incomplete path count "), std::string::npos) << s.out;
}

// The Slurm array's task script, run by hand for each index as the array
// would; a task whose run ends without a result fails, keeps no part file,
// and its rerun completes the total.
TEST(Partition, SlurmTaskScriptRunByHandForEachIndex) {
    testsupport::TempDir dir;
    std::string cnf = kExamples + "/grid5-max12.cnf", map = kExamples + "/grid5-max12.map";
    std::string cubes = dir.file("cubes.txt");
    ASSERT_EQ(runProgram(kSplit, {"-parts=6", cnf, map, cubes}).status, 0);
    size_t n = testsupport::lines(testsupport::readFile(cubes)).size();
    ASSERT_EQ(n, 6u);
    // A shell pipeline returns the status of its last command, here sed, so the cut-off run looks
    // successful. The task script must notice the missing result by itself, and answers with
    // status 3 for index 2.
    std::string broken = dir.write("broken.sh", "#!/bin/sh\n\"$REAL\" \"$@\" | sed '/Reading finished/q'\n");
    chmod(broken.c_str(), 0755);
    const std::string task = kExamples + "/slurm/count-task.sh";
    for (size_t i = 1; i <= n; i++) {
        std::string q = i == 2 ? broken : std::string(QUODREL_BIN);
        auto r = runProgram("/usr/bin/env", {"REAL=" + std::string(QUODREL_BIN), "QUODREL=" + q, task,
                                             std::to_string(i), cubes, cnf, map});
        EXPECT_EQ(r.status, i == 2 ? 3 : 0) << i << r.err;
    }
    auto partial = runProgram(kSum, {cubes, dir.file("results")});
    EXPECT_EQ(partial.status, 2);
    // The newline right after the 2 matters: it shows that no other part is listed for redoing.
    EXPECT_NE(partial.out.find("c o redo: 2\n"), std::string::npos) << partial.out;
    auto redo = runProgram("/usr/bin/env", {"QUODREL=" + std::string(QUODREL_BIN), task, "2", cubes, cnf, map});
    EXPECT_EQ(redo.status, 0) << redo.err;
    auto total = runProgram(kSum, {cubes, dir.file("results")});
    EXPECT_EQ(total.status, 0) << total.err;
    EXPECT_EQ(completeCount(total.out), "804");
}
