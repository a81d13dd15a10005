// Resource measurement: the peak-memory rule and the CPU clock.
#include "utils/System.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(MemUsedPeak, ReportsWholeMegabytesOrFallsBackToTheCurrentSize) {
    struct Case {
        int kb;
        double current, expected;
    } cases[] = {
        {1023, 5.5, 5.5},                          // below one megabyte: the current size
        {0, 7.25, 7.25},                           // no VmPeak line
        {1024, 5.5, 1.0},                          // one megabyte
        {1048575, 3.0, 1023.0},                    // truncated, not 1023.999
        {1048576, 3.0, 1024.0}, {2047, 0.0, 1.0},  // whole megabytes only
    };
    for (const Case& c : cases) EXPECT_EQ(Sat::peakFromKb(c.kb, c.current), c.expected) << c.kb;
}

TEST(MemUsedPeak, ReadsThisProcessOnLinux) {
    double now = Sat::memUsed();
    double peak = Sat::memUsedPeak();
    EXPECT_GT(now, 0.0);
    EXPECT_GE(peak, 1.0);
    EXPECT_EQ(peak, static_cast<double>(static_cast<long>(peak)));  // whole megabytes
}

TEST(CpuTime, NeverGoesBackAndGrowsWithWork) {
    double start = Sat::cpuTime();
    EXPECT_GE(start, 0.0);
    double prev = start;
    volatile unsigned sink = 0;
    auto wallStart = std::chrono::steady_clock::now();
    // Burn CPU until the clock moves (it ticks in steps of a few ms at most).
    while (Sat::cpuTime() == start && std::chrono::steady_clock::now() - wallStart < std::chrono::seconds(20)) {
        for (int i = 0; i < 100000; i++) sink = sink + static_cast<unsigned>(i);
        double t = Sat::cpuTime();
        EXPECT_GE(t, prev);
        prev = t;
    }
    EXPECT_GT(Sat::cpuTime(), start);
    EXPECT_GT(Sat::realTime(), 1.5e9);  // seconds since the epoch
}

}  // namespace
