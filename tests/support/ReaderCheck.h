// Helpers for the reader tests: load an instance from texts, classify how
// the reading ended, check the invariants every accepted instance must keep,
// and an independent reading of the raw clauses and edges of a text for
// differential checks.
#ifndef QUODREL_TEST_READERCHECK_H
#define QUODREL_TEST_READERCHECK_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "support/Run.h"

namespace testsupport {

enum class Outcome { Loaded, InvalidArgument, InputError, OtherException };

struct ReadResult {
    Outcome outcome = Outcome::Loaded;
    std::string message;  // what() of the exception
    std::string err;      // what the readers printed on standard error
    Quodrel::Instance inst;
};

// Reads `cnf` then `map` (empty map text: the CNF only) the way the counter does.
inline ReadResult readTexts(const std::string& cnf, const std::string* map, bool allPairs = false,
                            bool captureStderr = true) {
    ReadResult r;
    if (captureStderr) testing::internal::CaptureStderr();
    try {
        std::istringstream c(cnf);
        r.inst.loadCNF(c);
        if (map != nullptr) {
            std::istringstream m(*map);
            r.inst.loadGraph(m, allPairs);
        }
    } catch (const Quodrel::InputError& e) {
        r.outcome = Outcome::InputError;
        r.message = e.what();
    } catch (const Quodrel::InvalidArgument& e) {
        r.outcome = Outcome::InvalidArgument;
        r.message = e.what();
    } catch (const std::exception& e) {
        r.outcome = Outcome::OtherException;
        r.message = e.what();
    }
    if (captureStderr) r.err = testing::internal::GetCapturedStderr();
    return r;
}

inline ReadResult readCnf(const std::string& cnf) { return readTexts(cnf, nullptr); }
inline ReadResult readMap(const std::string& cnf, const std::string& map, bool allPairs = false) {
    return readTexts(cnf, &map, allPairs);
}

// DIMACS view of a literal.
inline int dimacs(Sat::Lit p) { return Sat::sign(p) ? -(Sat::var(p) + 1) : Sat::var(p) + 1; }

inline std::vector<std::vector<int>> dimacsClauses(const Quodrel::ClauseList& cs) {
    std::vector<std::vector<int>> out;
    for (const auto& c : cs) {
        std::vector<int> d;
        for (Sat::Lit p : c) d.push_back(dimacs(p));
        out.push_back(d);
    }
    return out;
}

// Problems with the formula fields of a loaded instance; empty when sound.
inline std::string formulaProblems(const Quodrel::Instance& in) {
    std::ostringstream why;
    if (in.nVars < 0) why << "negative nVars; ";
    if (static_cast<long>(in.assigns.size()) != in.nVars) why << "assigns size differs from nVars; ";
    for (const auto& c : in.clauses) {
        if (c.size() < 2) why << "clause shorter than 2; ";
        for (size_t i = 0; i < c.size(); i++) {
            if (Sat::var(c[i]) < 0 || Sat::var(c[i]) >= in.nVars) {
                why << "clause literal outside the variables; ";
                return why.str();
            }
            if (i > 0 && !(c[i - 1] < c[i])) why << "clause not strictly sorted; ";
            if (i > 0 && Sat::var(c[i - 1]) == Sat::var(c[i])) why << "clause holds both literals of a variable; ";
        }
    }
    std::set<int> seen;
    for (Sat::Lit p : in.units) {
        if (Sat::var(p) < 0 || Sat::var(p) >= in.nVars) {
            why << "unit outside the variables; ";
            return why.str();
        }
        if (!seen.insert(Sat::var(p)).second) why << "variable fixed twice; ";
        if ((in.assigns[Sat::var(p)] ^ Sat::sign(p)) != Sat::LTrue) why << "unit not true in assigns; ";
    }
    size_t fixed = 0;
    for (Sat::lbool v : in.assigns)
        if (v != Sat::LUndef) fixed++;
    if (fixed != in.units.size()) why << "fixed variables and units differ; ";
    return why.str();
}

// Problems with the graph fields of a loaded instance; empty when sound.
inline std::string graphProblems(const Quodrel::Instance& in) {
    std::ostringstream why;
    if (in.nVertices < 0) why << "negative nVertices; ";
    if (in.nEdges != static_cast<int>(in.edges.size())) why << "nEdges differs from the edge list; ";
    if (static_cast<long>(in.isGraphVar.size()) != in.nVars) why << "isGraphVar size differs from nVars; ";
    std::set<int> graphVars;
    for (const Quodrel::Edge& e : in.edges) {
        if (e.var < 0 || e.var >= in.nVars || e.from < 0 || e.from >= in.nVertices || e.to < 0 ||
            e.to >= in.nVertices) {
            why << "edge outside the sizes; ";
            return why.str();
        }
        if (!graphVars.insert(e.var).second) why << "variable of two edges; ";
    }
    if (in.allPairs) {
        if (static_cast<long>(in.vertexVar.size()) != in.nVertices) why << "vertexVar size differs; ";
        std::set<int> vertexVars;
        for (int v : in.vertexVar) {
            if (v < 0 || (v >= in.nVars && in.nVars > 0)) why << "vertex variable outside the variables; ";
            if (graphVars.count(v) || !vertexVars.insert(v).second) why << "vertex variable used twice; ";
        }
    }
    for (int v = 0; v < static_cast<int>(in.isGraphVar.size()); v++)
        if (in.isGraphVar[v] && !graphVars.count(v) && !in.allPairs) why << "graph variable without an edge; ";
    for (int v : graphVars)
        if (v < static_cast<int>(in.isGraphVar.size()) && !in.isGraphVar[v]) why << "edge variable not marked; ";
    if (in.source < 0 || in.source >= in.nVertices || in.target < 0 || in.target >= in.nVertices)
        why << "source or target not a vertex; ";
    if (in.maxPathLen < 0) why << "negative length bound; ";
    if (in.nPVars != in.nEdges + (in.allPairs ? in.nVertices : 0)) why << "nPVars wrong; ";
    return why.str();
}

// Splits a text into lines at '\n' (a last line without newline included).
inline std::vector<std::string> textLines(const std::string& text) { return lines(text); }

inline std::vector<std::string> words(const std::string& line) {
    std::istringstream s(line);
    std::vector<std::string> w;
    std::string t;
    while (s >> t) w.push_back(t);
    return w;
}

// The complete clauses of a CNF text as written (before any normalisation),
// read independently of the reader under test: comments and headers
// skipped, every clause of a line taken, a clause line without 0
// continuing on the next line, an unfinished last clause kept.
inline std::vector<std::vector<long>> rawClauses(const std::string& text) {
    std::vector<std::vector<long>> out;
    std::vector<long> cur;
    for (const std::string& line : textLines(text)) {
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0] == "p" || w[0][0] == 'c') continue;
        for (const std::string& t : w) {
            long v = strtol(t.c_str(), nullptr, 10);
            if (v == 0) {
                out.push_back(cur);
                cur.clear();
                continue;
            }
            cur.push_back(v);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

inline bool satisfies(const std::vector<long>& clause, uint32_t assignment) {
    for (long v : clause) {
        long x = v < 0 ? -v : v;
        bool value = (assignment >> (x - 1)) & 1;
        if (value == (v > 0)) return true;
    }
    return false;
}

// Compares the models of the loaded formula (stored clauses and units) with
// those of the raw clauses of `text`, by enumerating all assignments of up
// to `maxVars` variables. When the reader flagged the formula unsatisfiable
// (and stopped), some prefix of the raw clauses must have no model; the
// longest prefix whose variables all lie in range is checked. Returns a
// description of the first difference, or "" (also when too large to check).
inline std::string modelDifference(const Quodrel::Instance& in, const std::string& text, int maxVars = 12) {
    if (in.nVars > maxVars) return "";
    std::vector<std::vector<long>> raw = rawClauses(text);
    if (in.unsat) {
        size_t k = 0;
        for (; k < raw.size(); k++) {
            bool inRange = true;
            for (long v : raw[k])
                if (v > in.nVars || v < -in.nVars) inRange = false;
            if (!inRange) break;
        }
        raw.resize(k);
    }
    std::vector<std::vector<long>> stored;
    for (const auto& c : in.clauses) {
        std::vector<long> d;
        for (Sat::Lit p : c) d.push_back(dimacs(p));
        stored.push_back(d);
    }
    for (Sat::Lit p : in.units) stored.push_back({dimacs(p)});
    for (uint32_t a = 0; a < (1u << in.nVars); a++) {
        bool rawSat = true;
        for (const auto& c : raw)
            if (!satisfies(c, a)) {
                rawSat = false;
                break;
            }
        if (in.unsat) {
            if (rawSat) return "reader says unsatisfiable but the raw clauses have a model";
            continue;
        }
        bool storedSat = true;
        for (const auto& c : stored)
            if (!satisfies(c, a)) {
                storedSat = false;
                break;
            }
        if (rawSat != storedSat) return "models differ at assignment " + std::to_string(a);
    }
    return "";
}

// The edges after the last valid "p map" header of a map text, read
// independently (first token not starting with c, t, l, s or p).
inline std::vector<std::vector<long>> rawEdges(const std::string& text) {
    std::vector<std::vector<long>> out;
    for (const std::string& line : textLines(text)) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "p") {
            if (w.size() == 4 && w[1] == "map") out.clear();
            continue;
        }
        char k = w[0][0];
        if (k == 'c' || k == 't' || k == 'l' || k == 's' || w.size() < 3) continue;
        out.push_back({strtol(w[0].c_str(), nullptr, 10) - 1, strtol(w[1].c_str(), nullptr, 10) - 1,
                       strtol(w[2].c_str(), nullptr, 10) - 1});
    }
    return out;
}

}  // namespace testsupport

#endif
