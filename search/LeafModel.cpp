// The exact leaf test; the method and its soundness are described in
// search/LeafModel.h.
#include "search/LeafModel.h"

#include <algorithm>

#include "solver/Solver.h"

namespace Quodrel {

using namespace Sat;

void LeafModel::build(const Instance& in, int n) {
    nVars = n;
    graph.assign(static_cast<size_t>(n), 0);
    graphVars.clear();
    for (int x = 0; x < n && x < static_cast<int>(in.isGraphVar.size()); x++)
        if (in.isGraphVar[static_cast<size_t>(x)]) graph[static_cast<size_t>(x)] = 1, graphVars.push_back(x);
    lits.clear();
    start.assign(1, 0);
    negOcc.assign(static_cast<size_t>(n), std::vector<int>());
    noNegative.clear();
    auto add = [&](const LitList& c) {
        int id = static_cast<int>(start.size()) - 1;
        bool negative = false;
        for (Lit p : c) {
            lits.push_back(toInt(p));
            Var x = var(p);
            if (x < n && graph[static_cast<size_t>(x)] && sign(p)) {
                std::vector<int>& occ = negOcc[static_cast<size_t>(x)];
                if (occ.empty() || occ.back() != id) occ.push_back(id);
                negative = true;
            }
        }
        start.push_back(static_cast<int>(lits.size()));
        if (!negative) noNegative.push_back(id);
    };
    for (const LitList& c : in.clauses) add(c);
    for (Lit p : in.units) add(LitList{p});
    onPath.assign(static_cast<size_t>(n), 0);
    clauseSeen.assign(start.size(), 0);
    witness.assign(start.begin(), start.end() - 1);
    epoch = 0;
    lastModel.assign(static_cast<size_t>(n), -1);
    localOf.assign(static_cast<size_t>(n), -1);
}

// A literal's value at the leaf: 1 true, 0 false, 2 over an auxiliary the
// search left unassigned. Graph variables take the path's values, assigned
// auxiliaries the search's.
int LeafModel::leafValue(int code, const lbool* assign) const {
    const size_t x = static_cast<size_t>(code >> 1);
    const bool neg = code & 1;
    if (graph[x]) return (onPath[x] == epoch) != neg;
    const uint8_t a = assign[x].raw();
    if (a & 2) return 2;
    return (a == 0) != neg;
}

// Is clause c without a true literal under the path's assignment and the
// search's auxiliary values? Its unassigned auxiliary literals then join the
// residual formula; `failed` is set when it has none.
bool LeafModel::candidateOpen(int c, const lbool* assign, bool& failed) {
    size_t mark = residual.size();
    for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++) {
        const int code = lits[static_cast<size_t>(i)];
        const int v = leafValue(code, assign);
        if (v == 1) {
            residual.resize(mark);
            return false;
        }
        if (v == 2) residual.push_back(code);
    }
    if (residual.size() == mark) {
        failed = true;
        return true;
    }
    residualStart.push_back(static_cast<int>(residual.size()));
    return true;
}

// Is clause c true at the leaf with the unassigned auxiliaries taken from
// the last model found? The literal found true is remembered and tried first
// next time.
bool LeafModel::trueUnderLast(int c, const lbool* assign) {
    const size_t e = static_cast<size_t>(start[static_cast<size_t>(c) + 1]);
    auto isTrue = [&](int code) {
        const int v = leafValue(code, assign);
        if (v != 2) return v == 1;
        const signed char m = lastModel[static_cast<size_t>(code >> 1)];
        return m >= 0 && (m == 1) != (code & 1);
    };
    int& w = witness[static_cast<size_t>(c)];
    if (static_cast<size_t>(w) < e && isTrue(lits[static_cast<size_t>(w)])) return true;
    for (size_t i = static_cast<size_t>(start[static_cast<size_t>(c)]); i < e; i++)
        if (isTrue(lits[i])) {
            w = static_cast<int>(i);
            return true;
        }
    return false;
}

bool LeafModel::hasModel(const lbool* assign, const int* pathVars, int nPath) {
    if (++epoch == 0) {
        std::fill(onPath.begin(), onPath.end(), 0);
        std::fill(clauseSeen.begin(), clauseSeen.end(), 0);
        epoch = 1;
    }
    for (int i = 0; i < nPath; i++) {
        int x = pathVars[i];
        if (x < 0 || x >= nVars) continue;
        onPath[static_cast<size_t>(x)] = epoch;
        if (assign[x] == LFalse) return false;
    }
    // 1. No graph variable off the path may be true.
    for (int x : graphVars)
        if (assign[x] == LTrue && onPath[static_cast<size_t>(x)] != epoch) return false;

    // 2. Most leaves are models under the search's values with the
    // auxiliaries it left open taken from the last model found: try that
    // first, one remembered literal per candidate clause. Where it fails,
    // some candidate is false there: it has no true literal under the
    // path's and the search's values, and none of its open auxiliaries is
    // true in the last model, so the solver core decides.
    {
        bool all = true;
        for (int i = 0; i < nPath && all; i++) {
            int x = pathVars[i];
            if (x < 0 || x >= nVars || !graph[static_cast<size_t>(x)]) continue;
            for (int c : negOcc[static_cast<size_t>(x)])
                if (!trueUnderLast(c, assign)) {
                    all = false;
                    break;
                }
        }
        for (size_t k = 0; k < noNegative.size() && all; k++) all = trueUnderLast(noNegative[k], assign);
        if (all) return true;
    }

    // 3. The candidates that stay open: their unassigned auxiliary literals.
    residual.clear();
    residualStart.assign(1, 0);
    bool failed = false;
    auto visit = [&](int c) {
        if (clauseSeen[static_cast<size_t>(c)] == epoch) return;
        clauseSeen[static_cast<size_t>(c)] = epoch;
        candidateOpen(c, assign, failed);
    };
    for (int i = 0; i < nPath && !failed; i++) {
        int x = pathVars[i];
        if (x < 0 || x >= nVars || !graph[static_cast<size_t>(x)]) continue;
        for (int c : negOcc[static_cast<size_t>(x)]) {
            visit(c);
            if (failed) return false;
        }
    }
    for (int c : noNegative) {
        visit(c);
        if (failed) return false;
    }
    // 4. The solver core on the open candidates (step 2 failed, so at least
    // one is open).
    return solveResidual();
}

bool LeafModel::solveResidual() {
    satCalls++;
    Solver s;
    s.verbosity = 0;
    std::vector<int> used;
    vec<Lit> clause;
    for (size_t k = 0; k + 1 < residualStart.size(); k++) {
        clause.clear();
        for (int i = residualStart[k]; i < residualStart[k + 1]; i++) {
            int code = residual[static_cast<size_t>(i)];
            int x = code >> 1;
            int& local = localOf[static_cast<size_t>(x)];
            if (local < 0) {
                local = s.newVar();
                used.push_back(x);
            }
            clause.push(makeLit(local, code & 1));
        }
        if (!s.addClause_(clause)) break;
    }
    bool sat = s.okay() && s.solve_() == LTrue;
    for (int x : used) {
        int& local = localOf[static_cast<size_t>(x)];
        if (sat) lastModel[static_cast<size_t>(x)] = s.model[local] == LTrue ? 1 : 0;
        local = -1;
    }
    return sat;
}

}  // namespace Quodrel
