// The simplified formula as written for "-ppout": its projection line names
// exactly the graph variables 1..nPVars that compaction put first, and the
// program's own CNF reader accepts the file with the same projected count.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "preprocessor/Preprocessor.h"
#include "support/PpInstance.h"
#include "support/ProjectedCount.h"

namespace {

using Quodrel::Instance;

// Builds a reproducible instance of 4 to 13 variables with n to 3n - 1 drawn clauses of 1 to 3
// literals. A draw may repeat a literal or contradict earlier units, so the caller has to check
// in.unsat before using the result.
Instance randomInstance(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    const int n = 4 + pick(10);
    Instance in;
    in.nVars = n;
    in.assigns.assign(n, Sat::LUndef);
    in.isGraphVar.assign(n, false);
    for (int i = 0, m = n + pick(2 * n); i < m; i++) {
        std::vector<Sat::Lit> c;
        for (int k = 0, len = 1 + pick(3); k < len; k++) c.push_back(Sat::makeLit(pick(n), pick(2) == 1));
        testsupport::addNormalised(in, c);
    }
    // A graph of four vertices. Each variable gets an edge with probability one half, which makes
    // it a graph variable; the rest are auxiliary and fall outside the projection.
    in.nVertices = 4;
    in.target = 3;
    in.maxPathLen = 4;
    for (int v = 0; v < n; v++)
        if (pick(2) == 0) testsupport::addEdge(in, v, pick(4), pick(4));
    return in;
}

TEST(SimplifiedCnf, ShowLineAndRereading) {
    int written = 0;
    for (uint32_t seed = 1; seed <= 200; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Instance in = randomInstance(seed);
        if (in.unsat) continue;
        // Has to be taken before Simplify, which rewrites the instance in place. The count at the
        // end is compared with it.
        const uint64_t before =
            testsupport::projectedCount(in.nVars, in.clauses, testsupport::graphVars(in), in.units);
        Vantrel::PreprocessorSettings settings;
        // Practically unlimited, so the outcome does not depend on the speed of the machine.
        settings.timeLimit = 1e9;
        Vantrel::Preprocessor pp(settings);
        // Keeps whatever the preprocessor prints out of the test log; the captured text is
        // discarded.
        testing::internal::CaptureStdout();
        pp.Simplify(&in);
        testing::internal::GetCapturedStdout();
        if (in.unsat || in.nVars == 0) continue;  // settled: nothing is written
        written++;

        std::ostringstream file;
        in.toDimacs(file);
        std::istringstream lines(file.str());
        std::string l1, l2, l3;
        std::getline(lines, l1);
        std::getline(lines, l2);
        std::getline(lines, l3);
        EXPECT_EQ(l1, "c free vars: " + std::to_string(in.nFreeVars));
        EXPECT_EQ(l2, "p cnf " + std::to_string(in.nVars + in.nFreeVars) + " " + std::to_string(in.clauses.size()));
        // With nPVars == 3 the expected line is "c p show 1 2 3 0".
        std::string show = "c p show ";
        for (int i = 1; i <= in.nPVars; i++) show += std::to_string(i) + " ";
        EXPECT_EQ(l3, show + "0");

        Instance back;
        std::istringstream text(file.str());
        back.loadCNF(text);
        EXPECT_FALSE(back.unsat);
        EXPECT_EQ(back.nVars, in.nVars + in.nFreeVars);
        EXPECT_EQ(back.clauses, in.clauses);
        EXPECT_TRUE(back.units.empty());
        // Each free variable doubles the number of projected models, but the count here covers
        // only the first nPVars variables. Shifting left by nFreeVars makes up for it: 3 models
        // and 2 free variables give 12.
        EXPECT_EQ(testsupport::projectedCount(back.nVars, back.clauses, testsupport::firstVars(in.nPVars))
                      << in.nFreeVars,
                  before);
    }
    // Many seeds are settled or skipped; this ensures that enough files were really written and
    // read back.
    EXPECT_GT(written, 20);
}

}  // namespace
