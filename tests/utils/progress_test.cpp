// Progress lines of option "progress": the text of a line, when lines are
// written (plain lines within 5 s and at most 5 s apart, redraws at most four
// a second, the clock read rarely), and that the paths reported during a
// count never exceed the final count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Config.h"
#include "search/Counter.h"
#include "utils/Progress.h"
#include "support/Run.h"
#include "support/CountingSearchFixtures.h"

using Quodrel::Progress;

namespace {

// A FILE* that collects what is written into a string.
class MemoryStream {
    char* buf = nullptr;
    size_t len = 0;

public:
    FILE* f;
    MemoryStream() : f(open_memstream(&buf, &len)) {}
    ~MemoryStream() {
        fclose(f);
        free(buf);
    }
    std::string text() {
        fflush(f);
        return std::string(buf, len);
    }
};

struct FakeClock {
    double now = 1000.0;  // any origin: elapsed times are differences
    long reads = 0;
};

// Runs `iterations` loop iterations of which iteration i costs cost(i)
// seconds; returns the elapsed time of every line written.
template <class Cost>
std::vector<double> simulate(bool terminal, long iterations, Cost cost, long* pathCalls, long* clockReads,
                             std::string* output = nullptr) {
    MemoryStream ms;
    FakeClock clock;
    Progress p(
        ms.f, terminal, [&clock] { clock.reads++; return clock.now; }, [] { return 1.0; });
    p.start();
    long calls = 0;
    for (long i = 0; i < iterations; i++) {
        p.maybeReport([&] { calls++; return mpz_class(i); }, static_cast<uint64_t>(i), [] { return 0; });
        clock.now += cost(i);
    }
    p.finish();
    std::string text = ms.text();
    if (output) *output = text;
    std::vector<double> times;
    std::regex re("progress ([0-9.]+) s");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        times.push_back(std::stod((*it)[1]));
    *pathCalls = calls;
    *clockReads = clock.reads;
    return times;
}

}  // namespace

TEST(ProgressLine, Format) {
    struct Case {
        double elapsed;
        const char* paths;
        uint64_t decisions, entries;
        double mb;
        const char* line;
    };
    const Case cases[] = {
        {0.04, "0", 0, 0, 0.0, "c o progress 0.0 s, paths >= 0, decisions 0, cache entries 0, memory 0.0 MB"},
        {12.34, "123456789012345678901234567890", 42, 7, 3.5,
         "c o progress 12.3 s, paths >= 123456789012345678901234567890, decisions 42, cache entries 7, memory 3.5 MB"},
        {3600.0, "1", 18446744073709551615ull, 1, 2048.0,
         "c o progress 3600.0 s, paths >= 1, decisions 18446744073709551615, cache entries 1, memory 2048.0 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Progress::formatLine(c.elapsed, mpz_class(c.paths), c.decisions, c.entries, c.mb), c.line);
}

// A level-by-level sweep's line: the item, the share done and the time left
// it implies, the states, the paths so far.
TEST(ProgressLine, SweepFormat) {
    struct Case {
        double elapsed;
        uint64_t item, items;
        double share;
        uint64_t states;
        const char* paths;
        double mb;
        const char* line;
    };
    const Case cases[] = {
        {0.04, 0, 220, 0.0, 1, "0", 0.0,
         "c o progress 0.0 s, item 0/220 (0 %), time left unknown, 1 states, 0 paths so far, 0.0 MB"},
        {34.0, 120, 220, 0.55, 1200000, "4100000000000", 735.0,
         "c o progress 34.0 s, item 120/220 (55 %), about 28 s left, 1.2e+06 states, 4.1e+12 paths so far, 735.0 MB"},
        {10.0, 219, 220, 1.5, 7, "12", 2.0,
         "c o progress 10.0 s, item 219/220 (100 %), about 0 s left, 7 states, 12 paths so far, 2.0 MB"},
    };
    for (const Case& c : cases) {
        Progress::SweepFigures f;
        f.item = c.item;
        f.items = c.items;
        f.shareDone = c.share;
        f.states = c.states;
        f.paths = mpz_class(c.paths);
        EXPECT_EQ(Progress::formatSweepLine(c.elapsed, f, c.mb), c.line);
    }
}

// Not a terminal: plain lines, the first within 5 s, none more than 5 s after
// the previous one, whether iterations are cheap, slow or mixed; the figures
// are gathered only for the lines written.
TEST(ProgressSchedule, PlainLinesAtMostFiveSecondsApart) {
    struct Case {
        const char* name;
        long iterations;
        double (*cost)(long);
    };
    const Case cases[] = {
        {"1 us per iteration", 30000000, [](long) { return 1e-6; }},
        {"30 ms per iteration", 1000, [](long) { return 0.03; }},
        // Phases of 1 us and 200 us iterations, and now and then one of 0.3 s
        // (a reduction of the clause database or the cache).
        {"phases of slow iterations", 3000000,
         [](long i) { return i % 250000 == 0 ? 0.3 : (i / 100000) % 2 == 0 ? 1e-6 : 2e-4; }},
    };
    for (const Case& c : cases) {
        long pathCalls = 0, reads = 0;
        std::string out;
        std::vector<double> t = simulate(false, c.iterations, c.cost, &pathCalls, &reads, &out);
        ASSERT_FALSE(t.empty()) << c.name;
        EXPECT_LE(t[0], 5.0) << c.name;
        for (size_t i = 1; i < t.size(); i++) EXPECT_LE(t[i] - t[i - 1], 5.0) << c.name << " line " << i;
        EXPECT_EQ(pathCalls, static_cast<long>(t.size())) << c.name;
        EXPECT_EQ(out.find('\r'), std::string::npos) << c.name;
        EXPECT_EQ(out.back(), '\n') << c.name;
    }
}

TEST(ProgressSchedule, TerminalRedrawsAtMostFourTimesASecond) {
    long pathCalls = 0, reads = 0;
    std::string out;
    // 10 simulated seconds at 1 us per iteration.
    std::vector<double> t = simulate(true, 10000000, [](long) { return 1e-6; }, &pathCalls, &reads, &out);
    ASSERT_GE(t.size(), 30u);
    EXPECT_LE(t.size(), 40u);
    // Printed with one decimal: 0.25 s apart shows as 0.2 or 0.3.
    for (size_t i = 1; i < t.size(); i++) EXPECT_GE(t[i] - t[i - 1], 0.2 - 1e-9);
    EXPECT_EQ(out.find('\n'), std::string::npos) << "a redrawn line never ends";
    EXPECT_EQ(out.rfind("\r\x1b[K"), out.size() - 4) << "finish clears the line";
    EXPECT_EQ(out.substr(0, 16), "\rc o progress 0.");
}

// The clock is read every few milliseconds of iterations, not per iteration.
TEST(ProgressSchedule, ClockIsReadRarely) {
    long pathCalls = 0, reads = 0;
    const long iterations = 20000000;  // 20 simulated seconds
    simulate(false, iterations, [](long) { return 1e-6; }, &pathCalls, &reads);
    EXPECT_LT(reads, 20 / 0.001);
    EXPECT_GT(reads, 20 / 0.016);
}

// During a count every reported "paths >= X" is at most the final count, and
// watching does not change the count. The fake clock jumps 5 s per read, so
// a line is written at nearly every iteration.
TEST(ProgressCounter, ReportedPathsAreLowerBounds) {
    using namespace counterfx;
    struct Case {
        const char* name;
        Graph g;
        Spec sp;
        bool restart, bj;
    };
    Spec st;
    st.mode = Mode::SourceTarget;
    st.enc = Enc::Encoder;
    st.s = 0;
    st.t = 15;
    std::mt19937 rng(7);
    Graph r = counterfx::randomGraph(rng, 9, 0.4, true);
    Spec rs = st;
    rs.t = 8;
    const Case cases[] = {
        {"grid 4", grid(4), st, false, false},
        {"grid 4, restarts and backjumps", grid(4), st, true, true},
        {"random 9", r, rs, true, false},
    };
    for (const Case& c : cases) {
        Options o;
        o.progress = true;
        o.restart = c.restart;
        o.bj = c.bj;
        Quodrel::Configuration cfg = makeConfig(o, false);
        Quodrel::Counter counter(cfg);
        std::string cnf, map;
        encoderTexts(c.g, c.sp, cnf, map);
        std::istringstream ci(cnf), mi(map);
        counter.instance.loadCNF(ci);
        counter.instance.loadGraph(mi, false);
        counter.state = 2;
        MemoryStream ms;
        double now = 0;
        counter.progressClock = [&now] { return now += 5.0; };
        counter.progressOut = ms.f;
        if (c.restart) counter.K = 0.1;
        ASSERT_TRUE(counter.countPaths()) << c.name;
        EXPECT_FALSE(counter.progress) << c.name << ": the reporter is gone after the count";
        mpz_class expected(static_cast<unsigned long>(bruteCount(c.g, c.sp)));
        EXPECT_EQ(counter.count, expected) << c.name;
        std::string text = ms.text();
        std::regex re("paths >= ([0-9]+), decisions ([0-9]+)");
        int lines = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
            lines++;
            EXPECT_LE(mpz_class((*it)[1].str()), expected) << c.name;
        }
        EXPECT_GT(lines, 3) << c.name;
    }
}

// End to end: standard output is the same with and without the option, and a
// short count writes no line to a standard error that is not a terminal.
TEST(ProgressCounter, StandardOutputUnchanged) {
    std::string dir = std::string(QUODREL_SOURCE_DIR) + "/examples/";
    auto strip = [](const std::string& out) {
        std::string kept;
        for (const std::string& l : testsupport::lines(out))
            if (l.find("time") == std::string::npos && l.find("Memory") == std::string::npos &&
                l.find("Elapsed") == std::string::npos && l.find("elap.") == std::string::npos)
                kept += l + "\n";
        return kept;
    };
    auto plain = testsupport::runProgram(QUODREL_BIN, {dir + "grid5.cnf", dir + "grid5.map"});
    auto watched = testsupport::runProgram(QUODREL_BIN, {"-progress", dir + "grid5.cnf", dir + "grid5.map"});
    EXPECT_EQ(watched.status, 0);
    EXPECT_EQ(strip(watched.out), strip(plain.out));
    EXPECT_EQ(watched.err, "");
}
