// Sat::Solver: the conflict-driven clause-learning engine.
//
// The path counter and the preprocessor's probing solver derive from it and
// use its state and operations directly, so every member is accessible to
// derived classes. Where the code lives:
//   solver/Solver.cpp     construction, variables, adding/attaching/removing clauses
//   solver/propagate.cpp  propagate, uncheckedEnqueue, cancelUntil, pickBranchLit, rebuildOrderHeap
//   solver/analyze.cpp    analyze, litRedundant, minimisationWithBinaryResolution, analyzeFinal
//   solver/search.cpp     search, solve_, simplify, removeSatisfied, progressEstimate, statistics
//   solver/reduce.cpp     reduceDB and its clause order
//   solver/gc.cpp         garbageCollect, relocAll
//   solver/proof.cpp      DRUP proof lines and the DIMACS dump
#ifndef Sat_Solver_h
#define Sat_Solver_h

#include <cstdint>
#include <cstdio>

#include "solver/BoundedQueue.h"
#include "solver/Heap.h"
#include "solver/SolverTypes.h"

namespace Sat {

class Solver {
public:
    Solver();
    virtual ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // ---- variables and clauses (Solver.cpp)
    Var newVar(bool polarity = true, bool dvar = true);
    bool addClause_(vec<Lit>& ps);
    void attachClause(CRef cr);
    void detachClause(CRef cr, bool strict = false);
    void removeClause(CRef cr);
    bool satisfied(const Clause& c) const;
    void setIncrementalMode() { incremental = 1; }
    void initNbInitialVars(int nb) { nbInitialVars = nb; }
    bool isSelector(Var v) const { return incremental && v > nbInitialVars; }

    // ---- propagation and trail (propagate.cpp)
    CRef propagate();
    void uncheckedEnqueue(Lit p, CRef from = CRefUndef);
    void cancelUntil(int level);
    Lit pickBranchLit();
    void rebuildOrderHeap();

    // ---- conflict analysis (analyze.cpp)
    void analyze(CRef confl, vec<Lit>& outLearnt, vec<Lit>& selectors, int& outBtLevel, unsigned int& outLbd,
                 unsigned int& outNonSelectorSize);
    void bumpReasonClause(Clause& c);
    int markClauseLiterals(const Clause& c, int from, vec<Lit>& outLearnt, vec<Lit>& selectors);
    void finishLearnt(Lit uip, vec<Lit>& outLearnt, vec<Lit>& selectors, int& outBtLevel, unsigned int& outLbd,
                      unsigned int& outNonSelectorSize);
    bool litRedundant(Lit p, uint32_t abstractLevels);
    void minimisationWithBinaryResolution(vec<Lit>& outLearnt);
    void analyzeFinal(Lit p, vec<Lit>& outConflict);

    // ---- search (search.cpp, reduce.cpp)
    lbool search(int nofConflicts);
    void blockRestartOnLongTrail(bool& blockedOnce);
    void reduceOnSchedule();
    lbool solve_();
    void reduceDB();
    bool simplify();
    void removeSatisfied(vec<CRef>& cs);
    double progressEstimate() const;
    void printIncrementalStats();

    // ---- garbage collection (gc.cpp)
    virtual void garbageCollect();
    void relocAll(ClauseAllocator& to);
    void checkGarbage() {
        if (static_cast<double>(arena.wasted()) > static_cast<double>(arena.size()) * gcFrac) garbageCollect();
    }

    // ---- proof and DIMACS output (proof.cpp)
    void proofAdd(const vec<Lit>& lits);
    void proofAdd(const Clause& c);
    void proofDelete(const vec<Lit>& lits);
    void proofDelete(const Clause& c);
    // Ends the proof (with the empty clause when `unsat`) and closes it.
    // Returns false, with the error number in proofError, when a line of the
    // proof could not be written; the program that built the solver reports it.
    bool closeProof(bool unsat);
    void toDimacs(FILE* f, const vec<Lit>& assumps);
    void toDimacs(const char* file, const vec<Lit>& assumps);
    void toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max);

    // ---- accessors
    int nVars() const { return varData.size(); }
    int nClauses() const { return clauses.size(); }
    int nLearnts() const { return learnts.size(); }
    int nAssigns() const { return trail.size(); }
    lbool value(Var x) const { return assignment[x]; }
    lbool value(Lit p) const { return assignment[var(p)] ^ sign(p); }
    int level(Var x) const { return varData[x].level; }
    CRef reason(Var x) const { return varData[x].reason; }
    int decisionLevel() const { return levelStarts.size(); }
    uint32_t abstractLevel(Var x) const { return 1u << (level(x) & 31); }
    // levelStamp is indexed by level as well as by variable; empty levels
    // (true assumptions) can push the level count past the variable count.
    void newDecisionLevel() {
        levelStarts.push(trail.size());
        if (levelStarts.size() >= levelStamp.size()) levelStamp.growTo(levelStarts.size() + 1, 0);
    }
    bool okay() const { return ok; }
    bool locked(const Clause& c) const {
        if (c.size() > 2)
            return value(c[0]) == LTrue && reason(var(c[0])) != CRefUndef && arena.lea(reason(var(c[0]))) == &c;
        return (value(c[0]) == LTrue && reason(var(c[0])) != CRefUndef && arena.lea(reason(var(c[0]))) == &c) ||
               (value(c[1]) == LTrue && reason(var(c[1])) != CRefUndef && arena.lea(reason(var(c[1]))) == &c);
    }

    // ---- activity heuristics
    void insertVarOrder(Var x) {
        if (!decisionHeap.inHeap(x) && decisionVar[x]) decisionHeap.insert(x);
    }
    void varDecayActivity() { varActivityInc *= (1 / varDecay); }
    void varBumpActivity(Var v) { varBumpActivity(v, varActivityInc); }
    void varBumpActivity(Var v, double inc) {
        if ((activity[v] += inc) > 1e100) {
            for (int i = 0; i < nVars(); i++) activity[i] *= 1e-100;
            varActivityInc *= 1e-100;
        }
        if (decisionHeap.inHeap(v)) decisionHeap.decrease(v);
    }
    void claDecayActivity() { clauseActivityInc *= (1 / claDecay); }
    void claBumpActivity(Clause& c) {
        c.setActivity(static_cast<float>(c.activity() + clauseActivityInc));
        if (c.activity() > 1e20) {
            for (int i = 0; i < learnts.size(); i++) {
                Clause& l = arena[learnts[i]];
                l.setActivity(l.activity() * 1e-20f);
            }
            clauseActivityInc *= 1e-20;
        }
    }
    // Literal block distance: distinct decision levels among the literals.
    template <typename T>
    unsigned int computeLBD(const T& lits, int end = -1) {
        int nblevels = 0;
        lbdStamp++;
        if (incremental) {
            if (end == -1) end = lits.size();
            int nbDone = 0;
            for (int i = 0; i < lits.size(); i++) {
                if (nbDone >= end) break;
                if (isSelector(var(lits[i]))) continue;
                nbDone++;
                int l = level(var(lits[i]));
                if (levelStamp[l] != lbdStamp) {
                    levelStamp[l] = lbdStamp;
                    nblevels++;
                }
            }
        } else {
            for (int i = 0; i < lits.size(); i++) {
                int l = level(var(lits[i]));
                if (levelStamp[l] != lbdStamp) {
                    levelStamp[l] = lbdStamp;
                    nblevels++;
                }
            }
        }
        return static_cast<unsigned int>(nblevels);
    }

    static double drand(double& seed) {
        seed *= 1389796;
        int q = static_cast<int>(seed / 2147483647);
        seed -= static_cast<double>(q) * 2147483647;
        return seed / 2147483647;
    }
    static int irand(double& seed, int size) { return static_cast<int>(drand(seed) * size); }

    // ---- types
    struct VarData {
        CRef reason;
        int level;
    };
    static inline VarData mkVarData(CRef cr, int l) {
        VarData d = {cr, l};
        return d;
    }
    struct Watcher {
        CRef cref;
        Lit blocker;
        Watcher(CRef cr, Lit p) : cref(cr), blocker(p) {}
        bool operator==(const Watcher& w) const { return cref == w.cref; }
        bool operator!=(const Watcher& w) const { return cref != w.cref; }
    };
    struct WatcherDeleted {
        const ClauseAllocator& ca;
        explicit WatcherDeleted(const ClauseAllocator& _ca) : ca(_ca) {}
        bool operator()(const Watcher& w) const { return ca[w.cref].mark() == 1; }
    };

    // ---- parameters
    int verbosity;
    int progressInterval;
    double K;
    double R;
    double szLBDQueue;
    double szTrailQueue;
    int firstReduceDB;
    int incReduceDB;
    int specialIncReduceDB;
    unsigned int minLBDFrozenClause;
    int minSizeMinimizingClause;
    unsigned int minLBDMinimizingClause;
    double varDecay;
    double claDecay;
    double rndFreq;
    double rndSeed;
    int ccminMode;
    int phaseSaving;
    bool rndPolarity;
    bool rndInitAct;
    double gcFrac;
    FILE* certifiedOutput;
    bool certified;
    // Set by the constructor when the proof output could not be opened; the
    // program that built the solver reports it (the core writes no proof then).
    bool certifiedOpenFailed;
    int proofError;  // set by closeProof: errno of the failed write (EIO when unknown), 0 when none

    // ---- statistics
    uint64_t nbRemovedClauses, nbBinMinimized, nbLearntsDL2, nbLearntsSize2, nbLearntsSize1, nbReduceDB, nbSolves,
        restarts, decisions, rndDecisions, propagations, conflicts, conflictsSinceRestartCheck, nbBlockedRestarts,
        nbBlockedOncePerRestart, lastBlockAtRestart, nbDecisionVars, originalLiterals, learntLiterals,
        learntLitsBeforeMin, learntLitsAfterMin, reduceRound;

    // ---- search state
    vec<lbool> model;
    vec<Lit> finalConflict;
    bool ok;
    double clauseActivityInc;
    vec<double> activity;
    double varActivityInc;
    OccLists<Lit, vec<Watcher>, WatcherDeleted> longWatches;
    OccLists<Lit, vec<Watcher>, WatcherDeleted> binWatches;
    vec<CRef> clauses;
    vec<CRef> learnts;
    vec<lbool> assignment;
    vec<char> savedPhase;
    vec<char> decisionVar;
    vec<Lit> trail;
    vec<int> levelStarts;
    vec<VarData> varData;
    int propagationHead;
    int simplifiedAtTrail;
    int64_t simplifyBudget;
    vec<Lit> assumptions;
    Heap decisionHeap;
    double progressValue;
    bool purgeSatisfied;
    vec<unsigned int> levelStamp;
    vec<Lit> conflictLevelImplied;
    ClauseAllocator arena;
    int nextReduceAt;
    BoundedQueue trailQueue;
    BoundedQueue lbdQueue;
    float sumLBD;
    vec<char> seenMark;
    vec<Lit> redundancyStack;
    vec<Lit> toClear;
    unsigned int lbdStamp;
    int64_t conflictLimit;
    int64_t propagationLimit;
    // The flag that stops a search once set (by a signal handler, say): the
    // solver's own unless setInterruptFlag names the caller's.
    volatile bool ownInterrupt;
    volatile bool* interruptFlag;
    bool interrupted() const { return *interruptFlag; }
    void setInterruptFlag(volatile bool* flag) { interruptFlag = flag != nullptr ? flag : &ownInterrupt; }
    void interrupt() { *interruptFlag = true; }
    int incremental;
    int nbInitialVars;
    double totalTimeSat, totalTimeUnsat;
    int nbSatCalls, nbUnsatCalls;

    // scratch of search
    vec<Lit> learntScratch;
    vec<Lit> selectorScratch;
    vec<Lit> pairScratch;  // the two literals of a pair probe

    // Allocates a learnt clause with its LBD and non-selector size, attaches
    // it and bumps its activity; returns its reference.
    CRef storeLearnt(const vec<Lit>& lits, unsigned int lbd, unsigned int nonSelectorSize) {
        CRef cr = arena.alloc(lits, true);
        Clause& c = arena[cr];
        c.setLBD(lbd);
        c.setSizeWithoutSelectors(nonSelectorSize);
        learnts.push(cr);
        attachClause(cr);
        claBumpActivity(c);
        return cr;
    }

    // helpers
    void printProgressLine();
    void writeProofClause(const char* prefix, const Lit* lits, int n);
    // Adds to the reduction interval without leaving the int range.
    void growReduceInterval(int add) {
        int64_t next = static_cast<int64_t>(nextReduceAt) + add;
        nextReduceAt = next > INT32_MAX ? INT32_MAX : static_cast<int>(next);
    }
};

}  // namespace Sat

#endif
