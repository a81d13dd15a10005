// The exact leaf test against a brute force: random formulas over a few graph
// variables and auxiliaries, and on each a run of random leaves (a path's
// graph variables, the search's values of some other variables), as the
// counting search meets them one after another. The brute force tries every
// value of the open auxiliaries. A run of leaves on one formula exercises
// what the test carries from leaf to leaf (the last model, the literal that
// made each clause true, the solver core's learnt clauses, phases and the
// levels of the assumptions it keeps); the planted faults (the core forgets
// one off-path graph variable, the last model is taken unchecked, the core
// keeps levels whose assumptions changed) show that the comparison reaches
// each of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "search/LeafModel.h"
#include "utils/SplitMix.h"

using namespace Sat;
using Quodrel::splitMix64;

namespace {

constexpr int kGraph = 4;  // variables 0..3
constexpr int kAux = 5;    // variables 4..8
constexpr int kVars = kGraph + kAux;

struct Formula {
    std::vector<std::vector<int>> clauses;  // literal codes
};

Formula randomFormula(uint64_t& s) {
    Formula f;
    const int n = 6 + static_cast<int>(splitMix64(s) % 10);
    for (int i = 0; i < n; i++) {
        std::vector<int> c;
        const int len = 1 + static_cast<int>(splitMix64(s) % 3);
        for (int k = 0; k < len; k++) {
            // Auxiliaries twice as often as graph variables: the leaf test's
            // work is in their values.
            const int x = splitMix64(s) % 3 == 0 ? static_cast<int>(splitMix64(s) % kGraph)
                                                 : kGraph + static_cast<int>(splitMix64(s) % kAux);
            c.push_back(2 * x + static_cast<int>(splitMix64(s) & 1));
        }
        f.clauses.push_back(c);
    }
    return f;
}

Quodrel::Instance instanceOf(const Formula& f) {
    Quodrel::Instance in;
    in.isGraphVar.assign(kVars, false);
    for (int x = 0; x < kGraph; x++) in.isGraphVar[static_cast<size_t>(x)] = true;
    for (const auto& c : f.clauses) {
        Quodrel::LitList l;
        for (int code : c) l.push_back(toLit(code));
        in.clauses.push_back(l);
    }
    return in;
}

// Is there a model with exactly the path's graph variables true that keeps
// the assigned auxiliaries? (A graph variable assigned against the path's
// value rules every model out.)
bool bruteHasModel(const Formula& f, const std::vector<lbool>& assign, const std::vector<int>& path) {
    std::vector<int> value(kVars, 0);
    for (int x : path) value[static_cast<size_t>(x)] = 1;
    for (int x = 0; x < kGraph; x++) {
        const lbool a = assign[static_cast<size_t>(x)];
        if (a != LUndef && (a == LTrue) != (value[static_cast<size_t>(x)] == 1)) return false;
    }
    for (uint32_t m = 0; m < (1u << kAux); m++) {
        bool keeps = true;
        for (int i = 0; i < kAux && keeps; i++) {
            const lbool a = assign[static_cast<size_t>(kGraph + i)];
            value[static_cast<size_t>(kGraph + i)] = static_cast<int>((m >> i) & 1);
            if (a != LUndef && (a == LTrue) != (((m >> i) & 1) == 1)) keeps = false;
        }
        if (!keeps) continue;
        bool all = true;
        for (const auto& c : f.clauses) {
            bool sat = false;
            for (int code : c) sat = sat || (value[static_cast<size_t>(code >> 1)] == 1) != (code & 1);
            all = all && sat;
        }
        if (all) return true;
    }
    return false;
}

// Runs `formulas` random formulas with `leaves` leaves each; returns the
// first disagreement with the brute force, or "".
enum class Fault { None, CoreDropsAnAssumption, LastModelUnchecked, CoreKeepsStaleLevels };

std::string firstMismatch(uint64_t seed, int formulas, int leaves, Fault fault) {
    uint64_t s = seed;
    for (int fi = 0; fi < formulas; fi++) {
        const Formula f = randomFormula(s);
        Quodrel::LeafModel lm;
        lm.build(instanceOf(f), kVars);
        lm.coreDropsAnAssumption = fault == Fault::CoreDropsAnAssumption;
        lm.lastModelUnchecked = fault == Fault::LastModelUnchecked;
        lm.coreKeepsStaleLevels = fault == Fault::CoreKeepsStaleLevels;
        for (int li = 0; li < leaves; li++) {
            std::vector<int> path;
            for (int x = 0; x < kGraph; x++)
                if (splitMix64(s) % 2 == 0) path.push_back(x);
            // The search holds the path's graph variables true, most others
            // false, and a few auxiliaries at some value.
            std::vector<lbool> assign(kVars, LUndef);
            for (int x : path) assign[static_cast<size_t>(x)] = LTrue;
            for (int x = 0; x < kGraph; x++)
                if (assign[static_cast<size_t>(x)] == LUndef && splitMix64(s) % 3 != 0) assign[static_cast<size_t>(x)] = LFalse;
            for (int x = kGraph; x < kVars; x++)
                if (splitMix64(s) % 4 == 0) assign[static_cast<size_t>(x)] = splitMix64(s) % 2 ? LTrue : LFalse;
            const bool expected = bruteHasModel(f, assign, path);
            const bool got = lm.hasModel(assign.data(), path.data(), static_cast<int>(path.size()));
            if (got != expected)
                return "seed " + std::to_string(seed) + " formula " + std::to_string(fi) + " leaf " +
                       std::to_string(li) + ": hasModel " + (got ? "true" : "false") + ", brute force " +
                       (expected ? "true" : "false");
        }
    }
    return "";
}

TEST(LeafModelDifferential, RandomLeavesMatchTheBruteForce) {
    for (uint64_t seed = 1; seed <= 20; seed++) EXPECT_EQ(firstMismatch(seed, 40, 30, Fault::None), "");
}

// Each planted fault breaks one thing carried from leaf to leaf or one
// assumption of the core; the comparison must see every one of them.
class LeafModelPlantedFault : public ::testing::TestWithParam<Fault> {};

TEST_P(LeafModelPlantedFault, IsCaught) {
    bool caught = false;
    for (uint64_t seed = 1; seed <= 20 && !caught; seed++) caught = !firstMismatch(seed, 40, 30, GetParam()).empty();
    EXPECT_TRUE(caught);
}

INSTANTIATE_TEST_SUITE_P(LeafModelDifferential, LeafModelPlantedFault,
                         ::testing::Values(Fault::CoreDropsAnAssumption, Fault::LastModelUnchecked,
                                           Fault::CoreKeepsStaleLevels),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             switch (info.param) {
                                 case Fault::CoreDropsAnAssumption: return std::string("CoreDropsAnAssumption");
                                 case Fault::LastModelUnchecked: return std::string("LastModelUnchecked");
                                 case Fault::CoreKeepsStaleLevels: return std::string("CoreKeepsStaleLevels");
                                 default: return std::string("None");
                             }
                         });

}  // namespace
