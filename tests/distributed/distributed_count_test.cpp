// quodrel-mpi, whose frontier levels are shared by the ranks of an MPI job,
// against quodrel in one process and the brute force: the same counts, the
// same per-length lines and the same frontier statistics (the largest level
// and the transitions, summed over the ranks), with 1, 2 and 3 ranks.
//
// Random small graphs (bounded, all-pairs, side clauses over arcs, parallel
// arcs, chains of blocks) are counted in one mpirun launch per rank count
// and option set (quodrel-mpi's batch mode), with two states per round so
// that every level takes many exchanges. A grid whose count passes 64 bits
// makes counts widen on the ranks; one launch uses the TCP transport only.
// Planted routing faults must be caught; an interrupted run gives a lower
// bound; a rank that dies ends the job without a count.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "encode/PathEncoding.h"
#include "support/BruteForcePaths.h"
#include "support/Run.h"

using testsupport::BruteGraph;
using testsupport::PathQuery;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runProgram;

namespace {

const testsupport::RunEnv kMpiEnv = {{"OMPI_ALLOW_RUN_AS_ROOT", "1"},
                                     {"OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1"},
                                     // Every test launch on one machine, whatever its cores.
                                     {"OMPI_MCA_rmaps_base_oversubscribe", "1"},
                                     // In the sanitizer build: Open MPI's own libraries and the
                                     // components it loads keep allocations to the end, which the
                                     // leak checker would report as the rank's (the leak check of
                                     // quodrel's own code is the one-process suite's).
                                     {"ASAN_OPTIONS", "detect_leaks=0"}};

// One instance: its files, what the brute force counts, and how it was made.
struct Instance {
    std::string name;
    std::string cnf, map;
    std::vector<std::string> options;  // "-allpairs" for an all-pairs instance
    mpz_class count;
    std::vector<mpz_class> byLength;
};

// The lines of a run that must agree: the result, the per-length lines and
// the frontier statistics of states and transitions.
std::string linesThatAgree(const std::string& out) {
    std::istringstream in(out);
    std::string line, keep;
    while (std::getline(in, line))
        if (line.rfind("c complete path count", 0) == 0 || line.rfind("c incomplete path count", 0) == 0 ||
            line.rfind("c o length ", 0) == 0 || line.rfind("c o frontier states", 0) == 0 ||
            line.rfind("c o frontier transitions", 0) == 0)
            keep += line + "\n";
    return keep;
}

std::string countLine(const std::string& out) {
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" path count ") != std::string::npos && line.rfind("c ", 0) == 0) last = line;
    return last;
}

// The brute force's count by length of q.
std::vector<mpz_class> bruteByLength(const PathQuery& q) {
    std::vector<mpz_class> by;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& p) {
        if (by.size() <= p.arcs.size()) by.resize(p.arcs.size() + 1, 0);
        by[p.arcs.size()] += 1;
    });
    if (by.empty()) by.push_back(0);
    return by;
}

// Writes the instance's CNF (the encoder's formula plus the side clauses)
// and map, which declares the encoder's part a plain path encoding.
void writeInstance(const TempDir& dir, const std::string& name, const BruteGraph& g, const Encode::EncodeSettings& set,
                   const std::vector<std::vector<int>>& side, Instance& inst) {
    Encode::Graph eg;
    eg.nVertices = g.nVertices;
    for (const auto& a : g.arcs) eg.arcs.push_back({a.first, a.second});
    Encode::Encoding enc = Encode::encodePaths(eg, set);
    // The declaration names the encoder's clauses: the side clauses come after them.
    const std::string declaration = Encode::plainPathDeclaration(eg, enc, set);
    for (const std::vector<int>& c : side) enc.clauses.push_back(c);
    std::ostringstream cs, ms;
    Encode::writeCnf(cs, enc, {});
    Encode::writeMap(ms, eg, enc, set, {declaration});
    inst.name = name;
    inst.cnf = dir.write(name + ".cnf", cs.str());
    inst.map = dir.write(name + ".map", ms.str());
}

// Random small instances: sizes, modes and features drawn per case from the seed.
std::vector<Instance> randomInstances(const TempDir& dir, unsigned seed, int n) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Instance> all;
    for (int c = 0; c < n; c++) {
        const int kind = c % 5;  // 0 plain, 1 bounded, 2 all-pairs, 3 side clauses, 4 a chain of blocks
        BruteGraph g;
        if (kind == 4) {
            // Blocks of 3 to 4 vertices joined at cut vertices, arcs both ways
            // inside a block, so that the frontier engine counts piece by piece.
            const int blocks = pick(2, 3);
            int first = 0;
            for (int b = 0; b < blocks; b++) {
                const int size = pick(3, 4);
                for (int u = first; u < first + size; u++)
                    for (int v = first; v < first + size; v++)
                        if (u != v && pick(0, 3) > 0) g.arcs.push_back({u, v});
                first += size - 1;
            }
            g.nVertices = first + 1;
        } else {
            g.nVertices = pick(4, 8);
            const int m = pick(g.nVertices, 3 * g.nVertices);
            for (int e = 0; e < m; e++) {
                int u = pick(0, g.nVertices - 1), v = pick(0, g.nVertices - 1);
                if (u == v && pick(0, 3) > 0) v = (u + 1) % g.nVertices;  // a few self-loops stay
                g.arcs.push_back({u, v});
                if (pick(0, 5) == 0) g.arcs.push_back({u, v});  // a parallel arc
            }
        }
        Encode::EncodeSettings set;
        PathQuery q;
        q.g = g;
        Instance inst;
        if (kind == 2) {
            set.allPairs = true;
            q.source = q.target = -1;
            inst.options.push_back("-allpairs");
            if (pick(0, 1)) set.maxLen = q.maxLen = pick(1, g.nVertices - 1);
        } else {
            set.source = q.source = 0;
            set.target = q.target = g.nVertices - 1;
            if (kind == 1) set.maxLen = q.maxLen = pick(1, g.nVertices - 2);
        }
        std::vector<std::vector<int>> side;
        if (kind == 3) {
            const int m = static_cast<int>(g.arcs.size());
            for (int k = pick(1, 3); k > 0; k--) {
                int a = pick(1, m), b = pick(1, m);
                side.push_back({pick(0, 1) ? a : -a, pick(0, 2) ? -b : b});
            }
            q.clauses = side;
        }
        writeInstance(dir, "case" + std::to_string(c), g, set, side, inst);
        inst.byLength = bruteByLength(q);
        inst.count = 0;
        for (const mpz_class& x : inst.byLength) inst.count += x;
        all.push_back(inst);
    }
    return all;
}

RunResult mpirun(int ranks, const std::vector<std::string>& mpiArgs, const std::vector<std::string>& args,
                 const RunOptions& opt = RunOptions()) {
    std::vector<std::string> a = {"-np", std::to_string(ranks)};
    a.insert(a.end(), mpiArgs.begin(), mpiArgs.end());
    a.push_back(QUODREL_MPI_BIN);
    a.insert(a.end(), args.begin(), args.end());
    return runProgram(QUODREL_MPIEXEC, a, opt, kMpiEnv);
}

// Every instance counted by quodrel-mpi: rank 0's output per instance. One
// launch per set of the instances' own options (a launch's runs share their
// options).
std::vector<std::string> batchOutputs(const TempDir& dir, const std::vector<Instance>& cases, int ranks,
                                      const std::vector<std::string>& options,
                                      const std::vector<std::string>& mpiArgs = {}) {
    std::vector<std::string> outs;
    for (size_t i = 0; i < cases.size(); i++)
        outs.push_back(dir.file("out-" + std::to_string(ranks) + "-" + std::to_string(i) + ".txt"));
    for (bool allPairs : {false, true}) {
        std::string list;
        for (size_t i = 0; i < cases.size(); i++)
            if (cases[i].options.empty() != allPairs) list += cases[i].cnf + " " + cases[i].map + " " + outs[i] + "\n";
        std::vector<std::string> args = options;
        if (allPairs) args.push_back("-allpairs");
        args.push_back("-mpi-batch=" + dir.write("batch.txt", list));
        RunResult r = mpirun(ranks, mpiArgs, args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> texts;
    for (const std::string& o : outs) texts.push_back(readFile(o));
    return texts;
}

std::string bruteLines(const Instance& inst, bool byLength) {
    std::string s;
    if (byLength && inst.count != 0) {  // no path: settled before any engine, no length lines
        size_t n = inst.byLength.size();
        while (n > 1 && inst.byLength[n - 1] == 0) n--;
        for (size_t k = 0; k < n; k++) s += "c o length " + std::to_string(k) + ": " + inst.byLength[k].get_str() + "\n";
    }
    return s + "c complete path count " + inst.count.get_str();
}

// The per-length lines and the result, in the order of the output.
std::string countLines(const std::string& out) {
    std::istringstream in(out);
    std::string line, keep;
    while (std::getline(in, line))
        if (line.rfind("c o length ", 0) == 0) keep += line + "\n";
    return keep + countLine(out);
}

class DistributedCount : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        cases = new std::vector<Instance>(randomInstances(*dir, kSeed, 60));
    }
    static void TearDownTestSuite() {
        delete cases;
        delete dir;
    }
    static constexpr unsigned kSeed = 20270104;
    static TempDir* dir;
    static std::vector<Instance>* cases;
};
TempDir* DistributedCount::dir = nullptr;
std::vector<Instance>* DistributedCount::cases = nullptr;

// Counts, lengths and statistics equal to one process's and to the brute force, with 1, 2 and 3 ranks.
TEST_F(DistributedCount, RandomGraphsAgreeWithOneProcessAndTheBruteForce) {
    const std::vector<std::vector<std::string>> optionSets = {{"-engine=frontier"},
                                                              {"-engine=frontier", "-by-length"}};
    for (const std::vector<std::string>& options : optionSets) {
        const bool byLength = options.size() > 1;
        std::vector<std::string> single;
        for (const Instance& inst : *cases) {
            std::vector<std::string> args = options;
            args.insert(args.end(), inst.options.begin(), inst.options.end());
            args.push_back(inst.cnf);
            args.push_back(inst.map);
            RunResult r = runProgram(QUODREL_BIN, args);
            ASSERT_EQ(r.status, 0) << inst.name << r.err;
            EXPECT_EQ(countLines(r.out), bruteLines(inst, byLength)) << inst.name << " (seed " << kSeed << ")";
            single.push_back(r.out);
        }
        for (int ranks = 1; ranks <= 3; ranks++) {
            // Two states per round: many exchanges per level even on small graphs.
            std::vector<std::string> mpiOptions = options;
            mpiOptions.push_back("-mpi-chunk=2");
            std::vector<std::string> outs = batchOutputs(*dir, *cases, ranks, mpiOptions);
            size_t onTheFrontier = 0;
            for (size_t i = 0; i < cases->size(); i++) {
                const Instance& inst = (*cases)[i];
                onTheFrontier += outs[i].find("c o frontier transitions") != std::string::npos;
                EXPECT_EQ(linesThatAgree(outs[i]), linesThatAgree(single[i]))
                    << inst.name << ", " << ranks << " ranks" << (byLength ? ", -by-length" : "") << " (seed "
                    << kSeed << ")";
                EXPECT_NE(outs[i].find("c o per-rank peak memory (MB):"), std::string::npos) << outs[i];
            }
            // Only a count settled before any engine (no path at all) skips the frontier.
            EXPECT_GT(onTheFrontier, cases->size() * 3 / 4);
        }
    }
}

// The TCP transport alone (no shared memory between the ranks) counts alike.
TEST_F(DistributedCount, TcpTransportOnly) {
    std::vector<std::string> outs =
        batchOutputs(*dir, *cases, 3, {"-engine=frontier", "-mpi-chunk=2"}, {"--mca", "btl", "tcp,self"});
    for (size_t i = 0; i < cases->size(); i++)
        EXPECT_EQ(countLine(outs[i]), bruteLines((*cases)[i], false)) << (*cases)[i].name;
}

// A successor sent to its owner and also kept, or lost on the way, must show
// as a wrong count on some instance.
TEST_F(DistributedCount, PlantedRoutingFaultsAreCaught) {
    for (const char* fault : {"-mpi-fault=keep", "-mpi-fault=drop"}) {
        std::vector<std::string> outs = batchOutputs(*dir, *cases, 2, {"-engine=frontier", "-mpi-chunk=2", fault});
        int wrong = 0;
        for (size_t i = 0; i < cases->size(); i++) wrong += countLine(outs[i]) != bruteLines((*cases)[i], false);
        EXPECT_GT(wrong, 0) << fault;
    }
}

const char* kGrid10Count = "41044208702632496804";  // past 2^64

void writeGrid(const TempDir& dir, int side, Instance& inst) {
    BruteGraph g;
    g.nVertices = side * side;
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            const int v = r * side + c;
            if (c + 1 < side) g.arcs.push_back({v, v + 1}), g.arcs.push_back({v + 1, v});
            if (r + 1 < side) g.arcs.push_back({v, v + side}), g.arcs.push_back({v + side, v});
        }
    Encode::EncodeSettings set;
    set.source = 0;
    set.target = g.nVertices - 1;
    writeInstance(dir, "grid" + std::to_string(side), g, set, {}, inst);
}

// Counts that outgrow a word widen on each rank, and carries meet across ranks.
TEST(DistributedCountWide, GridPastSixtyFourBits) {
    TempDir dir;
    Instance grid;
    writeGrid(dir, 10, grid);
    RunResult single = runProgram(QUODREL_BIN, {"-by-length", grid.cnf, grid.map});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(countLine(single.out), std::string("c complete path count ") + kGrid10Count);
    for (int ranks : {2, 3}) {
        RunResult r = mpirun(ranks, {}, {"-by-length", "-mpi-chunk=500", grid.cnf, grid.map});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(linesThatAgree(r.out), linesThatAgree(single.out)) << ranks << " ranks";
    }
}

// The complete digraph on 12 vertices: its frontier tables (17 MB in one
// process) pass a 1 MB budget on every rank, the frontier engine gives up
// on all ranks together and the graph engine counts. The count is the sum
// of 10! / (10 - k)! over the k inner vertices of a path.
TEST(DistributedCountWide, OutOfBudgetFallsBackOnEveryRank) {
    TempDir dir;
    BruteGraph g;
    g.nVertices = 12;
    for (int u = 0; u < 12; u++)
        for (int v = 0; v < 12; v++)
            if (u != v) g.arcs.push_back({u, v});
    Encode::EncodeSettings set;
    set.source = 0;
    set.target = 11;
    Instance k12;
    writeInstance(dir, "k12", g, set, {}, k12);
    RunResult r = mpirun(3, {}, {"-cs=1", "-engine=frontier", k12.cnf, k12.map});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(the frontier tables would pass 1 MB)"), std::string::npos) << r.out;
    EXPECT_EQ(countLine(r.out), "c complete path count 9864101");
}

const char* kGrid13Count = "64528039343270018963357185158482118";

// SIGINT to mpirun: it sends SIGTERM to every rank, the ranks agree to stop
// and rank 0 prints a lower bound marked incomplete.
TEST(DistributedCountStops, InterruptGivesALowerBound) {
    TempDir dir;
    Instance grid;
    writeGrid(dir, 13, grid);
    RunOptions opt;
    opt.signalToSend = SIGINT;
    opt.signalWhenSeen = "c o Reading finished.";
    opt.signalAfterSeconds = 2.0;
    opt.timeoutSeconds = 120;
    RunResult r = mpirun(2, {}, {grid.cnf, grid.map}, opt);
    EXPECT_NE(r.out.find("*** INTERRUPTED by signal"), std::string::npos) << r.out << r.err;
    const std::string line = countLine(r.out);
    ASSERT_EQ(line.rfind("c incomplete path count ", 0), 0u) << r.out << r.err;
    mpz_class bound(line.substr(std::string("c incomplete path count ").size()));
    EXPECT_LE(bound, mpz_class(kGrid13Count));
}

// -cpu-lim on every rank: the ranks stop together with a lower bound.
TEST(DistributedCountStops, CpuLimitGivesALowerBound) {
    TempDir dir;
    Instance grid;
    writeGrid(dir, 13, grid);
    RunOptions opt;
    opt.timeoutSeconds = 120;
    RunResult r = mpirun(2, {}, {"-cpu-lim=2", grid.cnf, grid.map}, opt);
    const std::string line = countLine(r.out);
    ASSERT_EQ(line.rfind("c incomplete path count ", 0), 0u) << r.out << r.err;
    mpz_class bound(line.substr(std::string("c incomplete path count ").size()));
    EXPECT_LE(bound, mpz_class(kGrid13Count));
}

// A rank killed while counting: mpirun ends the job with a message and a
// non-zero status, and no count is printed.
TEST(DistributedCountStops, ADeadRankEndsTheJobWithoutACount) {
    TempDir dir;
    Instance grid;
    writeGrid(dir, 13, grid);
    const std::string script = std::string("\"") + QUODREL_MPIEXEC + "\" -np 3 \"" + QUODREL_MPI_BIN + "\" " +
                               grid.cnf + " " + grid.map + " & m=$!; sleep 3; " +
                               "kill -KILL $(pgrep -P $m | tail -1); wait $m; echo \"status $?\"";
    RunOptions opt;
    opt.timeoutSeconds = 120;
    RunResult r = runProgram("/bin/bash", {"-c", script}, opt, kMpiEnv);
    EXPECT_EQ(countLine(r.out), "") << r.out;
    EXPECT_EQ(r.out.find("status 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("signal 9"), std::string::npos) << r.err;
}

}  // namespace
