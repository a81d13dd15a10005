// DRUP proof lines and the DIMACS dump of the current clause set.
//
// The proof lists every clause the search adds (learnt clauses, shortened
// input clauses) and deletes (reductions, satisfied clauses, the long form
// of a shortened input clause), ending with the empty clause when the answer
// is "unsatisfiable". Each added clause follows from the clauses alive at
// that point by unit propagation alone (reverse unit propagation), which is
// what an outside checker verifies; deletions only keep its work small.
//
// The dump writes the original clauses simplified against the level-0
// assignment with the remaining variables renumbered densely from 1, which
// keeps the models of the unassigned variables.
//
// Cost: one formatted line per clause. Write errors are not checked line by
// line: the stream's error flag is sticky, so closeProof checks it once, with
// the final flush and close, where buffered lines meet the device (a full
// disk, /dev/full). A lost proof must not pass for a written one. Trap: the
// handle is closed by solve_ and then set to null, so later lines of a reused
// solver are dropped instead of being written to a closed stream.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "solver/Solver.h"

namespace Sat {

void Solver::writeProofClause(const char* prefix, const Lit* lits, int n) {
    if (certifiedOutput == nullptr) return;
    fputs(prefix, certifiedOutput);
    for (int i = 0; i < n; i++) fprintf(certifiedOutput, "%i ", (var(lits[i]) + 1) * (-2 * sign(lits[i]) + 1));
    fputs("0\n", certifiedOutput);
}

void Solver::proofAdd(const vec<Lit>& lits) {
    writeProofClause("", lits.size() == 0 ? nullptr : &lits[0], lits.size());
}
void Solver::proofAdd(const Clause& c) { writeProofClause("", static_cast<const Lit*>(c), c.size()); }
void Solver::proofDelete(const vec<Lit>& lits) {
    writeProofClause("d ", lits.size() == 0 ? nullptr : &lits[0], lits.size());
}
void Solver::proofDelete(const Clause& c) { writeProofClause("d ", static_cast<const Lit*>(c), c.size()); }

bool Solver::closeProof(bool unsat) {
    if (certifiedOutput == nullptr) return proofError == 0;
    FILE* f = certifiedOutput;
    certifiedOutput = nullptr;
    if (unsat) fputs("0\n", f);
    errno = 0;
    int err = 0;
    if (fflush(f) != 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && ferror(f)) err = EIO;
    errno = 0;
    if (fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    if (err != 0 && proofError == 0) proofError = err;
    return proofError == 0;
}

static Var mapVar(Var x, vec<Var>& map, Var& max) {
    if (map.size() <= x || map[x] == -1) {
        map.growTo(x + 1, -1);
        map[x] = max++;
    }
    return map[x];
}

void Solver::toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max) {
    if (satisfied(c)) return;
    for (int i = 0; i < c.size(); i++)
        if (value(c[i]) != LFalse) fprintf(f, "%s%d ", sign(c[i]) ? "-" : "", mapVar(var(c[i]), map, max) + 1);
    fprintf(f, "0\n");
}

void Solver::toDimacs(const char* file, const vec<Lit>& assumps) {
    FILE* f = fopen(file, "w");
    if (f == nullptr) {
        fprintf(stderr, "could not open file %s\n", file);
        exit(1);
    }
    toDimacs(f, assumps);
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed) {
        fprintf(stderr, "could not write file %s\n", file);
        exit(1);
    }
}

void Solver::toDimacs(FILE* f, const vec<Lit>& /*assumps*/) {
    if (!ok) {
        fprintf(f, "p cnf 1 2\n1 0\n-1 0\n");
        return;
    }

    vec<Var> map;
    Var max = 0;

    int cnt = 0;
    for (int i = 0; i < clauses.size(); i++)
        if (!satisfied(arena[clauses[i]])) cnt++;

    for (int i = 0; i < clauses.size(); i++) {
        const Clause& c = arena[clauses[i]];
        if (satisfied(c)) continue;
        for (int j = 0; j < c.size(); j++)
            if (value(c[j]) != LFalse) mapVar(var(c[j]), map, max);
    }

    cnt += assumptions.size();
    fprintf(f, "p cnf %d %d\n", max, cnt);

    for (int i = 0; i < assumptions.size(); i++) {
        assert(value(assumptions[i]) != LFalse);
        fprintf(f, "%s%d 0\n", sign(assumptions[i]) ? "-" : "", mapVar(var(assumptions[i]), map, max) + 1);
    }

    for (int i = 0; i < clauses.size(); i++) toDimacs(f, arena[clauses[i]], map, max);

    if (verbosity >= 1) printf("Wrote %d clauses with %d variables.\n", cnt, max);
}

}  // namespace Sat
