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

Instance formula(const std::vector<std::vector<int>>& clauses) {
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
    return in;
}

// Syncs `rk` to the assignment `trail` and returns its key; `onPath` lists
// the arcs (DIMACS variables) that are true on the path, so only the others
// count as true arcs off it.
Hash128 syncAndKey(ResidualKey& rk, const std::vector<int>& trail, const std::vector<int>& onPath) {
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

// The key of a fresh ResidualKey after assigning `trail`.
Hash128 keyOf(const std::vector<std::vector<int>>& clauses, const std::vector<int>& trail,
              const std::vector<int>& onPath) {
    ResidualKey rk;
    rk.build(formula(clauses), kVars, 4);
    return syncAndKey(rk, trail, onPath);
}

bool sameKey(const Hash128& a, const Hash128& b) { return a.lo == b.lo && a.hi == b.hi; }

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

// One ResidualKey synced from state to state (the search's use: the trail
// is undone down to where it parts from the last one, then applied) must
// give every state the key and the leaf answer of a fresh one. The trails
// assign arcs and auxiliaries both ways, so that every kind of update is
// made and undone.
TEST(ResidualKey, SyncingFromAnotherStateMatchesAFreshKey) {
    const std::vector<std::vector<int>> clauses = {
        {-1, 6, 7}, {-1, -6, 2}, {-2, 3, 4}, {6, 7}, {-6, -7, 5}, {-3, 7}, {1, 2, 3}, {-4, -5, -6}};
    const std::vector<std::vector<int>> trails = {
        {1},          {1, 6, 2},    {1, 6, 2, -3, 4}, {1, -6, 7, 2},   {-1, 2, -3},
        {1, 6, 2, 3}, {1, -6, 7},   {-6, 7, -1},      {1, 6, 2, -3, 4, -5}, {}};
    auto pathOf = [](const std::vector<int>& trail) {
        std::vector<int> path;
        for (int d : trail)
            if (d > 0 && d <= kArcs) path.push_back(d);
        return path;
    };
    ResidualKey reused;
    reused.build(formula(clauses), kVars, 4);
    for (int round = 0; round < 2; round++)
        for (size_t i = 0; i < trails.size(); i++) {
            const std::vector<int>& t = trails[round == 0 ? i : trails.size() - 1 - i];
            const std::vector<int> path = pathOf(t);
            ResidualKey fresh;
            fresh.build(formula(clauses), kVars, 4);
            const Hash128 a = syncAndKey(fresh, t, path), b = syncAndKey(reused, t, path);
            EXPECT_TRUE(sameKey(a, b)) << "round " << round << ", trail " << i;
            EXPECT_EQ(fresh.allFalseModel(static_cast<int>(path.size())),
                      reused.allFalseModel(static_cast<int>(path.size())))
                << "round " << round << ", trail " << i;
        }
}

// allFalseModel: with every unassigned variable false, is the assignment a
// model whose true graph variables are the path's? It may say "not shown"
// for a model, never "model" for a non-model.
TEST(ResidualKey, AllFalseModelNeedsAFreeNegativeLiteralInEveryOpenClause) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> clauses;
        std::vector<int> trail;
        int pathVars;
        bool model;
    };
    const std::vector<Case> cases = {
        {"an open clause whose negative literal is an arc made true", {{-1, 6, 7}}, {1}, 1, false},
        {"the same clause with an auxiliary made true", {{-1, 6, 7}}, {1, 6}, 1, true},
        {"an open clause with a free negative auxiliary", {{-1, -6, 7}}, {1}, 1, true},
        {"its negative auxiliary made true", {{-1, -6, 7}}, {1, 6}, 1, false},
        {"its negative auxiliary made false satisfies it", {{-1, -6, 7}}, {1, -6}, 1, true},
        {"a clause over positive literals only", {{6, 7}}, {1}, 1, false},
        {"an arc off the path made true", {{-1, -6}}, {1, 2}, 1, false},
        {"a clause whose free negative literal is an arc", {{-2, 6}}, {1}, 1, true},
    };
    for (const Case& c : cases) {
        ResidualKey rk;
        rk.build(formula(c.clauses), kVars, 4);
        std::vector<int> path;
        syncAndKey(rk, c.trail, path);
        EXPECT_EQ(rk.allFalseModel(c.pathVars), c.model) << c.what;
    }
}

}  // namespace
