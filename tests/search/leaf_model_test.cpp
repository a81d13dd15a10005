// The exact leaf test of the counting search: whether the formula has a model
// with the path's graph variables true, every other graph variable false and
// the search's values kept, where unit propagation does not show it. Each
// case is a sequence of leaves on one formula, because the test remembers
// the last model it found and the literal that made each clause true: an
// earlier leaf must not make a later one pass or fail.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "search/LeafModel.h"

using namespace Sat;

namespace {

// Variables 0 and 1 are graph variables (arcs a and b), 2 to 4 auxiliaries
// (x, y, z). Literals are written as in DIMACS, 1-based.
constexpr int kVars = 5;

Lit lit(int d) { return makeLit(std::abs(d) - 1, d < 0); }

Quodrel::Instance formula(const std::vector<std::vector<int>>& clauses) {
    Quodrel::Instance in;
    in.isGraphVar.assign(kVars, false);
    in.isGraphVar[0] = in.isGraphVar[1] = true;
    for (const auto& c : clauses) {
        Quodrel::LitList l;
        for (int d : c) l.push_back(lit(d));
        in.clauses.push_back(l);
    }
    return in;
}

struct Leaf {
    std::string assign;     // per variable: 'T', 'F' or '.' (unassigned), the search's values
    std::vector<int> path;  // the path's graph variables (0-based)
    bool model;
};

struct Case {
    const char* name;
    std::vector<std::vector<int>> clauses;
    std::vector<Leaf> leaves;
};

// x and y take no common value once a is true: the four clauses of their
// parity, none of which propagates.
const std::vector<std::vector<int>> kParityUnderA = {{-1, 3, 4}, {-1, -3, 4}, {-1, 3, -4}, {-1, -3, -4}};

const Case kCases[] = {
    {"AuxiliariesWithoutACommonValueMakeNoModel", kParityUnderA, {{"T....", {0}, false}}},
    {"TheSameClausesHoldWithoutTheirArc", kParityUnderA, {{".T...", {1}, true}}},
    {"AnOffPathGraphVariableMadeTrueMakesNoModel", {{1, 2}}, {{"TT...", {0}, false}}},
    {"AClauseOverGraphVariablesAloneMustHold", {{2}, {-1, 3}}, {{"TFT..", {0}, false}, {"TT.T.", {0, 1}, true}}},
    {"AnAuxiliaryTheSearchSetIsKept", {{-1, 3, 4}, {-3}}, {{"T.F..", {0}, true}, {"T.FF.", {0}, false}}},
    // With a, x or y; with b, not x. The first leaf's model may have x
    // true; at the second only x false works, at the third and fourth
    // nothing does: a remembered model or literal must be checked again at
    // every leaf.
    {"AnEarlierModelIsTriedAgainNotTrusted",
     {{-1, 3, 4}, {-2, -3, 5}, {-2, -3, -5}},
     {{"TF...", {0}, true},
      {"TT...", {0, 1}, true},
      {"TT.F.", {0, 1}, false},
      {"TTT..", {0, 1}, false},
      {"TF.F.", {0}, true}}},
    {"AnEarlierFailureIsNotRemembered", kParityUnderA, {{"T....", {0}, false}, {".T...", {1}, true}, {"T....", {0}, false}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LeafModelCase : public ::testing::TestWithParam<Case> {};

TEST_P(LeafModelCase, AnswersEveryLeafOfTheSequence) {
    const Case& c = GetParam();
    Quodrel::Instance in = formula(c.clauses);
    Quodrel::LeafModel leaf;
    leaf.build(in, kVars);
    for (size_t i = 0; i < c.leaves.size(); i++) {
        const Leaf& l = c.leaves[i];
        std::vector<lbool> assign;
        for (char ch : l.assign) assign.push_back(ch == 'T' ? LTrue : ch == 'F' ? LFalse : LUndef);
        ASSERT_EQ(assign.size(), static_cast<size_t>(kVars));
        EXPECT_EQ(leaf.hasModel(assign.data(), l.path.data(), static_cast<int>(l.path.size())), l.model)
            << "leaf " << i << " (" << l.assign << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(LeafModel, LeafModelCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
