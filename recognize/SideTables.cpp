// See recognize/SideTables.h.
#include "recognize/SideTables.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "solver/Solver.h"

namespace Quodrel {

namespace {

// Rows times clauses of one component's tabulation, at most: the SAT calls
// on small components take microseconds each, so this bounds the reading
// to well under a second.
constexpr long long kMaxTableWork = 1ll << 26;

struct Bounds {
    std::vector<int> up, down;
    bool hasDown = false;
};

// A clause over arcs and auxiliaries: arcs as +-(arc + 1), auxiliaries as
// +-(index + 1).
struct Split {
    std::vector<int> arcs, auxs;
};

int findRoot(std::vector<int>& parent, int x) {
    while (parent[static_cast<size_t>(x)] != x) {
        parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
        x = parent[static_cast<size_t>(x)];
    }
    return x;
}

void sortUnique(std::vector<int>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A single down clause, over the same arcs as the up set if there is one,
// bounds x from above; any other stays a clause of the component. Marks in
// isBound the clauses that are bounds.
void readBounds(const std::vector<Split>& split, const std::map<int, std::vector<size_t>>& downs,
                std::map<int, Bounds>& bounds, std::vector<char>& isBound) {
    for (auto& [i, b] : bounds) sortUnique(b.up);
    for (size_t k = 0; k < split.size(); k++) {
        const Split& sp = split[k];
        if (sp.arcs.size() == 1 && sp.auxs.size() == 1 && sp.auxs[0] > 0 && sp.arcs[0] < 0) isBound[k] = 1;
    }
    for (const auto& [i, list] : downs) {
        if (list.size() != 1) continue;
        std::vector<int> down;
        for (int l : split[list[0]].arcs) down.push_back(l - 1);
        sortUnique(down);
        Bounds& b = bounds[i];
        if (!b.up.empty() && b.up != down) continue;
        b.down = down;
        b.hasDown = true;
        isBound[list[0]] = 1;
    }
}

// Tabulates one component: its clauses `list` (of `inner`) over its signal
// variables `sig`, into a table in `tables` unless it admits every path.
// False, with why, past the limits.
bool tabulate(const std::vector<int>& sig, const std::vector<int>& list, const std::vector<std::vector<int>>& inner,
              std::map<int, Bounds>& bounds, std::vector<SideTable>& tables, std::string& why) {
    const int m = static_cast<int>(sig.size());
    if (m > kMaxSignals) {
        why = "a side constraint through auxiliaries ties " + std::to_string(m) + " signals (at most " +
              std::to_string(kMaxSignals) + " are read)";
        return false;
    }
    const size_t rows = size_t{1} << m;
    if (static_cast<long long>(rows) * static_cast<long long>(list.size()) > kMaxTableWork) {
        why = "a side constraint through auxiliaries is too large to tabulate";
        return false;
    }
    // The component's clauses in a solver of their own.
    Sat::Solver solver;
    std::map<int, Sat::Var> solverVar;
    auto lit = [&](int l) {
        auto it = solverVar.find(std::abs(l) - 1);
        if (it == solverVar.end()) it = solverVar.emplace(std::abs(l) - 1, solver.newVar()).first;
        return Sat::makeLit(it->second, l < 0);
    };
    for (int i : sig) lit(i + 1);
    Sat::vec<Sat::Lit> ps;
    bool ok = true;
    for (int k : list) {
        ps.clear();
        for (int l : inner[static_cast<size_t>(k)]) ps.push(lit(l));
        ok = ok && solver.addClause_(ps);
    }
    // f: may the component's clauses hold with the signal variables set so?
    std::vector<char> allow(rows, 0);
    for (size_t row = 0; ok && row < rows; row++) {
        solver.assumptions.clear();
        for (int b = 0; b < m; b++)
            solver.assumptions.push(
                lit(((row >> b) & 1) ? sig[static_cast<size_t>(b)] + 1 : -(sig[static_cast<size_t>(b)] + 1)));
        allow[row] = solver.solve_() == Sat::LTrue;
    }
    // From the signal variables to the signals: a variable bounded from
    // below may be true with its signal false, one bounded from above
    // false with its signal true.
    for (int b = 0; b < m; b++) {
        const Bounds& bd = bounds[sig[static_cast<size_t>(b)]];
        const bool up = !bd.up.empty(), down = bd.hasDown;
        if (up && down) continue;
        const size_t bit = size_t{1} << b;
        for (size_t row = 0; row < rows; row++) {
            if (row & bit) continue;
            const char lo = allow[row], hi = allow[row | bit];
            if (up) allow[row] = lo | hi;
            if (down) allow[row | bit] = lo | hi;
        }
    }
    if (std::all_of(allow.begin(), allow.end(), [](char c) { return c != 0; })) return true;
    SideTable t;
    for (int i : sig) {
        const Bounds& bd = bounds[i];
        t.signals.push_back(bd.up.empty() ? bd.down : bd.up);
    }
    t.allow.swap(allow);
    tables.push_back(std::move(t));
    return true;
}

}  // namespace

bool readSideTables(const std::vector<std::vector<int>>& clauses, const std::map<int, int>& arcOf,
                    const std::function<bool(int)>& reserved, std::vector<SideTable>& tables, std::string& why) {
    tables.clear();
    std::map<int, int> auxIndex;  // 0-based variable -> auxiliary index
    int nAux = 0;
    auto aux = [&](int x) { return auxIndex.emplace(x, nAux).second ? nAux++ : auxIndex[x]; };
    std::vector<Split> split(clauses.size());
    std::map<int, Bounds> bounds;              // by auxiliary index
    std::map<int, std::vector<size_t>> downs;  // by auxiliary index: its candidate down clauses
    for (size_t k = 0; k < clauses.size(); k++) {
        Split& sp = split[k];
        for (int l : clauses[k]) {
            const int x = std::abs(l) - 1;
            auto a = arcOf.find(x);
            if (a != arcOf.end()) {
                sp.arcs.push_back(l > 0 ? a->second + 1 : -(a->second + 1));
                continue;
            }
            if (reserved(x)) {
                why = "side clauses use variable " + std::to_string(x + 1) +
                      ", which is neither an arc nor an auxiliary of their own";
                return false;
            }
            const int i = aux(x);
            sp.auxs.push_back(l > 0 ? i + 1 : -(i + 1));
        }
        if (sp.arcs.empty() || sp.auxs.size() != 1) continue;
        const int y = sp.auxs[0];
        bool allPositive = true;
        for (int l : sp.arcs) allPositive = allPositive && l > 0;
        if (y > 0 && sp.arcs.size() == 1 && sp.arcs[0] < 0) bounds[y - 1].up.push_back(-sp.arcs[0] - 1);  // x >= a
        if (y < 0 && allPositive) downs[-y - 1].push_back(k);  // x <= a1 | ... | ak
    }
    std::vector<char> isBound(clauses.size(), 0);
    readBounds(split, downs, bounds, isBound);
    // The other clauses over auxiliaries only: an arc in one of them is
    // replaced by a proxy auxiliary z = a (up and down set {a}).
    std::map<int, int> proxyOf;  // arc -> auxiliary index
    std::vector<std::vector<int>> inner;
    for (size_t k = 0; k < clauses.size(); k++) {
        if (isBound[k]) continue;
        std::vector<int> c = split[k].auxs;
        for (int l : split[k].arcs) {
            const int arc = std::abs(l) - 1;
            auto it = proxyOf.find(arc);
            if (it == proxyOf.end()) {
                it = proxyOf.emplace(arc, nAux++).first;
                Bounds& b = bounds[it->second];
                b.up = b.down = {arc};
                b.hasDown = true;
            }
            c.push_back(l > 0 ? it->second + 1 : -(it->second + 1));
        }
        inner.push_back(c);
    }

    // Components of the auxiliaries through those clauses.
    std::vector<int> parent(static_cast<size_t>(nAux));
    std::iota(parent.begin(), parent.end(), 0);
    for (const std::vector<int>& c : inner)
        for (size_t k = 1; k < c.size(); k++) {
            const int r1 = findRoot(parent, std::abs(c[0]) - 1), r2 = findRoot(parent, std::abs(c[k]) - 1);
            if (r1 != r2) parent[static_cast<size_t>(r1)] = r2;
        }
    std::map<int, std::vector<int>> clausesOf, signalsOf;  // by root: clause indices, signal auxiliaries
    for (size_t k = 0; k < inner.size(); k++)
        clausesOf[findRoot(parent, std::abs(inner[k][0]) - 1)].push_back(static_cast<int>(k));
    for (const auto& [i, b] : bounds)
        if (!b.up.empty() || b.hasDown) signalsOf[findRoot(parent, i)].push_back(i);

    for (const auto& [root, list] : clausesOf) {
        std::vector<int> sig;
        auto s = signalsOf.find(root);
        if (s != signalsOf.end()) sig = s->second;
        if (!tabulate(sig, list, inner, bounds, tables, why)) return false;
    }
    return true;
}

}  // namespace Quodrel
