// The residual key's incremental state against references: random formulas
// over arcs and auxiliaries, one ResidualKey walked from trail to trail as
// the search walks it (literals assigned, undone down to a random depth,
// undone and assigned again in another order, whole trails replaced). At
// every state `key` must equal `recomputedKey` (the clause words kept
// against words recomputed from the literals), and the key, the all-false
// leaf test and the effort charged must equal those of a twin whose `sync`
// undoes and applies again every literal past where the trails part (the
// kept counts against counts rebuilt literal by literal). With a fault
// planted (an undo that forgets a content; a sync that takes a variable on
// both trails for the same literal whatever its sign) the same walk must
// part.
//
#include <gtest/gtest.h>

#include <algorithm>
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

enum class Fault { None, UndoForgetsAContent, SyncMatchesVariables };

// Walks one ResidualKey (and its replaying twin) over `steps` random states
// of formula f; returns the first step where anything parts, or -1.
int firstDifference(const Formula& f, std::mt19937_64& rng, int steps, Fault fault) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    ResidualKey rk, twin;
    rk.build(f.in, f.nVars, f.nVars + 1);
    twin.build(f.in, f.nVars, f.nVars + 1);
    twin.syncReplaysEveryLiteral = true;
    rk.undoForgetsAContent = fault == Fault::UndoForgetsAContent;
    rk.syncMatchesVariables = fault == Fault::SyncMatchesVariables;
    std::vector<Sat::Lit> trail;
    std::vector<Sat::lbool> assign(static_cast<size_t>(f.nVars), Sat::lbool(static_cast<uint8_t>(2)));
    auto assignLit = [&](Sat::Lit p) {
        trail.push_back(p);
        assign[static_cast<size_t>(Sat::var(p))] = Sat::lbool(!Sat::sign(p));
    };
    auto assignOne = [&] {
        std::vector<int> open;
        for (int x = 0; x < f.nVars; x++)
            if (assign[static_cast<size_t>(x)].raw() & 2) open.push_back(x);
        if (open.empty()) return;
        const int x = open[static_cast<size_t>(pick(static_cast<int>(open.size())))];
        assignLit(Sat::makeLit(x, pick(2) == 0));
    };
    auto undoTo = [&](size_t depth) {
        while (trail.size() > depth) {
            assign[static_cast<size_t>(Sat::var(trail.back()))] = Sat::lbool(static_cast<uint8_t>(2));
            trail.pop_back();
        }
    };
    for (int step = 0; step < steps; step++) {
        const int op = pick(12);
        if (op < 5) {
            for (int k = 1 + pick(3); k > 0; k--) assignOne();
        } else if (op < 8) {
            undoTo(static_cast<size_t>(pick(static_cast<int>(trail.size()) + 1)));
        } else if (op < 11) {
            // The same literals met again in another order past a random
            // depth, one of them now and then with the other sign, and a few
            // more: what the search's other branch often propagates.
            const size_t depth = static_cast<size_t>(pick(static_cast<int>(trail.size()) + 1));
            std::vector<Sat::Lit> again(trail.begin() + static_cast<long>(depth), trail.end());
            undoTo(depth);
            std::shuffle(again.begin(), again.end(), rng);
            if (!again.empty() && pick(2) == 0) again[0] = ~again[0];
            for (Sat::Lit p : again) assignLit(p);
            for (int k = pick(3); k > 0; k--) assignOne();
        } else {
            // Another state altogether: the trails part at the first literal.
            undoTo(0);
            for (int k = pick(f.nVars + 1); k > 0; k--) assignOne();
        }
        rk.sync(trail.data(), static_cast<int>(trail.size()));
        twin.sync(trail.data(), static_cast<int>(trail.size()));
        // The path: some of the true arcs.
        std::vector<int> path;
        for (int x = 0; x < f.nArcs; x++)
            if (assign[static_cast<size_t>(x)].raw() == 0 && pick(2) == 0) path.push_back(x);
        const int r = pick(f.nVars + 2);
        const int np = static_cast<int>(path.size());
        const Hash128 a = rk.key(assign.data(), r, path.data(), np);
        const Hash128 b = rk.recomputedKey(assign.data(), r, path.data(), np);
        const Hash128 c = twin.key(assign.data(), r, path.data(), np);
        twin.recomputedKey(assign.data(), r, path.data(), np);
        if (a.lo != b.lo || a.hi != b.hi || a.lo != c.lo || a.hi != c.hi) return step;
        if (rk.allFalseModel(np) != twin.allFalseModel(np)) return step;
        // Adaptive caching weighs keys by the effort: skipping a literal
        // must charge what undoing and applying it again would.
        if (rk.effort() != twin.effort()) return step;
    }
    return -1;
}

const int kSteps = 200;

TEST(ResidualKeyIncremental, KeptStateEqualsTheReferences) {
    const int n = envInt("QUODREL_INCREMENTAL_CASES", 300);
    const uint64_t first = static_cast<uint64_t>(envInt("QUODREL_INCREMENTAL_SEED", 1));
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(n); seed++) {
        std::mt19937_64 rng(seed);
        const Formula f = randomFormula(rng);
        const int step = firstDifference(f, rng, kSteps, Fault::None);
        EXPECT_EQ(step, -1) << "seed " << seed << ": the keys part at step " << step;
    }
}

// Each planted fault leaves a wrong count or content behind one sync; the
// walk must find a state that shows it, on most of the formulas and soon.
TEST(ResidualKeyIncremental, PlantedFaultsAreCaught) {
    const struct {
        Fault fault;
        const char* name;
    } cases[] = {
        {Fault::UndoForgetsAContent, "an undo that forgets a content"},
        {Fault::SyncMatchesVariables, "a sync that matches variables, not literals"},
    };
    for (const auto& c : cases) {
        int caught = 0;
        const int n = 100;
        for (uint64_t seed = 1; seed <= static_cast<uint64_t>(n); seed++) {
            std::mt19937_64 rng(seed);
            const Formula f = randomFormula(rng);
            if (firstDifference(f, rng, kSteps, c.fault) >= 0) caught++;
        }
        EXPECT_GT(caught, n / 2) << c.name << ": caught on " << caught << " of " << n << " formulas";
    }
}

}  // namespace
