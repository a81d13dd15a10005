// The compiled half of the Python package quodrel (python/quodrel/): the
// query layer of api/ on graphs that the package has turned into a vertex
// count and an arc list (0-based). The pure-Python half maps vertex names,
// reads NetworkX and igraph graphs and raises quodrel.Incomplete.
//
// Counts and draws release the GIL. While they run, a SIGINT handler of our
// own sets the count's interrupt flag, so that Ctrl-C stops the engine,
// which reports the paths counted so far; the previous handler (Python's)
// is restored after, and the call raises quodrel.Incomplete. A CPU-time
// limit is a watcher thread that sets the same flag once the process has
// spent that many CPU seconds since the call began. The enumeration holds
// the GIL, one path per step, and polls PyErr_CheckSignals during long
// searches between two paths, so that Ctrl-C raises KeyboardInterrupt there.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/PathEnumerator.h"
#include "api/PathQuery.h"
#include "api/PathSampler.h"

namespace py = pybind11;
using namespace Quodrel;

namespace {

// Goes through base-16 text, so 255 travels as "ff". Python caps the digits of long decimal
// conversions, but not for bases that are powers of two, so counts of any size get across.
// PyLong_FromString returns a new reference, which reinterpret_steal takes over without raising
// the reference count.
py::int_ toPython(const mpz_class& x) {
    const std::string hex = x.get_str(16);
    return py::reinterpret_steal<py::int_>(PyLong_FromString(hex.c_str(), nullptr, 16));
}

// Python's str() writes plain digits with an optional minus and no prefix, which GMP reads as
// decimal.
mpz_class fromPython(const py::int_& x) { return mpz_class(py::str(static_cast<py::handle>(x)).cast<std::string>()); }

// ---- Interrupting a count: Ctrl-C and the CPU-time limit.

constexpr int kGuardSlots = 64;
// A null entry is a free slot; any other entry points to the flag of a living CountGuard. The
// entries are atomic because the signal handler reads them without taking guardMutex.
std::atomic<volatile bool*> guardFlags[kGuardSlots];
std::atomic<bool> sigintSeen[kGuardSlots];
// Held while a slot is claimed or given up, so that guardsActive and the installed SIGINT handler
// change together.
std::mutex guardMutex;
int guardsActive = 0;
// Holds the handler to put back; meaningful only while guardsActive is above 0.
struct sigaction previousSigint;

// Takes no lock, since the signal may arrive on a thread that already holds guardMutex. One Ctrl-C
// sets the flag of every registered guard, so all counts running at that moment are told to stop.
void onSigint(int) {
    for (int i = 0; i < kGuardSlots; i++) {
        volatile bool* f = guardFlags[i].load();
        if (f != nullptr) {
            *f = true;
            sigintSeen[i] = true;
        }
    }
}

// CPU time is summed over all threads of the process: with four busy threads, a limit of 8 seconds
// is reached after about 2 seconds of wall time.
double processCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The interrupt flag of one call, set by SIGINT and by the CPU-time limit
// (cpuLimit <= 0: none) while the object lives.
class CountGuard {
public:
    // Claims the first free slot and, if asked, starts the watcher. With all 64 slots taken, slot
    // stays -1 and the guard answers to its CPU limit alone.
    explicit CountGuard(double cpuLimit) {
        {
            std::lock_guard<std::mutex> lock(guardMutex);
            for (int i = 0; i < kGuardSlots && slot < 0; i++) {
                // Reset on each round, because a failed exchange overwrites it with the pointer
                // found in the slot.
                volatile bool* none = nullptr;
                if (guardFlags[i].compare_exchange_strong(none, &flag)) slot = i;
            }
            if (slot >= 0) {
                // The slot may still carry the mark of the guard that held it before.
                sigintSeen[slot] = false;
                // Only the first guard installs the handler. If a second one did so too,
                // previousSigint would be overwritten with onSigint and Python's handler could not
                // be restored.
                if (guardsActive++ == 0) {
                    struct sigaction sa;
                    sa.sa_handler = onSigint;
                    sigemptyset(&sa.sa_mask);
                    sa.sa_flags = 0;
                    sigaction(SIGINT, &sa, &previousSigint);
                }
            }
        }
        // Started in the body, when all members are constructed: the thread uses the mutex and
        // condition variable, which are declared after it.
        if (cpuLimit > 0) watcher = std::thread([this, cpuLimit] { watch(cpuLimit); });
    }
    // The watcher is joined first, as it writes to members of this object. Then the slot drops its
    // pointer to the flag, and the last guard to leave restores the previous handler.
    ~CountGuard() {
        if (watcher.joinable()) {
            {
                // Changing `finished` under the lock keeps the watcher from testing it just before
                // the change and then sleeping through the notification.
                std::lock_guard<std::mutex> lock(watchMutex);
                finished = true;
            }
            watchDone.notify_one();
            watcher.join();
        }
        // A guard without a slot was not counted in guardsActive, so it must not lower it.
        if (slot < 0) return;
        std::lock_guard<std::mutex> lock(guardMutex);
        guardFlags[slot] = nullptr;
        if (--guardsActive == 0) sigaction(SIGINT, &previousSigint, nullptr);
    }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

    // The pointer is good only for the guard's lifetime; whatever stores it for longer has to drop
    // it first, as Sampler::guarded does.
    volatile bool* interrupt() { return &flag; }
    // Why the flag was set: "cpu_limit", "interrupted" (Ctrl-C).
    std::string reason() const {
        // The CPU limit takes precedence when both causes occurred.
        if (cpuStopped) return "cpu_limit";
        return "interrupted";
    }
    bool interrupted() const { return slot >= 0 && sigintSeen[slot]; }

private:
    // Measures from the watcher's own start and looks again about every 5 ms. The wait releases
    // watchMutex, which lets the destructor set `finished` and wake it early.
    void watch(double limit) {
        const double start = processCpuSeconds();
        std::unique_lock<std::mutex> lock(watchMutex);
        while (!finished) {
            if (processCpuSeconds() - start >= limit) {
                cpuStopped = true;
                flag = true;
                return;
            }
            watchDone.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    volatile bool flag = false;
    int slot = -1;
    std::thread watcher;
    std::mutex watchMutex;
    std::condition_variable watchDone;
    bool finished = false;
    std::atomic<bool> cpuStopped{false};
};

// Needs the GIL. The exception class is looked up in the Python package at the time of the call;
// error_already_set then carries the Python error just set out through pybind11.
[[noreturn]] void raiseIncomplete(const mpz_class& lowerBound, const std::string& reason) {
    py::object incomplete = py::module_::import("quodrel").attr("Incomplete");
    py::object error = incomplete(toPython(lowerBound), reason);
    PyErr_SetObject(incomplete.ptr(), error.ptr());
    throw py::error_already_set();
}

// ---- Arguments.

PathConstraints constraintsFrom(const py::dict& d) {
    PathConstraints c;
    // A missing key yields an empty list, so callers pass only the constraints they use.
    auto ints = [&d](const char* key) {
        return d.contains(key) ? d[key].cast<std::vector<int>>() : std::vector<int>();
    };
    auto pairs = [&d](const char* key) {
        return d.contains(key) ? d[key].cast<std::vector<std::pair<int, int>>>() : std::vector<std::pair<int, int>>();
    };
    c.avoid = ints("avoid");
    c.visit = ints("visit");
    c.forbidPairs = pairs("forbid_pairs");
    c.forbidArcs = pairs("forbid_edges");
    c.useArcs = pairs("use_edges");
    if (d.contains("at_most"))
        for (const auto& g : d["at_most"].cast<std::vector<std::pair<int, std::vector<int>>>>()) {
            // Each entry is a pair of k and a vertex list: (2, [4, 5, 7]) gives k = 2 over those
            // three vertices.
            PathConstraints::AtMost a;
            a.k = g.first;
            a.vertices = g.second;
            c.atMost.push_back(a);
        }
    return c;
}

PathQuery queryFrom(const QueryGraph& g, int source, int target, int maxLength, const py::dict& constraints) {
    PathQuery q;
    q.graph = g;
    q.source = source;
    q.target = target;
    q.maxLength = maxLength;
    q.constraints = constraintsFrom(constraints);
    return q;
}

// Creates Python objects, so it must run with the GIL held.
py::dict rowOf(const CountOutcome& o) {
    py::dict row;
    row["count"] = toPython(o.count);
    row["complete"] = o.complete;
    py::list lengths;
    for (const mpz_class& x : o.byLength) lengths.append(toPython(x));
    row["by_length"] = lengths;
    row["engine"] = o.engine;
    return row;
}

// Runs `count` (which fills the rows) without the GIL under a guard, then
// raises quodrel.Incomplete with the sum of the rows when a row is incomplete.
template <class Count>
py::list guardedRows(double cpuLimit, bool raise, Count count) {
    std::vector<CountOutcome> rows;
    // Declared outside the block that releases the GIL, so that it is still alive when reason() is
    // read below.
    CountGuard guard(cpuLimit);
    {
        py::gil_scoped_release release;
        // `count` may touch only C++ data here; the rows become Python objects once the GIL is
        // back.
        count(guard.interrupt(), rows);
    }
    mpz_class total = 0;
    bool complete = true;
    py::list out;
    for (const CountOutcome& r : rows) {
        // Incomplete rows add what they found: a finished row of 10 and a stopped row of 4 raise
        // with the lower bound 14.
        total += r.count;
        complete = complete && r.complete;
        out.append(rowOf(r));
    }
    if (!complete && raise) raiseIncomplete(total, guard.reason());
    return out;
}

py::list countRows(const QueryGraph& g, int source, const std::vector<int>& targets, int maxLength,
                   const py::dict& constraints, bool byLength, int threads, double cpuLimit) {
    PathQuery q = queryFrom(g, source, -1, maxLength, constraints);
    // Checks every target before counting starts, so a bad last target fails at once and not after
    // long work on the others.
    for (int t : targets) {
        q.target = t;
        checkQuery(q, true);
    }
    return guardedRows(cpuLimit, true, [&](volatile bool* interrupt, std::vector<CountOutcome>& rows) {
        CountSettings s;
        s.threads = threads;
        s.byLength = byLength;
        s.interrupt = interrupt;
        for (int t : targets) {
            // Once a count has stopped, the remaining targets get placeholder rows, which keeps
            // one row per target. Looking at the last row is enough, since each placeholder is
            // itself incomplete.
            if (!rows.empty() && !rows.back().complete) {
                CountOutcome skipped;
                skipped.complete = false;
                rows.push_back(skipped);
                continue;
            }
            q.target = t;
            rows.push_back(countPaths(q, s));
        }
    });
}

py::list countAllRows(const QueryGraph& g, bool perSource, int maxLength, const py::dict& constraints, bool byLength,
                      int threads, double cpuLimit) {
    // Both ends are -1, as no single pair is asked for.
    const PathQuery q = queryFrom(g, -1, -1, maxLength, constraints);
    checkQuery(q, false);
    return guardedRows(cpuLimit, true, [&](volatile bool* interrupt, std::vector<CountOutcome>& rows) {
        CountSettings s;
        s.threads = threads;
        s.byLength = byLength;
        s.interrupt = interrupt;
        rows = countAllPairs(q, perSource, s);
    });
}

// The enumeration as a Python iterator: one path per __next__.
class PathIterator {
public:
    PathIterator(const QueryGraph& g, int source, int target, int maxLength, const py::dict& constraints)
        : enumerator(queryFrom(g, source, target, maxLength, constraints)) {
        // Runs inside next(), which keeps the GIL, as PyErr_CheckSignals requires. The throw
        // unwinds through the enumerator and reaches Python as the pending exception.
        enumerator.poll = [] {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        };
    }
    std::vector<int> next() {
        std::vector<int> vertices;
        // pybind11 turns this into Python's StopIteration, which ends a for loop.
        if (!enumerator.next(vertices)) throw py::stop_iteration();
        return vertices;
    }

private:
    PathEnumerator enumerator;
};

class Sampler {
public:
    Sampler(const QueryGraph& g, int source, int target, int maxLength, const py::dict& constraints, int threads)
        : sampler(queryFrom(g, source, target, maxLength, constraints), settingsFor(threads)) {}

    py::int_ total(double cpuLimit) {
        mpz_class n;
        // On an interrupted count `guarded` raises, so an unset n is not returned.
        guarded(cpuLimit, [&] { n = sampler.total(); });
        return toPython(n);
    }

    // k paths; `seed` None: a seed from the system's random source.
    std::vector<std::vector<int>> draw(long long k, py::object seed, double cpuLimit) {
        if (!seed.is_none()) {
            mpz_class s = fromPython(seed.cast<py::int_>());
            // Folds negative seeds onto positive ones: -7 and 7 give the same generator state.
            if (s < 0) s = -s;
            random.seed(s);
        } else {
            std::random_device device;
            mpz_class s = 0;
            // Joins four 32-bit values into a seed of up to 128 bits, the first draw ending up
            // highest.
            for (int i = 0; i < 4; i++) s = (s << 32) + static_cast<unsigned long>(device());
            random.seed(s);
        }
        std::vector<std::vector<int>> paths;
        guarded(cpuLimit, [&] {
            std::vector<int> path;
            for (long long i = 0; i < k; i++) {
                // Ends early when the sampler has no path to give, so the result can be shorter
                // than k. An interrupted draw raises instead, and the paths drawn so far are
                // dropped.
                if (!sampler.sample(random, path)) break;
                paths.push_back(path);
            }
        });
        return paths;
    }

private:
    static CountSettings settingsFor(int threads) {
        CountSettings s;
        s.threads = threads;
        return s;
    }
    template <class Work>
    void guarded(double cpuLimit, Work work) {
        // The sampler outlives the call but the guard does not, so the flag is installed for this
        // call only and taken out before the guard goes.
        CountGuard guard(cpuLimit);
        mpz_class lower;
        bool stopped = false;
        {
            py::gil_scoped_release release;
            setInterrupt(guard.interrupt());
            try {
                work();
            } catch (const CountInterrupted& e) {
                // Only noted here, because the GIL is released; the Python exception is raised
                // after the block, when it is held again.
                stopped = true;
                lower = e.lowerBound;
            }
            setInterrupt(nullptr);
        }
        if (stopped) raiseIncomplete(lower, guard.reason());
    }
    void setInterrupt(volatile bool* flag) { sampler.setInterrupt(flag); }

    PathSampler sampler;
    gmp_randclass random{gmp_randinit_default};
};

}  // namespace

PYBIND11_MODULE(_quodrel, m) {
    m.doc() = "Counting, enumerating and sampling simple paths exactly (the compiled half of quodrel).";
    // Python can read n and undirected but change neither, and the arcs are not exposed.
    py::class_<QueryGraph>(m, "Graph")
        .def(py::init([](int n, std::vector<std::pair<int, int>> arcs, bool undirected) {
                 QueryGraph g;
                 g.nVertices = n;
                 g.arcs = std::move(arcs);
                 g.undirected = undirected;
                 return g;
             }),
             py::arg("n"), py::arg("arcs"), py::arg("undirected"))
        .def_readonly("n", &QueryGraph::nVertices)
        .def_readonly("undirected", &QueryGraph::undirected);
    m.def("count", &countRows, py::arg("graph"), py::arg("source"), py::arg("targets"), py::arg("max_length"),
          py::arg("constraints"), py::arg("by_length"), py::arg("threads"), py::arg("cpu_limit"),
          "One row per target: {count, complete, by_length, engine}; raises quodrel.Incomplete when stopped.");
    m.def("count_all", &countAllRows, py::arg("graph"), py::arg("per_source"), py::arg("max_length"),
          py::arg("constraints"), py::arg("by_length"), py::arg("threads"), py::arg("cpu_limit"),
          "All pairs: one row, or one per source vertex; raises quodrel.Incomplete when stopped.");
    // An iterator returns itself from __iter__, so a second loop over the same object goes on
    // where the first left off.
    py::class_<PathIterator>(m, "PathIterator")
        .def(py::init<const QueryGraph&, int, int, int, const py::dict&>(), py::arg("graph"), py::arg("source"),
             py::arg("target"), py::arg("max_length"), py::arg("constraints"))
        .def("__iter__", [](PathIterator& it) -> PathIterator& { return it; })
        .def("__next__", &PathIterator::next);
    // The thread count is fixed at construction, while each total or draw call brings its own CPU
    // limit.
    py::class_<Sampler>(m, "Sampler")
        .def(py::init<const QueryGraph&, int, int, int, const py::dict&, int>(), py::arg("graph"), py::arg("source"),
             py::arg("target"), py::arg("max_length"), py::arg("constraints"), py::arg("threads"))
        .def("total", &Sampler::total, py::arg("cpu_limit"))
        .def("draw", &Sampler::draw, py::arg("k"), py::arg("seed"), py::arg("cpu_limit"));
}
