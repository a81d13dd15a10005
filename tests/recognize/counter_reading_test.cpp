// Sequential counters over arcs that the recognizer reads as a statement
// about the path (recognize/RecognitionSideConstraints.cpp): "at most k of
// these distinct arcs" holds only where the counter names each arc once. A
// counter that names an arc twice counts it twice, and a reading as a length
// bound or as true of one vertex's arcs counts paths the formula forbids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognize/RecognitionOracle.h"
#include "support/Run.h"

namespace {

using testsupport::ForeignCase;

// Sinz's sequential counter "at most k of x" (DIMACS variables, a variable
// listed twice counted twice) appended to f with auxiliaries of its own.
void appendCounter(Foreign::Formula& f, const std::vector<int>& x, int k) {
    const int n = static_cast<int>(x.size());
    std::vector<std::vector<int>> s(static_cast<size_t>(n - 1), std::vector<int>(static_cast<size_t>(k)));
    for (auto& row : s)
        for (int& v : row) v = ++f.nVars;
    auto add = [&](std::vector<int> c) { f.clauses.push_back(std::move(c)); };
    add({-x[0], s[0][0]});
    for (int j = 1; j < k; j++) add({-s[0][static_cast<size_t>(j)]});
    for (int i = 1; i < n - 1; i++) {
        const size_t r = static_cast<size_t>(i);
        add({-x[r], s[r][0]});
        add({-s[r - 1][0], s[r][0]});
        for (size_t j = 1; j < static_cast<size_t>(k); j++) {
            add({-x[r], -s[r - 1][j - 1], s[r][j]});
            add({-s[r - 1][j], s[r][j]});
        }
        add({-x[r], -s[r - 1][static_cast<size_t>(k - 1)]});
    }
    add({-x[static_cast<size_t>(n - 1)], -s[static_cast<size_t>(n - 2)][static_cast<size_t>(k - 1)]});
}

// The map's counts of the two files that once counted a repeated arc once:
// the graph's count is one more than the formula's.
TEST(CounterReading, FilesWithAnArcCountedTwice) {
    const std::string data = std::string(QUODREL_TEST_DATA) + "/recognize/";
    const struct {
        const char* name;
        bool allPairs;
        const char* count;
    } cases[] = {
        {"dup-counter", false, "c complete path count 4"},
        {"dup-counter-allpairs", true, "c complete path count 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* engine : {"", "-engine=search"}) {
            std::vector<std::string> args{data + c.name + ".cnf", data + c.name + ".map"};
            if (c.allPairs) args.insert(args.begin(), "-allpairs");
            if (*engine) args.insert(args.begin(), engine);
            auto r = testsupport::runProgram(QUODREL_BIN, args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(std::string(c.count) + "\n"), std::string::npos) << engine << "\n" << r.out;
        }
    }
}

// Counters over the arcs of a small graph, with and without a repeated arc,
// as a length bound, over one vertex's arcs and over a few arcs; over the
// source variables in all-pairs mode. The recognized count must be the
// formula's wherever it is recognized; `recognized` says where it must be.
TEST(CounterReading, RepeatedInputsAreCountedWithTheirMultiplicity) {
    // 0 -> 1 -> 2 -> 3 and 0 -> 2, 1 -> 3, 0 -> 3: paths from 0 to 3 of 1 to 3 arcs.
    Foreign::Graph g;
    g.n = 4;
    g.arcs = {{0, 1}, {1, 2}, {2, 3}, {0, 2}, {1, 3}, {0, 3}};
    const struct {
        const char* name;
        bool allPairs;
        bool overSources;       // the list names vertices' source variables, not arcs
        std::vector<int> list;
        int k;
        bool recognized;
    } cases[] = {
        {"every arc, once, k 2: a bound", false, false, {0, 1, 2, 3, 4, 5}, 2, true},
        {"every arc, arc 0 twice, k 2", false, false, {0, 1, 2, 3, 4, 5, 0}, 2, true},
        {"every arc, arc 2 twice, k 2", false, false, {2, 0, 1, 2, 3, 4, 5}, 2, true},
        {"arcs into 3, once, k 1", false, false, {2, 4, 5}, 1, true},
        {"arcs into 3, arc 2 twice, k 1", false, false, {2, 4, 2, 5}, 1, true},
        {"arcs out of 0, arc 3 twice, k 1", false, false, {3, 0, 5, 3}, 1, true},
        {"arcs out of 0, arc 0 twice, k 2", false, false, {0, 3, 0, 5}, 2, true},
        {"all pairs, every arc, arc 1 twice, k 2", true, false, {0, 1, 2, 3, 4, 5, 1}, 2, false},
        {"all pairs, source variables, vertex 2 twice, k 1", true, true, {0, 1, 2, 3, 2}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForeignCase fc;
        fc.g = g;
        fc.set.source = 0;
        fc.set.target = 3;
        fc.set.allPairs = c.allPairs;
        fc.set.amo = Foreign::Amo::Pairwise;
        fc.set.acyclic = Foreign::Acyclic::Positions;
        fc.f = Foreign::encode(g, fc.set);
        std::vector<int> x;
        for (int i : c.list) x.push_back((c.overSources ? fc.f.sourceVar : fc.f.arcVar)[static_cast<size_t>(i)]);
        appendCounter(fc.f, x, c.k);
        std::string why;
        const long long recognized = testsupport::recognizedCount(fc, Quodrel::RecognitionFaults(), &why);
        const long long want = testsupport::modelCount(fc);
        EXPECT_EQ(recognized >= 0, c.recognized) << why;
        if (recognized >= 0) {
            EXPECT_EQ(recognized, want) << why;
        }
    }
}

}  // namespace
