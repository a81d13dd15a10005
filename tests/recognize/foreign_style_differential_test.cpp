// Recognition against the formula's own models on random foreign encodings
// (support/ForeignEncoding.h) of every style, each as written and mutated:
// a clause deleted, a literal dropped, a clause added, a literal flipped, two
// map variables swapped, and a plain encoding of a different graph than the
// map's. Wherever the recognizer takes a formula, the count of the problem
// it hands the graph engines must be the formula's; a planted fault in each
// reading the recognizer proves must show as a wrong count here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "recognize/RecognitionOracle.h"

namespace {

using Foreign::Acyclic;
using Foreign::Amo;
using Quodrel::RecognitionFaults;
using testsupport::ForeignCase;

enum class Mode { SourceTarget, AllPairs, SourceIsTarget };

struct Style {
    const char* name;
    Amo amo;
    Acyclic acyclic;
    bool walk;
    bool exactlyOne = false;  // at-least-one clauses over the at-most-one's own auxiliaries
    Foreign::LengthCounter bound = Foreign::LengthCounter::Sequential;  // over every arc, where the style has one
};

const Style kStyles[] = {
    {"pairwise, ranks", Amo::Pairwise, Acyclic::Ranks, false},
    {"sequential, positions", Amo::Sequential, Acyclic::Positions, false},
    {"mixed, one-hot", Amo::Mixed, Acyclic::OneHot, false},
    {"pairwise, steps", Amo::Pairwise, Acyclic::Steps, false},
    {"binary, ranks", Amo::Binary, Acyclic::Ranks, false},
    {"binary, positions", Amo::Binary, Acyclic::Positions, false},
    {"commander, positions", Amo::Commander, Acyclic::Positions, false},
    {"commander, one-hot", Amo::Commander, Acyclic::OneHot, false},
    {"totalizer, ranks", Amo::Totalizer, Acyclic::Ranks, false},
    {"totalizer, one-hot", Amo::Totalizer, Acyclic::OneHot, false},
    {"bimander, ranks", Amo::Bimander, Acyclic::Ranks, false},
    {"bimander, one-hot", Amo::Bimander, Acyclic::OneHot, false},
    {"bimander, steps", Amo::Bimander, Acyclic::Steps, false},
    {"sequential, one-hot, exactly-one", Amo::Sequential, Acyclic::OneHot, false, true},
    {"mixed, steps, exactly-one", Amo::Mixed, Acyclic::Steps, false, true},
    {"commander, ranks, exactly-one", Amo::Commander, Acyclic::Ranks, false, true},
    {"commander, one-hot, exactly-one", Amo::Commander, Acyclic::OneHot, false, true},
    {"totalizer, one-hot, exactly-one", Amo::Totalizer, Acyclic::OneHot, false, true},
    {"pairwise, ranks, totalizer bound", Amo::Pairwise, Acyclic::Ranks, false, false, Foreign::LengthCounter::Totalizer},
    {"walk, pairwise", Amo::Pairwise, Acyclic::Ranks, true},
    {"walk, sequential", Amo::Sequential, Acyclic::Ranks, true},
    {"walk, binary", Amo::Binary, Acyclic::Ranks, true},
    {"walk, bimander", Amo::Bimander, Acyclic::Ranks, true},
    {"walk, totalizer bound", Amo::Sequential, Acyclic::Ranks, true, false, Foreign::LengthCounter::Totalizer},
};

// Side constraints a user writes over arcs alone, now and then.
enum class Side { None, ArcPair, ArcAtMost, ArcClause };

Foreign::Graph randomGraph(Foreign::Rng& rng) {
    if (rng.below(4) == 0) return Foreign::gridGraph(2 + static_cast<int>(rng.below(2)));
    Foreign::Graph g;
    g.n = 3 + static_cast<int>(rng.below(4));
    for (int i = 0, m = 3 + static_cast<int>(rng.below(10)); i < m; i++) {
        const int u = static_cast<int>(rng.below(static_cast<uint64_t>(g.n)));
        const int v = static_cast<int>(rng.below(static_cast<uint64_t>(g.n)));
        g.arcs.push_back({u, v});
        if (rng.below(2) == 0) g.arcs.push_back({v, u});
    }
    return g;
}

// A case of the style in the mode, mutated by `edit`: 0 as written, 1 a
// clause deleted, 2 a literal dropped, 3 a clause added, 4 a literal
// flipped, 5 two map variables swapped, 6 the encoding of a graph with one
// arc moved, under the map of the original.
ForeignCase randomCase(const Style& style, Mode mode, Side sideKind, uint64_t seed, int edit) {
    Foreign::Rng rng(seed * 104729 + static_cast<uint64_t>(edit) * 31 + 5);
    ForeignCase c;
    c.g = randomGraph(rng);
    const int n = c.g.n;
    c.set.source = static_cast<int>(rng.below(static_cast<uint64_t>(n)));
    c.set.target = mode == Mode::SourceIsTarget
                       ? c.set.source
                       : (c.set.source + 1 + static_cast<int>(rng.below(static_cast<uint64_t>(n - 1)))) % n;
    // Mostly a path from the source through every other vertex to the
    // target among the arcs, so that most formulas have models.
    if (mode == Mode::SourceTarget && rng.below(4) != 0 && c.g.arcs.size() < 16) {
        std::vector<int> order;
        for (int v = 0; v < n; v++)
            if (v != c.set.source && v != c.set.target) order.push_back(v);
        rng.shuffle(order);
        order.resize(rng.below(order.size() + 1));
        order.insert(order.begin(), c.set.source);
        order.push_back(c.set.target);
        for (size_t i = 0; i + 1 < order.size(); i++) c.g.arcs.push_back({order[i], order[i + 1]});
    }
    c.set.allPairs = mode == Mode::AllPairs;
    c.set.maxLen = rng.below(2) == 0 ? -1 : 1 + static_cast<int>(rng.below(static_cast<uint64_t>(n)));
    c.set.amo = style.amo;
    c.set.acyclic = style.acyclic;
    c.set.walk = style.walk;
    c.set.exactlyOneOverCounter = style.exactlyOne;
    c.set.lengthCounter = style.bound;
    c.set.shuffleSeed = seed;
    Foreign::SideConstraints side;
    std::vector<int> others;
    for (int v = 0; v < n; v++)
        if (v != c.set.source && v != c.set.target) others.push_back(v);
    if (sideKind == Side::ArcPair && others.size() >= 2) side.arcPairs.push_back({others[0], others[1]});
    if (sideKind == Side::ArcAtMost && others.size() >= 3) side.arcAtMost.push_back({1, others});
    if (sideKind == Side::ArcClause && c.g.arcs.size() >= 2) {
        const int a = 1 + static_cast<int>(rng.below(c.g.arcs.size()));
        const int b = 1 + static_cast<int>(rng.below(c.g.arcs.size()));
        side.arcClauses.push_back({-a, rng.below(2) ? b : -b});
    }
    Foreign::Graph encoded = c.g;
    if (edit == 6 && !encoded.arcs.empty()) {
        auto& arc = encoded.arcs[rng.below(encoded.arcs.size())];
        arc.second = static_cast<int>(rng.below(static_cast<uint64_t>(n)));
    }
    c.f = Foreign::encode(encoded, c.set, side);
    static const testsupport::Edit kEdits[] = {testsupport::Edit::None,        testsupport::Edit::DeleteClause,
                                               testsupport::Edit::DropLiteral, testsupport::Edit::AddClause,
                                               testsupport::Edit::FlipLiteral, testsupport::Edit::SwapMapVariables,
                                               testsupport::Edit::None};
    testsupport::mutate(c.f, kEdits[edit], rng);
    return c;
}

const char* modeName(Mode m) {
    return m == Mode::SourceTarget ? "single source" : m == Mode::AllPairs ? "all pairs" : "s = t";
}

// Every style in every mode, with and without side constraints over arcs,
// as written and mutated: no wrong count; and the share of clean encodings
// with a model that are recognized, per style and mode, printed.
TEST(ForeignStyleDifferential, RecognizedCountsAreTheFormulas) {
    const int kSeeds = 12;
    int wrong = 0;
    for (const Style& style : kStyles)
        for (Mode mode : {Mode::SourceTarget, Mode::AllPairs, Mode::SourceIsTarget}) {
            if (style.walk && mode != Mode::SourceTarget) continue;  // the walk style has one source and target
            int clean = 0, cleanRecognized = 0, mutants = 0, mutantsRecognized = 0;
            for (uint64_t seed = 1; seed <= kSeeds; seed++)
                for (Side side : {Side::None, Side::ArcPair, Side::ArcAtMost, Side::ArcClause})
                    for (int edit = 0; edit <= 6; edit++) {
                        if (side != Side::None && mode == Mode::SourceIsTarget) continue;
                        const ForeignCase c = randomCase(style, mode, side, seed, edit);
                        std::string why;
                        const long long got = testsupport::recognizedCount(c, RecognitionFaults(), &why);
                        const long long want = testsupport::modelCount(c);
                        // (A clean formula without a model is counted at once: the
                        // rate is over those with one.)
                        if (edit > 0 || want > 0) {
                            (edit == 0 ? clean : mutants)++;
                            (edit == 0 ? cleanRecognized : mutantsRecognized) += got >= 0;
                        }
                        if (got >= 0 && got != want) {
                            wrong++;
                            ADD_FAILURE() << style.name << ", " << modeName(mode) << ", seed " << seed << ", side "
                                          << static_cast<int>(side) << ", edit " << edit << ": " << got
                                          << " paths recognized, " << want << " in the formula (" << why << ")";
                        }
                    }
            printf("%-33s %-13s clean %3d/%3d recognized, mutants %3d/%3d\n", style.name, modeName(mode),
                   cleanRecognized, clean, mutantsRecognized, mutants);
        }
    EXPECT_EQ(wrong, 0);
}

// The second reading (the bits of a binary or product at-most-one over arcs
// as the arcs that set them, totalizers over arcs as counters), which the
// small cases above rarely need, from the start on the styles with such
// bits or totalizers: no wrong count either.
TEST(ForeignStyleDifferential, TheSecondReadingCountsTheFormulas) {
    RecognitionFaults bitsFirst;
    bitsFirst.bitsAsArcsAtOnce = true;
    int wrong = 0;
    for (const Style& style : kStyles) {
        if (style.amo != Amo::Binary && style.amo != Amo::Bimander && style.bound != Foreign::LengthCounter::Totalizer)
            continue;
        for (Mode mode : {Mode::SourceTarget, Mode::AllPairs}) {
            if (style.walk && mode != Mode::SourceTarget) continue;
            int clean = 0, cleanRecognized = 0;
            for (uint64_t seed = 1; seed <= 12; seed++)
                for (Side side : {Side::None, Side::ArcPair, Side::ArcAtMost, Side::ArcClause})
                    for (int edit = 0; edit <= 6; edit++) {
                        const ForeignCase c = randomCase(style, mode, side, seed, edit);
                        std::string why;
                        const long long got = testsupport::recognizedCount(c, bitsFirst, &why);
                        const long long want = testsupport::modelCount(c);
                        if (edit == 0 && want > 0) clean++, cleanRecognized += got >= 0;
                        if (got >= 0 && got != want) {
                            wrong++;
                            ADD_FAILURE() << style.name << ", " << modeName(mode) << ", seed " << seed << ", side "
                                          << static_cast<int>(side) << ", edit " << edit << ": " << got
                                          << " paths recognized, " << want << " in the formula (" << why << ")";
                        }
                    }
            printf("second reading: %-33s %-13s clean %3d/%3d recognized\n", style.name, modeName(mode),
                   cleanRecognized, clean);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A totalizer over every arc read as a bound one higher than it sets, where
// the map states no bound: the paths one arc longer than the bound are
// counted.
TEST(ForeignStyleDifferential, ATotalizerBoundReadOneHighIsCaught) {
    RecognitionFaults planted;
    planted.totalizerBoundOneHigh = true;
    int wrongPlanted = 0, recognized = 0;
    for (const Style& style : kStyles) {
        if (style.bound != Foreign::LengthCounter::Totalizer) continue;
        for (uint64_t seed = 1; seed <= 12; seed++)
            for (int edit = 0; edit <= 6; edit++) {
                ForeignCase c = randomCase(style, Mode::SourceTarget, Side::None, seed, edit);
                c.f.bound = c.g.n - 1;  // the formula alone sets the bound, not the map
                const long long faulty = testsupport::recognizedCount(c, planted);
                recognized += faulty >= 0;
                wrongPlanted += faulty >= 0 && faulty != testsupport::modelCount(c);
            }
    }
    printf("totalizer bound one high: %d recognized, %d wrong\n", recognized, wrongPlanted);
    EXPECT_GT(wrongPlanted, 0);
}

// The encoder itself: a clean encoding of every style admits exactly the
// graph's paths (else the rates above would measure formulas of another
// problem).
TEST(ForeignStyleDifferential, CleanEncodingsAdmitTheGraphsPaths) {
    for (const Style& style : kStyles)
        for (Mode mode : {Mode::SourceTarget, Mode::AllPairs}) {
            if (style.walk && mode != Mode::SourceTarget) continue;
            for (uint64_t seed = 1; seed <= 12; seed++) {
                const ForeignCase c = randomCase(style, mode, Side::None, seed, 0);
                EXPECT_EQ(testsupport::modelCount(c),
                          testsupport::bruteForceCount(testsupport::foreignQuery(c.g, c.set)).get_si())
                    << style.name << ", " << modeName(mode) << ", seed " << seed;
            }
        }
}

// Side constraints over arcs dropped on their way to the graph engines: the
// comparison above must see the paths they forbid counted.
TEST(ForeignStyleDifferential, ADroppedSideClauseOverArcsIsCaught) {
    RecognitionFaults planted;
    planted.arcSideClausesDropped = true;
    int wrongPlanted = 0, recognized = 0;
    for (const Style& style : kStyles)
        for (uint64_t seed = 1; seed <= 12; seed++)
            for (Side side : {Side::ArcPair, Side::ArcAtMost, Side::ArcClause}) {
                const ForeignCase c = randomCase(style, Mode::SourceTarget, side, seed, 0);
                const long long faulty = testsupport::recognizedCount(c, planted);
                recognized += faulty >= 0;
                wrongPlanted += faulty >= 0 && faulty != testsupport::modelCount(c);
            }
    printf("dropped side clauses over arcs: %d recognized, %d wrong\n", recognized, wrongPlanted);
    EXPECT_GT(wrongPlanted, 0);
}

// Auxiliaries that mean "P starts at one of these vertices" (the bits,
// commanders and tree nodes of an at-most-one over the source choice) made
// equal to each of those vertices' source variables in R: R loses the paths
// from them, and the mutants that drop such paths' models pass.
TEST(ForeignStyleDifferential, SourceSetsReadAsEquivalencesAreCaught) {
    RecognitionFaults planted;
    planted.sourceSetsAsEquivalences = true;
    int wrongPlanted = 0, recognized = 0;
    for (const Style& style : kStyles) {
        if (style.walk || style.amo == Amo::Pairwise || style.amo == Amo::Sequential) continue;
        for (uint64_t seed = 1; seed <= 12; seed++)
            for (int edit = 0; edit <= 6; edit++) {
                const ForeignCase c = randomCase(style, Mode::AllPairs, Side::None, seed, edit);
                const long long faulty = testsupport::recognizedCount(c, planted);
                recognized += faulty >= 0;
                wrongPlanted += faulty >= 0 && faulty != testsupport::modelCount(c);
            }
    }
    printf("source sets as equivalences: %d recognized, %d wrong\n", recognized, wrongPlanted);
    EXPECT_GT(wrongPlanted, 0);
}

// The source as the target taken for the empty path alone without the
// refutation of each arc: the mutants whose models take arcs are then
// counted as one path.
TEST(ForeignStyleDifferential, AnEmptyPathTakenWithoutItsArcChecksIsCaught) {
    RecognitionFaults planted;
    planted.emptyPathWithoutArcChecks = true;
    int wrongPlanted = 0, recognized = 0;
    for (const Style& style : kStyles) {
        if (style.walk) continue;
        for (uint64_t seed = 1; seed <= 12; seed++)
            for (int edit = 0; edit <= 6; edit++) {
                const ForeignCase c = randomCase(style, Mode::SourceIsTarget, Side::None, seed, edit);
                const long long faulty = testsupport::recognizedCount(c, planted);
                recognized += faulty >= 0;
                wrongPlanted += faulty >= 0 && faulty != testsupport::modelCount(c);
            }
    }
    printf("empty path without its arc checks: %d recognized, %d wrong\n", recognized, wrongPlanted);
    EXPECT_GT(wrongPlanted, 0);
}

}  // namespace
