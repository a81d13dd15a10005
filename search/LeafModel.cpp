// The exact leaf test; the method and its soundness are described in
// search/LeafModel.h.
#include "search/LeafModel.h"

#include <algorithm>

#include "solver/Solver.h"

namespace Quodrel {

using namespace Sat;

LeafModel::LeafModel() = default;
LeafModel::~LeafModel() = default;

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
    core.reset();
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

// Does clause c fail at the leaf whatever the open auxiliaries are: no true
// literal under the path's assignment and the search's auxiliary values, and
// no literal over an auxiliary the search left unassigned?
bool LeafModel::candidateFails(int c, const lbool* assign) const {
    for (int i = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1]; i < e; i++)
        if (leafValue(lits[static_cast<size_t>(i)], assign) != 0) return false;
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

    // 3. A candidate false whatever the open auxiliaries are settles it.
    auto fails = [&](int c) {
        if (clauseSeen[static_cast<size_t>(c)] == epoch) return false;
        clauseSeen[static_cast<size_t>(c)] = epoch;
        return candidateFails(c, assign);
    };
    for (int i = 0; i < nPath; i++) {
        int x = pathVars[i];
        if (x < 0 || x >= nVars || !graph[static_cast<size_t>(x)]) continue;
        for (int c : negOcc[static_cast<size_t>(x)])
            if (fails(c)) return false;
    }
    for (int c : noNegative)
        if (fails(c)) return false;
    // 4. The solver core with the leaf's graph values and the search's
    // auxiliary values assumed.
    return solveWithPath(assign);
}

void LeafModel::buildCore() {
    core = std::make_unique<Solver>();
    core->verbosity = 0;
    for (int x = 0; x < nVars; x++) core->newVar();
    vec<Lit> clause;
    for (size_t c = 0; c + 1 < start.size(); c++) {
        clause.clear();
        for (int i = start[c]; i < start[c + 1]; i++) clause.push(toLit(lits[static_cast<size_t>(i)]));
        if (!core->addClause_(clause)) break;
    }
}

bool LeafModel::solveWithPath(const lbool* assign) {
    satCalls++;
    if (!core) buildCore();
    if (!core->okay()) return false;
    vec<Lit>& as = core->assumptions;
    as.clear();
    for (int x : graphVars)
        if (onPath[static_cast<size_t>(x)] == epoch) as.push(makeLit(x, false));
    for (int x : graphVars)
        if (onPath[static_cast<size_t>(x)] != epoch) as.push(makeLit(x, true));
    if (coreDropsAnAssumption && as.size() > 0) as.pop();
    for (int x = 0; x < nVars; x++) {
        const uint8_t a = assign[x].raw();
        if (!graph[static_cast<size_t>(x)] && !(a & 2)) as.push(makeLit(x, a != 0));
    }
    const bool sat = core->solve_() == LTrue;
    as.clear();
    if (sat)
        for (int x = 0; x < nVars; x++)
            if (!graph[static_cast<size_t>(x)]) lastModel[static_cast<size_t>(x)] = core->model[x] == LTrue ? 1 : 0;
    return sat;
}

}  // namespace Quodrel
