// Helpers for driving Sat::Solver in tests: capture its DRUP proof in
// memory, count garbage collections, and apply compact search settings.
#ifndef QUODREL_TEST_SOLVER_HARNESS_H
#define QUODREL_TEST_SOLVER_HARNESS_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "solver/Solver.h"

namespace testsupport {

// A solver that counts its garbage collections.
struct CountingSolver : Sat::Solver {
    int collections = 0;
    void garbageCollect() override {
        collections++;
        Sat::Solver::garbageCollect();
    }
};

// Routes a solver's proof lines into memory. solve_ closes the stream; read
// text() only after that (or after the solver is gone).
class ProofCapture {
    char* buf = nullptr;
    size_t len = 0;

public:
    explicit ProofCapture(Sat::Solver& S) {
        S.certified = true;
        S.certifiedOutput = open_memstream(&buf, &len);
    }
    ~ProofCapture() { free(buf); }
    ProofCapture(const ProofCapture&) = delete;
    ProofCapture& operator=(const ProofCapture&) = delete;
    std::string text() const { return buf == nullptr ? std::string() : std::string(buf, len); }
};

// Search settings the differential tests rotate through.
struct SearchSetting {
    const char* name;
    int firstReduce;  // -1: keep the default
    double gcFrac;    // <= 0: keep the default
    int ccmin;
    int phase;
    double rndFreq;
};

inline void applySetting(Sat::Solver& S, const SearchSetting& s) {
    if (s.firstReduce >= 0) {
        S.firstReduceDB = S.nextReduceAt = s.firstReduce;
        S.incReduceDB = s.firstReduce / 2;
        S.specialIncReduceDB = s.firstReduce / 2;
    }
    if (s.gcFrac > 0) S.gcFrac = s.gcFrac;
    S.ccminMode = s.ccmin;
    S.phaseSaving = s.phase;
    S.rndFreq = s.rndFreq;
}

}  // namespace testsupport

#endif
