// Counter construction and loading of the two input files.
#include "core/Counter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace Quodrel {

Counter::Counter(Configuration& c)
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
    config.backjump = c.backjump;
    config.bjThreshold = c.bjThreshold;
    config.removeSatClauses = c.removeSatClauses;
    config.removeSatisfiedThd = c.removeSatisfiedThd;
    config.restart = c.restart;
    config.useCache = c.useCache;
    config.cacheSize = c.cacheSize;
    config.ppOut = c.ppOut;
    config.mapOut = c.mapOut;
    config.graphOut = c.graphOut;
    config.allPairs = c.allPairs;
    config.progress = c.progress;
    config.keyMode = c.keyMode;
}

Counter::~Counter() { free(cacheKey.bits); }

void Counter::load(std::istream& cnf, std::istream& map) {
    // The map is read after the CNF, but a plain-path declaration in it says
    // from which clause on the CNF's clauses are side constraints, which the
    // graph key keeps as read: look for it first.
    std::stringstream mapText;
    mapText << map.rdbuf();
    {
        std::string line;
        std::vector<std::string> tokens;
        long number = 0;
        PlainPath::Declaration d;
        while (std::getline(mapText, line)) {
            number++;
            if (line.empty() || line[0] != 'c') continue;
            tokens.clear();
            Tokens(line, tokens);
            PlainPath::parseDeclaration(tokens, number, d);
        }
        instance.keepRawFrom = d.wellFormed ? d.clauses : -1;
        mapText.clear();
        mapText.seekg(0);
    }
    instance.loadCNF(cnf);
    instance.loadGraph(mapText, config.allPairs);
    // Decided on the formula as read, before simplification blurs its shape.
    arcKeyNeeded = needsArcKey() ? 1 : 0;
    saveOriginalGraph();
    instance.printGraphStats("original");
    state = 1;
}

}  // namespace Quodrel
