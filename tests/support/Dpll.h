// A small DPLL over DIMACS clauses for the tests: the assignments of a set
// of variables that extend to a model, and whether given literals do. Unit
// propagation by scanning every clause, then a branch on the first open
// variable; meant for formulas of a few hundred variables whose answers the
// tests want independent of the solver core.
#ifndef QUODREL_TEST_DPLL_H
#define QUODREL_TEST_DPLL_H

#include <cstdlib>
#include <vector>

namespace testsupport {

class Dpll {
public:
    Dpll(int nVars, const std::vector<std::vector<int>>& clauses) : cls(clauses), val(nVars + 1, 0) {}

    // Calls back with every assignment of `proj` that extends to a model.
    template <class F>
    void enumerate(const std::vector<int>& proj, F&& visit) {
        walk(proj, 0, visit);
    }

    // Does some model make every one of `lits` (DIMACS literals) true?
    bool extends(const std::vector<int>& lits) {
        const size_t mark = trail.size();
        bool ok = true;
        for (int l : lits) {
            if (value(l) < 0) ok = false;
            if (!ok) break;
            if (value(l) == 0) assign(l);
        }
        ok = ok && satisfiable();
        undo(mark);
        return ok;
    }

private:
    const std::vector<std::vector<int>>& cls;
    std::vector<signed char> val;  // 1 true, -1 false, 0 unassigned
    std::vector<int> trail;

    int value(int lit) const { return lit > 0 ? val[lit] : -val[-lit]; }
    void assign(int lit) {
        val[std::abs(lit)] = lit > 0 ? 1 : -1;
        trail.push_back(std::abs(lit));
    }
    void undo(size_t to) {
        while (trail.size() > to) val[trail.back()] = 0, trail.pop_back();
    }
    bool propagate() {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& c : cls) {
                int open = 0, last = 0;
                bool sat = false;
                for (int l : c) {
                    int v = value(l);
                    if (v > 0) {
                        sat = true;
                        break;
                    }
                    if (v == 0) open++, last = l;
                }
                if (sat) continue;
                if (open == 0) return false;
                if (open == 1) assign(last), changed = true;
            }
        }
        return true;
    }
    bool satisfiable() {
        size_t mark = trail.size();
        bool ok = false;
        if (propagate()) {
            int x = 0;
            for (size_t v = 1; v < val.size() && x == 0; v++)
                if (val[v] == 0) x = static_cast<int>(v);
            if (x == 0) {
                ok = true;
            } else {
                size_t before = trail.size();
                assign(x);
                ok = satisfiable();
                undo(before);
                if (!ok) {
                    assign(-x);
                    ok = satisfiable();
                    undo(before);
                }
            }
        }
        undo(mark);
        return ok;
    }
    template <class F>
    void walk(const std::vector<int>& proj, size_t i, F& visit) {
        size_t mark = trail.size();
        if (!propagate()) return undo(mark);
        if (i == proj.size()) {
            std::vector<signed char> fixed;
            for (int x : proj) fixed.push_back(val[x]);
            if (satisfiable()) visit(fixed);
            return undo(mark);
        }
        int x = proj[i];
        if (val[x] != 0) {
            walk(proj, i + 1, visit);
            return undo(mark);
        }
        for (int sign : {1, -1}) {
            size_t before = trail.size();
            assign(sign * x);
            walk(proj, i + 1, visit);
            undo(before);
        }
        undo(mark);
    }
};


}  // namespace testsupport

#endif
