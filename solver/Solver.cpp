// Placeholder construction until the solver core lands.
#include "solver/Solver.h"

#include "solver/SolverOptions.h"

namespace Sat {

Solver::Solver()
    : longWatches(WatcherDeleted(arena)), binWatches(WatcherDeleted(arena)), decisionHeap(activity) {}
Solver::~Solver() {}
void Solver::garbageCollect() {}

}  // namespace Sat
