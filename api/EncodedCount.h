// EncodedCount: one instance of the path counter built in memory, as
// quodrel-paths builds it in files. The encoder of encode/ writes the
// CNF and the map (a declared plain path encoding, the constraints as side
// clauses after it); Instance::load reads the texts; chooseEngine
// (app/EngineChoice.h) picks the engine once. count then runs the engines of
// the choice in order, as the driver does (app/CountRun.cpp): the frontier
// and the graph engine on the choice's PathProblem with their log lines
// off, the counting search on a Counter of its own under QuietStdout.
//
// A count may force a path prefix (arcs from the source, in order): the
// graph engines take it as PathProblem::prefixStart and prefixArcs (the
// frontier's plan is made again for it), the counting search as a cube of
// those arcs. The sampler (api/PathSampler.h) counts the completions of its
// prefixes this way.
//
// Paths of each length: the graph engines count them in the same run; the
// counting search does not, and a count it takes is repeated under every
// bound 1, 2, ... to take the differences (it runs only where the graph
// engines cannot take the constraints).
#ifndef Quodrel_EncodedCount_h
#define Quodrel_EncodedCount_h

#include <string>
#include <vector>

#include "api/PathQuery.h"
#include "app/EngineChoice.h"
#include "encode/Build.h"

namespace Quodrel {

class EncodedCount {
public:
    // `set` names the source and target (or all pairs) and the bound, as the
    // encoder takes them. Throws std::invalid_argument when the encoder
    // refuses the instance (an arc constraint that names no arc, an
    // encoding too large).
    EncodedCount(const Encode::Graph& g, const Encode::EncodeSettings& set, const Encode::Constraints& c,
                 bool undirected, bool byLength);

    // The paths that start with `prefix` (arc numbers of g, from the source;
    // empty: every path).
    CountOutcome count(const CountSettings& s, const std::vector<int>& prefix = {}) const;

private:
    CountOutcome onGraph(EngineKind kind, const CountSettings& s, const std::vector<int>& prefix, bool& gaveUp) const;
    CountOutcome onSearch(const CountSettings& s, const std::vector<int>& prefix) const;
    // Paths of each length by counts under the bounds 1, 2, ...
    void lengthsBySearch(const CountSettings& s, const std::vector<int>& prefix, CountOutcome& out) const;

    Encode::Graph graph;
    Encode::EncodeSettings settings;
    Encode::Constraints constraints;
    bool undirected;
    bool byLength;
    std::string cnfText, mapText;
    bool unsat = false;  // the reader found the formula false (a constraint no path meets)
    EngineChoice choice;
};

}  // namespace Quodrel

#endif
