// Variable elimination by resolution.
//
// An auxiliary variable v (not tied to the graph) is removed by replacing
// all clauses that contain it with their non-tautological resolvents on v.
// A variable that occurs in one polarity only is fixed to that polarity
// instead. Candidates are variables whose neighbourhood in the primal graph
// is a clique and that occur at most 4 times in one polarity (eliminating
// them adds no edge to the primal graph and few resolvents), and, with
// "ve_more", variables whose elimination cannot increase the clause count.
//
// Soundness for counting: the resolvents on v are equivalent to "there is a
// value of v satisfying the clauses", so models of the new formula are the
// old models with v forgotten. The count is projected onto the graph
// variables, which are never candidates (compaction numbers them
// 0..nPVars-1), so it is unchanged. Fixing a pure literal loses no
// projected model either. Learnt clauses that mention an eliminated variable
// are dropped; the others stay implied.
//
// Cost: occurrence lists make each candidate cost its own clauses and
// resolvents; the primal graph is rebuilt per round (nVars squared bits).
// The clause count is watched before every candidate and after every round,
// so elimination cannot grow the formula for long.
//
// Traps: units found here (pure literals, one-literal resolvents) are not
// applied to the clauses until the round ends, so a variable fixed by such a
// unit must not be eliminated in the same round: resolving it away (or
// fixing it as pure the other way) would drop or contradict the unit. An
// empty resolvent proves unsatisfiability and is recorded before the
// compaction of the round.
#include <algorithm>

#include "preprocessor/Preprocessor.h"
#include "preprocessor/TestSolver.h"
#include "preprocessor/graph.h"
#include "preprocessor/subsumer.h"

namespace Vantrel {

using Quodrel::ClauseList;
using Quodrel::LitList;
using Sat::Lit;

void Preprocessor::pickVars(std::vector<int>& candidates) {
    candidates.clear();
    std::vector<int> occurrences;
    Graph g(ins->nVars, ins->clauses, ins->learnts, occurrences);
    for (int v = ins->nPVars; v < ins->nVars; v++) {
        long long p = occurrences[2 * v], q = occurrences[2 * v + 1];
        if (g.isClique(g.adj[v]) && std::min(p, q) <= 4)
            candidates.push_back(v);
        else if (veMore && p * q <= p + q)
            candidates.push_back(v);
    }
}

namespace {

// Resolvent of two clause remainders sorted by variable; false when it is a
// tautology.
bool resolve(const LitList& p, const LitList& n, LitList& out) {
    out.clear();
    size_t i = 0, j = 0;
    while (i < p.size() && j < n.size()) {
        int vp = Sat::var(p[i]), vn = Sat::var(n[j]);
        if (vp < vn) {
            out.push_back(p[i++]);
        } else if (vn < vp) {
            out.push_back(n[j++]);
        } else {
            if (p[i] != n[j]) return false;
            out.push_back(p[i]);
            i++;
            j++;
        }
    }
    while (i < p.size()) out.push_back(p[i++]);
    while (j < n.size()) out.push_back(n[j++]);
    return true;
}

}  // namespace

int Preprocessor::ElimVars(const std::vector<int>& candidates) {
    Quodrel::Instance& in = *ins;
    ClauseList& cls = in.clauses;
    const int n = in.nVars;
    std::vector<int> eliminated(n, 0);

    // Removed clauses are marked and swept at the end; the list order is
    // normalised by the caller, so only the set of clauses matters here.
    std::vector<char> removed(cls.size(), 0);
    std::vector<std::vector<int>> occurs(n);
    for (size_t i = 0; i < cls.size(); i++)
        for (Lit l : cls[i]) occurs[Sat::var(l)].push_back(static_cast<int>(i));
    const size_t c0 = cls.size();
    size_t live = c0;

    // A variable fixed by a unit of this call keeps its clauses: resolving
    // it away would lose the unit's effect on them, and fixing it as pure
    // could contradict the unit.
    std::vector<char> fixed(n, 0);
    for (Lit l : in.units) fixed[Sat::var(l)] = 1;
    auto addUnit = [&](Lit l) {
        in.units.push_back(l);
        fixed[Sat::var(l)] = 1;
    };

    ClauseList positive, negative;
    LitList resolvent;
    int processed = 0;
    for (int v : candidates) {
        if (live > c0) break;
        processed++;
        if (fixed[v]) continue;
        positive.clear();
        negative.clear();
        for (int ci : occurs[v]) {
            if (removed[ci]) continue;
            LitList rest;
            bool pos = false;
            for (Lit l : cls[ci]) {
                if (Sat::var(l) == v)
                    pos = !Sat::sign(l);
                else
                    rest.push_back(l);
            }
            (pos ? positive : negative).push_back(std::move(rest));
            removed[ci] = 1;
            live--;
        }
        occurs[v].clear();
        if (negative.empty()) {
            addUnit(Sat::makeLit(v));
        } else if (positive.empty()) {
            addUnit(Sat::makeLit(v, true));
        } else {
            for (const LitList& p : positive)
                for (const LitList& q : negative) {
                    if (!resolve(p, q, resolvent)) continue;
                    if (resolvent.size() == 1) {
                        addUnit(resolvent[0]);
                        continue;
                    }
                    if (resolvent.empty()) in.unsat = true;
                    int ci = static_cast<int>(cls.size());
                    cls.push_back(resolvent);
                    removed.push_back(0);
                    live++;
                    for (Lit l : resolvent) occurs[Sat::var(l)].push_back(ci);
                }
            eliminated[v] = 1;
        }
    }

    size_t out = 0;
    for (size_t i = 0; i < cls.size(); i++) {
        if (removed[i]) continue;
        if (out != i) cls[out] = std::move(cls[i]);
        out++;
    }
    cls.resize(out);

    ClauseList& lrn = in.learnts;
    for (int i = static_cast<int>(lrn.size()) - 1; i >= 0; i--) {
        bool mentions = false;
        for (Lit l : lrn[i])
            if (eliminated[Sat::var(l)]) mentions = true;
        if (!mentions) continue;
        if (i + 1 != static_cast<int>(lrn.size())) lrn[i] = std::move(lrn.back());
        lrn.pop_back();
    }
    return processed;
}

bool Preprocessor::VariableEliminate(bool definability) {
    Quodrel::Instance& in = *ins;
    const int reps = definability ? dveReps : veReps;
    const char* tag = definability ? "DefVE" : "VE";
    const size_t c1 = in.clauses.size();
    if (reps > 0) {
        std::vector<int> candidates;
        for (int iteration = 0;;) {
            pickVars(candidates);
            if (candidates.empty()) break;
            int k = ElimVars(candidates);
            if (in.unsat) return false;

            Sat::vec<Sat::lbool> values;
            if (!in.units.empty()) {
                if (!prepareForSolver()) return false;
                TestSolver solver(in.nVars, in.clauses, in.learnts, in.units);
                if (!settled(solver)) return false;
                solver.assignment.copyTo(values);
            } else {
                values.growTo(in.nVars, Sat::LUndef);
            }
            candidates.resize(k);
            for (int v : candidates)
                if (values[v] == Sat::LUndef) values[v] = Sat::LTrue;
            Compact(values);
            if (in.unsat) return false;
            Subsume();

            iteration++;
            if (iteration % 1000 == 0 && verb >= 1) logLine(tag);
            if (in.clauses.size() > c1) break;
            if (iteration == reps) break;
            candidates.clear();
        }
    }
    if (verb >= 1) logLine(tag);
    return true;
}

}  // namespace Vantrel
