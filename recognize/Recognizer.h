// The recognizer behind recognize/PlainRecognition.h, shared by the files that
// implement its steps; each block of the class's declarations below names
// the file that implements it. Internal to those files.
#ifndef Quodrel_Recognizer_h
#define Quodrel_Recognizer_h

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recognize/Meaning.h"
#include "recognize/PlainRecognition.h"
#include "solver/Solver.h"

namespace Quodrel {
namespace recognition {

using namespace Sat;

// Recognition has to cost little next to the count it may save; past these
// limits the counting search counts the formula as before.
constexpr uint64_t kPropagationBudget = 30000000;  // over every solver call
constexpr uint64_t kConflictBudget = 20000;        // over every solver call
constexpr int64_t kConflictsPerCall = 1000;
// Random paths tried before the first round, and the most of them kept.
constexpr int kInitialSamples = 128;
constexpr size_t kInitialSamplesKept = 64;
constexpr int kMaxRounds = 16;
constexpr size_t kCounterexamplesPerRound = 1024;
// Clause checks per round that may run out of their conflicts: past these
// the meanings are too far off (or the clauses too hard) to settle soon.
constexpr size_t kUndecidedPerRound = 8;
constexpr long long kMaxArcPairs = 400000;   // pairs of arcs into one vertex
constexpr long long kMaxLevels = 1000000;    // (vertices + arcs) x levels
constexpr long long kMaxSignatureWords = 8000000;

// Assumes the literals at a new decision level of an okay solver and
// propagates; true on a conflict. The caller reads what propagation
// assigned and cancels to level 0. All literals are enqueued before one
// propagation: unit propagation reaches the same fixpoint, or a conflict,
// in whatever order it takes them, and with every assumption already set
// it finds more clauses satisfied by a watcher's blocker (a sample assumes
// every arc at once).
inline bool assume(Solver& s, const std::vector<Lit>& lits) {
    s.newDecisionLevel();
    for (Lit l : lits) {
        if (s.value(l) == LFalse) return true;
        if (s.value(l) == LUndef) s.uncheckedEnqueue(l);
    }
    return s.propagate() != CRefUndef;
}

// Do the literals, assumed together, propagate to a conflict? The solver is
// left at level 0.
inline bool refutedByPropagation(Solver& s, const std::vector<Lit>& lits) {
    if (!s.okay()) return true;
    const bool conflict = assume(s, lits);
    s.cancelUntil(0);
    return conflict;
}

// One call of the solver core with assumptions, at most `conflicts`
// conflicts (LUndef past them).
inline lbool solveUnder(Solver& s, const std::vector<Lit>& lits, uint64_t conflicts) {
    if (!s.okay()) return LFalse;
    if (conflicts == 0) return LUndef;
    s.assumptions.clear();
    for (Lit l : lits) s.assumptions.push(l);
    s.conflictLimit = static_cast<int64_t>(s.conflicts + conflicts);
    lbool r = s.solve_();
    s.conflictLimit = -1;
    s.assumptions.clear();
    return r;
}

inline bool addClause(Solver& s, const std::vector<Lit>& c) {
    vec<Lit> v;
    for (Lit l : c) v.push(l);
    return s.addClause_(v);
}

// The formula's clauses with the level-0 values put in, without a copy of
// those that have none: a clause with no assigned literal is read as it
// stands, a satisfied one is empty.
struct LevelZeroClauses {
    const std::vector<std::vector<Lit>>* clauses = nullptr;
    std::vector<int> reducedAt;  // per clause: -1 as it stands, else its place in `reduced`
    std::vector<std::vector<Lit>> reduced;
    const std::vector<Lit>& operator[](size_t ci) const {
        const int k = reducedAt[ci];
        return k < 0 ? (*clauses)[ci] : reduced[static_cast<size_t>(k)];
    }
    size_t size() const { return reducedAt.size(); }
};

// A clause of up to three literals, sorted, as a key (unused places -1):
// compared exactly, so a set of them answers membership exactly.
struct SmallClause {
    int lit[3] = {-1, -1, -1};
    bool operator==(const SmallClause& o) const { return lit[0] == o.lit[0] && lit[1] == o.lit[1] && lit[2] == o.lit[2]; }
};
struct SmallClauseHash {
    size_t operator()(const SmallClause& c) const {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (int l : c.lit) h = (h ^ static_cast<uint32_t>(l)) * 0xbf58476d1ce4e5b9ull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};
// A set of them, open addressing in one array (an R holds thousands, and
// each check looks up every subset of a short clause).
class SmallClauses {
public:
    void insert(const SmallClause& c) {
        if (2 * (used + 1) > slots.size()) grow();
        SmallClause& at = slots[slotOf(c)];
        if (at.lit[0] == kEmpty) at = c, used++;
    }
    size_t count(const SmallClause& c) const { return slots.empty() ? 0 : slots[slotOf(c)].lit[0] != kEmpty; }
    size_t size() const { return used; }

private:
    static constexpr int kEmpty = -2;  // no clause's first place (a literal, or -1)
    std::vector<SmallClause> slots;
    size_t used = 0;
    size_t slotOf(const SmallClause& c) const {
        const size_t mask = slots.size() - 1;
        size_t i = SmallClauseHash()(c) & mask;
        while (slots[i].lit[0] != kEmpty && !(slots[i] == c)) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<SmallClause> old;
        old.swap(slots);
        SmallClause empty;
        empty.lit[0] = kEmpty;
        slots.assign(old.empty() ? 1024 : 2 * old.size(), empty);
        used = 0;
        for (const SmallClause& c : old)
            if (c.lit[0] != kEmpty) insert(c);
    }
};
inline SmallClause smallClause(const std::vector<Lit>& lits) {  // lits.size() <= 3
    SmallClause c;
    for (size_t i = 0; i < lits.size(); i++) c.lit[i] = toInt(lits[i]);
    std::sort(c.lit, c.lit + lits.size());
    return c;
}

class Signatures;

class Recognizer {
public:
    // The second reading (recognizePlainEncoding): the bits of a binary or
    // product at-most-one over arcs mean "P takes one of the arcs that set
    // it" before any meaning the samples suggest, and totalizers over arcs
    // (recognize/TotalizerCounter.cpp) are read as counters.
    Recognizer(const Instance& in, const RecognitionFaults& faults, bool secondReading = false)
        : in(in), faults(faults), bitsAsArcs(secondReading), totalizers(secondReading) {}
    PlainRecognition run();
    // The second reading would read something otherwise: an auxiliary is
    // such a bit, or a component such a totalizer (as far as this one got).
    bool secondReadingDiffers() const {
        return sawTotalizer || std::find(arcBit.begin(), arcBit.end(), 1) != arcBit.end();
    }

private:
    // A path: its first vertex and its arcs in order.
    using Path = std::pair<int, std::vector<int>>;
    // Per clause, its negation in R's literals (empty for side constraints).
    struct Negations {
        std::vector<Lit> lits;
        std::vector<size_t> start;  // clause i's from start[i] to start[i + 1]
        const Lit* begin(size_t i) const { return lits.data() + start[i]; }
        const Lit* end(size_t i) const { return lits.data() + start[i + 1]; }
        size_t size(size_t i) const { return start[i + 1] - start[i]; }
    };
    class MeaningRules;  // recognize/MeaningRules.cpp
    class PathFormula;   // R (recognize/PathFormula.h)

    const Instance& in;
    const RecognitionFaults faults;
    const bool bitsAsArcs, totalizers;
    bool sawTotalizer = false;
    PlainRecognition result;
    int n = 0, m = 0, src = 0, tgt = 0, L = 0;
    // All-pairs mode: no fixed source or target (src and tgt are -1); each
    // vertex's source variable, and the vertices no model starts at.
    bool ap = false;
    std::vector<int> sourceVar, sourceOfVar;
    std::vector<char> deadSource;
    std::vector<int> arcVar, from, to, arcOfVar, auxOfVar, auxVars;
    std::vector<std::vector<int>> inArcs, outArcs;
    std::vector<int> distToTarget;  // per vertex, in arcs (for randomPath)
    // randomPath's buffers: the arcs the walk may take next, the distances
    // to the target avoiding the walk, the search queue, the walk's
    // vertices, and the arc visits of its searches so far.
    std::vector<int> walkChoices, walkDist, walkQueue;
    std::vector<char> walkVisited;
    long long walkWork = 0;
    std::vector<std::vector<Lit>> clauses;
    // For addSample: the clauses as literal codes in one array (the clause
    // at position i from flatStart[i]); the positions of the clauses filed
    // under no arc, [filedFrom[0], filedFrom[1]), and under arc a,
    // [filedFrom[a + 1], filedFrom[a + 2]); each literal code's truth in a
    // sample.
    std::vector<int> flatLits, flatStart, filedFrom;
    std::vector<char> litTrue;
    std::unique_ptr<Solver> sf;  // the formula
    uint64_t spent = 0;          // propagations of solvers no longer alive
    uint64_t conflictsUsed = 0;  // over every call
    bool unknown = false;        // a call ran out of its budget

    // Samples: each path's arcs from the source, and its model's auxiliaries.
    std::vector<std::vector<int>> samplePaths;
    std::vector<int> sampleSource;
    std::vector<std::vector<char>> sampleAux;
    std::vector<std::vector<int>> orSet;  // per auxiliary: the arcs that propagate it true
    // All pairs, per auxiliary: the vertices whose source variable
    // propagates it true (ascending).
    std::vector<std::vector<int>> sourceSet;
    std::vector<char> deadArc;            // per arc: false at level 0, or true propagates a conflict
    std::vector<Meaning> meaning;         // per auxiliary
    // Per auxiliary: the auxiliaries y of its clauses "y -> it" (the sums'
    // meanings and rules).
    std::vector<std::vector<int>> sumsOf;
    // Per auxiliary: the bit of a binary or product at-most-one over arcs
    // (bitsOverArcs), read as the arcs that set it where bitsAsArcs.
    std::vector<char> arcBit;
    // Per clause: a side constraint over vertices (every literal the
    // negation of an auxiliary that means "v is on P"): "not all of these
    // vertices on the path". The graph engines take it over arcs.
    std::vector<char> isSide;
    // Per auxiliary: the vertex v it was shown equal to "v is on P" for in
    // every model (-1: none), for the tables or for the side constraints
    // over vertices.
    std::vector<int> tied;
    // Side constraints through auxiliaries of their own (recognize/
    // PlainRecognition.h, item 4): per auxiliary, whether it is one of their
    // own, and its value at level 0 (-1: none); per clause, whether it is
    // one. The vertex auxiliaries they use are in `tied`.
    std::vector<char> ownAux, tableClause;
    std::vector<signed char> fixedValue;
    // Per clause: a side constraint over arcs, a clause of arc literals
    // alone that some path R offers falsifies. No model falsifies it, so
    // only the paths that keep it need models; the graph engines take it as
    // it stands. Found by the clause checks, and kept over the rounds.
    std::vector<char> arcSide;
    bool checkAgain = false;  // a round found new ones: its other checks saw more paths
    // Sequential counters and totalizers over arcs ("at most k of these
    // arcs", with auxiliaries of their own), per auxiliary and per clause.
    std::vector<char> counterAux, counterClause;
    struct {
        int tables = 0, bound = -1;  // tables read from counters; the least bound (-1: none)
    } counters;

    // ---- PlainRecognition.cpp: the form, the formula, the walk checks, the
    // samples, and the rounds (`run`).
    bool readForm();
    bool loadFormula();
    bool walksAreSimplePathsToTheTarget();
    bool walksAreSimplePathsFromOneSource();
    bool atMostOneShown(const std::vector<Lit>& xs, const char* why, long long& pairs);
    bool randomPath(uint64_t& rng, double stopAtTarget, std::vector<int>& path);
    bool randomPathFromAnySource(uint64_t& rng, double stop, int& source, std::vector<int>& path);
    bool addSample(int source, const std::vector<int>& path, bool* rejected = nullptr);
    void fileClauses();
    bool propagationIsAModel(const std::vector<int>& path);
    void accept(int round);
    void acceptTheEmptyPath();

    // ---- RecognitionMeanings.cpp: the auxiliaries' meanings off the
    // samples, and the ties to vertices.
    bool findMeanings();
    void findSums();
    void readAuxiliaryValues(size_t W, std::vector<uint64_t>& valueSig) const;
    bool meaningsOffSamples(const Signatures& sig, const std::vector<uint64_t>& valueSig,
                            std::vector<uint64_t>& auxSig);
    std::vector<char> bitsOverArcs() const;
    void meaningsOfTableClauses();
    void tieVertexAuxiliaries();
    bool tiedTo(int k, int v);
    std::vector<int> coveredVertices(size_t k) const;

    // ---- MeaningRules.cpp: the rules that refine the meanings.
    void applyMeaningRules(const Signatures& sig, const std::vector<uint64_t>& valueSig,
                           const std::vector<uint64_t>& auxSig);

    // ---- RecognitionChecks.cpp: the clause checks against R (built in
    // PathFormula.cpp), and the side constraints over arcs.
    bool checkClauses(std::vector<Path>& counterexamples);
    bool refuteByPropagation(Solver& s, const Negations& neg, const SmallClauses& small, std::vector<char>& shown);
    bool searchCounterexamples(PathFormula& R, const Negations& neg, const std::vector<char>& shown,
                               std::vector<Path>& counterexamples);
    bool sideClause(const std::vector<Lit>& c) const;
    bool overArcsAlone(const std::vector<Lit>& c) const;
    bool keepsArcSides(const Path& p) const;
    bool translateSide();
    void translateArcSide();

    // ---- RecognitionSideConstraints.cpp: side constraints through
    // auxiliaries of their own, and counters over arcs.
    bool findTableConstraints();
    bool readTables();
    bool tablesNameVertices() const;
    bool findArcCounters();
    void levelZeroClauses(LevelZeroClauses& simp, std::vector<char>& satisfied) const;
    bool readCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which);
    int matchCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which,
                     std::vector<int>& xs) const;
    bool isCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which,
                   const std::vector<std::vector<int>>& sv, const std::vector<int>& x) const;
    // ---- TotalizerCounter.cpp: a totalizer "at most k of these arcs".
    int matchTotalizer(const LevelZeroClauses& simp, const std::vector<size_t>& which, std::vector<int>& xs) const;
    int readTotalizer(const LevelZeroClauses& simp, const std::vector<size_t>& which, std::vector<int>& xs);

    // ---- Here: failing, the budgets, and calls of the solver core.
    bool fail(const std::string& why) {
        result.why = why;
        return false;
    }
    bool overBudget(const Solver& s) const { return spent + s.propagations > kPropagationBudget; }
    // Is the conjunction of `lits` unsatisfiable in s? Sets `unknown` when
    // the call ran out of its budget.
    lbool solve(Solver& s, const std::vector<Lit>& lits) {
        const uint64_t left = conflictsUsed < kConflictBudget ? kConflictBudget - conflictsUsed : 0;
        const uint64_t before = s.conflicts;
        lbool r = solveUnder(s, lits, std::min<uint64_t>(left, kConflictsPerCall));
        conflictsUsed += s.conflicts - before;
        return r;
    }
    bool unsatUnder(Solver& s, const std::vector<Lit>& lits, bool* sat = nullptr) {
        if (refutedByPropagation(s, lits)) return true;
        lbool r = solve(s, lits);
        if (r == LUndef) unknown = true;
        if (sat) *sat = r == LTrue;
        return r == LFalse;
    }
    // unsatUnder on the formula, failing with `why` where it is not shown.
    bool refuted(const std::vector<Lit>& lits, const char* why) {
        if (unsatUnder(*sf, lits)) return true;
        return fail(unknown ? "a check ran past its budget" : why);
    }
    Lit arcLit(int a, bool on) const { return makeLit(arcVar[static_cast<size_t>(a)], !on); }
    Lit sourceLit(int v, bool on) const { return makeLit(sourceVar[static_cast<size_t>(v)], !on); }
};

}  // namespace recognition
}  // namespace Quodrel

#endif
