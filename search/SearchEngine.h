// SearchEngine: the counting search (search/Counter.h) behind the engine
// contract (utils/Engine.h). It needs the counter with its instance
// preprocessed (Counter::preprocess returned false: simplification did not
// settle the count) and the engine choice's settings (target cut, leaf
// check) set on the counter. count runs countPaths; the interrupt flag is
// the one the driver gave the solver (Solver::setInterruptFlag). It never
// gives up, and counts no lengths.
#ifndef Quodrel_SearchEngine_h
#define Quodrel_SearchEngine_h

#include "search/Counter.h"
#include "utils/Engine.h"

namespace Quodrel {

class SearchEngine : public Engine {
public:
    explicit SearchEngine(Counter& c) : counter(c) {}
    EngineResult count() override {
        EngineResult r;
        r.status = counter.countPaths() ? EngineResult::Status::Complete : EngineResult::Status::Interrupted;
        r.count = counter.satisfiable ? counter.count : mpz_class(0);
        return r;
    }
    void printStats() override { counter.printStats(); }

private:
    Counter& counter;
};

}  // namespace Quodrel

#endif
