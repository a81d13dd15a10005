// Option "mapout": the simplified graph map, with the simplified CNF of
// "ppout", is an instance that counts like the run that wrote it. Checked on
// the examples, on random graphs (whose written pair is also counted by the
// independent projected model counter), on free graph variables, and for
// the maps that cannot be written and the files that cannot be.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "io/Instance.h"
#include "support/ReferenceCounter.h"
#include "support/Run.h"

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples/";
const std::string kData = std::string(QUODREL_TEST_DATA) + "/mapout/";
const std::string kTools = std::string(QUODREL_TOOLS_DIR) + "/";

// The result line of a quodrel run, or its standard error when it has none.
std::string resultLine(const testsupport::RunResult& r) {
    for (const std::string& l : testsupport::lines(r.out))
        if (l.find(" path count ") != std::string::npos) return l;
    return "no result (status " + std::to_string(r.status) + "): " + r.err;
}

struct RoundTrip {
    std::string first, second;  // result lines of the original and the re-count
    bool written = false;       // the run needed counting, so the pair exists
    bool allPairsMap = false;
    std::string cnf, map;       // the written pair
};

// Counts CNF/MAP with `options`, writing the pair, then counts the pair. The
// pair is checked by the program's own readers and by quodrel-sat.
RoundTrip roundTrip(const std::string& cnf, const std::string& map, std::vector<std::string> options,
                    const std::string& what) {
    TempDir dir;
    RoundTrip t;
    std::vector<std::string> args = options;
    args.push_back("-ppout=" + dir.file("pp.cnf"));
    args.push_back("-mapout=" + dir.file("pp.map"));
    args.push_back(cnf);
    args.push_back(map);
    auto r1 = runProgram(QUODREL_BIN, args);
    EXPECT_EQ(r1.status, 0) << what << "\n" << r1.err;
    t.first = resultLine(r1);
    t.written = r1.out.find("outputing simplified graph map...done") != std::string::npos;
    if (!t.written) return t;
    t.cnf = readFile(dir.file("pp.cnf"));
    t.map = readFile(dir.file("pp.map"));
    t.allPairsMap = t.map.find("\ns ") != std::string::npos;

    // The map reader takes the pair.
    Quodrel::Instance in;
    std::istringstream ci(t.cnf), mi(t.map);
    EXPECT_NO_THROW({
        in.loadCNF(ci);
        in.loadGraph(mi, t.allPairsMap);
    }) << what;
    // quodrel-sat takes the CNF: 10 (satisfiable) or 20, never an input error.
    auto sat = runProgram(kTools + "quodrel-sat", {dir.file("pp.cnf")});
    EXPECT_TRUE(sat.status == 10 || sat.status == 20) << what << ": quodrel-sat status " << sat.status << "\n"
                                                      << sat.err;

    std::vector<std::string> again;
    if (t.allPairsMap) again.push_back("-allpairs");
    again.push_back(dir.file("pp.cnf"));
    again.push_back(dir.file("pp.map"));
    t.second = resultLine(runProgram(QUODREL_BIN, again));
    return t;
}

}  // namespace

TEST(MapOut, ExamplesCountAgain) {
    std::ifstream in(kExamples + "EXPECTED");
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string name, count, tok;
        ls >> name >> count;
        std::vector<std::string> options;
        while (ls >> tok && tok != "|") options.push_back(tok);
        RoundTrip t = roundTrip(kExamples + name + ".cnf", kExamples + name + ".map", options, name);
        EXPECT_EQ(t.first, "c complete path count " + count) << name;
        ASSERT_TRUE(t.written) << name;
        EXPECT_EQ(t.second, t.first) << name;
        checked++;
    }
    EXPECT_GE(checked, 10);
}

// Random graphs from quodrel-encode in every mode; the written pair is also
// counted by the projected model counter of the test support, which shares
// no code with quodrel.
TEST(MapOut, RandomGraphsCountAgain) {
    struct Mode {
        const char* name;
        std::vector<std::string> encode;
        bool allPairs;
    };
    const Mode modes[] = {
        {"source-target", {}, false},
        {"bounded", {"-maxlen=3"}, false},
        {"undirected", {"-undirected"}, false},
        {"all-pairs", {"-allpairs"}, true},
        {"all-pairs bounded", {"-allpairs", "-maxlen=2"}, true},
    };
    int pairs = 0;
    for (int seed = 1; seed <= 12; seed++) {
        for (const Mode& m : modes) {
            TempDir dir;
            int n = 6 + seed % 3, edges = 8 + seed % 7;
            std::vector<std::string> args = m.encode;
            args.push_back("-random-n=" + std::to_string(n));
            args.push_back("-random-m=" + std::to_string(edges));
            args.push_back("-seed=" + std::to_string(seed));
            args.push_back(dir.file("g"));
            auto enc = runProgram(kTools + "quodrel-encode", args);
            ASSERT_EQ(enc.status, 0) << enc.err;
            std::string what = std::string(m.name) + " seed " + std::to_string(seed);
            std::vector<std::string> options;
            if (m.allPairs) options.push_back("-allpairs");
            RoundTrip t = roundTrip(dir.file("g.cnf"), dir.file("g.map"), options, what);
            if (!t.written) continue;  // solved by simplification: nothing to write
            pairs++;
            EXPECT_EQ(t.second, t.first) << what;
            mpz_class models = testsupport::projectedModelCount(t.cnf, t.map, t.allPairsMap);
            EXPECT_EQ(t.first, "c complete path count " + models.get_str()) << what;
        }
    }
    EXPECT_GE(pairs, 30);
}

// Graph variables that no clause mentions double the count each; the pair
// must keep them (here 2 of them: 12 paths become 48).
TEST(MapOut, FreeGraphVariablesAreCountedIn) {
    RoundTrip t = roundTrip(kData + "free-vars.cnf", kData + "free-vars.map", {}, "free-vars");
    EXPECT_EQ(t.first, "c complete path count 48");
    ASSERT_TRUE(t.written);
    EXPECT_EQ(t.second, t.first);
    EXPECT_NE(t.map.find("c free graph variables: 2"), std::string::npos) << t.map;
    EXPECT_EQ(testsupport::projectedModelCount(t.cnf, t.map, false), 48);
}

// Failures: a message naming the file on standard error, status 1, no count.
TEST(MapOut, FailuresNameTheFile) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file, message;
    };
    const Case cases[] = {
        {"missing folder", {kExamples + "small.cnf", kExamples + "small.map"}, dir.file("no/such/dir.map"),
         "cannot open the graph map output file for writing"},
        {"device full", {kExamples + "small.cnf", kExamples + "small.map"}, "/dev/full",
         "cannot write the graph map output file"},
        {"all-pairs vertex that can no longer be a source",
         {"-allpairs", kData + "no-source.cnf", kData + "no-source.map"},
         dir.file("ns.map"),
         "cannot write the simplified graph map: vertex 3 of the simplified graph can no longer be a source, which "
         "an all-pairs map cannot express"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-mapout=" + c.file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runProgram(QUODREL_BIN, args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "quodrel: " + c.file + ": " + c.message + "\n") << c.name;
        EXPECT_EQ(r.out.find(" path count "), std::string::npos) << c.name;
    }
    std::ifstream ns(dir.file("ns.map"));
    EXPECT_FALSE(ns.is_open()) << "an inexpressible map is not written";
}
