// quodrel-sat end to end: answers and exit statuses, models, proofs, and
// the messages for input it cannot take.
#include <gtest/gtest.h>

#include "support/Drup.h"
#include "support/RandomCnf.h"
#include "support/Run.h"

using namespace testsupport;

namespace {

const std::string kTool = std::string(QUODREL_TOOLS_DIR) + "/quodrel-sat";

// Collects the literals of the lines starting with "v" into one value per variable, with variable
// d at index d - 1. A variable that is not mentioned stays false, and terminated turns true once
// the closing 0 is read. With nVars 3, "v 1 -3 0" gives true, false, false. The literals index the
// vector directly, so they must lie within nVars.
std::vector<bool> parseModel(const std::string& out, int nVars, bool& terminated) {
    std::vector<bool> value(nVars, false);
    terminated = false;
    for (const std::string& line : lines(out)) {
        if (line.rfind("v", 0) != 0) continue;
        std::istringstream in(line.substr(1));
        int d;
        while (in >> d) {
            if (d == 0) {
                terminated = true;
                continue;
            }
            value[std::abs(d) - 1] = d > 0;
        }
    }
    return value;
}

TEST(QuodrelSat, SatisfiableAndUnsatisfiableWithProof) {
    TempDir tmp;
    for (int seed = 1; seed <= 12; seed++) {
        Rng rng(300 + seed);
        Formula f = randomKSat(30, 128, 3, rng);
        std::string cnf = tmp.write("f.cnf", "c random\n" + dimacsText(f));
        std::string proofPath = tmp.file("f.drup");
        RunResult r = runProgram(kTool, {"-certified", "-certified-output=" + proofPath, cnf});
        ASSERT_TRUE(r.status == 10 || r.status == 20) << r.err;
        if (r.status == 10) {
            EXPECT_EQ(lines(r.out)[0], "s SATISFIABLE");
            bool terminated;
            EXPECT_TRUE(satisfies(f, parseModel(r.out, f.nVars, terminated))) << "seed " << seed;
            EXPECT_TRUE(terminated);
        } else {
            EXPECT_EQ(r.out, "s UNSATISFIABLE\n");
            DrupChecker checker(f.clauses, f.nVars);
            EXPECT_TRUE(checker.check(readFile(proofPath))) << checker.error;
        }
    }
}

// Pigeonhole formulas are unsatisfiable but need very long resolution proofs, so ten conflicts run
// out before an answer. Status 0 keeps this outcome apart from 10 and 20.
TEST(QuodrelSat, BudgetGivesUnknown) {
    TempDir tmp;
    std::string cnf = tmp.write("php.cnf", dimacsText(pigeonHole(8)));
    RunResult r = runProgram(kTool, {"-conflicts=10", cnf});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "s UNKNOWN\n");
}

// A formula without clauses holds trivially, and its model is just the terminating 0. In the
// second file the lone 0 closes a clause without literals, which no assignment satisfies, hence
// status 20.
TEST(QuodrelSat, EmptyFormulaAndEmptyClause) {
    TempDir tmp;
    RunResult r = runProgram(kTool, {tmp.write("a.cnf", "p cnf 0 0\n")});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, "s SATISFIABLE\nv 0\n");
    r = runProgram(kTool, {tmp.write("b.cnf", "p cnf 2 1\n0\n")});
    EXPECT_EQ(r.status, 20);
}

TEST(QuodrelSat, BadInputIsReportedWithFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"var-beyond-header", "p cnf 2 1\n1 3 0\n", ":2: literal 3 is beyond the header's 2 variables"},
        {"negative-beyond-header", "c x\np cnf 2 1\n\n-5 0\n", ":4: literal -5 is beyond the header's 2 variables"},
        {"missing-header", "1 2 0\n", ":1: clause before the 'p cnf' header"},
        {"no-header-at-all", "c only a comment\n", ":1: missing 'p cnf' header"},
        {"not-a-number", "p cnf 2 1\n1 x2 0\n", ":2: expected a number, found 'x2'"},
        {"trailing-letters", "p cnf 2 1\n1 12abc 0\n", ":2: expected a number, found '12abc'"},
        {"empty-file", "", ": missing 'p cnf' header"},
        {"overflow", "p cnf 2 1\n1 4294967297 0\n", ":2: number '4294967297' does not fit in 32 bits"},
        {"header-overflow", "p cnf 99999999999 1\n", ":1: number '99999999999' does not fit in 32 bits"},
        {"bad-header", "p dnf 2 1\n", ":1: malformed header, expected 'p cnf VARS CLAUSES'"},
        {"two-headers", "p cnf 2 1\np cnf 2 1\n", ":2: second 'p cnf' header"},
        {"min-int", "p cnf 2 1\n-2147483648 0\n", ":2: literal -2147483648 is beyond the header's 2 variables"},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        std::string path = tmp.write(std::string(c.name) + ".cnf", c.text);
        RunResult r = runProgram(kTool, {path});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "quodrel-sat: " + path + c.message + "\n") << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// The formula is satisfiable, so no refutation is needed, yet the run must still fail and leave
// standard output empty: no answer may appear without the proof file that was asked for.
TEST(QuodrelSat, UnopenableProofFileIsAnError) {
    TempDir tmp;
    std::string cnf = tmp.write("f.cnf", "p cnf 1 1\n1 0\n");
    std::string proof = tmp.file("no-such-dir/proof.drup");
    RunResult r = runProgram(kTool, {"-certified", "-certified-output=" + proof, cnf});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quodrel-sat: " + proof + ": cannot open the proof output file\n");
    EXPECT_EQ(r.out, "");
}

TEST(QuodrelSat, UnknownOptionAndMissingFile) {
    RunResult r = runProgram(kTool, {"-no-such-option", "x.cnf"});
    EXPECT_EQ(r.status, 1);
    r = runProgram(kTool, {"/nonexistent/x.cnf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quodrel-sat: /nonexistent/x.cnf: cannot open the file\n");
}

}  // namespace
