// A small reference path counter that follows the counter's rules over a CNF
// with plain unit propagation: no learning, no cache, no preprocessing. It
// checks encodings before (and independently of) the real counter.
//
// Rules followed: the search walks a path from the source; at the end vertex
// it follows an outgoing edge that propagation made true without deciding;
// otherwise it decides the first unassigned outgoing edge, true first
// (appending its head), then false. A state where propagation finds no
// conflict and either the path has more vertices than maxPathLen or the end
// vertex has no true and no unassigned outgoing edge is a leaf and counts one
// path; a conflict counts 0. In all-pairs mode the vertices are taken as
// sources in order: a true vertex variable is the source, an unassigned one is
// decided true (its count) and then false (the following vertices).
//
// Besides the count it reports anomalies, the faults an encoding can hide
// from a count on a lucky instance:
//   - a leaf whose assignment does not extend to a model (the counter would
//     count a path that the formula does not admit);
//   - two arrivals at the same visited set and end vertex, with the end
//     vertex's edges still untouched, whose sub-counts differ (the cache would
//     reuse a wrong count);
//   - all-pairs mode: no source candidate left and no conflict (the counter
//     relies on the formula to make that state conflicting).
// projectedModelCount counts the models projected onto the graph variables,
// the number the preprocessor keeps.
#ifndef QUODREL_TEST_REFERENCE_COUNTER_H
#define QUODREL_TEST_REFERENCE_COUNTER_H

#include <gmpxx.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RefCnf {
    int nVars = 0;
    std::vector<std::vector<int>> clauses;  // DIMACS literals; may hold empty and unit clauses
};

struct RefEdge {
    int var, from, to;  // 0-based
};

struct RefMap {
    int nVertices = 0;
    std::vector<RefEdge> edges;
    int source = 0, target = 0;
    int maxPathLen = 0;
    std::vector<int> vertexVar;  // 0-based variable per vertex, -1 none (all-pairs)
    std::vector<char> isGraphVar;
};

// Parses DIMACS CNF text (comment lines start with 'c').
inline RefCnf parseRefCnf(const std::string& text) {
    RefCnf f;
    std::istringstream in(text);
    std::string line;
    std::vector<int> cur;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tok;
        if (!(ls >> tok)) continue;
        if (tok[0] == 'c') continue;
        if (tok == "p") {
            std::string cnf;
            ls >> cnf >> f.nVars;
            continue;
        }
        do {
            int lit = std::atoi(tok.c_str());
            if (lit == 0) {
                f.clauses.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(lit);
            }
        } while (ls >> tok);
    }
    return f;
}

inline RefMap parseRefMap(const std::string& text, int nVars, bool allPairs) {
    RefMap m;
    m.isGraphVar.assign(nVars, 0);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tok;
        if (!(ls >> tok)) continue;
        if (tok == "p") {
            std::string map;
            int e;
            ls >> map >> m.nVertices >> e;
            if (allPairs) m.vertexVar.assign(m.nVertices, -1);
        } else if (tok[0] == 't') {
            ls >> m.source >> m.target;
            m.source--, m.target--;
        } else if (tok[0] == 'l') {
            ls >> m.maxPathLen;
        } else if (tok[0] == 'c') {
        } else if (tok[0] == 's') {
            int v, x;
            ls >> v >> x;
            m.isGraphVar.at(v - 1) = 1;
            if (allPairs) m.vertexVar.at(x - 1) = v - 1;
        } else {
            RefEdge e;
            e.var = std::atoi(tok.c_str()) - 1;
            ls >> e.from >> e.to;
            e.from--, e.to--;
            m.isGraphVar.at(e.var) = 1;
            m.edges.push_back(e);
        }
    }
    return m;
}

// Unit propagation with two watched literals, undo by trail marks.
class RefSolver {
public:
    int nVars;
    std::vector<std::vector<int>> clauses;  // literal codes 2v + (negative)
    std::vector<signed char> value;         // per variable: 1 true, -1 false, 0 unassigned
    std::vector<int> trail;
    size_t head = 0;
    bool rootConflict = false;
    std::vector<std::vector<int>> watches;  // per literal code: clauses to visit when it becomes false

    std::vector<std::vector<int>> original;  // the DIMACS clauses, for model checks

    explicit RefSolver(const RefCnf& f)
        : nVars(f.nVars), value(f.nVars, 0), watches(2 * f.nVars), original(f.clauses) {
        for (const std::vector<int>& c : f.clauses) {
            std::vector<int> lits;
            for (int l : c) lits.push_back(code(l));
            if (lits.empty()) {
                rootConflict = true;
            } else if (lits.size() == 1) {
                if (litValue(lits[0]) < 0) rootConflict = true;
                if (litValue(lits[0]) == 0) assign(lits[0]);
            } else {
                watches[lits[0]].push_back(static_cast<int>(clauses.size()));
                watches[lits[1]].push_back(static_cast<int>(clauses.size()));
                clauses.push_back(lits);
            }
        }
    }

    static int code(int dimacs) { return dimacs > 0 ? 2 * (dimacs - 1) : 2 * (-dimacs - 1) + 1; }
    int litValue(int lit) const {
        int v = value[lit >> 1];
        return (lit & 1) ? -v : v;
    }
    int varValue(int var) const { return value[var]; }
    void assign(int lit) {
        value[lit >> 1] = (lit & 1) ? -1 : 1;
        trail.push_back(lit);
    }
    size_t mark() const { return trail.size(); }
    void undo(size_t m) {
        while (trail.size() > m) value[trail.back() >> 1] = 0, trail.pop_back();
        if (head > m) head = m;
    }

    // False on a conflict (the assignment is then left as it is: undo it).
    bool propagate() {
        if (rootConflict) return false;
        while (head < trail.size()) {
            int falseLit = trail[head++] ^ 1;
            std::vector<int>& ws = watches[falseLit];
            for (size_t i = 0; i < ws.size();) {
                std::vector<int>& c = clauses[ws[i]];
                if (c[0] == falseLit) std::swap(c[0], c[1]);
                if (litValue(c[0]) > 0) {
                    i++;
                    continue;
                }
                bool moved = false;
                for (size_t k = 2; k < c.size(); k++) {
                    if (litValue(c[k]) >= 0) {
                        std::swap(c[1], c[k]);
                        watches[c[1]].push_back(ws[i]);
                        ws[i] = ws.back();
                        ws.pop_back();
                        moved = true;
                        break;
                    }
                }
                if (moved) continue;
                if (litValue(c[0]) < 0) {
                    head = trail.size();
                    return false;
                }
                if (litValue(c[0]) == 0) assign(c[0]);
                i++;
            }
        }
        return true;
    }

    // Is the current assignment extendable to a model? Leaves it unchanged.
    // Decided by a separate small clause-learning solver, so that the learnt
    // clauses never strengthen this solver's own propagation.
    bool satisfiable() const;
};

// A minimal clause-learning SAT solver (first-UIP learning, no restarts)
// for the model checks: plain backtracking can take exponential time on
// encodings whose auxiliaries propagate little, such as binary comparators.
class RefSat {
public:
    RefSat(int n, const std::vector<std::vector<int>>& cls)
        : nVars(n), value(n, 0), level(n, 0), reason(n, -1), seen(n, 0), watches(2 * n) {
        for (const std::vector<int>& c : cls) addClause(c);
    }

    // Literal codes as in RefSolver (2v + negative).
    bool solve(const std::vector<int>& fixed) {
        for (int lit : fixed) {
            if (litValue(lit) < 0) return false;
            if (litValue(lit) == 0) enqueue(lit, -1);
        }
        if (unsat || propagate() >= 0) return false;
        int next = 0;
        while (true) {
            while (next < nVars && value[next] != 0) next++;
            if (next == nVars) return true;
            trailLim.push_back(trail.size());
            enqueue(2 * next + 1, -1);
            int confl;
            while ((confl = propagate()) >= 0) {
                if (trailLim.empty()) return false;
                std::vector<int> learnt;
                int btLevel = analyze(confl, learnt);
                cancel(btLevel);
                next = 0;
                if (learnt.size() == 1) {
                    enqueue(learnt[0], -1);
                } else {
                    int ci = static_cast<int>(clauses.size());
                    clauses.push_back(learnt);
                    watches[learnt[0]].push_back(ci);
                    watches[learnt[1]].push_back(ci);
                    enqueue(learnt[0], ci);
                }
            }
        }
    }

private:
    int nVars;
    bool unsat = false;
    std::vector<std::vector<int>> clauses;
    std::vector<signed char> value;
    std::vector<int> level, reason;
    std::vector<char> seen;
    std::vector<std::vector<int>> watches;  // clauses watching a literal (visited when it becomes false)
    std::vector<int> trail;
    std::vector<size_t> trailLim;
    size_t head = 0;

    int litValue(int lit) const {
        int v = value[lit >> 1];
        return (lit & 1) ? -v : v;
    }
    int decisionLevel() const { return static_cast<int>(trailLim.size()); }
    void enqueue(int lit, int why) {
        value[lit >> 1] = (lit & 1) ? -1 : 1;
        level[lit >> 1] = decisionLevel();
        reason[lit >> 1] = why;
        trail.push_back(lit);
    }
    void addClause(const std::vector<int>& dimacs) {
        std::vector<int> c;
        for (int l : dimacs) c.push_back(RefSolver::code(l));
        if (c.empty()) {
            unsat = true;
        } else if (c.size() == 1) {
            if (litValue(c[0]) < 0) unsat = true;
            if (litValue(c[0]) == 0) enqueue(c[0], -1);
        } else {
            int ci = static_cast<int>(clauses.size());
            clauses.push_back(c);
            watches[c[0]].push_back(ci);
            watches[c[1]].push_back(ci);
        }
    }
    void cancel(int lvl) {
        if (decisionLevel() <= lvl) return;
        size_t keep = trailLim[lvl];
        while (trail.size() > keep) value[trail.back() >> 1] = 0, trail.pop_back();
        trailLim.resize(lvl);
        head = trail.size();
    }
    // Returns the index of a conflicting clause, or -1.
    int propagate() {
        while (head < trail.size()) {
            int falseLit = trail[head++] ^ 1;
            std::vector<int>& ws = watches[falseLit];
            for (size_t i = 0; i < ws.size();) {
                int ci = ws[i];
                std::vector<int>& c = clauses[ci];
                if (c[0] == falseLit) std::swap(c[0], c[1]);
                if (litValue(c[0]) > 0) {
                    i++;
                    continue;
                }
                bool moved = false;
                for (size_t k = 2; k < c.size(); k++)
                    if (litValue(c[k]) >= 0) {
                        std::swap(c[1], c[k]);
                        watches[c[1]].push_back(ci);
                        ws[i] = ws.back();
                        ws.pop_back();
                        moved = true;
                        break;
                    }
                if (moved) continue;
                if (litValue(c[0]) < 0) {
                    head = trail.size();
                    return ci;
                }
                enqueue(c[0], ci);
                i++;
            }
        }
        return -1;
    }
    // First-UIP clause into learnt (asserting literal first); returns the
    // level to go back to.
    int analyze(int confl, std::vector<int>& learnt) {
        learnt.assign(1, -1);
        int pending = 0, p = -1;
        size_t idx = trail.size();
        do {
            for (int q : clauses[confl]) {
                if (p >= 0 && q == p) continue;
                int v = q >> 1;
                if (seen[v] || level[v] == 0) continue;
                seen[v] = 1;
                if (level[v] == decisionLevel())
                    pending++;
                else
                    learnt.push_back(q);
            }
            while (!seen[trail[--idx] >> 1]) {
            }
            p = trail[idx];
            confl = reason[p >> 1];
            seen[p >> 1] = 0;
            pending--;
        } while (pending > 0);
        learnt[0] = p ^ 1;
        int bt = 0;
        size_t maxAt = 1;
        for (size_t i = 1; i < learnt.size(); i++) {
            seen[learnt[i] >> 1] = 0;
            if (level[learnt[i] >> 1] > bt) bt = level[learnt[i] >> 1], maxAt = i;
        }
        if (learnt.size() > 1) std::swap(learnt[1], learnt[maxAt]);
        return bt;
    }
};

inline bool RefSolver::satisfiable() const {
    RefSat sat(nVars, original);
    return !rootConflict && sat.solve(trail);
}

struct ReferenceResult {
    mpz_class count = 0;
    int anomalies = 0;
    std::string firstAnomaly;
    long long leaves = 0;
    long long decisions = 0;  // edge and source decisions
    long long conflicts = 0;  // branches closed by a conflict
};

class ReferenceCounter {
public:
    struct Options {
        bool checkLeaves = true;
        bool checkCacheKeys = true;
    };

    ReferenceCounter(const std::string& cnfText, const std::string& mapText, bool allPairs, Options opt)
        : cnf(parseRefCnf(cnfText)), map(parseRefMap(mapText, cnf.nVars, allPairs)), solver(cnf),
          allPairs(allPairs), opt(opt) {
        outEdges.resize(map.nVertices);
        for (const RefEdge& e : map.edges) outEdges[e.from].push_back(e);
    }
    ReferenceCounter(const std::string& cnfText, const std::string& mapText, bool allPairs)
        : ReferenceCounter(cnfText, mapText, allPairs, Options()) {}

    ReferenceResult run() {
        result = ReferenceResult();
        if (!solver.propagate()) return result;
        if (allPairs) {
            result.count = selectSource(0);
        } else {
            std::vector<int> path{map.source};
            result.count = explore(path, true);
        }
        return result;
    }

private:
    RefCnf cnf;
    RefMap map;
    RefSolver solver;
    bool allPairs;
    Options opt;
    std::vector<std::vector<RefEdge>> outEdges;
    ReferenceResult result;
    std::map<std::pair<std::vector<char>, int>, mpz_class> seen;

    void anomaly(const std::string& what) {
        if (result.anomalies++ == 0) result.firstAnomaly = what;
    }

    static std::string pathText(const std::vector<int>& path) {
        std::string s;
        for (int v : path) s += (s.empty() ? "" : "-") + std::to_string(v + 1);
        return s;
    }

    mpz_class leaf(const std::vector<int>& path) {
        result.leaves++;
        if (opt.checkLeaves && !solver.satisfiable()) anomaly("leaf that is no model: path " + pathText(path));
        return 1;
    }

    // Counts the leaves below the current state (propagated, no conflict).
    // fresh: the end vertex was just reached, none of its edges decided yet.
    mpz_class explore(std::vector<int>& path, bool fresh) {
        size_t size0 = path.size();
        int x = -1, head = -1;
        while (true) {
            if (map.maxPathLen < static_cast<int>(path.size())) break;
            int v = path.back();
            bool followed = false;
            x = -1;
            for (const RefEdge& e : outEdges[v]) {
                int val = solver.varValue(e.var);
                if (val > 0) {
                    path.push_back(e.to);
                    fresh = followed = true;
                    break;
                }
                if (val == 0 && x < 0) x = e.var, head = e.to;
            }
            if (!followed) break;
            x = -1;
        }
        if (x < 0) {
            mpz_class c = leaf(path);
            path.resize(size0);
            return c;
        }
        size_t m = solver.mark();
        mpz_class total = 0;
        result.decisions++;
        solver.assign(2 * x);
        if (solver.propagate()) {
            path.push_back(head);
            total += explore(path, true);
            path.pop_back();
        } else {
            result.conflicts++;
        }
        solver.undo(m);
        solver.assign(2 * x + 1);
        if (solver.propagate())
            total += explore(path, false);
        else
            result.conflicts++;
        solver.undo(m);
        if (fresh && opt.checkCacheKeys) {
            std::vector<char> key(map.nVertices, 0);
            for (int v : path) key[v] = 1;
            auto it = seen.find({key, path.back()});
            if (it == seen.end())
                seen[{key, path.back()}] = total;
            else if (it->second != total)
                anomaly("cache key of path " + pathText(path) + " counted " + total.get_str() + " and earlier " +
                        it->second.get_str());
        }
        path.resize(size0);
        return total;
    }

    mpz_class selectSource(int from) {
        for (int i = from; i < static_cast<int>(map.vertexVar.size()); i++) {
            int var = map.vertexVar[i];
            if (var < 0 || solver.varValue(var) < 0) continue;
            std::vector<int> path{i};
            if (solver.varValue(var) > 0) {
                seen.clear();
                return explore(path, true);
            }
            size_t m = solver.mark();
            mpz_class total = 0;
            result.decisions++;
            solver.assign(2 * var);
            if (solver.propagate()) {
                seen.clear();
                total += explore(path, true);
            } else {
                result.conflicts++;
            }
            solver.undo(m);
            solver.assign(2 * var + 1);
            if (solver.propagate())
                total += selectSource(i + 1);
            else
                result.conflicts++;
            solver.undo(m);
            return total;
        }
        anomaly("no source left and no conflict");
        return 0;
    }
};

// Models of the CNF projected onto the graph variables of the map.
inline mpz_class projectedModelCount(const std::string& cnfText, const std::string& mapText, bool allPairs) {
    RefCnf cnf = parseRefCnf(cnfText);
    RefMap map = parseRefMap(mapText, cnf.nVars, allPairs);
    RefSolver solver(cnf);
    std::vector<int> graphVars;
    for (int v = 0; v < cnf.nVars; v++)
        if (map.isGraphVar[v]) graphVars.push_back(v);
    struct Rec {
        RefSolver& s;
        const std::vector<int>& vars;
        mpz_class go(size_t i) {
            while (i < vars.size() && s.varValue(vars[i]) != 0) i++;
            if (i == vars.size()) return s.satisfiable() ? 1 : 0;
            mpz_class total = 0;
            for (int sign = 0; sign < 2; sign++) {
                size_t m = s.mark();
                s.assign(2 * vars[i] + sign);
                if (s.propagate()) total += go(i + 1);
                s.undo(m);
            }
            return total;
        }
    } rec{solver, graphVars};
    if (!solver.propagate()) return 0;
    return rec.go(0);
}

}  // namespace testsupport

#endif
