// PathSampler: simple paths of a query drawn exactly uniformly, with
// replacement, among the paths countPaths counts (api/PathQuery.h).
//
// Sequential sampling by exact counts: a path is built from the source one
// arc at a time; at the end vertex u of the prefix P, the arc u->w is taken
// with probability N(P, u->w) / N(P), where N(Q) counts the paths that start
// with Q (a forced prefix, api/EncodedCount.h). The counts of the arcs out
// of u add up to N(P), since every completion of P leaves u by exactly one
// arc, so the path drawn has probability 1 / N(source) whatever it is. The
// choice is an exact big-integer draw (GMP's uniform integer below N(P)),
// never a floating-point one. Counts are kept per prefix and reused by
// later draws: the first levels, which every draw passes, are counted once.
#ifndef Quodrel_PathSampler_h
#define Quodrel_PathSampler_h

#include <gmpxx.h>

#include <map>
#include <memory>
#include <vector>

#include "api/PathQuery.h"

namespace Quodrel {

class EncodedCount;

class PathSampler {
public:
    // Throws std::invalid_argument as countPaths does. `settings.byLength`
    // is ignored.
    PathSampler(const PathQuery& query, const CountSettings& settings);
    ~PathSampler();

    // The number of paths. Throws CountInterrupted when the interrupt flag
    // stopped a count.
    const mpz_class& total();

    // One path drawn uniformly: its vertices from the source. False when
    // there is no path. Throws CountInterrupted as total does.
    bool sample(gmp_randclass& random, std::vector<int>& vertices);

    // The flag the counts poll from now on (null: none).
    void setInterrupt(volatile bool* flag) { settings.interrupt = flag; }

private:
    const mpz_class& completions(const std::vector<int>& prefix);

    PathQuery query;
    CountSettings settings;
    std::vector<std::pair<int, int>> arcs;
    std::vector<std::vector<int>> out;  // arcs leaving each vertex
    std::unique_ptr<EncodedCount> instance;
    std::map<std::vector<int>, mpz_class> counts;  // per prefix (arc numbers)
};

}  // namespace Quodrel

#endif
