// The two counts a recognition test compares on a foreign formula (support/
// ForeignEncoding.h): the paths of the problem that recognition hands the
// graph engines (brute force over the recognized PathProblem), and the
// paths the formula itself admits (the counting semantics: a simple path
// from the source, ending anywhere within the map's bound, whose arcs with
// every other arc false extend to a model; all pairs: from each vertex with
// its source variable alone true). And the mutations the differential
// tests apply to a formula before comparing the two.
#ifndef QUODREL_TEST_RECOGNITION_ORACLE_H
#define QUODREL_TEST_RECOGNITION_ORACLE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/Instance.h"
#include "recognize/PlainProblem.h"
#include "recognize/PlainRecognition.h"
#include "support/BruteForcePaths.h"
#include "support/Dpll.h"
#include "support/ForeignEncoding.h"
#include "support/GraphEngineRuns.h"

namespace testsupport {

struct ForeignCase {
    Foreign::Graph g;
    Foreign::Settings set;
    Foreign::Formula f;
};

// How a test edits a formula before it is recognized: as written, a clause
// deleted, a literal dropped, a clause of one to three random literals
// added, a literal flipped, two arcs' map variables swapped.
enum class Edit { None, DeleteClause, DropLiteral, AddClause, FlipLiteral, SwapMapVariables };

// Applies `edit` to f at places drawn from rng (a clause, then a literal in
// it; for a swap, two arcs). A formula without clauses, or a clause drawn
// empty, stays as it is.
inline void mutate(Foreign::Formula& f, Edit edit, Foreign::Rng& rng) {
    if (edit == Edit::None) return;
    if (edit == Edit::SwapMapVariables) {
        if (f.arcVar.empty()) return;
        const size_t a = rng.below(f.arcVar.size()), b = rng.below(f.arcVar.size());
        std::swap(f.arcVar[a], f.arcVar[b]);
        return;
    }
    std::vector<std::vector<int>>& cl = f.clauses;
    if (cl.empty()) return;
    std::vector<int>& some = cl[rng.below(cl.size())];
    if (some.empty()) return;
    const size_t at = rng.below(some.size());
    if (edit == Edit::DeleteClause) cl.erase(cl.begin() + static_cast<long>(&some - cl.data()));
    if (edit == Edit::DropLiteral && some.size() > 1) some.erase(some.begin() + static_cast<long>(at));
    if (edit == Edit::FlipLiteral) some[at] = -some[at];
    if (edit == Edit::AddClause) {
        std::vector<int> added;
        for (int k = 0, len = 1 + static_cast<int>(rng.below(3)); k < len; k++) {
            const int x = 1 + static_cast<int>(rng.below(static_cast<uint64_t>(f.nVars)));
            added.push_back(rng.below(2) == 0 ? x : -x);
        }
        cl.push_back(added);
    }
}

// The formula and map as a program would read them.
inline void loadForeign(const ForeignCase& c, Quodrel::Instance& in) {
    std::stringstream cnf, map;
    Foreign::writeCnf(cnf, c.f, "recognition test");
    Foreign::writeMap(map, c.g, c.f, c.set);
    in.load(cnf, map, c.set.allPairs);
}

// The paths of the problem recognition hands the graph engines, or -1 where
// the formula is not recognized; `why` gets recognition's reason.
inline long long recognizedCount(const ForeignCase& c, const Quodrel::RecognitionFaults& faults,
                                 std::string* why = nullptr) {
    Quodrel::Instance in;
    loadForeign(c, in);
    Quodrel::PlainRecognition rec = Quodrel::recognizePlainEncoding(in, faults);
    if (why) *why = rec.why;
    if (!rec.plain) return -1;
    Quodrel::MapGraph mg = Quodrel::mapGraph(in);
    Quodrel::PathProblem p = mg.problem;
    std::string cubeWhy;
    EXPECT_TRUE(Quodrel::applyPlainCube(in, mg.edgeVar, mg.vertexVar, p, cubeWhy)) << cubeWhy;
    p.sideClauses = rec.sideClauses;
    p.sideTables = rec.sideTables;
    p.arcRemoved = rec.arcRemoved;
    if (c.set.allPairs) p.sourceAllowed = rec.sourceAllowed;
    if (rec.maxLen >= 0) p.maxLen = std::min(p.maxLen, rec.maxLen);
    PathQuery q = pathQueryOf(p);
    if (p.allPairs) q.source = q.target = -1, q.sourceAllowed = p.sourceAllowed;
    return static_cast<long long>(bruteForceCount(q).get_si());
}

// The paths the formula admits (see above).
inline long long modelCount(const ForeignCase& c) {
    PathQuery q;
    q.g.nVertices = c.g.n;
    q.g.arcs = c.g.arcs;
    q.source = c.set.allPairs ? -1 : c.set.source;
    q.target = -1;
    q.maxLen = c.f.bound;
    long long models = 0;
    Dpll dpll(c.f.nVars, c.f.clauses);
    bruteForceEach(q, [&](const BrutePath& path) {
        std::vector<int> lits;
        for (int x : c.f.arcVar) lits.push_back(-x);
        for (int a : path.arcs) lits[static_cast<size_t>(a)] = c.f.arcVar[static_cast<size_t>(a)];
        for (size_t v = 0; c.set.allPairs && v < c.f.sourceVar.size(); v++)
            lits.push_back(static_cast<int>(v) == path.source() ? c.f.sourceVar[v] : -c.f.sourceVar[v]);
        models += dpll.extends(lits);
    });
    return models;
}

}  // namespace testsupport

#endif
