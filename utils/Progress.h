// Progress: a status line on standard error while a long count runs
// (option "progress"). utils/Progress.cpp.
//
// The counting loop calls maybeReport once per iteration. The call costs a
// countdown and a branch; only when the countdown runs out is the clock read,
// and only when a report is due are the figures gathered (the callables are
// invoked then, never on the fast path). The countdown adapts so that the
// clock is read every few milliseconds whatever an iteration costs.
//
// On a terminal the line is redrawn in place at most four times a second;
// elsewhere (a log file, a pipe) a plain line is appended every 4.5 seconds,
// so the first one comes within 5 seconds of the start and none is more than
// 5 seconds from the next.
#ifndef Quodrel_progress_h
#define Quodrel_progress_h

#include <gmpxx.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace Quodrel {

class Progress {
public:
    // Seconds on a monotonic clock; tests hand in a fake one.
    typedef std::function<double()> Clock;
    // Current memory use in megabytes.
    typedef std::function<double()> Memory;

    static constexpr double kRedrawInterval = 0.25;  // terminal
    static constexpr double kPlainInterval = 4.5;    // anything else

    // Reports to `out`; `terminal` chooses redrawing over plain lines. The
    // default clock is the steady clock, the default memory figure memUsed.
    Progress(FILE* out, bool terminal, Clock clock = Clock(), Memory memory = Memory());

    // Starts the elapsed time; call when counting starts.
    void start();

    // The cheap per-iteration call. pathsSoFar() returns the paths counted
    // so far (mpz_class), cacheEntries() the number of cache entries; both
    // are called only when a line is written.
    template <class PathsFn, class EntriesFn>
    void maybeReport(PathsFn&& pathsSoFar, uint64_t decisions, EntriesFn&& cacheEntries) {
        if (--countdown > 0) return;
        double now = tick();
        if (now < nextReport) return;
        report(now, pathsSoFar(), decisions, static_cast<uint64_t>(cacheEntries()));
    }

    // What a level-by-level sweep (the frontier engine) reports: the item
    // at work of all items, the estimated share of the work done (0 to 1),
    // the states of the level and the paths complete so far (a lower bound
    // on the count).
    struct SweepFigures {
        uint64_t item = 0, items = 0;
        double shareDone = 0;
        uint64_t states = 0;
        mpz_class paths;
    };
    // The per-iteration call of such a sweep; figures() is called only when
    // a line is written.
    template <class FiguresFn>
    void maybeReportSweep(FiguresFn&& figures) {
        if (--countdown > 0) return;
        double now = tick();
        if (now < nextReport) return;
        writeLine(now, formatSweepLine(now - startTime, figures(), memory()));
    }

    // Ends the report: on a terminal the redrawn line is cleared.
    void finish();

    // The text of one line (without line end or redraw codes).
    static std::string formatLine(double elapsed, const mpz_class& paths, uint64_t decisions, uint64_t cacheEntries,
                                  double memoryMB);

    // The same line for an engine whose partial sums are no lower bound on
    // the paths (the graph engine multiplies counts at cut vertices): its
    // steps and cache entries, without a paths figure.
    static std::string formatStepsLine(double elapsed, uint64_t steps, uint64_t cacheEntries, double memoryMB);
    // A sweep's line, e.g. "c o progress 34.0 s, item 120/220 (55 %), about
    // 28 s left, 1.2e+06 states, 4.1e+12 paths so far, 735.0 MB"; the time
    // left is the elapsed time scaled by the share not done, "time left
    // unknown" before any share is done.
    static std::string formatSweepLine(double elapsed, const SweepFigures& f, double memoryMB);
    // Report lines of that kind from now on.
    void withoutPaths() { pathsKnown = false; }

    uint64_t linesWritten() const { return lines; }

private:
    double tick();
    void report(double now, const mpz_class& paths, uint64_t decisions, uint64_t cacheEntries);
    void writeLine(double now, const std::string& line);

    FILE* out;
    bool terminal;
    Clock clock;
    Memory memory;
    double startTime = 0;
    double nextReport = 0;
    double lastTick = 0;
    int64_t countdown = 1;
    int64_t interval = 1;
    uint64_t lines = 0;
    bool drawn = false;
    bool pathsKnown = true;
};

// All-pairs: the bar on standard output after `done` of `total` sources,
// drawn over the previous line.
void printSourceBar(int done, int total);

}  // namespace Quodrel

#endif
