// The recognizer's differential comparison must catch an unsound check: with
// a fault planted that counts a clause as shown when propagation in R does
// not refute it (the solver core's search for a falsifying path skipped),
// formulas that say more than the graph pass as plain, and the count of the
// recognized problem leaves the formula's. Random foreign encodings and
// their mutants (a clause deleted, a literal dropped or flipped, a clause
// added), recognized in process; each recognized problem's paths (brute
// force) against the formula's, the simple paths from the source whose arcs
// extend to a model (what the counting search counts).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "recognize/RecognitionOracle.h"

namespace {

using Quodrel::RecognitionFaults;
using testsupport::modelCount;
using testsupport::recognizedCount;
using Case = testsupport::ForeignCase;

// A small random graph or grid in one of the encoding styles (the
// at-most-one drawn among the first three, or `amo`), with now and then a
// side constraint, and mutated by `edit`: 0 as written, 1 a clause deleted,
// 2 a literal dropped, 3 a literal flipped, 4 a clause added.
Case randomCase(uint64_t seed, int edit, int amo = -1) {
    Foreign::Rng rng(seed * 7919 + 11);
    Case c;
    if (rng.below(3) == 0) {
        c.g = Foreign::gridGraph(2 + static_cast<int>(rng.below(2)));
    } else {
        c.g.n = 3 + static_cast<int>(rng.below(4));
        for (int i = 0, m = 3 + static_cast<int>(rng.below(10)); i < m; i++) {
            const int u = static_cast<int>(rng.below(c.g.n)), v = static_cast<int>(rng.below(c.g.n));
            c.g.arcs.push_back({u, v});
            if (rng.below(2) == 0) c.g.arcs.push_back({v, u});
        }
    }
    c.set.source = static_cast<int>(rng.below(c.g.n));
    c.set.target = (c.set.source + 1 + static_cast<int>(rng.below(c.g.n - 1))) % c.g.n;
    c.set.maxLen = rng.below(2) == 0 ? -1 : 1 + static_cast<int>(rng.below(c.g.n));
    c.set.amo = static_cast<Foreign::Amo>(rng.below(3));
    if (amo >= 0) c.set.amo = static_cast<Foreign::Amo>(amo);
    c.set.acyclic = static_cast<Foreign::Acyclic>(rng.below(4));
    c.set.shuffleSeed = seed;
    c.set.allPairs = rng.below(5) == 0;
    Foreign::SideConstraints side;
    if (!c.set.allPairs && rng.below(4) == 0) side.pairs.push_back({0, 1 + static_cast<int>(rng.below(c.g.n - 1))});
    c.f = Foreign::encode(c.g, c.set, side);
    static const testsupport::Edit kEdits[] = {testsupport::Edit::None, testsupport::Edit::DeleteClause,
                                               testsupport::Edit::DropLiteral, testsupport::Edit::FlipLiteral,
                                               testsupport::Edit::AddClause};
    testsupport::mutate(c.f, kEdits[edit], rng);
    return c;
}

// Wrong counts over the cases, with and without the fault, and how many of
// the cases the sound recognizer takes.
TEST(RecognizerPlantedFault, AClauseShownWithoutItsSearchIsCaught) {
    RecognitionFaults planted;
    planted.clausesShownByPropagationAlone = true;
    int wrongPlanted = 0, wrongSound = 0, recognized = 0, cases = 0;
    for (uint64_t seed = 1; seed <= 80; seed++)
        for (int edit = 0; edit <= 4; edit++) {
            const Case c = randomCase(seed, edit);
            const long long want = modelCount(c);
            const long long sound = recognizedCount(c, RecognitionFaults());
            const long long faulty = recognizedCount(c, planted);
            cases++;
            recognized += sound >= 0;
            EXPECT_TRUE(sound < 0 || sound == want) << "seed " << seed << " edit " << edit << ": " << sound
                                                    << " paths recognized, " << want << " in the formula";
            wrongSound += sound >= 0 && sound != want;
            wrongPlanted += faulty >= 0 && faulty != want;
        }
    printf("planted fault: %d cases, %d recognized, %d wrong with the fault planted\n", cases, recognized,
           wrongPlanted);
    EXPECT_EQ(wrongSound, 0);
    EXPECT_GT(recognized, cases / 5);
    EXPECT_GT(wrongPlanted, 0);
}

}  // namespace

namespace {

// The bits of a binary or product at-most-one over arcs read as the arcs
// that set them (the second reading, from the start), each made equal in R
// to every one of those arcs: R loses the paths through them, and mutants
// that drop such paths' models pass.
TEST(RecognizerPlantedFault, BitsReadAsEquivalencesAreCaught) {
    RecognitionFaults sound, planted;
    sound.bitsAsArcsAtOnce = planted.bitsAsArcsAtOnce = planted.arcBitsAsEquivalences = true;
    int wrongPlanted = 0, wrongSound = 0, recognized = 0, cases = 0;
    for (Foreign::Amo amo : {Foreign::Amo::Binary, Foreign::Amo::Bimander})
        for (uint64_t seed = 1; seed <= 80; seed++)
            for (int edit = 0; edit <= 4; edit++) {
                const Case c = randomCase(seed, edit, static_cast<int>(amo));
                const long long want = modelCount(c);
                const long long ok = recognizedCount(c, sound);
                const long long faulty = recognizedCount(c, planted);
                cases++;
                recognized += ok >= 0;
                wrongSound += ok >= 0 && ok != want;
                wrongPlanted += faulty >= 0 && faulty != want;
            }
    printf("bits as equivalences: %d cases, %d recognized, %d wrong with the fault planted\n", cases, recognized,
           wrongPlanted);
    EXPECT_EQ(wrongSound, 0);
    EXPECT_GT(wrongPlanted, 0);
}

}  // namespace
