// Vantrel::Preprocessor: simplifies a Quodrel::Instance in place while
// keeping its model count projected onto the graph variables (the count
// before equals the count after times 2^nFreeVars). SimplifyForPaths keeps
// the path count instead (a simple path from the source counts when the
// formula has a model with its arcs true and every other arc false): a graph
// variable is free only when no clause of the input mentions it, and the
// arcs that no counted path can use are made false, which changes the model
// count but no path count.
//   preprocessor/Preprocessor.cpp  Simplify (the pipeline) and the log line
//   preprocessor/failed.cpp        SAT_FLE
//   preprocessor/strengthen.cpp    Strengthen
//   preprocessor/equivalences.cpp  MergeAdjEquivs (and Vantrel::Identifier)
//   preprocessor/eliminate.cpp     VariableEliminate, pickVars, ElimVars
//   preprocessor/subsumer.cpp      Subsume
//   preprocessor/compact.cpp       Compact, CompactClauses, RewriteClauses, compactGraph
//   preprocessor/unusable.cpp      FalsifyUnusableArcs, addVisitClauses
#ifndef Vantrel_Preprocessor_h
#define Vantrel_Preprocessor_h

#include <vector>

#include "io/Instance.h"
#include "preprocessor/Settings.h"
#include "solver/SolverTypes.h"

namespace Vantrel {

class TestSolver;

class Preprocessor : public PreprocessorSettings {
public:
    Preprocessor() = default;
    explicit Preprocessor(const PreprocessorSettings& s) : PreprocessorSettings(s) {}

    // Returns false when the formula is unsatisfiable (ins->unsat is set).
    bool Simplify(Quodrel::Instance* instance);
    // Simplify for the path count (the counter's); false also when no path
    // can count.
    bool SimplifyForPaths(Quodrel::Instance* instance);

    // ---- steps (each works on `ins`)
    bool SAT_FLE(bool sat);
    bool Strengthen();
    bool MergeAdjEquivs();
    bool VariableEliminate(bool definability);
    void pickVars(std::vector<int>& candidates);
    int ElimVars(const std::vector<int>& candidates);
    void Subsume();

    // ---- compaction and renaming (compact.cpp)
    void Compact(const Sat::vec<Sat::lbool>& values);
    void CompactClauses(const Sat::vec<Sat::lbool>& values, Quodrel::ClauseList& list, std::vector<bool>& used);
    void RewriteClauses(Quodrel::ClauseList& list, const std::vector<int>& varMap);
    void RewriteClauses(Quodrel::ClauseList& list, const std::vector<Sat::Lit>& litMap);
    void compactGraph();
    // ---- before the graph rewrite (unusable.cpp): makes false the arcs that
    // no counted path can use and requires the chains of forced arcs on the
    // path. Returns false when nothing can count (ins->unsat is set).
    bool FalsifyUnusableArcs();
    // Adds the clauses of `visits` that propagation does not already imply.
    bool addVisitClauses(const Quodrel::ClauseList& visits);

    Quodrel::Instance* ins = nullptr;
    // Set by SimplifyForPaths for the run: compaction keeps the graph
    // variables the input mentions, the graph rewrite falsifies unusable arcs.
    bool forPaths = false;

private:
    // The technique log line, printed and flushed.
    void logLine(const char* tag) const;
    // Marks in ins->mentioned the variables that the clauses and units
    // mention: the instance as handed in is the input.
    void noteMentions();
    // The graph rewrite at the end of the pipeline: for paths,
    // FalsifyUnusableArcs first; then compactGraph. False when nothing can
    // count (ins->unsat is set).
    bool rewriteGraph();
    // The finishing sequence shared by the probing steps.
    void finish(TestSolver& solver, bool exportLearnts);
    // Whether the solver's level-0 assignment is free of conflicts after a
    // complete propagation from the start of the trail; records unsat if not.
    bool settled(TestSolver& solver);
    // Makes the instance loadable into a probing solver: sorts the units,
    // moves one-literal clauses to them, and records unsat (returning false)
    // on an empty clause or two complementary units.
    bool prepareForSolver();
};

}  // namespace Vantrel

#endif
