// The CNF reader: tokenizer, number reading, clause normalisation, the
// complaints that let reading go on, and the input it must reject.
#include <gtest/gtest.h>

#include "support/ReaderCheck.h"
#include "utils/ParseInt.h"
#include "utils/Tokens.h"

using testsupport::dimacs;
using testsupport::dimacsClauses;
using testsupport::Outcome;
using testsupport::readCnf;

namespace {

// Builds up from single tokens to whole formulas: white-space splitting, then 32-bit numbers with
// a caller's prefix in their messages, then CNF texts passed through readCnf, and last the 64-bit
// parser with explicit bounds. The CNF tests are mostly tables whose rows pair a text with the
// expected outcome. Loaded instances are turned back into signed DIMACS numbers before they are
// compared, so the rows read like the input. Bad input ends in one of three ways, which the tables
// keep apart: a complaint while reading goes on, an InvalidArgument for a token that is no number,
// or an InputError for a number or header that does not fit.
std::vector<std::string> tokensOf(const std::string& line) { return Quodrel::splitTokens(line); }

TEST(Tokens, SplitsOnRunsOfWhiteSpace) {
    EXPECT_EQ(tokensOf("  1 \t-2\r\n"), (std::vector<std::string>{"1", "-2"}));
    EXPECT_EQ(tokensOf("p cnf\v3\f2"), (std::vector<std::string>{"p", "cnf", "3", "2"}));
    EXPECT_TRUE(tokensOf("").empty());
    EXPECT_TRUE(tokensOf(" \t\r").empty());
    // The explicit length 5 keeps the NUL byte in the string; built from the bare literal it would
    // end after "a". A NUL is an ordinary token character, not a separator or an end mark.
    EXPECT_EQ(tokensOf(std::string("a\0b c", 5)), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
}

TEST(Tokens, AppendsWithoutClearing) {
    std::vector<std::string> t{"x"};
    // This overload adds to the vector it is given, so a caller that reuses one vector from line
    // to line has to clear it first.
    Quodrel::splitTokens("y z", t);
    EXPECT_EQ(t, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Tokens, NamedSeparatorsSplitToo) {
    // Named separators work in addition to white space: the blank after "-7," is dropped too, and
    // the two commas in a row give no empty token.
    EXPECT_EQ(Quodrel::splitTokens("3,-7, 12,,0", ","), (std::vector<std::string>{"3", "-7", "12", "0"}));
    EXPECT_EQ(Quodrel::splitTokens("3,-7", ""), (std::vector<std::string>{"3,-7"}));
}

TEST(ReadInt, ReadsWholeTokens) {
    struct Case {
        const char* token;
        // The last row spells the smallest value as -2147483647 - 1 because the literal 2147483648
        // does not fit a 32-bit int.
        int value;
    } cases[] = {{"12", 12},
                 {"-7", -7},
                 {"+5", 5},
                 {"0", 0},
                 {"-0", 0},
                 {"007", 7},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(Quodrel::readInt(c.token, "w: "), c.value) << c.token;
}

TEST(ReadInt, RejectsTokensThatAreNotNumbers) {
    // The whole token has to be a number with at most one sign: "12x" is not read as 12, and
    // blanks around the digits are not skipped.
    for (const char* t : {"x", "-", "+", "%", "-x1", "", " ", "12x", "12abc", "3.5", " 1", "1 ", "--1", "0x10"})
        EXPECT_THROW(Quodrel::readInt(t, "w: "), Quodrel::InvalidArgument) << '"' << t << '"';
}

TEST(ReadInt, RejectsNumbersBeyond32BitsWithTheirPlace) {
    struct Case {
        const char* token;
        // The full message, starting with the prefix passed to readInt. A long number is cut: the
        // 45-digit token shows its first 40 digits and then three dots.
        const char* message;
    } cases[] = {
        {"2147483648", "w: number 2147483648 outside the signed 32-bit range"},
        {"-2147483649", "w: number -2147483649 outside the signed 32-bit range"},

        {"123456789012345678901234567890123456789012345",
         "w: number 1234567890123456789012345678901234567890... outside the signed 32-bit range"},
    };
    for (const Case& c : cases) {
        try {
            Quodrel::readInt(c.token, "w: ");
            // Reached only when readInt returns normally; without this line an accepted number
            // would pass the test unnoticed.
            ADD_FAILURE() << c.token << " accepted";
        } catch (const Quodrel::InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Accepted inputs: what is stored and what is complained about.
struct CnfCase {
    const char* name;
    const char* text;
    // Comes from the last well-formed header. A later header may raise the count, or lower it as
    // far as the highest variable already used: 9 may become 2 after the clause 1 2. The header's
    // clause count plays no part, so even "x" is accepted there.
    int nVars;
    // Holds only clauses with two or more literals left, without duplicates, ordered by variable
    // rather than by signed value: -4 3 -1 is stored as -1 3 -4. Tautologies and clauses satisfied
    // by an earlier unit are missing. A unit acts only on later clauses, so 1 2 stays whole when
    // -1 follows it.
    std::vector<std::vector<int>> clauses;
    // In the order they arise, including clauses shortened to one literal: after unit 1, the
    // clause -1 2 loses its false literal and adds unit 2. A literal that contradicts an earlier
    // unit is not added.
    std::vector<int> units;
    // Set once a clause has no literal left, either because it is empty or because all its
    // literals are false. Reading stops there: in "-1 0 -2 0 1 2 0 %" the third clause is false
    // under the units -1 and -2, so the "%", which would otherwise be an InvalidArgument, is not
    // reached.
    bool unsat;
    // The exact complaint text, with lines counted from 1 and blank and comment lines included in
    // the count.
    std::string err;
};

TEST(LoadCnf, StoresNormalisedClausesAndComplainsWhereReadingGoesOn) {
    const CnfCase cases[] = {
        {"two clauses", "p cnf 3 2\n1 -2 0\n2 3 0\n", 3, {{1, -2}, {2, 3}}, {}, false, ""},
        {"tautology", "p cnf 3 1\n1 -1 0\n", 3, {}, {}, false, ""},
        {"duplicate dropped, sorted", "p cnf 3 1\n2 2 -3 0\n", 3, {{2, -3}}, {}, false, ""},
        {"sorted by literal code", "p cnf 4 1\n-4 3 -1 0\n", 4, {{-1, 3, -4}}, {}, false, ""},
        {"units, false literal dropped", "p cnf 2 2\n1 0\n-1 2 0\n", 2, {}, {1, 2}, false, ""},
        {"satisfied clause not stored", "p cnf 3 2\n1 0\n1 2 3 0\n", 3, {}, {1}, false, ""},
        {"unit does not rewrite earlier clauses", "p cnf 3 2\n1 2 0\n-1 0\n", 3, {{1, 2}}, {-1}, false, ""},
        {"clause without 0 continues",
         "p cnf 3 1\n1 2\n3 0\n",
         3,
         {{1, 2, 3}},
         {},
         false,
         "quodrel: CNF file:2: clause line ends without 0; the clause goes on at the next clause line\n"},
        {"several clauses on a line", "p cnf 7 2\n4 5 0 6 7 0\n", 7, {{4, 5}, {6, 7}}, {}, false, ""},
        {"a line ends inside a clause",
         "p cnf 3 2\n1 0 2\n3 0\n",
         3,
         {{2, 3}},
         {1},
         false,
         "quodrel: CNF file:2: clause line ends without 0; the clause goes on at the next clause line\n"},
        {"comment lines skipped", "c p show 1 2 0\nc\ncomment 9 9\np cnf 2 1\n1 2 0\n", 2, {{1, 2}}, {}, false, ""},
        {"header without enough tokens",
         "p cnf 5\n",
         0,
         {},
         {},
         false,
         "quodrel: CNF file:1: \"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored\n"},
        {"header of another kind",
         "p map 3 2\np cnf 2 1 9\np cnff 2 1\n",
         0,
         {},
         {},
         false,
         std::string("quodrel: CNF file:1: \"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored\n") +
             "quodrel: CNF file:2: \"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored\n" +
             "quodrel: CNF file:3: \"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored\n"},
        {"clause count not read", "p cnf 2 x\n1 2 0\n", 2, {{1, 2}}, {}, false, ""},
        {"last clause without 0 kept",
         "p cnf 2 1\n1 2",
         2,
         {{1, 2}},
         {},
         false,
         "quodrel: CNF file:2: clause line ends without 0; the clause goes on at the next clause line\n"},
        {"unsatisfiable on one line", "p cnf 2 3\n-1 0 -2 0 1 2 0 %\n", 2, {}, {-1, -2}, true, ""},
        {"last clause without 0 makes it unsatisfiable",
         "p cnf 1 2\n1 0\n-1",
         1,
         {},
         {1},
         true,
         "quodrel: CNF file:3: clause line ends without 0; the clause goes on at the next clause line\n"},
        {"empty file", "", 0, {}, {}, false, ""},
        {"blank lines and CRLF", "\r\n  \np cnf 2 1\r\n\r\n1 -2 0\r\n", 2, {{1, -2}}, {}, false, ""},
        {"header may grow", "p cnf 2 1\n1 2 0\np cnf 4 1\n3 4 0\n", 4, {{1, 2}, {3, 4}}, {}, false, ""},
        {"header may shrink above the variables used", "p cnf 9 1\n1 2 0\np cnf 2 1\n", 2, {{1, 2}}, {}, false, ""},
        {"zero variables", "p cnf 0 0\n", 0, {}, {}, false, ""},
        {"empty clause", "p cnf 2 2\n0\n1 2 0\n", 2, {}, {}, true, ""},
        {"all literals false stops reading", "p cnf 2 3\n1 0\n-1 0\n%\n", 2, {}, {1}, true, ""},
        {"unsat stop leaves later range errors unread", "p cnf 2 3\n2 0\n-2 0\n9 0\n", 2, {}, {2}, true, ""},
    };
    for (const CnfCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = readCnf(c.text);
        // A fatal check, since the instance is of no use for the comparisons below unless loading
        // succeeded; it also ends the loop, so later rows do not run.
        ASSERT_EQ(r.outcome, Outcome::Loaded) << r.message;
        EXPECT_EQ(r.inst.nVars, c.nVars);
        EXPECT_EQ(dimacsClauses(r.inst.clauses), c.clauses);
        std::vector<int> units;
        for (Sat::Lit p : r.inst.units) units.push_back(dimacs(p));
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(r.inst.unsat, c.unsat);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testsupport::formulaProblems(r.inst), "");
    }
}

TEST(LoadCnf, AssignsFollowsTheHeaderAndTheUnits) {
    auto r = readCnf("p cnf 3 2\n1 -2 0\n2 3 0\n");
    ASSERT_EQ(r.inst.assigns.size(), 3u);
    for (Sat::lbool v : r.inst.assigns) EXPECT_TRUE(v == Sat::LUndef);

    // Variable v sits at index v - 1, so unit -3 makes assigns[2] false, while variable 2, which
    // is in no unit, stays undefined.
    r = readCnf("p cnf 3 2\n-3 0\n1 0\n");
    ASSERT_EQ(r.inst.assigns.size(), 3u);
    EXPECT_TRUE(r.inst.assigns[0] == Sat::LTrue);
    EXPECT_TRUE(r.inst.assigns[1] == Sat::LUndef);
    EXPECT_TRUE(r.inst.assigns[2] == Sat::LFalse);
}

TEST(LoadCnf, KeepsTheVariableCountOfAnEarlierHeaderAfterABadOne) {
    // The clause uses variable 4 on purpose: had the ignored second header reset the count, that
    // literal would be out of range and loading would fail.
    auto r = readCnf("p cnf 4 1\np cnf 5\n1 4 0\n");
    EXPECT_EQ(r.inst.nVars, 4);
    EXPECT_EQ(r.err, "quodrel: CNF file:2: \"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored\n");
    EXPECT_EQ(dimacsClauses(r.inst.clauses), (std::vector<std::vector<int>>{{1, 4}}));
}

TEST(LoadCnf, EmptiesUnitsAndLearntsButKeepsEarlierClauses) {
    Quodrel::Instance inst;
    // Leftovers are put in by hand and loadCNF is called directly, because the test needs an
    // instance that is not fresh. The input has no unit clause, so any unit found afterwards would
    // be an old one.
    inst.units.push_back(Sat::makeLit(0));
    inst.learnts.push_back({Sat::makeLit(0), Sat::makeLit(1)});
    std::istringstream in("p cnf 2 1\n1 2 0\n");
    inst.loadCNF(in);
    EXPECT_TRUE(inst.units.empty());
    EXPECT_TRUE(inst.learnts.empty());
    EXPECT_EQ(inst.clauses.size(), 1u);
}

TEST(LoadCnf, ATokenThatIsNotANumberIsAnInvalidArgument) {
    for (const char* text :
         {"p cnf 3 1\n1 2 0\n%\n0\n", "p cnf 3 1\n1 x 0\n", "p cnf x 1\n", "p cnf 3 1\n-\n", "p cnf 3 1\n\x01\x02\n",
          "p cnf 3 1\n1 12abc 0\n", "p cnf 3x 1\n", "p cnf 3 1\n1 2 0x\n"}) {
        // Covers clause lines and the variable count alike. A "%" after the last clause is no end
        // mark, and "0x" does not close a clause.
        auto r = readCnf(text);
        EXPECT_EQ(r.outcome, Outcome::InvalidArgument) << text;
    }
}

// Input the data model cannot hold: one InputError naming the line.
TEST(LoadCnf, RejectsWhatTheDataModelCannotHold) {
    struct Case {
        const char* text;
        // Rows worth keeping: -2147483648 has no positive counterpart in a 32-bit int, so its
        // variable cannot be found by plain negation; 4294967296 is 2^32 and would wrap to 0; and
        // in "1 5" followed by a smaller header, the variables of the still open clause already
        // count as used. A malformed header counts as none, so the literal after it "comes before"
        // the header.
        const char* message;
    } cases[] = {
        {"p cnf 3 2\n1 -2 0\n2 4 0\n", "quodrel: CNF file:3: literal 4 outside the 3 variables of the header"},
        {"p cnf 3 1\n\n-9 1 0\n", "quodrel: CNF file:3: literal -9 outside the 3 variables of the header"},
        {"c x\n1 2 0\np cnf 3 1\n", "quodrel: CNF file:2: literal 1 comes before the \"p cnf\" header"},
        {"p cnf 3\n1 0\n", "quodrel: CNF file:2: literal 1 comes before the \"p cnf\" header"},
        {"p cnf 0 1\n1 0\n", "quodrel: CNF file:2: literal 1 outside the 0 variables of the header"},
        {"p cnf 3 1\n-2147483648 0\n",
         "quodrel: CNF file:2: literal -2147483648 outside the 3 variables of the header"},
        {"p cnf -3 1\n", "quodrel: CNF file:1: variable count -3 in the header is negative"},
        {"p cnf 5 1\n4 5 0\np cnf 3 1\n",
         "quodrel: CNF file:3: header declares 3 variables but line 2 already uses variable 5"},
        {"p cnf 5 1\n1 5\np cnf 3 1\n2 0\n",
         "quodrel: CNF file:3: header declares 3 variables but line 2 already uses variable 5"},
        {"p cnf 3 1\n1 99999999999 0\n", "quodrel: CNF file:2: number 99999999999 outside the signed 32-bit range"},
        {"p cnf 4294967296 1\n", "quodrel: CNF file:1: number 4294967296 outside the signed 32-bit range"},
    };
    for (const auto& c : cases) {
        auto r = readCnf(c.text);
        EXPECT_EQ(r.outcome, Outcome::InputError) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

}  // namespace

// The one integer reader under every other: bounds, and values far beyond
// 64 bits that must not wrap into range.
TEST(ParseInt, HonoursTheCallersBoundsAndNeverWraps) {
    using Quodrel::IntParse;
    struct Case {
        const char* token;
        // Both bounds are inclusive: INT64_MAX and INT64_MIN are accepted when they are themselves
        // the limits.
        int64_t lo, hi;
        // A bad character outranks the range: "99999999999999999999x" is NotANumber although its
        // digits overflow first, so the rest of a token must still be scanned after an overflow.
        // The value 2^64 + 1 would wrap to 1 and look valid.
        IntParse result;
        int64_t value;
    } cases[] = {
        {"5", 0, 10, IntParse::Ok, 5},
        {"11", 0, 10, IntParse::OutOfRange, 0},
        {"-1", 0, 10, IntParse::OutOfRange, 0},
        {"9223372036854775807", INT64_MIN, INT64_MAX, IntParse::Ok, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, IntParse::Ok, INT64_MIN},
        {"9223372036854775808", INT64_MIN, INT64_MAX, IntParse::OutOfRange, 0},
        {"18446744073709551617", INT64_MIN, INT64_MAX, IntParse::OutOfRange, 0},  // 2^64 + 1
        {"-99999999999999999999999", INT64_MIN, INT64_MAX, IntParse::OutOfRange, 0},
        {"12abc", INT64_MIN, INT64_MAX, IntParse::NotANumber, 0},
        {"99999999999999999999x", INT64_MIN, INT64_MAX, IntParse::NotANumber, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(Quodrel::parseInt(c.token, c.lo, c.hi, v), c.result) << c.token;
        // The output value is compared only on Ok; the 0 in the other rows is a filler, not a
        // promise about what a failed parse leaves behind.
        if (c.result == IntParse::Ok) {
            EXPECT_EQ(v, c.value) << c.token;
        }
    }
}
