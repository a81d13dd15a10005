// The residual key on hand-made states: two assignments whose residual
// formulas are the same must get the same key, and two whose residual
// formulas differ must not. Arcs are variables 1..5 (a chain of arcs between
// six vertices), auxiliaries 6 and 7; literals are DIMACS numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "io/Instance.h"
#include "search/ResidualKey.h"

namespace {

using Quodrel::Hash128;
using Quodrel::Instance;
using Quodrel::ResidualKey;

const int kVars = 7;
const int kArcs = 5;

Sat::Lit lit(int d) { return Sat::makeLit(std::abs(d) - 1, d < 0); }

// The key after assigning `trail`; `onPath` lists the arcs (DIMACS
// variables) that are true on the path, so only the others count as true
// arcs off it.
Hash128 keyOf(const std::vector<std::vector<int>>& clauses, const std::vector<int>& trail,
              const std::vector<int>& onPath) {
    Instance in;
    in.nVars = kVars;
    in.isGraphVar.assign(kVars, false);
    for (int x = 0; x < kArcs; x++) {
        in.isGraphVar[static_cast<size_t>(x)] = true;
        in.edges.push_back({x, x, x + 1});
    }
    for (const auto& c : clauses) {
        Quodrel::LitList l;
        for (int d : c) l.push_back(lit(d));
        in.clauses.push_back(l);
    }
    ResidualKey rk;
    rk.build(in, kVars, 4);
    std::vector<Sat::Lit> t;
    std::vector<Sat::lbool> assign(kVars, Sat::lbool(static_cast<uint8_t>(2)));
    for (int d : trail) {
        t.push_back(lit(d));
        assign[static_cast<size_t>(std::abs(d) - 1)] = Sat::lbool(d > 0);
    }
    rk.sync(t.data(), static_cast<int>(t.size()));
    std::vector<int> path;
    for (int d : onPath) path.push_back(d - 1);
    return rk.key(assign.data(), 2, path.data(), static_cast<int>(path.size()));
}

struct KeyCase {
    const char* what;
    std::vector<std::vector<int>> clauses;
    std::vector<int> trailA, pathA, trailB, pathB;
    bool same;
};

TEST(ResidualKey, KeysFollowTheResidualFormula) {
    const std::vector<KeyCase> cases = {
        {"two clauses that differ only in a false literal leave the same clause",
         {{1, 3, 4}, {2, 3, 4}}, {-1, 2}, {2}, {1, -2}, {1}, true},
        {"the leftover clauses differ in an arc literal",
         {{1, 3, 4}, {2, 3, 5}}, {-1, 2}, {2}, {1, -2}, {1}, false},
        {"the leftover clauses differ in an auxiliary literal",
         {{1, 3, 6}, {2, 3, 7}}, {-1, 2}, {2}, {1, -2}, {1}, false},
        {"a literal written twice is one literal: (3 or 4) is not (4)",
         {{1, 3, 3, 4}, {2, 4}}, {-1, 2}, {2}, {1, -2}, {1}, false},
        {"a clause left twice is not no clause",
         {{1, 3, 4}, {2, 3, 4}}, {-1, -2}, {}, {1, 2}, {1, 2}, false},
        {"a clause over auxiliaries that the all-false autarky satisfies drops out",
         {{-1, -6, 7}, {2, 3, 4}}, {1, -2}, {1}, {-1, -2}, {}, true},
        {"a clause over auxiliaries that the autarky cannot satisfy stays",
         {{-1, 6, 7}, {2, 3, 4}}, {1, -2}, {1}, {-1, -2}, {}, false},
    };
    for (const KeyCase& c : cases) {
        Hash128 a = keyOf(c.clauses, c.trailA, c.pathA), b = keyOf(c.clauses, c.trailB, c.pathB);
        bool same = a.lo == b.lo && a.hi == b.hi;
        EXPECT_EQ(same, c.same) << c.what;
    }
}

}  // namespace
