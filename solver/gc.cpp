// Garbage collection of the clause arena.
//
// Removed clauses only add to the arena's waste counter. Once the waste
// passes `gcFrac` of the arena, every clause still referenced is copied
// into a fresh arena and every reference is rewritten: watchers first (so
// clauses are laid out in watch-list order, which helps propagation), then
// the reasons of the assignments on the trail, then the learnt and the
// original clause lists. A copied clause leaves a forwarding reference in
// its old first literal word, so a clause met again is not copied twice.
//
// Collection moves clauses but changes none of them, so it cannot affect
// the models. Cost: one copy of each live clause plus one pass over the
// watch lists. Trap: only the references listed above are rewritten; a
// derived class holding clause references elsewhere must not keep them
// across a reduction or a simplification.
#include <cstdio>

#include "solver/Solver.h"

namespace Sat {

void Solver::relocAll(ClauseAllocator& to) {
    longWatches.cleanAll();
    binWatches.cleanAll();

    for (Var v = 0; v < nVars(); v++)
        for (int s = 0; s < 2; s++) {
            const Lit p = makeLit(v, s != 0);
            vec<Watcher>& ws = longWatches[p];
            for (int k = 0; k < ws.size(); k++) arena.reloc(ws[k].cref, to);
            vec<Watcher>& wbin = binWatches[p];
            for (int k = 0; k < wbin.size(); k++) arena.reloc(wbin[k].cref, to);
        }

    for (int i = 0; i < trail.size(); i++) {
        const Var v = var(trail[i]);
        CRef& r = varData[v].reason;
        if (r == CRefUndef) continue;
        if (arena[r].reloced() || locked(arena[r])) {
            arena.reloc(r, to);
        } else {
            // The clause no longer implies this literal; keep no reference
            // into the arena that is about to be released.
            r = CRefUndef;
        }
    }

    for (int i = 0; i < learnts.size(); i++) arena.reloc(learnts[i], to);
    for (int i = 0; i < clauses.size(); i++) arena.reloc(clauses[i], to);
}

void Solver::garbageCollect() {
    ClauseAllocator to(arena.size() - arena.wasted());
    to.extraWordForOriginals = false;
    relocAll(to);
    if (verbosity >= 2)
        printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
               static_cast<int>(arena.size() * ClauseAllocator::Unit_Size),
               static_cast<int>(to.size() * ClauseAllocator::Unit_Size));
    to.moveTo(arena);
}

}  // namespace Sat
