// The residual-formula cache key of the counting search.
//
// After a path prefix ending at w, with r arcs still allowed, and after every
// arc that no completion can use has been made false (search/UsableArcs.h),
// the paths counted below the state are the walks from w over unassigned and
// true arcs whose arcs, with every other arc false, extend the assignment to a
// model. That number depends only on
//   - w and r,
//   - the residual formula: the clauses not yet satisfied, restricted to the
//     unassigned variables (their assigned literals are all false), and
//   - the true arcs not on the path (a counted completion must walk them).
// Learnt clauses are implied by the formula and change no model: only the
// formula's own clauses (as the count reads them) are keyed. The residual
// formula is a function of two sets over fixed universes: which variables are
// assigned and which clauses are satisfied. Values are not keyed: two
// prefixes that satisfy the same clauses and leave the same variables open
// are the same state whatever they assigned.
//
// The key is a 128-bit Zobrist hash: a fixed pseudo-random 128-bit word per
// variable (assigned), per clause (satisfied), per arc variable (true) and per
// remaining length, XORed. The end vertex selects the cache's table. Two
// different states differ in at least one member of those sets, so their
// hashes differ by the XOR of a non-empty set of independent uniform words,
// which is 0 with probability 2^-128. Over a whole count with L lookups and
// at most E stored entries per lookup, the union bound puts the chance of any
// collision below L * E / 2^128; at 2^40 lookups and 2^40 entries that is
// 2^-48. A collision is the only way this key can return a wrong count.
//
// The hash is kept incrementally: the literals it has applied are shadowed,
// and `sync` undoes the shadow down to where it parts from the solver's trail
// and applies the trail from there, with a counter of true literals per
// clause (occurrence lists by literal). A step costs the trail's changes
// since the last sync plus one comparison of the common prefix.
#ifndef Quodrel_ResidualKey_h
#define Quodrel_ResidualKey_h

#include <cstdint>
#include <vector>

#include "io/Instance.h"
#include "solver/SolverTypes.h"

namespace Quodrel {

struct Hash128 {
    uint64_t lo = 0, hi = 0;
    void mix(const Hash128& o) {
        lo ^= o.lo;
        hi ^= o.hi;
    }
};

class ResidualKey {
public:
    // Copies the clauses and units of `in` (the formula the count runs on)
    // over nVars variables; arcs are the instance's edge variables. maxLen is
    // the largest remaining length that will be keyed.
    void build(const Instance& in, int nVars, int maxLen);

    // Brings the hash in line with the assignment given by trail[0..n).
    void sync(const Sat::Lit* trail, int n);

    // The key of the synced state with end vertex's remaining length r and
    // the path's arc variables (which are true and are not part of the key).
    Hash128 key(int r, const int* pathArcs, int nArcs) const;

private:
    std::vector<Hash128> zVar, zClause, zTrue, zLen;
    std::vector<char> isArc;
    std::vector<int> occStart, occ;  // literal code l: clauses occ[occStart[l] .. occStart[l + 1])
    std::vector<int> trueCount;      // per clause: its true literals
    std::vector<int> shadow;         // literal codes applied, in trail order
    Hash128 h;
    void apply(int code, int dir);
};

}  // namespace Quodrel

#endif
