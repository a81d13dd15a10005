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
// Auxiliary variables are existential: the count asks only whether some
// values of them complete the arcs. So any autarky over auxiliaries (values
// that satisfy every clause they touch) may be applied before keying: for
// every choice of arcs, the formula has a model iff the clauses it leaves
// have one. The key uses the largest "all false" autarky: start from every
// unassigned auxiliary and drop those that occur positively in an open clause
// with no negative literal of a kept one, until nothing changes. This is what
// makes prefixes recur: the rank or counter bits that a prefix left open
// behind it, and its vertices' clauses among them, drop out.
//
// The key is a 128-bit hash. A leftover clause counts by its content, the
// literals it still has over unassigned variables: two clauses of the formula
// that differ only in literals already false are the same constraint from
// here on, and keying them alike is what lets states recur whose prefixes
// went through different clauses (a flow clause per in-arc of the end
// vertex, rank clauses per arc). A clause's content word is the XOR of fixed
// pseudo-random 128-bit words of its literals (a literal is written once per
// clause, so none cancels), passed through a mixing function; the formula's
// word is the lane-wise sum of its clauses' words, mixed again. To it are
// XORed a word per graph variable (assigned; and true and off the path) and
// a word per remaining length. The end vertex selects the cache's table.
// Two different states differ in the formula, an assigned graph variable or
// the length; with the mixing function modelled as a random function their
// keys coincide with probability below 2^-120. Over a whole count with L
// lookups and at most E stored entries per lookup, the union bound puts the
// chance of any collision below L * E / 2^120; at 2^40 lookups and 2^40
// entries that is 2^-40. A collision is the only way this key can return a
// wrong count.
//
// Kept incrementally: the literals applied are shadowed, and `sync` undoes
// the shadow down to where it parts from the solver's trail and applies the
// trail from there, keeping per clause its true literals, its negative
// literals over unassigned auxiliaries and its content (the XOR of its
// literals over unassigned variables; a XOR undoes itself, so assigning and
// undoing are the same update), and the set of open clauses with no such
// negative literal (where the autarky's removals start). `key` then walks
// only the clauses the autarky leaves; a clause's mixed word is computed
// again only when its content changed since it was last keyed, which away
// from the path's end is rare. The assigned graph variables are kept hashed
// by `sync`. `recomputedKey` hashes every content from the literals instead,
// the reference the incremental words are tested against.
//
// The leftover formula itself is walked afresh at every key. Keeping it from
// key to key was measured slower: between two keys on d34-170-p16 about 1050
// clauses change and 173 of the 665 leftover clauses leave outright, so that
// taking out what leaned on them and deriving it again (delete and rederive:
// 18.4 s; or with each dropped auxiliary's reason ordered before it: 23.3 s)
// costs more than the walk (11.3 s).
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

    // Brings the open clauses in line with the assignment trail[0..n).
    void sync(const Sat::Lit* trail, int n);

    // The key of the synced state (assignment `assign`) with remaining
    // length r and the path's arc variables (true, and not part of the key).
    Hash128 key(const Sat::lbool* assign, int r, const int* pathArcs, int nArcs) {
        return keyOf<false>(assign, r, pathArcs, nArcs);
    }
    // The same key with every leftover clause's content read from its
    // literals and mixed afresh: what `key` must always equal.
    Hash128 recomputedKey(const Sat::lbool* assign, int r, const int* pathArcs, int nArcs) {
        return keyOf<true>(assign, r, pathArcs, nArcs);
    }

    // Leaf test without search: with every unassigned variable false, is the
    // synced assignment a model whose true graph variables are exactly
    // nPathVars many (the path's, which the caller knows to be true)? Every
    // open clause then needs a negative literal over an unassigned variable.
    // False means "not shown", not "no model".
    bool allFalseModel(int nPathVars) const { return openNoFreeNeg == 0 && trueGraph == nPathVars; }

    // The work done so far, in clause records and literals read by `sync`
    // and `key`: what adaptive caching weighs a key's cost in.
    uint64_t effort() const { return touches; }

    // For tests only: a deliberately wrong key that leaves the residual
    // formula out (states with the same assigned graph variables, true arcs
    // off the path and remaining length share a key whatever clauses they
    // leave open), to show that the differential tests catch it.
    bool keyIgnoresFormula = false;
    // For tests only: undoing a variable made false forgets to update the
    // content of the first clause with its positive literal, so that the
    // incremental words part from the recomputed ones.
    bool undoForgetsAContent = false;
    // For tests only: `sync` undoes and applies again every literal past
    // where the old and the new trail part, as before it learnt to leave
    // alone a literal on both: the reference for the state it keeps and the
    // effort it charges.
    bool syncReplaysEveryLiteral = false;
    // For tests only: `sync` takes a variable on both trails past where they
    // part as a literal on both, whatever its sign on each.
    bool syncMatchesVariables = false;

private:
    uint64_t touches = 0;   // see effort()
    int openNoFreeNeg = 0;  // open clauses without a negative literal over an unassigned variable
    int trueGraph = 0;      // graph variables assigned true
    std::vector<Hash128> zLit, zArc, zTrue, zLen;
    std::vector<char> isArc, isGraph;
    std::vector<int> lits;           // literal codes, clause after clause (ClauseState::begin, end)
    std::vector<int> occStart, occ;  // literal code l: clauses occ[occStart[l] .. occStart[l + 1])
    // Per clause, in one record so that an occurrence costs one cache line.
    struct ClauseState {
        int trueCount = 0;   // true literals
        int negFreeAll = 0;  // negative literals over unassigned variables
        int negFree = 0;     // negative literals over unassigned auxiliaries
        int zeroPos = -1;    // where the clause sits in `zero` (-1: not there)
        int negKept = 0;     // scratch of `key`: negative literals of kept auxiliaries
        uint32_t stamp = 0;  // scratch of `key`: the epoch that set negKept
        int begin = 0, end = 0;  // its literals: lits[begin .. end)
        int posAuxEnd = 0;       // lits[begin .. posAuxEnd): its positive literals over auxiliaries
    };
    std::vector<ClauseState> cs;
    // Per clause, apart from its record (`sync` writes the content, `key`
    // reads it and the word): the XOR of the words of its literals over
    // unassigned variables, and clauseWord of that content unless stale.
    // The content inside the record, padded to one 64-byte line, made
    // `apply` slower on d34-170-p16 (15.9k samples against 13.3k).
    struct ClauseWord {
        Hash128 content, word;
        bool stale = true;
    };
    std::vector<ClauseWord> words;
    std::vector<int> zero;           // open clauses with negFree 0
    std::vector<int> shadow;         // literal codes applied, in trail order
    // Scratch of `sync`: per literal code, the epoch that marked it on the
    // new trail's part past the common prefix (or on both trails' parts).
    std::vector<uint32_t> syncMark;
    uint32_t syncEpoch = 0;
    Hash128 hArcs;                   // assigned graph variables, and true ones
    // Scratch of `key`.
    std::vector<int> work;
    std::vector<uint32_t> dropped;
    uint32_t epoch = 0;
    void refresh(int c);
    void apply(int code, int dir);
    uint64_t applyCharge(int code) const;
    // The key: with FromLiterals, every leftover clause's content is read
    // from its literals and mixed; otherwise the kept contents and words are.
    template <bool FromLiterals>
    Hash128 keyOf(const Sat::lbool* assign, int r, const int* pathArcs, int nArcs);
};

}  // namespace Quodrel

#endif
