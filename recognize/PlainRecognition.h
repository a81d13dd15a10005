// Recognizes a formula written by another encoder whose count is the number
// of simple paths of the map's graph, so that a graph engine may count it.
//
// The counting search counts the walks W from the source (at most the map's
// bound L of arcs) for which the formula has a model with W's arcs true and
// every other arc false. That number is the simple source-to-target path
// count of the map's graph when three things hold, each checked here with
// the solver core on the formula as read:
//  1. No counted walk revisits a vertex: no arc into the source can be true,
//     and no two arcs into the same vertex can both be true. (The first
//     vertex a walk enters twice would otherwise have two true in-arcs, or
//     one true in-arc of the source.)
//  2. No counted walk ends anywhere but at the target: a true arc into a
//     vertex other than the target needs a true arc out of it, and the
//     source (other than the target) needs a true arc out of it.
//  3. Every simple source-to-target path P of at most L arcs is a model's:
//     each auxiliary variable gets a meaning in terms of P (an arc of P, a
//     vertex of P, "v is P's k-th vertex or later", "v is P's k-th vertex",
//     "arc a leaves P's k-th vertex", "v is P's k-th vertex or earlier",
//     "P takes one of these arcs", "one of these auxiliaries holds", each
//     possibly negated), and every clause, with its auxiliaries replaced by
//     their meanings, is shown true for every such P: a formula R whose
//     models include every such path with its vertices' positions (at most
//     one arc in and out of each vertex, flow, positions that grow by one
//     along each arc) is shown to have no model that falsifies the clause
//     (most clauses contain one of R's own short clauses, and most others
//     fall to propagation).
//     The meanings are guessed from models of sample paths (where that
//     reading fails and some auxiliaries are the bits of a binary or product
//     at-most-one over arcs, a second reading takes each such bit for "P
//     takes one of the arcs that set it" first); a clause that a
//     meaning fails gives a path that falsifies it, which becomes a sample
//     (and where no model has that path, the formula says more than the
//     graph: it is not plain). A clause that only says "not all of these
//     vertices" (through auxiliaries that mean "v is on P") is a side
//     constraint: the paths need to be models only where they keep it, the
//     formula must make each such auxiliary true on its vertex's arcs, and
//     the graph engines take it as clauses over arcs.
//  4. Clauses that tie auxiliaries of their own only to auxiliaries that
//     mean "v is on P" (a counter for "at most k of these vertices", say)
//     are side constraints too: their own auxiliaries appear in no other
//     clause, so what they say about P is a function of the vertices they
//     name, which recognize/SideTables.cpp tabulates exactly, one SAT call per
//     assignment. R keeps them as they stand (their auxiliaries free), so
//     every path R offers to a clause check keeps them as well. (The vertex
//     auxiliaries they use must be exactly "v is on P" in every model: a
//     table reads them so.)
//     A clause over arcs alone that some path falsifies is a side
//     constraint over arcs: R keeps it, and the graph engines take it as it
//     stands (no model falsifies it, so no path that breaks it is counted).
//  5. A set of auxiliaries whose clauses, with the level-0 values put in,
//     are exactly a sequential counter or a totalizer (recognize/
//     TotalizerCounter.cpp) "at most k of these arcs" says that
//     and nothing else: over the arcs into or out of one vertex it holds for
//     every simple path; over every arc that can be true it is a length
//     bound of k, which R and the graph engines take; over a few arcs, a
//     table. Its clauses need no check.
// An arc whose truth alone propagates a conflict is in no model: R and the
// graph engines leave it out.
//
// In all-pairs mode the search counts, for each vertex s, the walks from s
// for which the formula has a model with s's source variable true (every
// earlier vertex's false), W's arcs true and every other arc false. The
// checks are then: exactly one source variable is true in every model, no
// arc into the source and no two arcs into one vertex can be true (so no
// counted walk revisits a vertex), and every simple path from any vertex,
// within the bound and ending anywhere (the empty ones too), is a model's,
// with R's source a variable of its own. Of the side constraints only
// those over arcs are taken in that mode.
// 1 and 2 make every counted walk a simple source-to-target path; 3 makes
// every such path counted. Each answer comes from an unsatisfiable call of
// the solver core; any call that runs out of its budget, and any formula
// outside the form (a cube, graph variables other than arcs and all-pairs
// source variables), leaves the formula unrecognized, and the counting
// search counts it as before. Where the source is the target, the one
// simple path is the empty one: the formula is taken when no model has a
// true arc, and the graph engines count the graph without arcs.
#ifndef Quodrel_PlainRecognition_h
#define Quodrel_PlainRecognition_h

#include <string>
#include <vector>

#include "graph/PathProblem.h"
#include "io/Instance.h"

namespace Quodrel {

struct PlainRecognition {
    bool plain = false;
    // Side constraints over vertices ("not all of these on the path"), as
    // clauses over arcs for the graph engines: +(arc + 1) or -(arc + 1);
    // and the formula's own clauses over arcs that some path falsifies.
    std::vector<std::vector<int>> sideClauses;
    // Side constraints through auxiliaries of their own (a counter over
    // vertices), as tables over arc signals for the graph engine.
    std::vector<SideTable> sideTables;
    // A length bound that the formula sets with a counter over every arc
    // (-1: none); the graph engines count within it.
    int maxLen = -1;
    // Per arc: false in every model (its truth propagates a conflict), and
    // so not in R; the graph engines count without these arcs.
    std::vector<char> arcRemoved;
    // All-pairs mode: per vertex, whether some model starts there.
    std::vector<char> sourceAllowed;
    std::string why;  // plain: what was checked; otherwise the first thing that failed
    int samples = 0;  // sample paths whose models gave the auxiliaries' meanings
    int rounds = 0;   // passes over the clauses
};

// For tests only: deliberate faults, each making one check accept what it
// must refuse, to show that the differential tests catch an unsound check.
struct RecognitionFaults {
    // A clause that propagation in R does not refute counts as shown,
    // without the solver core's search for a path that falsifies it.
    bool clausesShownByPropagationAlone = false;
    // A side constraint over arcs is taken off the clause checks but not
    // handed to the graph engines.
    bool arcSideClausesDropped = false;
    // An auxiliary that means "P starts at one of these vertices" is made
    // equal to each of their source variables in R, not to the one that
    // holds: R loses the paths from those vertices.
    bool sourceSetsAsEquivalences = false;
    // The source is the target: the empty path taken as the one counted
    // without showing that no model has a true arc.
    bool emptyPathWithoutArcChecks = false;
    // A bit of an at-most-one over arcs read as the arcs that set it is
    // made equal to each of them in R, not to the one P takes: R loses the
    // paths through them.
    bool arcBitsAsEquivalences = false;
    // A totalizer over every arc read as a bound one higher than it sets.
    bool totalizerBoundOneHigh = false;
    // Not a fault: the second reading (bits of an at-most-one over arcs as
    // the arcs that set them, totalizers over arcs as counters) from the
    // start, so that the differential tests compare it on formulas whose
    // first reading already succeeds.
    bool bitsAsArcsAtOnce = false;
};

PlainRecognition recognizePlainEncoding(const Instance& in, const RecognitionFaults& faults = RecognitionFaults());

}  // namespace Quodrel

#endif
