// Side clauses over arcs added to a plain path formula (forbidden pairs,
// must-visit vertices, arcs made false, "one of these arcs").
//
// They change the count without changing the graph, so the usable part alone
// is no longer a key. It is again with the state of the clauses: at a
// situation (end vertex a, usable set X), an arc can still join the path
// only if both its ends lie in X and it does not enter a, so every literal
// of a clause is settled (its arc is on the path, or can no longer be) or
// still open, as a function of (a, X) and of the arcs already taken. A
// clause is satisfied by a settled literal or stays open; the count of the
// situation is the number of paths inside X that satisfy every open clause.
// Two situations with the same (a, X) differ only in which clauses an arc
// already taken settled: the key adds the clauses not yet satisfied that
// lost a literal ("touched") and the arcs that propagation banned (a clause
// left with one open literal, a negative one, forbids its arc). A clause
// left without an open literal ends the branch.
//
// The recursion is the plain one of graph/GraphCounter.cpp without the
// product across cut vertices: a clause may tie two blocks. It still trims
// the usable part to the blocks on the way (unbounded) or to the vertices
// within the remaining length (bounded) before each key. Single source only.
//
// Cost per step: the plain step plus one pass over the clauses per round of
// propagation; the key grows by a bit per clause and per arc.
#include "graph/GraphCounter.h"

#include <algorithm>

namespace Quodrel {

// The clauses' state at (a, X): every literal is true, false or open (its
// arc can still join the path: both ends in X, not entering a, not banned).
// A clause left with one open literal, a negative one, bans its arc (the
// path must not take it), which may settle more literals: repeated until
// nothing changes. Fills `touched` with the clauses that are not satisfied
// but have a false literal, and `banned` with the banned arcs that could
// otherwise join the path; with (a, X) they determine every clause's
// residual. New bans are pushed on `bans` (undone by the caller). False when
// a clause has no true and no open literal. a < 0: the path has ended.
bool GraphCounter::residualOk(int a, size_t X, size_t touched, size_t banned) {
    auto couldJoin = [&](int arc) {
        const ArcEnds& e = arcs[arc];
        return a >= 0 && in(X, e.from) && in(X, e.to) && e.to != a;
    };
    for (bool newBan = true; newBan;) {
        newBan = false;
        std::fill(S(touched), S(touched) + CW, 0);
        for (int c = 0; c < nClauses; c++) {
            int open = 0, lastOpen = 0;
            bool satisfied = false, falseLit = false;
            for (int l : clauses[c]) {
                const int arc = (l > 0 ? l : -l) - 1;
                if (arcOnPath[arc]) {
                    (l > 0 ? satisfied : falseLit) = true;
                } else if (!arcBanned[arc] && arcs[arc].usable && couldJoin(arc)) {
                    open++;
                    lastOpen = l;
                } else {
                    (l < 0 ? satisfied : falseLit) = true;  // the arc can no longer join the path
                }
                if (satisfied) break;
            }
            if (satisfied) continue;
            if (open == 0) return false;
            if (open == 1 && lastOpen < 0) {
                const int arc = -lastOpen - 1;
                arcBanned[arc] = 1;
                bans.push_back(arc);
                newBan = true;
                continue;  // satisfied by the ban
            }
            if (falseLit) setBit(S(touched), c);
        }
    }
    std::fill(S(banned), S(banned) + BW, 0);
    for (int arc : bans)
        if (couldJoin(arc)) setBit(S(banned), arc);
    return true;
}

// Paths from w to b inside Y (w the path's new end) that satisfy the open
// clauses, of at most `rem` arcs.
void GraphCounter::sideFrom(int w, int b, size_t Y, uint32_t rem, int depth, mpz_class& result) {
    result = 0;
    const size_t X = allocSet();
    const int size = rem == kUnbounded ? trimUnbounded(w, b, Y, X) : trimBounded(w, b, Y, rem, X);
    if (size > 0) sideBlock(w, b, X, rem, depth + 1, result);
    setsTop = X;
}

void GraphCounter::sideBlock(int a, int b, size_t X, uint32_t rem, int depth, mpz_class& result) {
    result = 0;
    if (stopped) return;
    // The clause state: the touched clauses, then the banned arcs, adjacent
    // so that the key copies them at once.
    const size_t bansMark = bans.size();
    const size_t touched = grow(sets, setsTop, CW + BW);
    const size_t banned = touched + CW;
    auto done = [&]() {
        for (; bans.size() > bansMark; bans.pop_back()) arcBanned[bans.back()] = 0;
        setsTop = touched;
    };
    if (a == b) {
        // The path ends: every arc not on it is false.
        if (residualOk(-1, X, touched, banned)) result = 1;
        done();
        return;
    }
    const int size = popcount(X);
    if (rem != kUnbounded && rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
    if (rem == 0 || !residualOk(a, X, touched, banned)) {
        done();
        return;
    }
    if (cacheOn) {
        makeKey(a, b, rem, X, touched);
        if (probe(result)) {
            done();
            return;
        }
    }
    const size_t Y = without(X, a);
    const uint32_t nextRem = rem == kUnbounded ? kUnbounded : rem - 1;
    mpz_class& t = temp[depth];
    for (int arc : arcIds[a]) {
        const int w = arcs[arc].to;
        if (!in(Y, w) || arcBanned[arc]) continue;
        steps++;
        pollInterrupt();
        arcOnPath[arc] = 1;
        sideFrom(w, b, Y, nextRem, depth + 1, t);
        arcOnPath[arc] = 0;
        result += t;
        if (stopped) break;
    }
    if (cacheOn && !stopped) {
        makeKey(a, b, rem, X, touched);
        remember(result);
    }
    done();
}

}  // namespace Quodrel
