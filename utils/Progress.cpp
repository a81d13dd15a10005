// Progress lines for long counts (utils/Progress.h).
//
// A count can run for hours between "c o Counting starts ..." and the
// statistics. With option "progress" a single-source count reports on
// standard error, so that standard output keeps exactly the lines it has
// without it: the elapsed (wall-clock) time since counting started, the paths
// counted so far, the decisions, the cache entries and the memory in use.
//
// Paths so far is the sum of the closed branch counts on the decision stack
// (times 2^nFreeVars, as in the result): exactly what the count would report
// if it were interrupted now, so a lower bound on the final count.
//
// Cost: the loop pays a null test when the option is off and a countdown when
// it is on. The countdown length adapts (doubling, or shrinking in
// proportion) so that the clock, a vDSO call of some tens of nanoseconds, is
// read every 2 to 8 ms: a cost far below 1 %, and an iteration that suddenly
// gets a hundred times slower still delays a line by well under a second;
// the figures (a walk over the decision stack and over the cache's maps) are
// gathered only for a line that is written, four times a second at most.
#include "utils/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "utils/System.h"

namespace Quodrel {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kTickLow = 0.002;   // clock read sooner than this: lengthen the countdown
constexpr double kTickHigh = 0.008;  // later than this: shorten it in proportion
constexpr int64_t kMaxInterval = int64_t(1) << 20;

}  // namespace

Progress::Progress(FILE* out_, bool terminal_, Clock clock_, Memory memory_)
    : out(out_), terminal(terminal_), clock(clock_ ? clock_ : Clock(steadySeconds)),
      memory(memory_ ? memory_ : Memory(Sat::memUsed)) {}

void Progress::start() {
    startTime = lastTick = clock();
    nextReport = startTime + (terminal ? kRedrawInterval : kPlainInterval);
    countdown = interval = 1;
    lines = 0;
    drawn = false;
}

double Progress::tick() {
    double now = clock();
    double gap = now - lastTick;
    if (gap < kTickLow && interval < kMaxInterval) {
        interval *= 2;
    } else if (gap > kTickHigh && interval > 1) {
        // Iterations got slower: aim at the middle of the band at once, so a
        // sudden slowdown delays the next line by one countdown at most.
        double scaled = static_cast<double>(interval) * (0.5 * (kTickLow + kTickHigh)) / gap;
        interval = scaled < 1.0 ? 1 : static_cast<int64_t>(scaled);
    }
    countdown = interval;
    lastTick = now;
    return now;
}

std::string Progress::formatLine(double elapsed, const mpz_class& paths, uint64_t decisions, uint64_t cacheEntries,
                                 double memoryMB) {
    char head[64], tail[160];
    snprintf(head, sizeof(head), "c o progress %.1f s, paths >= ", elapsed);
    snprintf(tail, sizeof(tail), ", decisions %llu, cache entries %llu, memory %.1f MB",
             static_cast<unsigned long long>(decisions), static_cast<unsigned long long>(cacheEntries), memoryMB);
    return std::string(head) + paths.get_str() + tail;
}

std::string Progress::formatStepsLine(double elapsed, uint64_t steps, uint64_t cacheEntries, double memoryMB) {
    char line[200];
    snprintf(line, sizeof(line), "c o progress %.1f s, steps %llu, cache entries %llu, memory %.1f MB", elapsed,
             static_cast<unsigned long long>(steps), static_cast<unsigned long long>(cacheEntries), memoryMB);
    return line;
}

std::string Progress::formatSweepLine(double elapsed, const SweepFigures& f, double memoryMB) {
    double share = std::min(1.0, std::max(0.0, f.shareDone));
    char left[64];
    if (share > 0)
        snprintf(left, sizeof(left), "about %.0f s left", elapsed * (1 - share) / share);
    else
        snprintf(left, sizeof(left), "time left unknown");
    const double paths = f.paths.get_d();
    char line[256];
    snprintf(line, sizeof(line),
             "c o progress %.1f s, item %llu/%llu (%.0f %%), %s, %.2g states, %.2g paths so far, %.1f MB", elapsed,
             static_cast<unsigned long long>(f.item), static_cast<unsigned long long>(f.items), 100 * share, left,
             static_cast<double>(f.states), paths, memoryMB);
    return line;
}

void Progress::report(double now, const mpz_class& paths, uint64_t decisions, uint64_t cacheEntries) {
    writeLine(now, pathsKnown ? formatLine(now - startTime, paths, decisions, cacheEntries, memory())
                              : formatStepsLine(now - startTime, decisions, cacheEntries, memory()));
}

void Progress::writeLine(double now, const std::string& line) {
    if (terminal) {
        // Back to the line's start, write, clear what a longer line left.
        fprintf(out, "\r%s\x1b[K", line.c_str());
        drawn = true;
    } else {
        fprintf(out, "%s\n", line.c_str());
    }
    fflush(out);
    lines++;
    // Due again one interval after this report, not after the one missed.
    nextReport = now + (terminal ? kRedrawInterval : kPlainInterval);
}

void Progress::finish() {
    if (terminal && drawn) {
        fprintf(out, "\r\x1b[K");
        fflush(out);
    }
    drawn = false;
}

void printSourceBar(int done, int total) {
    double pct = static_cast<double>(done) / static_cast<double>(total) * 100;
    double elapsed = Sat::cpuTime();
    double remaining = pct > 0 ? elapsed / pct * 100 - elapsed : -1.0;
    int len = static_cast<int>(pct * 0.25);
    if (len < 0) len = 0;
    if (len > 24) len = 24;
    char eq[25], sp[25];
    for (int i = 0; i < len; i++) eq[i] = '=';
    eq[len] = '\0';
    for (int i = 0; i < 24 - len; i++) sp[i] = ' ';
    sp[24 - len] = '\0';
    printf("\x1b[1F\x1b[G\x1b[2K");
    printf("c o %5.1f%% [%s>%s] (%d/%d), elaspsed: %5.1f s, remaining: %5.1f s\n", pct, eq, sp, done, total,
           elapsed, remaining);
    fflush(stdout);
}

}  // namespace Quodrel
