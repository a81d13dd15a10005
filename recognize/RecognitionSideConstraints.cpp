// Side constraints through auxiliaries of their own (tables over arc
// signals) and sequential counters over arcs (recognize/Recognizer.h).
#include "recognize/Recognizer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "recognize/SideTables.h"

namespace Quodrel {
namespace recognition {

// Finds the side constraints through auxiliaries of their own: the clauses
// over auxiliaries alone (or constants) in which every auxiliary is either
// shown equal to "v is on P" for some v, or appears in such clauses only.
// The second kind ("own") are then quantified away in a table; they need no
// meaning. An auxiliary is a candidate for the first kind when the arcs
// that propagate it true include every arc into v (for the source, every
// arc out of it); a candidate that such a clause uses and the formula does
// not tie to v becomes a possible own auxiliary, and the search repeats.
bool Recognizer::findTableConstraints() {
    const size_t A = auxVars.size();
    tied.assign(A, -1);
    ownAux.assign(A, 0);
    tableClause.assign(clauses.size(), 0);
    fixedValue.assign(A, -1);
    // Per auxiliary: the candidate tried now, and the ones left.
    std::vector<int> cand(A, -1);
    std::vector<std::vector<int>> cands(A);
    for (size_t k = 0; k < A; k++) {
        if (counterAux[k]) continue;
        const lbool val = sf->value(auxVars[k]);
        if (val != LUndef) {
            fixedValue[k] = val == LTrue ? 1 : 0;
            continue;
        }
        cands[k] = coveredVertices(k);
        std::reverse(cands[k].begin(), cands[k].end());  // tried from the back
        if (!cands[k].empty()) cand[k] = cands[k].back();
    }
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    for (int pass = 0; pass <= static_cast<int>(A); pass++) {
        for (size_t k = 0; k < A; k++) ownAux[k] = cand[k] < 0 && fixedValue[k] < 0 && !counterAux[k];
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t ci = 0; ci < clauses.size(); ci++) {
                if (counterClause[ci]) continue;
                const std::vector<Lit>& c = clauses[ci];
                bool other = false, own = false;
                for (Lit p : c) {
                    const int k = auxAt(p);
                    if (k < 0) other = true;  // an arc
                    else if (ownAux[static_cast<size_t>(k)]) own = true;
                    else if (cand[static_cast<size_t>(k)] < 0 && fixedValue[static_cast<size_t>(k)] < 0) other = true;
                }
                if (!other || !own) continue;
                for (Lit p : c)
                    if (auxAt(p) >= 0) ownAux[static_cast<size_t>(auxAt(p))] = 0;
                changed = true;
            }
        }
        // The candidates in clauses that may be side constraints: over
        // auxiliaries alone, each a candidate, an own one or fixed (a
        // clause of candidates alone may hold own auxiliaries that the
        // arcs into a vertex propagate too, as a counter's first sums).
        bool dropped = false;
        for (size_t ci = 0; ci < clauses.size(); ci++) {
            if (counterClause[ci]) continue;
            bool own = false, other = false;
            for (Lit p : clauses[ci]) {
                const int k = auxAt(p);
                if (k < 0) other = true;
                else if (ownAux[static_cast<size_t>(k)]) own = true;
                else if (cand[static_cast<size_t>(k)] < 0 && fixedValue[static_cast<size_t>(k)] < 0) other = true;
            }
            tableClause[ci] = own;
            if (other) continue;
            for (Lit p : clauses[ci]) {
                const int k = auxAt(p);
                if (cand[static_cast<size_t>(k)] < 0 || tied[static_cast<size_t>(k)] >= 0) continue;
                if (overBudget(*sf)) return fail("the checks ran past their budget");
                std::vector<int>& left = cands[static_cast<size_t>(k)];
                while (!left.empty() && !tiedTo(k, left.back())) left.pop_back();
                if (!left.empty()) {
                    tied[static_cast<size_t>(k)] = cand[static_cast<size_t>(k)] = left.back();
                } else {
                    cand[static_cast<size_t>(k)] = -1;
                    dropped = true;
                }
            }
        }
        if (!dropped) return true;
    }
    return fail("the side constraints through auxiliaries did not settle");
}

// Finds sequential counters over arcs: sets of auxiliaries that share no
// clause with another auxiliary, whose clauses, with the values fixed at
// level 0 put in, are exactly those of the sequential counter for "at most
// k of the arcs x_0..x_{n-1}" under some order of the arcs and naming of the
// auxiliaries, with the same values put in (an exact comparison, so nothing
// but that counter passes; arcs fixed false and the counter's own units
// drop clauses out, and the file's reader drops some of them already). Such
// a counter holds for some value of its auxiliaries exactly when at most k
// of its arcs are true, and is read as that:
//  - true of every simple path where its arcs all enter one vertex or all
//    leave one (k >= 1): nothing to keep;
//  - a length bound of k arcs where its arcs include every arc that can
//    be true;
//  - a table over its arcs where they are few;
// and otherwise the formula is left unrecognized. A counter that names an
// arc twice counts that arc twice: it is read as a table only.
bool Recognizer::findArcCounters() {
    const size_t A = auxVars.size();
    counterAux.assign(A, 0);
    counterClause.assign(clauses.size(), 0);
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    auto arcAt = [&](Lit p) { return arcOfVar[static_cast<size_t>(var(p))]; };
    // The clauses with the level-0 values put in; satisfied ones empty.
    LevelZeroClauses simp;
    std::vector<char> satisfied(clauses.size(), 0);
    levelZeroClauses(simp, satisfied);
    std::vector<int> parent(A);
    for (size_t k = 0; k < A; k++) parent[k] = static_cast<int>(k);
    auto root = [&](int k) {
        while (parent[static_cast<size_t>(k)] != k)
            k = parent[static_cast<size_t>(k)] = parent[static_cast<size_t>(parent[static_cast<size_t>(k)])];
        return k;
    };
    for (size_t ci = 0; ci < simp.size(); ci++) {
        const std::vector<Lit>& c = simp[ci];
        int first = -1;
        for (Lit p : c) {
            const int k = auxAt(p);
            if (k < 0) continue;
            if (first < 0) first = root(k);
            else parent[static_cast<size_t>(root(k))] = first = root(first);
        }
    }
    // Each component's clauses; one with a positive arc is no such counter.
    std::vector<std::vector<size_t>> byRoot(A);
    std::vector<char> positiveArc(A, 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        int r = -1;
        for (Lit p : simp[ci])
            if (auxAt(p) >= 0) r = root(auxAt(p));
        if (r < 0) continue;
        byRoot[static_cast<size_t>(r)].push_back(ci);
        for (Lit p : simp[ci])
            if (auxAt(p) < 0 && !sign(p)) positiveArc[static_cast<size_t>(r)] = 1;
    }
    for (size_t r = 0; r < A; r++) {
        if (byRoot[r].size() < 2 || positiveArc[r]) continue;
        if (!readCounter(simp, byRoot[r])) return false;
    }
    // A clause satisfied at level 0 that uses a counter's auxiliaries goes
    // with the counter, which the clause checks no longer see. Every path R
    // offers must then satisfy it too: it must hold a literal that is true
    // on each of them, the negation of a dead arc (R has none) or a unit
    // clause of the formula (which the checks show true under its meaning);
    // or the negation of a dead source variable (all pairs).
    std::vector<char> unit(static_cast<size_t>(2 * in.nVars), 0);
    for (const auto& c : clauses)
        if (c.size() == 1) unit[static_cast<size_t>(toInt(c[0]))] = 1;
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (!satisfied[ci]) continue;
        bool mine = false, other = false, kept = false;
        for (Lit p : clauses[ci]) {
            const int k = auxAt(p);
            if (k < 0) {
                const int sv = sourceOfVar[static_cast<size_t>(var(p))];
                kept = kept || (sign(p) && arcAt(p) >= 0 && deadArc[static_cast<size_t>(arcAt(p))]) ||
                       (sign(p) && sv >= 0 && deadSource[static_cast<size_t>(sv)]);
                continue;
            }
            if (sf->value(p) == LTrue && clauses[ci].size() > 1) kept = kept || unit[static_cast<size_t>(toInt(p))];
            if (sf->value(p) != LUndef) continue;
            (counterAux[static_cast<size_t>(k)] ? mine : other) = true;
        }
        if (!mine) continue;
        if (other || !kept) return fail("a counter's clause that holds for a reason the checks do not see");
        counterClause[ci] = 1;
    }
    if (counters.bound >= 0) {
        if (counters.bound < 1) return fail("a counter allows no arc");
        L = std::min(L, counters.bound);
        result.maxLen = counters.bound;
    }
    return true;
}

// Into simp: the clauses with the level-0 values put in (satisfied ones
// empty, marked in `satisfied`).
void Recognizer::levelZeroClauses(LevelZeroClauses& simp, std::vector<char>& satisfied) const {
    simp.clauses = &clauses;
    simp.reducedAt.assign(clauses.size(), -1);
    simp.reduced.emplace_back();  // the satisfied clauses' place
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        bool assigned = false;
        for (Lit p : clauses[ci]) {
            const lbool v = sf->value(p);
            if (v == LTrue) satisfied[ci] = 1;
            if (v != LUndef) assigned = true;
        }
        if (satisfied[ci]) {
            simp.reducedAt[ci] = 0;
        } else if (assigned) {
            simp.reducedAt[ci] = static_cast<int>(simp.reduced.size());
            simp.reduced.emplace_back();
            for (Lit p : clauses[ci])
                if (sf->value(p) == LUndef) simp.reduced.back().push_back(p);
        }
    }
}

// Reads the clauses `which` of one component of auxiliaries as a counter
// over arcs where they are one (matchCounter): nothing to keep, a length
// bound, or tables; its clauses and auxiliaries are then the counter's.
// False where the counter is none of those.
bool Recognizer::readCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which) {
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    std::vector<int> xs;
    int k = matchCounter(simp, which, xs);
    if (k <= 0) k = readTotalizer(simp, which, xs);
    if (k <= 0) return true;
    // Over source variables alone (all pairs: at most k of them), it
    // holds wherever exactly one is true, which the walk checks showed.
    int sources = 0;
    for (int a : xs) sources += a >= m;
    if (sources > 0 && sources < static_cast<int>(xs.size())) return true;  // not a counter this reads
    const bool overSources = sources > 0;
    // A counter that names an input twice counts it twice: "at most k" of
    // its list is then no statement about distinct arcs (an arc named twice
    // alone breaks "at most 1"), and neither the readings for one vertex's
    // arcs nor a length bound hold. Only a table reads it exactly; where it
    // can be none, the counter's auxiliaries are left to the meanings and
    // the clause checks.
    std::vector<int> distinct = xs;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const bool repeated = distinct.size() < xs.size();
    if (repeated && (overSources || static_cast<int>(distinct.size()) > kMaxSignals)) return true;
    bool oneHead = !overSources && !repeated, oneTail = !overSources && !repeated;
    bool everyLiveArc = !overSources && !repeated;
    if (!overSources && !repeated) {
        std::vector<char> inS(static_cast<size_t>(m), 0);
        for (int a : xs) {
            inS[static_cast<size_t>(a)] = 1;
            oneHead = oneHead && to[static_cast<size_t>(a)] == to[static_cast<size_t>(xs[0])];
            oneTail = oneTail && from[static_cast<size_t>(a)] == from[static_cast<size_t>(xs[0])];
        }
        for (int a = 0; a < m && everyLiveArc; a++) everyLiveArc = inS[static_cast<size_t>(a)] || deadArc[static_cast<size_t>(a)];
    }
    if (overSources || oneHead || oneTail) {
        // True of every path R offers: nothing to keep.
    } else if (everyLiveArc) {
        counters.bound = counters.bound < 0 ? k : std::min(counters.bound, k);
    } else if (static_cast<int>(distinct.size()) <= kMaxSignals) {
        std::vector<std::vector<int>> dimacs;
        std::vector<char> mine(static_cast<size_t>(in.nVars), 0);
        for (size_t ci : which) {
            const std::vector<Lit>& c = simp[ci];
            std::vector<int> d;
            for (Lit p : c) {
                d.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
                if (auxAt(p) >= 0) mine[static_cast<size_t>(var(p))] = 1;
            }
            dimacs.push_back(std::move(d));
        }
        std::map<int, int> arcOf;
        for (int a : xs) arcOf.emplace(arcVar[static_cast<size_t>(a)], a);
        std::vector<SideTable> tables;
        std::string why;
        auto reserved = [&](int x) { return x < 0 || x >= in.nVars || !mine[static_cast<size_t>(x)]; };
        if (!readSideTables(dimacs, arcOf, reserved, tables, why)) return fail(why);
        counters.tables += static_cast<int>(tables.size());
        for (SideTable& t : tables) result.sideTables.push_back(std::move(t));
    } else {
        return fail("a counter over arcs that is no length bound");
    }
    for (size_t ci : which) {
        counterClause[ci] = 1;
        for (Lit p : simp[ci])
            if (auxAt(p) >= 0) counterAux[static_cast<size_t>(auxAt(p))] = 1;
    }
    return true;
}

// Are the clauses `which` of `simp` (clauses with the level-0 values put in)
// exactly the sequential counter "at most k of x_0..x_{n-1}" (1 <= k < n)
// over arcs and auxiliaries s(i,j) (0 <= i < n-1, 0 <= j < k) of its own,
//   -x_0 | s(0,0);  -s(0,j) for 0 < j < k;
//   for 0 < i < n-1:  -x_i | s(i,0);  -s(i-1,0) | s(i,0);  -x_i | -s(i-1,k-1);
//                     -x_i | -s(i-1,j-1) | s(i,j),  -s(i-1,j) | s(i,j)  (0 < j < k);
//   -x_{n-1} | -s(n-2,k-1),
// with the same values put in: s(0,j) false for j > 0 (its unit), and the
// arcs of the rows whose clauses with x_i are gone false? Gives k and the
// remaining arcs, or 0. The auxiliaries are named from the clauses: the
// chains -s | s' are the counter's columns, column 0 the one that the arcs
// enter, row i of column j the s' of -x_i | -s(i-1,j-1) | s'.
int Recognizer::matchCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which,
                             std::vector<int>& xs) const {
    auto auxAt = [&](Lit p) { return auxOfVar[static_cast<size_t>(var(p))]; };
    auto arcAt = [&](Lit p) { return arcOfVar[static_cast<size_t>(var(p))]; };
    std::unordered_map<int, int> arcIn, succ, pred, finalArc;  // by auxiliary
    std::unordered_map<uint64_t, int> ternary;                 // (arc, s) -> s'
    auto pairKey = [](int arc, int s) { return static_cast<uint64_t>(static_cast<uint32_t>(arc)) << 32 | static_cast<uint32_t>(s); };
    // (The tables grow as the clauses fit: most components, a position
    // encoding's say, soon have a clause of another shape.)
    std::vector<int> own;
    for (size_t ci : which) {
        const std::vector<Lit>& c = simp[ci];
        int nArc = 0, nNeg = 0, pos = -1, neg = -1, arc = -1;
        for (Lit p : c) {
            if (auxAt(p) < 0) {  // an arc, or (all pairs) m + v for v's source variable
                nArc++, arc = arcAt(p) >= 0 ? arcAt(p) : m + sourceOfVar[static_cast<size_t>(var(p))];
                continue;
            }
            own.push_back(auxAt(p));
            if (sign(p)) nNeg++, neg = auxAt(p);
            else pos = auxAt(p);
        }
        const size_t n = c.size();
        bool fresh = true;
        if (n == 2 && nArc == 1 && pos >= 0) fresh = arcIn.emplace(pos, arc).second;
        else if (n == 2 && nNeg == 1 && pos >= 0) fresh = succ.emplace(neg, pos).second && pred.emplace(pos, neg).second;
        else if (n == 2 && nArc == 1 && nNeg == 1) fresh = finalArc.emplace(neg, arc).second;
        else if (n == 3 && nArc == 1 && nNeg == 1 && pos >= 0) fresh = ternary.emplace(pairKey(arc, neg), pos).second;
        else return 0;
        if (!fresh) return 0;
    }
    if (arcIn.empty()) return 0;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    auto chainFrom = [&](int z) {
        std::vector<int> chain;
        while (pred.count(z)) {
            z = pred[z];
            if (chain.size() > own.size()) return std::vector<int>();  // a cycle
            chain.push_back(0);
        }
        chain.clear();
        for (;;) {
            chain.push_back(z);
            auto it = succ.find(z);
            if (it == succ.end() || chain.size() > own.size()) break;
            z = it->second;
        }
        return chain;
    };
    const std::vector<int> col0 = chainFrom(arcIn.begin()->first);
    const int rows = static_cast<int>(col0.size());  // n - 1
    const int n = rows + 1;
    if (rows < 1) return 0;
    std::vector<std::vector<int>> sv(1, col0);
    std::vector<int> x(static_cast<size_t>(n), -1);  // -1: a row without its arc
    for (int i = 0; i < rows; i++) {
        auto it = arcIn.find(col0[static_cast<size_t>(i)]);
        if (it != arcIn.end()) x[static_cast<size_t>(i)] = it->second;
    }
    for (const auto& e : arcIn)
        if (std::find(col0.begin(), col0.end(), e.first) == col0.end()) return 0;
    // Columns 1.. from the ternary clauses of some row with its arc; their
    // row 0 is fixed false and gone.
    for (;;) {
        const size_t j = sv.size();
        int found = -1, at = -1;
        for (int i = 1; i < rows && found < 0; i++) {
            if (x[static_cast<size_t>(i)] < 0 || (j > 1 && i < 2)) continue;
            const int prev = sv[j - 1][static_cast<size_t>(j == 1 ? i - 1 : i - 2)];
            auto it = ternary.find(pairKey(x[static_cast<size_t>(i)], prev));
            if (it != ternary.end()) found = it->second, at = i;
        }
        if (found < 0) break;
        std::vector<int> chain = chainFrom(found);
        // Row 1 at the chain's head: the ternary's s' sits at row `at`.
        if (static_cast<int>(chain.size()) != rows - 1 || chain[static_cast<size_t>(at - 1)] != found) return 0;
        sv.push_back(std::move(chain));
    }
    const int k = static_cast<int>(sv.size());
    if (k >= n) return 0;
    size_t named = 0;
    for (const auto& column : sv) named += column.size();
    std::vector<int> names;
    for (const auto& column : sv) names.insert(names.end(), column.begin(), column.end());
    std::sort(names.begin(), names.end());
    if (std::unique(names.begin(), names.end()) != names.end() || names != own || named != own.size()) return 0;
    auto last = finalArc.find(sv[static_cast<size_t>(k - 1)].back());
    if (last != finalArc.end()) x[static_cast<size_t>(n - 1)] = last->second;
    if (!isCounter(simp, which, sv, x)) return 0;
    xs.clear();
    for (int a : x)
        if (a >= 0) xs.push_back(a);
    return k;
}

// Are the clauses `which` of `simp` exactly the counter over the arcs x
// (per row, -1: a row without its arc) with the auxiliaries of columns sv
// (column 0 from row 0, the others from row 1), with its values put in?
bool Recognizer::isCounter(const LevelZeroClauses& simp, const std::vector<size_t>& which,
                           const std::vector<std::vector<int>>& sv, const std::vector<int>& x) const {
    const int n = static_cast<int>(x.size()), rows = n - 1, k = static_cast<int>(sv.size());
    // The counter with these names and values, clause by clause.
    auto S = [&](int i, int j) {  // LitUndef: s(0,j), j > 0, fixed false
        if (j > 0 && i == 0) return LitUndef;
        return makeLit(auxVars[static_cast<size_t>(sv[static_cast<size_t>(j)][static_cast<size_t>(j > 0 ? i - 1 : i)])], false);
    };
    std::vector<std::vector<Lit>> want;
    // A clause with -x_i for a row without its arc, or -s(0,j), is
    // satisfied; s(0,j) itself is false.
    auto add = [&](std::initializer_list<std::pair<int, int>> negS, int arcRow, std::pair<int, int> posS) {
        std::vector<Lit> c;
        if (arcRow >= 0) {
            if (x[static_cast<size_t>(arcRow)] < 0) return;
            const int id = x[static_cast<size_t>(arcRow)];
            c.push_back(id < m ? arcLit(id, false) : sourceLit(id - m, false));
        }
        for (const auto& ij : negS) {
            const Lit l = S(ij.first, ij.second);
            if (l == LitUndef) return;
            c.push_back(~l);
        }
        if (posS.first >= 0) {
            const Lit l = S(posS.first, posS.second);
            if (l != LitUndef) c.push_back(l);
        }
        if (!c.empty()) want.push_back(std::move(c));
    };
    const std::pair<int, int> none{-1, -1};
    add({}, 0, {0, 0});
    for (int i = 1; i < rows; i++) {
        add({}, i, {i, 0});
        add({{i - 1, 0}}, -1, {i, 0});
        for (int j = 1; j < k; j++) {
            add({{i - 1, j - 1}}, i, {i, j});
            add({{i - 1, j}}, -1, {i, j});
        }
        add({{i - 1, k - 1}}, i, none);
    }
    add({{rows - 1, k - 1}}, n - 1, none);
    std::vector<std::vector<Lit>> have;
    for (size_t ci : which) have.push_back(simp[ci]);
    auto normalize = [](std::vector<std::vector<Lit>>& cs) {
        for (auto& c : cs) {
            std::sort(c.begin(), c.end());
            c.erase(std::unique(c.begin(), c.end()), c.end());
        }
        std::sort(cs.begin(), cs.end());
        cs.erase(std::unique(cs.begin(), cs.end()), cs.end());
    };
    normalize(want);
    normalize(have);
    return want == have;
}

// The side constraints through auxiliaries of their own, as tables over arc
// signals (recognize/SideTables.h): a tied auxiliary is defined there as "an arc
// into v" (which the formula makes it), the source's and a fixed one's
// literals are their values.
// Does a clause through auxiliaries of their own name an auxiliary tied to
// a vertex (one not fixed at level 0)?
bool Recognizer::tablesNameVertices() const {
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] != 2) continue;
        for (Lit p : clauses[ci]) {
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(var(p))]);
            if (!ownAux[k] && fixedValue[k] < 0) return true;
        }
    }
    return false;
}

bool Recognizer::readTables() {
    std::vector<std::vector<int>> withAux;
    std::map<int, int> arcOf;
    for (int a = 0; a < m; a++) arcOf.emplace(arcVar[static_cast<size_t>(a)], a);
    std::vector<char> defined(auxVars.size(), 0);
    for (size_t ci = 0; ci < clauses.size(); ci++) {
        if (isSide[ci] != 2) continue;
        std::vector<int> c;
        bool satisfied = false;
        for (Lit p : clauses[ci]) {
            const int x = var(p);
            const size_t k = static_cast<size_t>(auxOfVar[static_cast<size_t>(x)]);
            const int lit = sign(p) ? -(x + 1) : x + 1;
            if (ownAux[k]) {
                c.push_back(lit);
                continue;
            }
            const int v = tied[k];
            if (v == src || fixedValue[k] >= 0) {
                const bool value = v == src || fixedValue[k] == 1;
                satisfied = satisfied || value != sign(p);
                continue;  // a false literal drops out
            }
            c.push_back(lit);
            if (!defined[k]) {
                defined[k] = 1;
                std::vector<int> some{-(x + 1)};
                for (int a : inArcs[static_cast<size_t>(v)]) {
                    withAux.push_back({-(arcVar[static_cast<size_t>(a)] + 1), x + 1});
                    some.push_back(arcVar[static_cast<size_t>(a)] + 1);
                }
                withAux.push_back(std::move(some));
            }
        }
        if (satisfied) continue;
        if (c.empty()) return fail("a side constraint that no path keeps");
        withAux.push_back(std::move(c));
    }
    if (withAux.empty()) return true;
    auto reserved = [&](int x) {
        const int k = x >= 0 && x < static_cast<int>(auxOfVar.size()) ? auxOfVar[static_cast<size_t>(x)] : -1;
        return k < 0 || !(ownAux[static_cast<size_t>(k)] || tied[static_cast<size_t>(k)] >= 0);
    };
    std::string why;
    std::vector<SideTable> tables;
    if (!readSideTables(withAux, arcOf, reserved, tables, why)) return fail(why);
    for (SideTable& t : tables) result.sideTables.push_back(std::move(t));
    return true;
}

}  // namespace recognition
}  // namespace Quodrel
