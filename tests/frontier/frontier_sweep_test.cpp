// The frontier sweep's counts as they outgrow their words, with every
// number of threads and tiny chunks, and a planted loss of the carries that
// must be caught; the merge of the threads' tables: every count and count
// by length the same for 1 to 8 threads, a planted loss of the merged
// counts caught, a budget too small stopped with a lower bound; its running
// figures: an interrupted count gives the paths
// already complete (a lower bound that grows the later the interruption
// comes, never past the count), whatever the number of threads; the
// progress lines say the item, the share done, the time left, the states
// and the paths so far.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "frontier/FrontierCounter.h"
#include "frontier/FrontierMerge.h"
#include "utils/Progress.h"

using Quodrel::FrontierCounter;
using Quodrel::PathProblem;
using Quodrel::Progress;

namespace {

// Corner to corner in a k x k grid of undirected edges (both arcs).
PathProblem cornerGrid(int k) {
    PathProblem p;
    p.nVertices = k * k;
    auto edge = [&](int a, int b) {
        p.arcFrom.push_back(a);
        p.arcTo.push_back(b);
        p.arcFrom.push_back(b);
        p.arcTo.push_back(a);
    };
    for (int r = 0; r < k; r++)
        for (int c = 0; c < k; c++) {
            if (c + 1 < k) edge(r * k + c, r * k + c + 1);
            if (r + 1 < k) edge(r * k + c, (r + 1) * k + c);
        }
    p.source = 0;
    p.target = k * k - 1;
    p.maxLen = k * k;
    return p;
}

// A chain of k diamonds, 2^k paths end to end: one or two states a level,
// with counts that outgrow a word in the merge of two tables.
PathProblem diamondChain(int k) {
    PathProblem p;
    p.nVertices = 3 * k + 1;
    for (int i = 0; i < k; i++) {
        const int a = 3 * i, x = a + 1, y = a + 2, e = a + 3;
        for (int from : {a, x, y}) {
            p.arcFrom.push_back(from);
            p.arcTo.push_back(from == a ? x : e);
        }
        p.arcFrom.push_back(a);
        p.arcTo.push_back(y);
    }
    p.source = 0;
    p.target = 3 * k;
    p.maxLen = p.nVertices;
    return p;
}

struct Counted {
    bool complete = false;
    FrontierCounter::Status status = FrontierCounter::Status::Complete;
    mpz_class count;
    std::vector<mpz_class> byLength;
};

Counted countWith(const PathProblem& p, int threads, size_t chunk, uint64_t budget = 1ull << 30) {
    volatile bool flag = false;
    FrontierCounter f(p, budget, &flag);
    f.threads = threads;
    f.chunkStates = chunk;
    f.wantByLength = true;
    Counted c;
    c.complete = f.count(c.count);
    c.status = f.status;
    c.byLength = f.byLength;
    return c;
}

// Sets the planted merge fault for one scope.
struct MergeDropsDuplicates {
    MergeDropsDuplicates() { Quodrel::frontier::mergeDropsDuplicates = true; }
    ~MergeDropsDuplicates() { Quodrel::frontier::mergeDropsDuplicates = false; }
};

struct Stopped {
    bool complete = false;
    FrontierCounter::Status status = FrontierCounter::Status::Complete;
    mpz_class count;
    std::string lines;
};

// Counts with a progress report whose clock advances 10 s a read and sets
// the interrupt flag at the read `stopAt` (0: never).
Stopped countStoppedAt(const PathProblem& p, int threads, int stopAt) {
    volatile bool flag = false;
    int reads = 0;
    double now = 0;
    FILE* out = std::tmpfile();
    Progress progress(
        out, false,
        [&] {
            if (++reads == stopAt) flag = true;
            return now += 10;
        },
        [] { return 1.5; });
    FrontierCounter f(p, 1ull << 30, &flag);
    f.threads = threads;
    f.chunkStates = 16;
    f.progress = &progress;
    Stopped s;
    s.complete = f.count(s.count);
    s.status = f.status;
    std::rewind(out);
    char buf[512];
    while (std::fgets(buf, sizeof(buf), out)) s.lines += buf;
    std::fclose(out);
    return s;
}

}  // namespace

TEST(FrontierSweep, InterruptionGivesTheCompletePathsSoFar) {
    // From a corner to its neighbour: the short paths complete early in
    // the sweep, the ones round the grid late.
    PathProblem p = cornerGrid(7);
    p.target = 1;
    const mpz_class full = countStoppedAt(p, 1, 0).count;
    ASSERT_GT(full, 0);
    for (int threads : {1, 2, 4}) {
        mpz_class last = 0;
        bool between = false;
        for (int stopAt : {1, 20, 60, 120, 200, 300, 400, 600, 800}) {
            Stopped s = countStoppedAt(p, threads, stopAt);
            const std::string where = "threads " + std::to_string(threads) + " stop at " + std::to_string(stopAt);
            if (s.complete) {
                EXPECT_EQ(s.count, full) << where;
                continue;
            }
            EXPECT_EQ(s.status, FrontierCounter::Status::Interrupted) << where;
            EXPECT_LE(s.count, full) << where;
            if (threads == 1) {
                EXPECT_GE(s.count, last) << where;  // the order of the chunks is fixed
            }
            last = s.count;
            between |= s.count > 0 && s.count < full;
        }
        EXPECT_TRUE(between) << "threads " << threads << ": no interruption gave a positive lower bound";
        EXPECT_EQ(countStoppedAt(p, threads, 0).count, full) << "threads " << threads;
    }
}

TEST(FrontierSweep, ProgressLinesSayWhereTheSweepIs) {
    Stopped s = countStoppedAt(cornerGrid(6), 1, 0);
    ASSERT_TRUE(s.complete);
    const std::regex line(
        "c o progress [0-9]+\\.[0-9] s, item [0-9]+/60 \\([0-9]+ %\\), (about [0-9]+ s left|time left unknown), "
        "[0-9.e+]+ states, [0-9.e+]+ paths so far, 1\\.5 MB");
    size_t n = 0, start = 0;
    for (size_t end; (end = s.lines.find('\n', start)) != std::string::npos; start = end + 1, n++)
        EXPECT_TRUE(std::regex_match(s.lines.substr(start, end - start), line)) << s.lines.substr(start, end - start);
    EXPECT_GT(n, 10u);
}

// Counts that outgrow one and two words on the way (grids 10 and 11, 2^65
// and 2^80), in many small partitions widened separately: exact for every
// thread count and chunk size; losing the carries is caught.
TEST(FrontierSweep, CountsWidenExactlyAndLostCarriesAreCaught) {
    const struct {
        int k;
        const char* count;
    } grids[] = {{10, "41044208702632496804"}, {11, "1568758030464750013214100"}};
    for (const auto& g : grids) {
        const PathProblem p = cornerGrid(g.k);
        for (int threads = 1; threads <= 4; threads++)
            for (size_t chunk : {size_t(40), size_t(8192)}) {
                // Grid 11 is slow: large chunks and two thread counts only.
                if (g.k == 11 && (chunk == 40 || threads % 2 == 0)) continue;
                const std::string where = "grid " + std::to_string(g.k) + " threads " + std::to_string(threads) +
                                          " chunk " + std::to_string(chunk);
                for (bool drop : {false, true}) {
                    volatile bool flag = false;
                    FrontierCounter f(p, 1ull << 30, &flag);
                    f.threads = threads;
                    f.chunkStates = chunk;
                    f.dropCarries = drop;
                    mpz_class r;
                    ASSERT_TRUE(f.count(r)) << where;
                    if (drop) {
                        EXPECT_NE(r, mpz_class(g.count)) << where << ": lost carries not seen";
                        EXPECT_EQ(f.valueWords, 1) << where;
                    } else {
                        EXPECT_EQ(r, mpz_class(g.count)) << where;
                        EXPECT_EQ(f.valueWords, 2) << where;
                    }
                }
            }
    }
}

// The threads' tables merged: the same counts by length as one thread for
// 1 to 8 threads, whatever the chunks (one state a chunk: more threads than
// chunks on the first levels, empty tables), under a length bound too, and
// with counts that carry out of a word in the merge (the diamond chain).
TEST(FrontierSweep, MergedTablesCountAsOneThread) {
    struct Case {
        const char* name;
        PathProblem p;
    };
    std::vector<Case> cases = {{"grid 6", cornerGrid(6)}, {"grid 6 bound 14", cornerGrid(6)},
                               {"grid 5 to a neighbour", cornerGrid(5)}, {"diamonds 70", diamondChain(70)}};
    cases[1].p.maxLen = 14;
    cases[2].p.target = 1;
    for (const Case& c : cases) {
        const Counted one = countWith(c.p, 1, 8192);
        ASSERT_TRUE(one.complete) << c.name;
        ASSERT_GT(one.count, 0) << c.name;
        for (int threads = 2; threads <= 8; threads++)
            for (size_t chunk : {size_t(1), size_t(7), size_t(8192)}) {
                const std::string where =
                    std::string(c.name) + " threads " + std::to_string(threads) + " chunk " + std::to_string(chunk);
                const Counted o = countWith(c.p, threads, chunk);
                ASSERT_TRUE(o.complete) << where;
                EXPECT_EQ(o.count, one.count) << where;
                EXPECT_EQ(o.byLength, one.byLength) << where;
            }
    }
    mpz_class two70 = 1;
    two70 <<= 70;
    EXPECT_EQ(countWith(diamondChain(70), 1, 8192).count, two70);
}

// A merge that drops the counts of a state met in an earlier table instead
// of adding them is caught with every number of threads; one thread has no
// merge and stays right.
TEST(FrontierSweep, LostMergedCountsAreCaught) {
    const PathProblem p = cornerGrid(6);
    const mpz_class right = countWith(p, 1, 8192).count;
    MergeDropsDuplicates planted;
    EXPECT_EQ(countWith(p, 1, 16).count, right);
    for (int threads = 2; threads <= 4; threads++)
        for (size_t chunk : {size_t(1), size_t(16)}) {
            const Counted o = countWith(p, threads, chunk);
            ASSERT_TRUE(o.complete);
            EXPECT_LT(o.count, right) << "threads " << threads << " chunk " << chunk << ": lost counts not seen";
        }
}

// Budgets from too small to enough, over several threads: a count either
// completes exactly or stops out of budget with a lower bound.
TEST(FrontierSweep, SmallBudgetsStopWithALowerBound) {
    const PathProblem p = cornerGrid(6);
    const mpz_class right = countWith(p, 1, 8192).count;
    for (int threads = 2; threads <= 4; threads++) {
        bool stopped = false, completed = false;
        for (uint64_t budget = 2048; budget <= (1u << 22); budget *= 2) {
            const std::string where = "threads " + std::to_string(threads) + " budget " + std::to_string(budget);
            const Counted o = countWith(p, threads, 16, budget);
            if (o.complete) {
                EXPECT_EQ(o.count, right) << where;
                completed = true;
            } else {
                EXPECT_EQ(o.status, FrontierCounter::Status::OutOfBudget) << where;
                EXPECT_LE(o.count, right) << where;
                stopped = true;
            }
        }
        EXPECT_TRUE(stopped) << "threads " << threads;
        EXPECT_TRUE(completed) << "threads " << threads;
    }
}
