// The adaptive switch that the counting search (keys by path length) and the
// graph engine (the cut to the blocks) share: when it turns off, how long it
// stays off, and that work which pays keeps it on.
#include <gtest/gtest.h>

#include "utils/AdaptiveSwitch.h"

using Quodrel::AdaptiveSwitch;

namespace {

// Runs the work at every occasion the switch wants it, `paid(i)` telling
// whether run i paid; returns how many of `occasions` ran it.
template <class Paid>
int runs(AdaptiveSwitch& s, int occasions, Paid paid) {
    int ran = 0;
    for (int i = 0; i < occasions; i++)
        if (s.wanted()) s.record(paid(ran++));
    return ran;
}

}  // namespace

TEST(AdaptiveSwitch, WorkThatNeverPaysRunsAWindowThenPausesForLongerEachTime) {
    AdaptiveSwitch s(4, 2, 3);
    int turnedOff = 0;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(s.wanted());
        turnedOff += s.record(false);
    }
    EXPECT_EQ(turnedOff, 1);
    EXPECT_FALSE(s.on());
    // Off for pause * window = 12 occasions; the twelfth turns it on again.
    for (int i = 0; i < 11; i++) EXPECT_FALSE(s.wanted()) << i;
    EXPECT_TRUE(s.wanted());
    // The new window is 8 runs long.
    for (int i = 0; i < 7; i++) EXPECT_FALSE(s.record(false)) << i;
    EXPECT_TRUE(s.record(false));
    // Over many occasions it runs about one in pause + 1 of them.
    AdaptiveSwitch t(4, 2, 3);
    const int ran = runs(t, 100000, [](int) { return false; });
    EXPECT_LT(ran, 100000 / 3);
    EXPECT_GT(ran, 100000 / 5);
}

TEST(AdaptiveSwitch, WorkThatPaysOftenEnoughStaysOn) {
    // Two runs in 3 pay, above one in 2: the switch never turns off.
    AdaptiveSwitch often(4, 2, 3);
    EXPECT_EQ(runs(often, 1000, [](int i) { return i % 3 != 0; }), 1000);
    EXPECT_TRUE(often.on());
    // One in 3 is below it.
    AdaptiveSwitch rarely(4, 2, 3);
    EXPECT_LT(runs(rarely, 1000, [](int i) { return i % 3 == 0; }), 1000);
    // A run that pays never turns the switch off, even where the window is
    // full and the rate too low; the next one that does not pay does.
    AdaptiveSwitch s(10, 2, 1);
    for (int i = 0; i < 9; i++) ASSERT_FALSE(s.record(false));
    EXPECT_FALSE(s.record(true));
    EXPECT_TRUE(s.on());
    EXPECT_TRUE(s.record(false));
    EXPECT_FALSE(s.on());
}

TEST(AdaptiveSwitch, WeightedRunsStayOnOnlyWhileTheySaveWhatTheyCost) {
    // Weighted runs (gain, cost) over `occasions`; returns how many ran.
    auto weighted = [](AdaptiveSwitch& s, int occasions, uint64_t gain, uint64_t cost, int payEvery) {
        int ran = 0;
        for (int i = 0; i < occasions; i++)
            if (s.wanted()) s.record(ran++ % payEvery == 0 ? gain : 0, cost);
        return ran;
    };
    // Every run hits, but each saves half its cost: off after the window,
    // however high the hit rate.
    AdaptiveSwitch cheapHits(8, 4);
    EXPECT_LT(weighted(cheapHits, 1000, 5, 10, 1), 1000);
    EXPECT_FALSE(cheapHits.on());
    // One run in 100 hits, and saves 200 runs' cost: it stays on.
    AdaptiveSwitch rareBigHits(8, 4);
    EXPECT_EQ(weighted(rareBigHits, 1000, 2000, 10, 100), 1000);
    EXPECT_TRUE(rareBigHits.on());
    // One in 100 saving 50 runs' cost does not pay.
    AdaptiveSwitch rareSmallHits(8, 4);
    EXPECT_LT(weighted(rareSmallHits, 1000, 500, 10, 100), 1000);
    // A run that saves what it cost does not turn the switch off, even with
    // the window full and the sum below; the next one that saves less does.
    AdaptiveSwitch s(4, 1);
    for (int i = 0; i < 3; i++) ASSERT_FALSE(s.record(0, 10));
    EXPECT_FALSE(s.record(10, 10));
    EXPECT_TRUE(s.on());
    EXPECT_TRUE(s.record(0, 10));
    EXPECT_FALSE(s.on());
    // Off for pause * window = 4 occasions; on again, the sums start afresh:
    // one run saving 100 keeps the next 7 (window 8) of cost 10 on.
    for (int i = 0; i < 3; i++) EXPECT_FALSE(s.wanted());
    EXPECT_TRUE(s.wanted());
    EXPECT_FALSE(s.record(100, 10));
    for (int i = 0; i < 7; i++) EXPECT_FALSE(s.record(0, 10)) << i;
    EXPECT_TRUE(s.on());
}
