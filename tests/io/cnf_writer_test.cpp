// The simplified CNF writer, and that the CNF reader reads its output back.
#include <gtest/gtest.h>

#include "support/ReaderCheck.h"

namespace {

// Builds small instances in memory from signed DIMACS numbers, writes them with toDimacs and
// compares the exact text, then reads one such text back and compares clauses. Numbers become
// literals by taking |d| - 1 as the variable and the sign as a flag, so -2 is variable 1 negated;
// 0 must not be passed, as it would give variable -1.
Sat::Lit lit(int d) { return Sat::makeLit((d < 0 ? -d : d) - 1, d < 0); }

Quodrel::Instance instanceOf(int nVars, int nFreeVars, int nPVars, const std::vector<std::vector<int>>& clauses) {
    Quodrel::Instance in;
    in.nVars = nVars;
    in.nFreeVars = nFreeVars;
    in.nPVars = nPVars;
    for (const auto& c : clauses) {
        Quodrel::LitList l;
        for (int d : c) l.push_back(lit(d));
        in.clauses.push_back(l);
    }
    return in;
}

std::string dimacsOf(const Quodrel::Instance& in) {
    std::ostringstream out;
    in.toDimacs(out);
    return out.str();
}

// The header's variable count is nVars + nFreeVars, so 4 and 1 give 5, while the projection line
// lists 1 to nPVars.
TEST(ToDimacs, WritesFreeVarsHeaderProjectionAndClauses) {
    struct Case {
        const char* name;
        Quodrel::Instance in;
        const char* text;
    } cases[] = {
        {"example", instanceOf(4, 1, 2, {{1, -2}, {2, 3, -4}}),
         "c free vars: 1\np cnf 5 2\nc p show 1 2 0\n1 -2 0\n2 3 -4 0\n"},
        {"no graph variable", instanceOf(2, 0, 0, {{1, 2}}), "c free vars: 0\np cnf 2 1\nc p show 0\n1 2 0\n"},
        {"no clauses", instanceOf(3, 2, 3, {}), "c free vars: 2\np cnf 5 0\nc p show 1 2 3 0\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(dimacsOf(c.in), c.text) << c.name;
}

TEST(ToDimacs, LeavesOutUnitsAndLearnts) {
    Quodrel::Instance in = instanceOf(3, 0, 1, {{1, 2}});
    in.units.push_back(lit(3));
    in.learnts.push_back({lit(-1), lit(-2)});
    EXPECT_EQ(dimacsOf(in), "c free vars: 0\np cnf 3 1\nc p show 1 0\n1 2 0\n");
}

TEST(ToDimacs, TheReaderReadsTheOutputBack) {
    Quodrel::Instance in = instanceOf(6, 2, 3, {{1, -2}, {-1, 3, 6}, {2, -5}, {-4, -6}});
    auto r = testsupport::readCnf(dimacsOf(in));
    ASSERT_EQ(r.outcome, testsupport::Outcome::Loaded) << r.message;
    EXPECT_EQ(r.err, "");
    // The writer folded the 2 free variables into the header, so they come back as ordinary ones:
    // 6 + 2 = 8.
    EXPECT_EQ(r.inst.nVars, 8);
    EXPECT_EQ(testsupport::dimacsClauses(r.inst.clauses), testsupport::dimacsClauses(in.clauses));
}

}  // namespace
