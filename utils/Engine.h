// Engine: the contract between the driver and every counting engine.
//
// An engine is built by the driver from what it needs (a graph engine from a
// PathProblem, the counting search from the counter holding the simplified
// instance) and the address of the driver's interrupt flag, which SIGINT,
// SIGTERM and the CPU-time limit set and which the engine polls. It then
// provides:
//   count()        counts the paths and says how the count ended:
//                    Complete     `count` is the number of paths;
//                    Interrupted  the flag was set: `count` is a lower bound,
//                                 the paths counted so far;
//                    GaveUp       the engine cannot count this run (its
//                                 tables would pass their budget, it could
//                                 not start): `reason` says why, for the log
//                                 line, and the driver runs the next engine
//                                 of its choice. Nothing was printed then.
//                  `byLength` holds the paths of each length (index: number
//                  of arcs) when they were asked for and the engine counts
//                  them; it is empty otherwise. Running out of memory throws
//                  std::bad_alloc on the calling thread; the driver reports it.
//   printStats()   the "c o [Statistics]" block on standard output, after
//                  count has returned Complete or Interrupted.
// An engine never prints the result line: the driver does.
#ifndef Quodrel_Engine_h
#define Quodrel_Engine_h

#include <gmpxx.h>

#include <string>
#include <vector>

namespace Quodrel {

struct EngineResult {
    enum class Status { Complete, Interrupted, GaveUp };
    Status status = Status::Complete;
    mpz_class count;
    std::vector<mpz_class> byLength;
    std::string reason;  // GaveUp: why

    bool complete() const { return status == Status::Complete; }
    static EngineResult gaveUp(std::string why) {
        EngineResult r;
        r.status = Status::GaveUp;
        r.reason = std::move(why);
        return r;
    }
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual EngineResult count() = 0;
    virtual void printStats() = 0;
};

}  // namespace Quodrel

#endif
