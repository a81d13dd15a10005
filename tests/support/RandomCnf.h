// Small CNF families for solver tests: uniform random k-SAT, pigeon-hole,
// graph colouring, plus a brute-force oracle and a model checker. Formulas
// use DIMACS literals (+-(var+1)) so they can be printed and replayed.
#ifndef QUODREL_TEST_RANDOM_CNF_H
#define QUODREL_TEST_RANDOM_CNF_H

#include <cstdint>
#include <string>
#include <vector>

#include "solver/Solver.h"

namespace testsupport {

struct Formula {
    int nVars = 0;
    std::vector<std::vector<int>> clauses;
};

// Deterministic generator (xorshift64*), the same on every platform.
class Rng {
    uint64_t s;

public:
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool coin() { return next() & (1ull << 40); }
};

inline Formula randomKSat(int n, int m, int k, Rng& rng) {
    Formula f;
    f.nVars = n;
    for (int i = 0; i < m; i++) {
        std::vector<int> c;
        while (static_cast<int>(c.size()) < k) {
            int v = rng.below(n) + 1;
            bool dup = false;
            for (int x : c) dup |= (x == v || x == -v);
            if (!dup) c.push_back(rng.coin() ? v : -v);
        }
        f.clauses.push_back(c);
    }
    return f;
}

// holes+1 pigeons into `holes` holes: unsatisfiable. Variable p*holes+h.
inline Formula pigeonHole(int holes) {
    Formula f;
    int pigeons = holes + 1;
    f.nVars = pigeons * holes;
    auto x = [&](int p, int h) { return p * holes + h + 1; };
    for (int p = 0; p < pigeons; p++) {
        std::vector<int> c;
        for (int h = 0; h < holes; h++) c.push_back(x(p, h));
        f.clauses.push_back(c);
    }
    for (int h = 0; h < holes; h++)
        for (int p = 0; p < pigeons; p++)
            for (int q = p + 1; q < pigeons; q++) f.clauses.push_back({-x(p, h), -x(q, h)});
    return f;
}

// Colouring of a random graph (edge probability percent/100) with k colours.
inline Formula graphColouring(int vertices, int percent, int k, Rng& rng) {
    Formula f;
    f.nVars = vertices * k;
    auto x = [&](int v, int c) { return v * k + c + 1; };
    for (int v = 0; v < vertices; v++) {
        std::vector<int> c;
        for (int j = 0; j < k; j++) c.push_back(x(v, j));
        f.clauses.push_back(c);
        for (int a = 0; a < k; a++)
            for (int b = a + 1; b < k; b++) f.clauses.push_back({-x(v, a), -x(v, b)});
    }
    for (int u = 0; u < vertices; u++)
        for (int v = u + 1; v < vertices; v++)
            if (rng.below(100) < percent)
                for (int j = 0; j < k; j++) f.clauses.push_back({-x(u, j), -x(v, j)});
    return f;
}

inline Sat::Lit toLit(int dimacs) { return Sat::makeLit((dimacs < 0 ? -dimacs : dimacs) - 1, dimacs < 0); }
inline int toDimacs(Sat::Lit p) { return (Sat::var(p) + 1) * (Sat::sign(p) ? -1 : 1); }

// Adds the formula to a fresh solver; returns addClause_'s last verdict.
inline bool loadFormula(Sat::Solver& S, const Formula& f) {
    while (S.nVars() < f.nVars) S.newVar();
    Sat::vec<Sat::Lit> lits;
    bool ok = true;
    for (const auto& c : f.clauses) {
        lits.clear();
        for (int l : c) lits.push(toLit(l));
        ok = S.addClause_(lits) && ok;
    }
    return ok;
}

inline bool satisfies(const Formula& f, const std::vector<bool>& value) {
    for (const auto& c : f.clauses) {
        bool sat = false;
        for (int l : c) sat |= value[(l < 0 ? -l : l) - 1] == (l > 0);
        if (!sat) return false;
    }
    return true;
}

inline std::vector<bool> modelOf(const Sat::Solver& S) {
    std::vector<bool> m(S.model.size());
    for (int i = 0; i < S.model.size(); i++) m[i] = S.model[i] == Sat::LTrue;
    return m;
}

// Exhaustive satisfiability check for formulas of at most 24 variables:
// every clause becomes two bit masks, every assignment one machine word.
inline bool bruteForceSat(const Formula& f) {
    std::vector<uint32_t> pos, neg;
    for (const auto& c : f.clauses) {
        uint32_t p = 0, n = 0;
        for (int l : c) (l > 0 ? p : n) |= 1u << ((l < 0 ? -l : l) - 1);
        pos.push_back(p);
        neg.push_back(n);
    }
    const uint32_t all = f.nVars == 32 ? ~0u : (1u << f.nVars) - 1;
    for (uint64_t a = 0; a <= all; a++) {
        const uint32_t x = static_cast<uint32_t>(a);
        size_t i = 0;
        while (i < pos.size() && ((x & pos[i]) | (~x & neg[i]))) i++;
        if (i == pos.size()) return true;
    }
    return false;
}

inline std::string dimacsText(const Formula& f) {
    std::string s = "p cnf " + std::to_string(f.nVars) + " " + std::to_string(f.clauses.size()) + "\n";
    for (const auto& c : f.clauses) {
        for (int l : c) s += std::to_string(l) + " ";
        s += "0\n";
    }
    return s;
}

}  // namespace testsupport

#endif
