// Path encodings as another tool would write them, for differential tests
// and benchmarks of formulas that carry no plain-path declaration.
//
// The encoding: one variable per arc; a "visited" variable per vertex, true
// exactly when the vertex is the source or an arc enters it; at most one arc
// into and out of every vertex (pairwise); flow both ways (an arc into a
// vertex other than the target continues out of it, an arc out of a vertex
// other than the source was entered); against cycles either rank variables
// (order encoding: an arc u->v forces rank(v) > rank(u)) or position
// variables (the source at 0, an arc u->v moves position i to i + 1, one
// position per visited vertex, none past the bound). In all-pairs mode a
// source variable per vertex, exactly one true. Side constraints speak about
// the visited variables (forbidden pairs and triples, at most k of a set
// through a sequential counter, must-visit) and about arcs (random clauses).
// Variables are renumbered at random, clauses and their literals shuffled.
//
// foreignBrute counts the same paths by enumeration (tests/support/
// BruteForcePaths.h), checking the side constraints on each path.
#ifndef QUODREL_TEST_FOREIGN_CNF_H
#define QUODREL_TEST_FOREIGN_CNF_H

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/BruteForcePaths.h"

namespace testsupport {

struct ForeignGraph {
    int n = 0;
    std::vector<std::pair<int, int>> arcs;  // 0-based, directed; parallel arcs and self-loops allowed
    int s = 0, t = 0;
    bool allPairs = false;
    int bound = -1;         // at most this many arcs; negative: none
    bool positions = false; // position variables against cycles (always with a bound)
    // Side constraints on visited vertices and used arcs.
    std::vector<std::pair<int, int>> forbidPairs;
    std::vector<std::array<int, 3>> forbidTriples;
    std::vector<std::pair<int, std::vector<int>>> atMost;  // k, vertices
    std::vector<int> mustVisit;
    std::vector<std::vector<int>> arcClauses;  // literals +-(arc index + 1)
    uint64_t shuffleSeed = 1;
};

struct ForeignCnf {
    std::string cnf, map;
};

inline ForeignCnf encodeForeign(const ForeignGraph& sp) {
    const int n = sp.n, m = static_cast<int>(sp.arcs.size());
    int nv = 0;
    auto fresh = [&]() { return ++nv; };
    std::vector<int> A(static_cast<size_t>(m)), Y(static_cast<size_t>(n)), S;
    for (int& a : A) a = fresh();
    for (int& y : Y) y = fresh();
    if (sp.allPairs) {
        S.resize(static_cast<size_t>(n));
        for (int& x : S) x = fresh();
    }
    std::vector<std::vector<int>> cl;
    std::vector<std::vector<int>> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int a = 0; a < m; a++) {
        out[static_cast<size_t>(sp.arcs[static_cast<size_t>(a)].first)].push_back(A[static_cast<size_t>(a)]);
        in[static_cast<size_t>(sp.arcs[static_cast<size_t>(a)].second)].push_back(A[static_cast<size_t>(a)]);
    }
    auto atMostOne = [&](const std::vector<int>& xs) {
        for (size_t i = 0; i < xs.size(); i++)
            for (size_t j = i + 1; j < xs.size(); j++) cl.push_back({-xs[i], -xs[j]});
    };
    auto isSource = [&](int v) { return sp.allPairs ? false : v == sp.s; };
    for (int v = 0; v < n; v++) {
        const std::vector<int>& I = in[static_cast<size_t>(v)];
        const std::vector<int>& O = out[static_cast<size_t>(v)];
        atMostOne(I);
        atMostOne(O);
        int y = Y[static_cast<size_t>(v)];
        // visited <-> source or entered
        for (int a : I) cl.push_back({-a, y});
        std::vector<int> def = {-y};
        for (int a : I) def.push_back(a);
        if (sp.allPairs) {
            cl.push_back({-S[static_cast<size_t>(v)], y});
            def.push_back(S[static_cast<size_t>(v)]);
            for (int a : I) cl.push_back({-a, -S[static_cast<size_t>(v)]});
            // an arc out of v: v is the source or was entered
            for (int a : O) {
                std::vector<int> c = {-a, S[static_cast<size_t>(v)]};
                for (int b : I) c.push_back(b);
                cl.push_back(c);
            }
        } else if (isSource(v)) {
            def = {y};
            for (int a : I) cl.push_back({-a});
            if (sp.s != sp.t) {
                std::vector<int> c(O.begin(), O.end());
                if (c.empty()) c = {-y};
                cl.push_back(c);
            } else {
                for (int a : O) cl.push_back({-a});
            }
        } else {
            for (int a : O) {
                std::vector<int> c = {-a};
                for (int b : I) c.push_back(b);
                cl.push_back(c);
            }
            if (v == sp.t) {
                for (int a : O) cl.push_back({-a});
            } else {
                for (int a : I) {
                    std::vector<int> c = {-a};
                    for (int b : O) c.push_back(b);
                    cl.push_back(c);
                }
            }
        }
        cl.push_back(def);
    }
    if (sp.allPairs) {
        cl.push_back(S);
        atMostOne(S);
    }
    if (sp.positions || (sp.allPairs && sp.bound >= 0)) {
        // P[v][i]: v is the path's i-th vertex (0 = source), i <= L.
        const int L = sp.bound >= 0 ? std::min(sp.bound, n - 1) : n - 1;
        std::vector<std::vector<int>> P(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(L) + 1));
        for (auto& row : P)
            for (int& x : row) x = fresh();
        for (int v = 0; v < n; v++) {
            const std::vector<int>& row = P[static_cast<size_t>(v)];
            atMostOne(row);
            std::vector<int> some = {-Y[static_cast<size_t>(v)]};
            for (int x : row) some.push_back(x), cl.push_back({-x, Y[static_cast<size_t>(v)]});
            cl.push_back(some);
            if (sp.allPairs) {
                cl.push_back({-S[static_cast<size_t>(v)], row[0]});
                cl.push_back({-row[0], S[static_cast<size_t>(v)]});
            } else if (v == sp.s) {
                cl.push_back({row[0]});
            } else {
                cl.push_back({-row[0]});
            }
        }
        for (int a = 0; a < m; a++) {
            int u = sp.arcs[static_cast<size_t>(a)].first, v = sp.arcs[static_cast<size_t>(a)].second;
            for (int i = 0; i < L; i++)
                cl.push_back({-A[static_cast<size_t>(a)], -P[static_cast<size_t>(u)][static_cast<size_t>(i)],
                              P[static_cast<size_t>(v)][static_cast<size_t>(i) + 1]});
            cl.push_back({-A[static_cast<size_t>(a)], -P[static_cast<size_t>(u)][static_cast<size_t>(L)]});
        }
    } else if (n > 1) {
        // R[v][k]: rank(v) >= k + 1, k < n - 1.
        const int K = n - 1;
        std::vector<std::vector<int>> R(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(K)));
        for (auto& row : R)
            for (int& x : row) x = fresh();
        for (const auto& row : R)
            for (int k = 0; k + 1 < K; k++) cl.push_back({-row[static_cast<size_t>(k) + 1], row[static_cast<size_t>(k)]});
        for (int a = 0; a < m; a++) {
            const auto& ru = R[static_cast<size_t>(sp.arcs[static_cast<size_t>(a)].first)];
            const auto& rv = R[static_cast<size_t>(sp.arcs[static_cast<size_t>(a)].second)];
            int x = A[static_cast<size_t>(a)];
            cl.push_back({-x, rv[0]});
            for (int k = 0; k + 1 < K; k++) cl.push_back({-x, -ru[static_cast<size_t>(k)], rv[static_cast<size_t>(k) + 1]});
            cl.push_back({-x, -ru[static_cast<size_t>(K) - 1]});
        }
    } else {
        for (int x : A) cl.push_back({-x});  // one vertex: only self-loops, never on a simple path
    }
    if (!sp.allPairs && sp.bound >= 0 && !sp.positions) {
        // A bound without positions: at most `bound` arcs (sequential counter).
        std::vector<int> xs(A.begin(), A.end());
        int k = sp.bound;
        if (k < static_cast<int>(xs.size())) {
            std::vector<std::vector<int>> c(xs.size(), std::vector<int>(static_cast<size_t>(k) + 1));
            for (auto& row : c)
                for (int& x : row) x = fresh();
            // c[i][j]: at least j + 1 of xs[0..i] true
            for (size_t i = 0; i < xs.size(); i++) {
                cl.push_back({-xs[i], c[i][0]});
                if (i > 0)
                    for (int j = 0; j <= k; j++) {
                        cl.push_back({-c[i - 1][static_cast<size_t>(j)], c[i][static_cast<size_t>(j)]});
                        if (j > 0) cl.push_back({-xs[i], -c[i - 1][static_cast<size_t>(j) - 1], c[i][static_cast<size_t>(j)]});
                    }
                cl.push_back({-c[i][static_cast<size_t>(k)]});
            }
        }
    }
    for (const auto& p : sp.forbidPairs) cl.push_back({-Y[static_cast<size_t>(p.first)], -Y[static_cast<size_t>(p.second)]});
    for (const auto& t : sp.forbidTriples)
        cl.push_back({-Y[static_cast<size_t>(t[0])], -Y[static_cast<size_t>(t[1])], -Y[static_cast<size_t>(t[2])]});
    for (int v : sp.mustVisit) cl.push_back({Y[static_cast<size_t>(v)]});
    for (const auto& km : sp.atMost) {
        // Sequential counter over the visited variables of the set.
        int k = km.first;
        const std::vector<int>& vs = km.second;
        if (k >= static_cast<int>(vs.size())) continue;
        if (k == 0) {
            for (int v : vs) cl.push_back({-Y[static_cast<size_t>(v)]});
            continue;
        }
        std::vector<std::vector<int>> c(vs.size(), std::vector<int>(static_cast<size_t>(k)));
        for (auto& row : c)
            for (int& x : row) x = fresh();
        for (size_t i = 0; i < vs.size(); i++) {
            int x = Y[static_cast<size_t>(vs[i])];
            cl.push_back({-x, c[i][0]});
            if (i > 0) {
                for (int j = 0; j < k; j++) cl.push_back({-c[i - 1][static_cast<size_t>(j)], c[i][static_cast<size_t>(j)]});
                for (int j = 1; j < k; j++) cl.push_back({-x, -c[i - 1][static_cast<size_t>(j) - 1], c[i][static_cast<size_t>(j)]});
                cl.push_back({-x, -c[i - 1][static_cast<size_t>(k) - 1]});
            }
        }
    }
    for (const auto& c : sp.arcClauses) {
        std::vector<int> d;
        for (int l : c) d.push_back(l > 0 ? A[static_cast<size_t>(l - 1)] : -A[static_cast<size_t>(-l - 1)]);
        cl.push_back(d);
    }

    // Renumber and shuffle.
    std::mt19937_64 rng(sp.shuffleSeed);
    std::vector<int> perm(static_cast<size_t>(nv) + 1);
    for (int i = 0; i <= nv; i++) perm[static_cast<size_t>(i)] = i;
    std::shuffle(perm.begin() + 1, perm.end(), rng);
    auto ren = [&](int l) { return l > 0 ? perm[static_cast<size_t>(l)] : -perm[static_cast<size_t>(-l)]; };
    std::shuffle(cl.begin(), cl.end(), rng);
    std::ostringstream cnf, map;
    cnf << "c written by a foreign encoder\np cnf " << nv << " " << cl.size() << "\n";
    for (auto& c : cl) {
        std::shuffle(c.begin(), c.end(), rng);
        for (int l : c) cnf << ren(l) << " ";
        cnf << "0\n";
    }
    map << "p map " << n << " " << m << "\n";
    for (int a = 0; a < m; a++)
        map << perm[static_cast<size_t>(A[static_cast<size_t>(a)])] << " " << sp.arcs[static_cast<size_t>(a)].first + 1 << " "
            << sp.arcs[static_cast<size_t>(a)].second + 1 << "\n";
    if (sp.allPairs)
        for (int v = 0; v < n; v++) map << "s " << perm[static_cast<size_t>(S[static_cast<size_t>(v)])] << " " << v + 1 << "\n";
    map << "t " << sp.s + 1 << " " << sp.t + 1 << "\n";
    if (sp.bound >= 0) map << "l " << sp.bound << "\n";
    return {cnf.str(), map.str()};
}

// The paths the encoding admits, by enumeration.
inline mpz_class foreignBrute(const ForeignGraph& sp) {
    PathQuery q;
    q.g.nVertices = sp.n;
    q.g.arcs = sp.arcs;
    q.source = sp.allPairs ? -1 : sp.s;
    q.target = sp.allPairs ? -1 : sp.t;
    q.maxLen = sp.bound;
    q.accept = [&sp](const BrutePath& p) {
        std::vector<char> on(static_cast<size_t>(sp.n), 0);
        for (int v : p.vertices) on[static_cast<size_t>(v)] = 1;
        for (const auto& f : sp.forbidPairs)
            if (on[static_cast<size_t>(f.first)] && on[static_cast<size_t>(f.second)]) return false;
        for (const auto& f : sp.forbidTriples)
            if (on[static_cast<size_t>(f[0])] && on[static_cast<size_t>(f[1])] && on[static_cast<size_t>(f[2])]) return false;
        for (int v : sp.mustVisit)
            if (!on[static_cast<size_t>(v)]) return false;
        for (const auto& km : sp.atMost) {
            int k = 0;
            for (int v : km.second) k += on[static_cast<size_t>(v)];
            if (k > km.first) return false;
        }
        for (const auto& c : sp.arcClauses) {
            bool sat = false;
            for (int l : c) sat = sat || p.uses(std::abs(l) - 1) == (l > 0);
            if (!sat) return false;
        }
        return true;
    };
    return bruteForceCount(q);
}

}  // namespace testsupport

#endif
