// Equivalent-literal merging.
//
// Pairs of variables that occur together in a clause are tested for
// equivalence with the probing solver: x and y are equal when both mixed
// assignments (x, not y) and (not x, y) are refuted, opposite when (x, y) and
// (not x, not y) are. The classes found are kept in an Identifier; afterwards
// every literal is replaced by the literal of the smallest variable of its
// class, and each replaced variable stays tied to its representative by two
// binary clauses.
//
// Soundness for counting: F is equivalent to F[b := r] together with
// (b <-> r) when F implies b <-> r, so the models, and every projected count,
// are unchanged. No variable disappears here; a graph variable is never
// replaced by an auxiliary one, because compaction numbers graph variables
// first and the representative is the smallest variable of its class.
// Auxiliary variables now defined only by their representative are left to
// variable elimination.
//
// Cost: at most four refutation calls per adjacent pair; the adjacency is
// kept as sorted neighbour lists (one entry per pair of variables sharing a
// clause) rather than nVars squared bits.
//
// Traps: units learnt during the tests fix whole classes; a member of such a
// class that is already false, or a conflict while propagating the class,
// proves the formula unsatisfiable, which is recorded rather than ignored
// (a lost contradiction would turn a count of 0 into a positive one).
#include <algorithm>

#include "preprocessor/Identifier.h"
#include "preprocessor/Preprocessor.h"
#include "preprocessor/TestSolver.h"
#include "preprocessor/subsumer.h"

namespace Vantrel {

using Quodrel::ClauseList;
using Quodrel::LitList;
using Sat::Lit;

void Identifier::identify(Lit a, Lit b) {
    int A = classOf[Sat::toInt(a)];
    int B = classOf[Sat::toInt(b)];
    if (A < 0 && B < 0) {
        classOf[Sat::toInt(a)] = classOf[Sat::toInt(b)] = static_cast<int>(classes.size());
        classes.push_back({a, b});
        classOf[Sat::toInt(~a)] = classOf[Sat::toInt(~b)] = static_cast<int>(classes.size());
        classes.push_back({~a, ~b});
        numClasses += 2;
    } else if (A < 0) {
        classes[B].push_back(a);
        classOf[Sat::toInt(a)] = B;
        int nb = classOf[Sat::toInt(~b)];
        classes[nb].push_back(~a);
        classOf[Sat::toInt(~a)] = nb;
    } else if (B < 0) {
        classes[A].push_back(b);
        classOf[Sat::toInt(b)] = A;
        int na = classOf[Sat::toInt(~a)];
        classes[na].push_back(~b);
        classOf[Sat::toInt(~b)] = na;
    } else if (A != B) {
        int nA = classOf[Sat::toInt(~a)];
        int nB = classOf[Sat::toInt(~b)];
        if (Sat::var(classes[A][0]) <= Sat::var(classes[B][0])) {
            MergeEquivClasses(A, B);
            MergeEquivClasses(nA, nB);
        } else {
            MergeEquivClasses(B, A);
            MergeEquivClasses(nB, nA);
        }
    }
}

void Identifier::MergeEquivClasses(int keep, int gone) {
    for (Lit l : classes[gone]) {
        classes[keep].push_back(l);
        classOf[Sat::toInt(l)] = keep;
    }
    classes[gone].clear();
    numClasses--;
}

void Identifier::removeEquivClass(Lit l) {
    if (classOf[Sat::toInt(l)] < 0) return;
    for (Lit x : {l, ~l}) {
        int c = classOf[Sat::toInt(x)];
        if (c < 0) continue;
        for (Lit m : classes[c]) classOf[Sat::toInt(m)] = -1;
        classes[c].clear();
        numClasses--;
    }
}

bool Preprocessor::MergeAdjEquivs() {
    Quodrel::Instance& in = *ins;
    const int n = in.nVars;
    if (!prepareForSolver()) return false;

    Identifier id(n);
    // Adjacency as sorted neighbour lists: the same pairs in the same order
    // as one bit row per variable, without n-squared bits (2.6 GB for the
    // 145,000 variables of a 20x20 grid encoding).
    std::vector<std::vector<int>> adjacent(n);
    for (const ClauseList* list : {&in.clauses, &in.learnts})
        for (const LitList& c : *list)
            for (size_t i = 0; i < c.size(); i++)
                for (size_t j = i + 1; j < c.size(); j++) {
                    int v = Sat::var(c[i]), w = Sat::var(c[j]);
                    if (v == w) continue;
                    adjacent[std::min(v, w)].push_back(std::max(v, w));
                }
    for (std::vector<int>& row : adjacent) {
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
    }

    {
        TestSolver solver(n, in.clauses, in.learnts, in.units);
        bool consistent = solver.okay();
        for (int a = 0; a < n && consistent; a++) {
            for (size_t k = 0; k < adjacent[a].size() && consistent; k++) {
                const int b = adjacent[a][k];
                if (solver.value(a) != Sat::LUndef) break;
                if (solver.value(b) != Sat::LUndef) continue;
                const int before = solver.trail.size();
                Lit pa = Sat::makeLit(a), pb = Sat::makeLit(b);
                if (solver.falsifiedBy(pa, pb) && solver.falsifiedBy(~pa, ~pb))
                    id.identify(pa, ~pb);
                else if (solver.falsifiedBy(pa, ~pb) && solver.falsifiedBy(~pa, pb))
                    id.identify(pa, pb);
                if (solver.trail.size() == before) continue;
                for (int t = before; t < solver.trail.size() && consistent; t++) {
                    Lit l = solver.trail[t];
                    int c = id.classOf[Sat::toInt(l)];
                    if (c >= 0) {
                        for (Lit m : id.classes[c]) {
                            if (solver.value(m) == Sat::LUndef)
                                solver.uncheckedEnqueue(m);
                            else if (solver.value(m) == Sat::LFalse)
                                consistent = false;
                        }
                        if (consistent && solver.propagate() != Sat::CRefUndef) consistent = false;
                    }
                    id.removeEquivClass(l);
                }
                for (int t = before; t < solver.trail.size(); t++) in.units.push_back(solver.trail[t]);
            }
        }
        if (!consistent) {
            in.unsat = true;
            return false;
        }
        if (!settled(solver)) return false;
    }

    // A class holding a literal and its negation proves x <-> not x.
    for (int v = 0; v < n; v++) {
        int c = id.classOf[Sat::toInt(Sat::makeLit(v))];
        if (c >= 0 && c == id.classOf[Sat::toInt(Sat::makeLit(v, true))]) {
            in.unsat = true;
            return false;
        }
    }

    bool rewritten = false;
    if (id.numClasses > 0) {
        // Each literal goes to the literal of the smallest variable of its
        // class (classes pair up with their negations, so one pass over the
        // positive literals fixes both).
        std::vector<Lit> litMap(2 * static_cast<size_t>(n));
        ClauseList equivalences;
        for (int v = 0; v < n; v++) {
            Lit a = Sat::makeLit(v);
            litMap[Sat::toInt(a)] = a;
            litMap[Sat::toInt(~a)] = ~a;
            int c = id.classOf[Sat::toInt(a)];
            if (c < 0) continue;
            Lit r = id.classes[c][0];
            for (Lit m : id.classes[c])
                if (Sat::var(m) < Sat::var(r)) r = m;
            if (r == a) continue;
            litMap[Sat::toInt(a)] = r;
            litMap[Sat::toInt(~a)] = ~r;
            equivalences.push_back({~r, a});
            equivalences.push_back({r, ~a});
        }
        RewriteClauses(in.clauses, litMap);
        RewriteClauses(in.learnts, litMap);
        for (LitList& c : equivalences) {
            std::sort(c.begin(), c.end());
            in.clauses.push_back(std::move(c));
        }
        rewritten = true;
    }

    if (!in.units.empty()) {
        if (!prepareForSolver()) return false;
        TestSolver solver(in.nVars, in.clauses, in.learnts, in.units);
        if (!settled(solver)) return false;
        Compact(solver.assignment);
        kit::SortAndDedup(in.clauses);
        kit::SortAndDedup(in.learnts);
        if (in.unsat) return false;
        Subsume();
    } else if (rewritten) {
        Subsume();
    }
    if (verb >= 1) logLine("EquivEl");
    return true;
}

}  // namespace Vantrel
