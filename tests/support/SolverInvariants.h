// Structural checks of a Sat::Solver's state, shared by the solver tests:
// watch lists, reasons and clause references.
#ifndef QUODREL_TEST_SOLVER_INVARIANTS_H
#define QUODREL_TEST_SOLVER_INVARIANTS_H

#include <map>
#include <string>

#include "solver/Solver.h"

namespace testsupport {

// Every live clause is watched exactly by ~c[0] and ~c[1] in the right list
// set, and no watcher refers to anything else. Returns "" when all holds.
inline std::string checkWatches(Sat::Solver& S) {
    std::map<Sat::CRef, int> expected;  // clause -> number of watchers
    auto note = [&](const Sat::vec<Sat::CRef>& cs) {
        for (int i = 0; i < cs.size(); i++) expected[cs[i]] = 0;
    };
    note(S.clauses);
    note(S.learnts);
    for (int l = 0; l < 2 * S.nVars(); l++) {
        Sat::Lit p = Sat::toLit(l);
        for (int bin = 0; bin < 2; bin++) {
            Sat::vec<Sat::Solver::Watcher>& ws = bin ? S.binWatches[p] : S.longWatches[p];
            for (int k = 0; k < ws.size(); k++) {
                Sat::CRef cr = ws[k].cref;
                const Sat::Clause& c = S.arena[cr];
                if (c.mark() == 1) continue;  // lazily deleted, dropped by the next clean
                auto it = expected.find(cr);
                if (it == expected.end()) return "watcher of a clause not in any list";
                if ((c.size() == 2) != (bin == 1)) return "clause in the wrong watch-list set";
                if (c[0] != ~p && c[1] != ~p) return "watcher in the list of an unwatched literal";
                if (bin && ws[k].blocker != (c[0] == ~p ? c[1] : c[0])) return "binary blocker is not the other literal";
                it->second++;
            }
        }
    }
    for (auto& e : expected)
        if (e.second != 2) return "clause with " + std::to_string(e.second) + " watchers";
    return "";
}

// After complete propagation without conflict: every clause is satisfied or
// has two watched literals that are not false.
inline std::string checkPropagated(Sat::Solver& S) {
    auto check = [&](const Sat::vec<Sat::CRef>& cs) -> std::string {
        for (int i = 0; i < cs.size(); i++) {
            const Sat::Clause& c = S.arena[cs[i]];
            bool sat = false;
            for (int k = 0; k < c.size(); k++) sat |= S.value(c[k]) == Sat::LTrue;
            if (sat) continue;
            if (S.value(c[0]) == Sat::LFalse || S.value(c[1]) == Sat::LFalse) return "unsatisfied clause with a false watch";
        }
        return "";
    };
    std::string e = check(S.clauses);
    return e.empty() ? check(S.learnts) : e;
}

// Every assigned non-decision literal's reason is a live clause that implies it.
inline std::string checkReasons(Sat::Solver& S) {
    for (int i = 0; i < S.trail.size(); i++) {
        Sat::Lit p = S.trail[i];
        Sat::CRef r = S.reason(Sat::var(p));
        if (r == Sat::CRefUndef) continue;
        if (r >= S.arena.size()) return "reason outside the arena";
        const Sat::Clause& c = S.arena[r];
        if (c.mark() != 0) return "reason is a deleted clause";
        if (c[0] != p && !(c.size() == 2 && c[1] == p)) return "reason does not imply its literal";
        for (int k = 0; k < c.size(); k++)
            if (c[k] != p && S.value(c[k]) != Sat::LFalse) return "reason has a non-false other literal";
    }
    return "";
}

}  // namespace testsupport

#endif
