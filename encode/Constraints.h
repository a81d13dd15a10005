// Side constraints on the paths, given on the command line of quodrel-encode
// and quodrel-paths, written as clauses appended after the plain path
// encoding (encode/PathEncoding.h). The map's declaration binds the
// encoding's clauses only, so the counter sees these as side clauses: it
// keeps the graph key when they name arcs only and falls back to the visited
// key otherwise, and either way counts exactly the paths that satisfy them.
//
//   -avoid=V,...          no path visits V
//   -visit=V,...          every path visits each V
//   -forbid-pairs=U:V,... no path visits both U and V
//   -at-most=K:V,V,...    every path visits at most K of these vertices
//                         (groups separated by ';')
//   -forbid-arcs=U:V,...  no path uses an arc from U to V
//   -use-arcs=U:V,...     every path uses an arc from U to V
// Vertices are named as everywhere (file numbers, SNAP ids, the names of a
// file of names; a name holds no ',', ':' or ';' to be named here). In a
// graph read undirected, U:V of the arc options names the edge: the arcs
// both ways.
//
// The clauses rest on "v is on the path", on(v), written over graph
// variables. Source to target: the source is always on the path, and so is
// the target when it differs from the source (every model is a path from one
// to the other); any other vertex is on it exactly when one of its in-arcs is
// true (the encoding lets at most one be). All pairs: on(v) is
// z(v) OR in-arcs(v), z(v) the vertex variable "v is the source" (the
// source's in-arcs are false in every model, so the two parts exclude each
// other). Arcs the encoding fixes false are left out: they are false in
// every model. Then
//   avoid v        units -l for every literal of on(v), and -a for v's
//                  out-arcs (implied, but propagated at once); a vertex that
//                  is always on the path makes the formula unsatisfiable;
//   visit v        the clause on(v) (nothing when v is always on it);
//   forbid u,v     (-a OR -b) for every literal a of on(u) and b of on(v):
//                  NOT(OR A AND OR B) is AND over the pairs; when one of
//                  them is always on the path, the other is avoided;
//   at most K      y(v) <-> on(v) (the literal itself when on(v) has one),
//                  then a sequential counter c(i,j) <-> "at least j of the
//                  first i y are true", defined both ways so that every path
//                  has exactly one assignment of the auxiliaries, and the
//                  unit -c(n,K+1); vertices always on the path lower K;
//   forbid arcs    units -a;
//   use arcs       the clause of those arcs.
// An unsatisfiable request is the pair of units x, -x on a variable.
#ifndef QUODREL_ENCODE_CONSTRAINTS_H
#define QUODREL_ENCODE_CONSTRAINTS_H

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "encode/GraphInput.h"
#include "encode/PathEncoding.h"

namespace Encode {

struct ConstraintText {
    std::string avoid, visit, forbidPairs, atMost, forbidArcs, useArcs;
};

struct Constraints {
    struct AtMost {
        int k;
        std::vector<int> vertices;
    };
    std::vector<int> avoid, visit;  // 0-based
    std::vector<std::pair<int, int>> forbidPairs, forbidArcs, useArcs;
    std::vector<AtMost> atMost;

    bool empty() const {
        return avoid.empty() && visit.empty() && forbidPairs.empty() && forbidArcs.empty() && useArcs.empty() &&
               atMost.empty();
    }
    std::vector<int> vertices() const {
        std::vector<int> all = avoid;
        all.insert(all.end(), visit.begin(), visit.end());
        for (const auto* list : {&forbidPairs, &forbidArcs, &useArcs})
            for (const auto& p : *list) all.push_back(p.first), all.push_back(p.second);
        for (const AtMost& a : atMost) all.insert(all.end(), a.vertices.begin(), a.vertices.end());
        return all;
    }
    void renumber(const std::vector<int>& kept) {
        for (int& v : avoid) v = renumbered(kept, v);
        for (int& v : visit) v = renumbered(kept, v);
        for (auto* list : {&forbidPairs, &forbidArcs, &useArcs})
            for (auto& p : *list) p.first = renumbered(kept, p.first), p.second = renumbered(kept, p.second);
        for (AtMost& a : atMost)
            for (int& v : a.vertices) v = renumbered(kept, v);
    }
};

namespace detail {

inline std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else if (c != ' ' && c != '\t') {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

inline int constraintVertex(const Graph& g, const std::string& option, const std::string& tok) {
    if (!g.names.empty()) {
        if (tok.empty()) throw InputFailure{option + ": an empty name (two commas, or one at an end)"};
        int v = vertexWithName(g, tok);
        if (v < 0) throw InputFailure{option + ": " + tok + " is not " + vertexRange(g)};
        return v;
    }
    long long name;
    if (!parseInt(tok, name)) throw InputFailure{option + ": '" + tok + "' is not a vertex number"};
    int v = vertexNamed(g, name);
    if (v < 0) throw InputFailure{option + ": " + tok + " is not " + vertexRange(g)};
    return v;
}

inline std::vector<int> vertexList(const Graph& g, const std::string& option, const std::string& text) {
    std::vector<int> vs;
    for (const std::string& tok : splitOn(text, ',')) vs.push_back(constraintVertex(g, option, tok));
    return vs;
}

inline std::vector<std::pair<int, int>> pairList(const Graph& g, const std::string& option, const std::string& text,
                                                 bool distinct) {
    std::vector<std::pair<int, int>> ps;
    for (const std::string& item : splitOn(text, ',')) {
        std::vector<std::string> uv = splitOn(item, ':');
        if (uv.size() != 2) throw InputFailure{option + ": '" + item + "' is not a pair U:V"};
        int u = constraintVertex(g, option, uv[0]), v = constraintVertex(g, option, uv[1]);
        if (distinct && u == v) throw InputFailure{option + ": '" + item + "' names one vertex twice (use -avoid)"};
        ps.push_back({u, v});
    }
    return ps;
}

}  // namespace detail

// The constraints the option texts name, on g's vertices. Throws
// InputFailure with a message naming the option.
inline Constraints parseConstraints(const ConstraintText& t, const Graph& g) {
    using namespace detail;
    Constraints c;
    if (!t.avoid.empty()) c.avoid = vertexList(g, "-avoid=" + t.avoid, t.avoid);
    if (!t.visit.empty()) c.visit = vertexList(g, "-visit=" + t.visit, t.visit);
    if (!t.forbidPairs.empty()) c.forbidPairs = pairList(g, "-forbid-pairs=" + t.forbidPairs, t.forbidPairs, true);
    if (!t.forbidArcs.empty()) c.forbidArcs = pairList(g, "-forbid-arcs=" + t.forbidArcs, t.forbidArcs, false);
    if (!t.useArcs.empty()) c.useArcs = pairList(g, "-use-arcs=" + t.useArcs, t.useArcs, false);
    if (!t.atMost.empty()) {
        std::string option = "-at-most=" + t.atMost;
        for (const std::string& group : splitOn(t.atMost, ';')) {
            size_t colon = group.find(':');
            long long k;
            if (colon == std::string::npos || !parseInt(group.substr(0, colon), k) || k < 0)
                throw InputFailure{option + ": '" + group + "' is not K:V,V,... (K a number from 0)"};
            Constraints::AtMost a;
            a.k = static_cast<int>(k);
            a.vertices = vertexList(g, option, group.substr(colon + 1));
            std::sort(a.vertices.begin(), a.vertices.end());
            a.vertices.erase(std::unique(a.vertices.begin(), a.vertices.end()), a.vertices.end());
            c.atMost.push_back(a);
        }
    }
    return c;
}

// Throws InputFailure when an arc option names no arc of the graph (an
// edge when `undirected`), with the message the clause writer gives; a
// program checks this before it reports on the reading.
inline void checkArcOptions(const Graph& g, bool undirected, const Constraints& c) {
    auto check = [&](const std::vector<std::pair<int, int>>& pairs, const char* option) {
        for (const auto& p : pairs) {
            bool found = false;
            for (const Arc& a : g.arcs)
                found = found || (a.from == p.first && a.to == p.second) ||
                        (undirected && a.from == p.second && a.to == p.first);
            if (!found)
                throw InputFailure{std::string(option) + ": the graph has no " + (undirected ? "edge " : "arc ") +
                                   vertexLabel(g, p.first) + (undirected ? "-" : "->") + vertexLabel(g, p.second)};
        }
    };
    check(c.forbidArcs, "-forbid-arcs");
    check(c.useArcs, "-use-arcs");
}

namespace detail {

// Clause building with constants: kTrue and kFalse stand for literals whose
// value every model shares.
const int kTrue = INT_MAX, kFalse = -INT_MAX;

class ConstraintWriter {
public:
    ConstraintWriter(const Graph& g, const EncodeSettings& set, bool undirected, Encoding& enc)
        : g_(g), set_(set), undirected_(undirected), enc_(enc), in_(g.nVertices), out_(g.nVertices) {
        int m = static_cast<int>(g.arcs.size());
        std::vector<char> fixed(m, 0);
        for (const std::vector<int>& c : enc.clauses)
            if (c.size() == 1 && c[0] < 0 && -c[0] <= m) fixed[-c[0] - 1] = 1;
        for (int i = 0; i < m; i++) {
            const Arc& a = g.arcs[i];
            if (fixed[i] || a.from == a.to) continue;
            in_[a.to].push_back(i + 1);
            out_[a.from].push_back(i + 1);
        }
    }

    std::vector<std::string> notes;

    // on(v): always true (returned as true), or the literals of a disjunction.
    bool always(int v) const {
        if (set_.allPairs) return false;
        return v == set_.source || v == set_.target;
    }
    std::vector<int> onLits(int v) const {
        std::vector<int> lits = in_[v];
        if (set_.allPairs) lits.insert(lits.begin(), enc_.vertexVar[v]);
        return lits;
    }

    void add(std::vector<int> c) {
        std::vector<int> kept;
        for (int l : c) {
            if (l == kTrue) return;
            if (l != kFalse) kept.push_back(l);
        }
        if (kept.empty()) {
            unsatisfiable();
            return;
        }
        enc_.clauses.push_back(kept);
    }

    void unsatisfiable() {
        int x = enc_.nVars >= 1 ? 1 : newVar();
        enc_.clauses.push_back({x});
        enc_.clauses.push_back({-x});
    }

    int newVar() {
        if (enc_.nVars == INT_MAX) throw InputFailure{"the constraints need more than 2147483647 variables"};
        return ++enc_.nVars;
    }

    std::string name(int v) const { return vertexLabel(g_, v); }

    void avoid(int v, const char* why) {
        if (always(v)) {
            notes.push_back(std::string(why) + " " + name(v) + ", which every path visits: the count is 0");
            unsatisfiable();
            return;
        }
        for (int l : onLits(v)) add({-l});
        for (int a : out_[v]) add({-a});
    }

    void visit(int v) {
        if (always(v)) return;
        std::vector<int> lits = onLits(v);
        if (lits.empty()) notes.push_back("-visit names " + name(v) + ", which no path can enter: the count is 0");
        add(lits);
    }

    void forbidPair(int u, int v) {
        if (always(u) && always(v)) {
            notes.push_back("-forbid-pairs names " + name(u) + " and " + name(v) +
                            ", which every path visits: the count is 0");
            unsatisfiable();
            return;
        }
        if (always(u)) return avoid(v, "-forbid-pairs pairs it with");
        if (always(v)) return avoid(u, "-forbid-pairs pairs it with");
        for (int a : onLits(u))
            for (int b : onLits(v)) add({-a, -b});
    }

    void atMost(int k, const std::vector<int>& vertices) {
        std::vector<int> ys;
        for (int v : vertices) {
            if (always(v)) {
                k--;
                continue;
            }
            std::vector<int> lits = onLits(v);
            if (lits.empty()) continue;  // never on a path
            if (lits.size() == 1) {
                ys.push_back(lits[0]);
                continue;
            }
            int y = newVar();
            std::vector<int> def{-y};
            for (int l : lits) add({-l, y}), def.push_back(l);
            add(def);
            ys.push_back(y);
        }
        if (k < 0) {
            notes.push_back("-at-most: more vertices of a group than its bound lie on every path: the count is 0");
            unsatisfiable();
            return;
        }
        int n = static_cast<int>(ys.size());
        if (n <= k) return;
        if (k == 0) {
            for (int y : ys) add({-y});
            return;
        }
        // prev[j]: at least j of the first i literals are true (j = 0..k+1).
        std::vector<int> prev(k + 2, kFalse), cur(k + 2, kFalse);
        prev[0] = kTrue;
        for (int i = 1; i <= n; i++) {
            int y = ys[i - 1];
            cur[0] = kTrue;
            for (int j = 1; j <= k + 1; j++) {
                if (j > i) {
                    cur[j] = kFalse;
                    continue;
                }
                if (prev[j] == kFalse && prev[j - 1] == kTrue) {
                    cur[j] = y;
                    continue;
                }
                int x = newVar();
                add({neg(prev[j]), x});
                add({-y, neg(prev[j - 1]), x});
                add({-x, prev[j], y});
                add({-x, prev[j], prev[j - 1]});
                cur[j] = x;
            }
            std::swap(prev, cur);
        }
        add({neg(prev[k + 1])});
    }

    std::vector<int> arcsBetween(int u, int v, const std::string& option) const {
        std::vector<int> arcs;
        for (size_t i = 0; i < g_.arcs.size(); i++) {
            const Arc& a = g_.arcs[i];
            if ((a.from == u && a.to == v) || (undirected_ && a.from == v && a.to == u))
                arcs.push_back(static_cast<int>(i) + 1);
        }
        if (arcs.empty())
            throw InputFailure{option + ": the graph has no " + (undirected_ ? "edge " : "arc ") + name(u) +
                               (undirected_ ? "-" : "->") + name(v)};
        return arcs;
    }

private:
    const Graph& g_;
    const EncodeSettings& set_;
    bool undirected_;
    Encoding& enc_;
    std::vector<std::vector<int>> in_, out_;

    static int neg(int l) { return l == kTrue ? kFalse : l == kFalse ? kTrue : -l; }
};

}  // namespace detail

// Appends the constraints' clauses (and auxiliaries) to enc, after the
// encoding's own clauses. Returns what the user should hear (a constraint
// that leaves no path). Throws InputFailure for an arc option that names no
// arc of the graph.
inline std::vector<std::string> addConstraintClauses(const Graph& g, const EncodeSettings& set, bool undirected,
                                                     const Constraints& c, Encoding& enc) {
    detail::ConstraintWriter w(g, set, undirected, enc);
    for (int v : c.avoid) w.avoid(v, "-avoid names");
    for (int v : c.visit) w.visit(v);
    for (const auto& p : c.forbidPairs) w.forbidPair(p.first, p.second);
    for (const Constraints::AtMost& a : c.atMost) w.atMost(a.k, a.vertices);
    for (const auto& p : c.forbidArcs)
        for (int a : w.arcsBetween(p.first, p.second, "-forbid-arcs")) w.add({-a});
    for (const auto& p : c.useArcs) w.add(w.arcsBetween(p.first, p.second, "-use-arcs"));
    return w.notes;
}

// One comment line naming the constraints as the user gave them, or empty.
inline std::string constraintComment(const ConstraintText& t) {
    std::string s;
    auto item = [&](const char* name, const std::string& v) {
        if (!v.empty()) s += std::string(s.empty() ? "" : " ") + "-" + name + "=" + v;
    };
    item("avoid", t.avoid);
    item("visit", t.visit);
    item("forbid-pairs", t.forbidPairs);
    item("at-most", t.atMost);
    item("forbid-arcs", t.forbidArcs);
    item("use-arcs", t.useArcs);
    return s.empty() ? s : "side constraints after the declared clauses: " + s;
}

}  // namespace Encode

#endif
