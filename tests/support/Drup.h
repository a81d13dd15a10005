// A small DRUP proof checker for the solver tests. Every added clause must
// follow from the live clauses by reverse unit propagation (assume its
// negation, propagate, reach a conflict); deletions remove one copy of the
// clause, except that a clause which is the reason of a top-level implied
// literal is kept (a solver deletes such clauses once they are satisfied at
// level 0, but the checker does not know the level-0 facts as units). The
// proof must contain the empty clause. Two watched literals keep each check
// linear in the formula size.
#ifndef QUODREL_TEST_DRUP_H
#define QUODREL_TEST_DRUP_H

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

class DrupChecker {
    int nVars;
    std::vector<std::vector<int>> cls;  // literal codes 2*v + sign
    std::vector<char> active;
    std::vector<std::vector<int>> watches;  // by literal code: clauses watching that literal
    std::map<std::vector<int>, std::vector<int>> index;
    std::vector<signed char> val;  // per literal code: 1 true, -1 false, 0 unassigned
    std::vector<int> trail;
    std::vector<signed char> topLevel;
    bool topDirty = true;

    static int code(int d) { return 2 * ((d < 0 ? -d : d) - 1) + (d < 0); }
    static std::vector<int> key(std::vector<int> c) {
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        return c;
    }
    void grow(int lit) {
        int need = (lit >> 1) + 1;
        if (need > nVars) {
            nVars = need;
            watches.resize(2 * nVars);
            val.resize(2 * nVars, 0);
            topDirty = true;
        }
    }
    bool assign(int l) {  // false on conflict
        if (val[l] == 1) return true;
        if (val[l] == -1) return false;
        val[l] = 1;
        val[l ^ 1] = -1;
        trail.push_back(l);
        return true;
    }
    void undo() {
        for (int l : trail) val[l] = val[l ^ 1] = 0;
        trail.clear();
    }
    // Propagates everything on the trail; true when a conflict is reached.
    bool propagate() {
        for (size_t head = 0; head < trail.size(); head++) {
            int falseLit = trail[head] ^ 1;
            std::vector<int>& ws = watches[falseLit];
            for (size_t i = 0; i < ws.size();) {
                int ci = ws[i];
                std::vector<int>& c = cls[ci];
                if (!active[ci]) {
                    ws[i] = ws.back();
                    ws.pop_back();
                    continue;
                }
                if (c[0] == falseLit) std::swap(c[0], c[1]);
                if (val[c[0]] == 1) {
                    i++;
                    continue;
                }
                size_t k = 2;
                while (k < c.size() && val[c[k]] == -1) k++;
                if (k < c.size()) {
                    std::swap(c[1], c[k]);
                    watches[c[1]].push_back(ci);
                    ws[i] = ws.back();
                    ws.pop_back();
                    continue;
                }
                if (!assign(c[0])) return true;
                i++;
            }
        }
        return false;
    }
    // Assigns every unit clause and propagates; true on conflict.
    bool propagateUnits() {
        for (size_t i = 0; i < cls.size(); i++)
            if (active[i] && cls[i].size() == 1 && !assign(cls[i][0])) return true;
        return propagate();
    }
    void addClause(const std::vector<int>& c) {
        int ci = static_cast<int>(cls.size());
        cls.push_back(c);
        active.push_back(1);
        for (int l : c) grow(l);
        if (c.size() >= 2) {
            watches[c[0]].push_back(ci);
            watches[c[1]].push_back(ci);
        }
        index[key(c)].push_back(ci);
        topDirty = true;
    }
    bool isTopLevelReason(const std::vector<int>& c) {
        if (topDirty) {
            undo();
            bool conflict = propagateUnits();
            (void)conflict;
            topLevel = val;
            undo();
            topDirty = false;
        }
        int trueCount = 0;
        for (int l : c) {
            if (topLevel[l] == 1)
                trueCount++;
            else if (topLevel[l] == 0)
                return false;
        }
        return trueCount == 1;
    }

public:
    std::string error;  // why the last check failed
    int lemmas = 0, deletions = 0, keptReasons = 0;

    explicit DrupChecker(const std::vector<std::vector<int>>& formula, int vars) : nVars(0) {
        grow(2 * (vars > 0 ? vars - 1 : 0) + 1);
        for (const auto& c : formula) {
            std::vector<int> lits;
            for (int d : c) lits.push_back(code(d));
            lits = key(lits);
            bool taut = false;
            for (size_t i = 0; i + 1 < lits.size(); i++) taut |= (lits[i] ^ 1) == lits[i + 1];
            if (!taut) addClause(lits);
        }
    }

    bool rup(const std::vector<int>& c) {
        undo();
        bool conflict = propagateUnits();
        for (size_t i = 0; !conflict && i < c.size(); i++) conflict = !assign(c[i] ^ 1);
        if (!conflict) conflict = propagate();
        undo();
        return conflict;
    }

    // Checks a whole proof text; false with `error` set when it fails.
    bool check(const std::string& proof) {
        std::istringstream in(proof);
        std::string line;
        int lineNo = 0;
        bool sawEmpty = false;
        while (std::getline(in, line)) {
            lineNo++;
            std::istringstream tok(line);
            std::string first;
            if (!(tok >> first)) continue;
            bool del = first == "d";
            std::vector<int> lits;
            int d = 0;
            if (!del) {
                d = std::stoi(first);
                if (d != 0) lits.push_back(code(d));
            }
            bool terminated = !del && d == 0;
            while (!terminated && tok >> d) {
                if (d == 0) {
                    terminated = true;
                    break;
                }
                lits.push_back(code(d));
            }
            if (!terminated) {
                error = "line " + std::to_string(lineNo) + ": clause not ended by 0";
                return false;
            }
            for (int l : lits) grow(l);
            if (del) {
                deletions++;
                std::vector<int> k = key(lits);
                auto it = index.find(k);
                if (it == index.end() || it->second.empty()) {
                    error = "line " + std::to_string(lineNo) + ": deleted clause is not present";
                    return false;
                }
                if (isTopLevelReason(k)) {
                    keptReasons++;
                    continue;
                }
                active[it->second.back()] = 0;
                it->second.pop_back();
            } else {
                lemmas++;
                if (!rup(lits)) {
                    error = "line " + std::to_string(lineNo) + ": clause is not implied by unit propagation";
                    return false;
                }
                if (lits.empty()) {
                    sawEmpty = true;
                    break;
                }
                addClause(key(lits));
            }
        }
        if (!sawEmpty) {
            error = "the proof does not derive the empty clause";
            return false;
        }
        return true;
    }
};

}  // namespace testsupport

#endif
