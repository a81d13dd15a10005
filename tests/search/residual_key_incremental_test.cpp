// The residual key's incremental clause words against words recomputed from
// the literals: random formulas over arcs and auxiliaries, one ResidualKey
// walked from trail to trail as the search walks it (literals assigned,
// undone down to a random depth, whole trails replaced), and at every state
// `key` must equal `recomputedKey`. With a fault planted that forgets one
// update when a variable made false is undone, the same walk must part.
//
// QUODREL_INCREMENTAL_CASES and QUODREL_INCREMENTAL_SEED set the number of
// formulas and the first seed; every failure names its seed and step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "search/ResidualKey.h"

namespace {

using Quodrel::Hash128;
using Quodrel::Instance;
using Quodrel::ResidualKey;

int envInt(const char* name, int fallback) {
    const char* v = getenv(name);
    return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

// A random formula: the first nArcs variables are arcs of a chain, a few
// more are vertex (graph) variables, the rest auxiliaries; clauses of one to
// four literals, a literal sometimes repeated, and a unit now and then.
struct Formula {
    Instance in;
    int nVars = 0, nArcs = 0;
};

Formula randomFormula(std::mt19937_64& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    Formula f;
    f.nVars = 5 + pick(10);
    f.nArcs = 1 + pick(f.nVars / 2);
    const int nVertexVars = pick(3);
    Instance& in = f.in;
    in.nVars = f.nVars;
    in.isGraphVar.assign(static_cast<size_t>(f.nVars), false);
    for (int x = 0; x < f.nArcs; x++) {
        in.isGraphVar[static_cast<size_t>(x)] = true;
        in.edges.push_back({x, x, x + 1});
    }
    for (int x = f.nArcs; x < f.nArcs + nVertexVars && x < f.nVars; x++) in.isGraphVar[static_cast<size_t>(x)] = true;
    for (int c = 3 + pick(4 * f.nVars); c > 0; c--) {
        Quodrel::LitList l;
        for (int k = 1 + pick(4); k > 0; k--) l.push_back(Sat::makeLit(pick(f.nVars), pick(2) == 0));
        if (pick(6) == 0) l.push_back(l.front());
        in.clauses.push_back(l);
    }
    if (pick(3) == 0) in.units.push_back(Sat::makeLit(pick(f.nVars), pick(2) == 0));
    return f;
}

// Walks one ResidualKey over `steps` random states of formula f; returns the
// first step where the incremental key and the recomputed one part, or -1.
int firstDifference(const Formula& f, std::mt19937_64& rng, int steps, bool plantFault) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    ResidualKey rk;
    rk.build(f.in, f.nVars, f.nVars + 1);
    rk.undoForgetsAContent = plantFault;
    std::vector<Sat::Lit> trail;
    std::vector<Sat::lbool> assign(static_cast<size_t>(f.nVars), Sat::lbool(static_cast<uint8_t>(2)));
    auto assignOne = [&] {
        std::vector<int> open;
        for (int x = 0; x < f.nVars; x++)
            if (assign[static_cast<size_t>(x)].raw() & 2) open.push_back(x);
        if (open.empty()) return;
        const int x = open[static_cast<size_t>(pick(static_cast<int>(open.size())))];
        const bool negative = pick(2) == 0;
        trail.push_back(Sat::makeLit(x, negative));
        assign[static_cast<size_t>(x)] = Sat::lbool(!negative);
    };
    auto undoTo = [&](size_t depth) {
        while (trail.size() > depth) {
            assign[static_cast<size_t>(Sat::var(trail.back()))] = Sat::lbool(static_cast<uint8_t>(2));
            trail.pop_back();
        }
    };
    for (int step = 0; step < steps; step++) {
        const int op = pick(10);
        if (op < 5) {
            for (int k = 1 + pick(3); k > 0; k--) assignOne();
        } else if (op < 9) {
            undoTo(static_cast<size_t>(pick(static_cast<int>(trail.size()) + 1)));
        } else {
            // Another state altogether: the trails part at the first literal.
            undoTo(0);
            for (int k = pick(f.nVars + 1); k > 0; k--) assignOne();
        }
        rk.sync(trail.data(), static_cast<int>(trail.size()));
        // The path: some of the true arcs.
        std::vector<int> path;
        for (int x = 0; x < f.nArcs; x++)
            if (assign[static_cast<size_t>(x)].raw() == 0 && pick(2) == 0) path.push_back(x);
        const int r = pick(f.nVars + 2);
        const Hash128 a = rk.key(assign.data(), r, path.data(), static_cast<int>(path.size()));
        const Hash128 b = rk.recomputedKey(assign.data(), r, path.data(), static_cast<int>(path.size()));
        if (a.lo != b.lo || a.hi != b.hi) return step;
    }
    return -1;
}

const int kSteps = 200;

TEST(ResidualKeyIncremental, KeptWordsEqualWordsRecomputedFromTheLiterals) {
    const int n = envInt("QUODREL_INCREMENTAL_CASES", 300);
    const uint64_t first = static_cast<uint64_t>(envInt("QUODREL_INCREMENTAL_SEED", 1));
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(n); seed++) {
        std::mt19937_64 rng(seed);
        const Formula f = randomFormula(rng);
        const int step = firstDifference(f, rng, kSteps, false);
        EXPECT_EQ(step, -1) << "seed " << seed << ": the keys part at step " << step;
    }
}

// The planted fault leaves a stale content behind one undo; the walk must
// find a state whose key shows it, on some of the formulas and soon.
TEST(ResidualKeyIncremental, AForgottenUndoIsCaught) {
    int caught = 0;
    const int n = 100;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(n); seed++) {
        std::mt19937_64 rng(seed);
        const Formula f = randomFormula(rng);
        if (firstDifference(f, rng, kSteps, true) >= 0) caught++;
    }
    EXPECT_GT(caught, n / 2) << "the walk caught the forgotten undo on " << caught << " of " << n << " formulas";
}

}  // namespace
