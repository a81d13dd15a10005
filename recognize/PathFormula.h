// R, the formula of the clause checks (recognize/RecognitionChecks.cpp):
// its models include every path the recognizer must find models for, with
// the vertices' positions, and it holds each auxiliary's meaning as one of
// its literals, so that a clause of the formula holds on every such path
// exactly when R with the clause's negation has no model.
//
// R's variables: x(a) "arc a is on P", o(v) "v is on P", G(v, k) "v is on P
// at position k or later", in all-pairs mode z(v) "v is the source", and
// the definitions the meanings take (Eq, ArcAt, Le, OrSet, Any). Its
// clauses: at most one arc into and one out of each vertex, flow (a vertex
// on P other than the source has an arc in, other than the target an arc
// out), the positions (the source at 0, an arc moves its tail's position to
// its head's plus one, none past L), one vertex per position where the
// meanings speak of steps, and the side constraints (only the paths that
// keep them need models). Its short clauses are also kept in a set, so that
// a clause of the formula that holds one of them is shown without a call.
//
// R has fewer variables than the positions of every vertex: a vertex sits,
// if at all, between its distance from the source and L less its distance
// to the target, and, where the arcs R allows make a bipartite graph, at the
// parity of the first; the positions outside are no variables of R. These
// are facts of every path, so R's paths and every meaning's value on them
// stay the same.
#ifndef Quodrel_PathFormula_h
#define Quodrel_PathFormula_h

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "recognize/Recognizer.h"

namespace Quodrel {
namespace recognition {

class Recognizer::PathFormula {
public:
    explicit PathFormula(Recognizer& r);

    // Adds the paths' clauses; false when R has no model at all (no path,
    // and so nothing can falsify a clause).
    bool build();
    // Each auxiliary's meaning as a literal of R, into auxLit; `circular`
    // when an "any" follows from itself.
    void defineMeanings();
    // Where a meaning speaks of steps: at most one vertex per position.
    void addOneVertexPerPosition();
    // Marks the side constraints in the recognizer's `isSide` (4: over
    // arcs, 3: a counter's, 2: through auxiliaries of their own, 1: over
    // vertices) and adds those that paths must keep to R.
    void keepSideConstraints();
    // Adds a clause of the formula over arcs alone to R.
    void addArcClause(const std::vector<Lit>& clause);
    // Each clause's negation in R's literals (empty for side constraints).
    Negations negations() const;
    // Sets the solver's phases to the sample path that takes most of `lits`'
    // arc literals (and source, in all-pairs mode).
    void startFromNearestSample(const std::vector<Lit>& lits);
    // The path of the solver's model; null, or why the model is no path.
    const char* counterexample(Path& out) const;

    Solver s;
    SmallClauses small;       // R's clauses of up to three literals
    std::vector<Lit> auxLit;  // per auxiliary: its meaning in R's literals
    bool circular = false;

private:
    Recognizer& r;
    const int n, m, L;
    int xBase = 0, oBase = 0, zBase = 0;
    Lit F;  // false
    std::vector<Lit> c, norm;  // addR's and the callers' clause buffers
    // G(v, k) from gLit[v * (L + 2) + k]; R's own position variables are
    // [gFirst, gEnd).
    std::vector<Lit> gLit;
    int gFirst = 0, gEnd = 0;
    std::unordered_map<long long, Lit> defined;  // Eq(v, k) by (v, k)
    std::vector<char> building;                  // per auxiliary: its literal being defined
    std::vector<int> onSample, samplePos;        // startFromNearestSample's buffers

    Lit X(int a) const { return makeLit(xBase + a, false); }
    Lit O(int v) const { return makeLit(oBase + v, false); }
    Lit Z(int v) const { return makeLit(zBase + v, false); }
    Lit G(int v, int k) const {
        return k <= 0 ? O(v) : k > L ? F : gLit[static_cast<size_t>(v) * static_cast<size_t>(L + 2) + static_cast<size_t>(k)];
    }
    bool addR(const std::vector<Lit>& lits);
    bool add(std::initializer_list<Lit> lits) {
        c.assign(lits);
        return addR(c);
    }
    bool allowed(int a) const;
    void distances(int start, bool forward, std::vector<int>& d, std::vector<int>& queue) const;
    bool positionRanges(std::vector<int>& lo, std::vector<int>& hi) const;
    void addPositions();
    bool addSources();
    bool addVertices();
    bool atMostOneArc(const std::vector<int>& arcs);
    bool addArcs();
    Lit eq(int v, int k);
    Lit literalOf(size_t k);
};

}  // namespace recognition
}  // namespace Quodrel

#endif
