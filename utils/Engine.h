// Engine: the contract between the driver and every counting engine.
//
// An engine is built by the driver from what it needs (a graph engine from a
// PathProblem, the counting search from the counter holding the simplified
// instance) and the address of the interrupt flag that SIGINT and SIGTERM
// set. It then provides:
//   count(result)  counts the paths into `result`. Returns true when the
//                  count is complete, false when it was interrupted: `result`
//                  is then a lower bound, the paths counted so far. Running
//                  out of memory throws std::bad_alloc on the calling thread;
//                  the driver reports it.
//   printStats()   the "c o [Statistics]" block on standard output, after
//                  count has returned.
// An engine never prints the result line: the driver does.
#ifndef Quodrel_Engine_h
#define Quodrel_Engine_h

#include <gmpxx.h>

namespace Quodrel {

class Engine {
public:
    virtual ~Engine() = default;
    virtual bool count(mpz_class& result) = 0;
    virtual void printStats() = 0;
};

}  // namespace Quodrel

#endif
