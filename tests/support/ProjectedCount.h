// Brute-force oracle for the preprocessor tests: the number of distinct
// assignments of a set of projection variables that extend to a model of a
// clause list (plus unit literals). Enumerates every assignment, so it is
// meant for formulas of at most about 20 variables.
#ifndef QUODREL_TEST_PROJECTEDCOUNT_H
#define QUODREL_TEST_PROJECTEDCOUNT_H

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "io/Instance.h"

namespace testsupport {

inline uint64_t projectedCount(int nVars, const Quodrel::ClauseList& clauses, const std::vector<int>& projection,
                               const std::vector<Sat::Lit>& units = {}) {
    if (nVars > 24 || projection.size() > 24) throw std::invalid_argument("projectedCount: formula too large");
    // A clause is satisfied by assignment m when (m & pos) | (~m & neg) != 0.
    std::vector<uint32_t> pos, neg;
    bool emptyClause = false;
    auto add = [&](const std::vector<Sat::Lit>& c) {
        uint32_t p = 0, n = 0;
        for (Sat::Lit l : c) (Sat::sign(l) ? n : p) |= uint32_t(1) << Sat::var(l);
        if (c.empty()) emptyClause = true;
        pos.push_back(p);
        neg.push_back(n);
    };
    for (const auto& c : clauses) add(c);
    for (Sat::Lit l : units) add({l});
    if (emptyClause) return 0;

    std::vector<char> seen(size_t(1) << projection.size(), 0);
    uint64_t count = 0;
    const uint32_t total = uint32_t(1) << nVars;
    for (uint32_t m = 0; m < total; m++) {
        bool ok = true;
        for (size_t i = 0; i < pos.size() && ok; i++) ok = ((m & pos[i]) | (~m & neg[i])) != 0;
        if (!ok) continue;
        uint32_t key = 0;
        for (size_t k = 0; k < projection.size(); k++) key |= ((m >> projection[k]) & 1u) << k;
        if (!seen[key]) {
            seen[key] = 1;
            count++;
        }
    }
    return count;
}

// Projection onto the variables 0..n-1 (the graph variables after compaction).
inline std::vector<int> firstVars(int n) {
    std::vector<int> v(n);
    for (int i = 0; i < n; i++) v[i] = i;
    return v;
}

}  // namespace testsupport

#endif
