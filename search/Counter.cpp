// Counter construction and loading of the two input files.
#include "search/Counter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Quodrel {

// Starts a counter with no source chosen and nothing counted, then fills `instance` from the
// formula and graph map streams, which moves `state` from 0 to 1.
Counter::Counter(const CountingSettings& c)
    : preprocessor(static_cast<const Vantrel::PreprocessorSettings&>(c)),
      jumpFloor(0),
      simpLevel(0),
      backjumpOn(c.backjump),
      removeSatisfiedOn(c.removeSatClauses),
      restartOn(c.restart),
      state(0),
      sourceActive(false),
      sourceVar(-1),
      satisfiable(false),
      count(0),
      backjumps(0),
      nonAssertingConflicts(0),
      countRestarts(0),
      simpDbCount(0),
      simpTime(0),
      removalLevel(-1),
      permanentConflicts(0),
      clampedBackjumps(0),
      droppedSources(0),
      emptySelections(0),
      lastSource(0),
      graphVertices(0),
      cacheBytesOverride(0),
      importConflict(false) {
    verbosity = 0;
    // The three switches backjumpOn, removeSatisfiedOn and restartOn were copied above, so a later
    // change to `config` does not reach them.
    config = c;
}

Counter::~Counter() {
    // The counter owns both keys' buffers, which must come from malloc or its kin, not from new.
    free(cacheKey.bits);
    free(visitedKey.bits);
}

void Counter::load(std::istream& cnf, std::istream& map, const std::string& cnfFile, const std::string& mapFile) {
    instance.load(cnf, map, config.allPairs, cnfFile, mapFile);
    instance.printGraphStats("original");
    // Set last, so an exception while reading leaves the earlier value in place.
    state = 1;
}

}  // namespace Quodrel
