// Side clauses over arcs added to a plain path formula (forbidden pairs,
// must-visit vertices, arcs made false, "one of these arcs").
//
// They change the count without changing the graph, so the usable part alone
// is no longer a key. It is again with the residual clauses: at a situation
// (end vertex a, target b, remaining length, usable set X), an arc can still
// join the path only if both its ends lie in X, it does not enter a, does
// not leave b and no clause banned it (an open arc). Every literal is then
// settled (its arc is on the path: true for +, false for -; or it can no
// longer join: the reverse) or open. A clause with a true literal is
// satisfied and dropped; the others keep their open literals, the residual
// clause. The completions counted from the situation are the a -> b paths
// inside X over open arcs, within the remaining length, whose arcs satisfy
// every residual clause: a function of (a, b, remaining length, X, the set
// of residual clauses). That is the key, in a canonical form so that
// situations reached by different prefixes meet:
//  - a clause left with one open literal, a negative one, bans its arc (the
//    path must not take it), and propagation repeats until nothing changes;
//    a clause left with no open literal ends the branch;
//  - the usable part is computed with the banned arcs left out of the graph
//    (forward from a and backward from b, within the remaining length, and
//    without a bound the blocks on the way), and settling and trimming take
//    turns until neither changes anything, so a vertex that a forbidden pair
//    rules out leaves X instead of adding state to the key;
//  - a clause with no settled literal is all open: it is a function of
//    (a, b, X) and stays out of the key; the others (touched clauses) enter
//    as their residual literal lists, each in literal order, sorted, without
//    repeats, with each ban as the unit clause of its arc. Two situations
//    share an entry only when these lists are equal (the cache compares them
//    in full): the key is exact, not a hash.
//
// The recursion is the plain one of graph/GraphCounter.cpp without the
// product across cut vertices: a clause may tie two blocks. Single source
// only.
//
// Cost per step: the plain step plus one pass over the clauses per round of
// propagation, one more trim when propagation banned arcs, and the sort of
// the touched clauses for the key.
#include "graph/GraphCounter.h"

#include <algorithm>

namespace Quodrel {

// Can `arc` still join the path at (a, X) towards b? a < 0: the path has ended.
bool GraphCounter::openArc(int arc, int a, int b, size_t X) const {
    const ArcEnds& e = arcs[arc];
    return a >= 0 && e.usable && !arcBanned[arc] && e.to != a && e.from != b && in(X, e.from) && in(X, e.to);
}

// Propagates the clauses at (a, b, X): a clause left with one open literal,
// a negative one, bans its arc, repeated until nothing changes. New bans are
// pushed on `bans` (undone by the caller). The clauses not yet satisfied are
// the `nLive` listed at ints[live..]; the list keeps those still not
// satisfied, in place (a satisfied clause stays satisfied below this
// situation). Returns their number, or -1 when a clause has no true and no
// open literal.
int GraphCounter::settle(int a, int b, size_t X, size_t live, int nLive) {
    for (bool newBan = true; newBan;) {
        newBan = false;
        int kept = 0;
        for (int i = 0; i < nLive; i++) {
            const int c = I(live)[i];
            int open = 0, lastOpen = 0;
            bool satisfied = false;
            for (int l : clauses[c]) {
                const int arc = (l > 0 ? l : -l) - 1;
                if (arcOnPath[arc]) {
                    satisfied = l > 0;
                } else if (openArc(arc, a, b, X)) {
                    open++;
                    lastOpen = l;
                } else {
                    satisfied = l < 0;  // the arc can no longer join the path
                }
                if (satisfied) break;
            }
            if (satisfied) continue;
            if (open == 0) return -1;
            if (open == 1 && lastOpen < 0) {
                const int arc = -lastOpen - 1;
                arcBanned[arc] = 1;
                bans.push_back(arc);
                newBan = true;
                continue;  // satisfied by the ban
            }
            I(live)[kept++] = c;
        }
        nLive = kept;
    }
    return nLive;
}

// The key's tail at (a, b, X), after settle: the residual literal codes of
// the touched clauses among the `nLive` at ints[live..] and the unit clauses
// of the bans of open arcs, each clause closed by a 0, the clauses in
// lexicographic order without repeats.
void GraphCounter::buildTail(int a, int b, size_t X, size_t live, int nLive) {
    resCodes.clear();
    resStart.clear();
    for (int i = 0; i < nLive; i++) {
        const int c = I(live)[i];
        const size_t first = resCodes.size();
        bool satisfied = false, touched = false;
        for (int l : clauses[c]) {
            const int arc = (l > 0 ? l : -l) - 1;
            if (arcOnPath[arc]) {
                satisfied = l > 0;
                touched = true;
            } else if (openArc(arc, a, b, X)) {
                resCodes.push_back(litCode(l));
            } else {
                satisfied = l < 0;
                touched = true;
            }
            if (satisfied) break;
        }
        if (satisfied || !touched || keyIgnoresTouchedClauses) {
            resCodes.resize(first);
            continue;
        }
        resStart.push_back(static_cast<int>(first));
        resCodes.push_back(0);
    }
    for (int arc : bans) {
        arcBanned[arc] = 0;
        const bool wouldJoin = openArc(arc, a, b, X);
        arcBanned[arc] = 1;
        if (!wouldJoin) continue;
        resStart.push_back(static_cast<int>(resCodes.size()));
        resCodes.push_back(litCode(-(arc + 1)));
        resCodes.push_back(0);
    }
    resOrder.resize(resStart.size());
    for (size_t i = 0; i < resOrder.size(); i++) resOrder[i] = static_cast<int>(i);
    const uint32_t* codes = resCodes.data();
    auto less = [&](int x, int y) {
        const uint32_t* p = codes + resStart[static_cast<size_t>(x)];
        const uint32_t* q = codes + resStart[static_cast<size_t>(y)];
        for (; *p != 0 && *p == *q; p++, q++) {
        }
        return *p < *q;  // a clause that ends first (0) comes first
    };
    std::sort(resOrder.begin(), resOrder.end(), less);
    tail.clear();
    for (size_t i = 0; i < resOrder.size(); i++) {
        if (i > 0 && !less(resOrder[i - 1], resOrder[i])) continue;  // a repeat
        for (const uint32_t* p = codes + resStart[static_cast<size_t>(resOrder[i])];; p++) {
            tail.push_back(*p);
            if (*p == 0) break;
        }
    }
}

// Breadth-first search inside Y from `from` over the arcs that are not
// banned, along them (forward) or against them, at most `rem` arcs deep; as
// reachWithin (graph/GraphCounter.cpp), arc by arc.
int GraphCounter::reachSide(int from, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist) {
    Indexed<int>& stamp = forward ? mark : mark2;
    queue.clear();
    queue.push_back(from);
    stamp[from] = epoch;
    dist[from] = 0;
    for (size_t h = 0; h < queue.size(); h++) {
        const int u = queue[h];
        const int du = dist[u];
        if (rem != kUnbounded && static_cast<uint32_t>(du) >= rem) continue;
        for (int arc : forward ? arcIds[u] : inArcIds[u]) {
            if (arcBanned[arc]) continue;
            const int v = forward ? arcs[arc].to : arcs[arc].from;
            if (stamp[v] == epoch || !in(Y, v)) continue;
            stamp[v] = epoch;
            dist[v] = du + 1;
            queue.push_back(v);
        }
    }
    return static_cast<int>(queue.size());
}

// The vertices of Y on a w -> b walk over arcs not banned, within `rem`
// arcs, into X; without a bound, further cut to the blocks on the way.
// Returns their number, 0 when b is out of reach.
int GraphCounter::trimSide(int w, int b, size_t Y, uint32_t rem, size_t X) {
    int size = trimByDistance(&GraphCounter::reachSide, w, b, Y, rem, X);
    if (rem == kUnbounded && size > 2) {
        const size_t Z = allocSet();
        std::copy(S(X), S(X) + W, S(Z));
        size = trimUnbounded(w, b, Z, X);
        setsTop = Z;
    }
    return size;
}

// Paths from w to b inside Y (w the path's new end) that satisfy the
// residual clauses, of at most `rem` arcs; the clauses not yet satisfied
// are the `nLive` at ints[parentLive..].
void GraphCounter::sideFrom(int w, int b, size_t Y, uint32_t rem, size_t parentLive, int nLive, int depth,
                            PathCount& result) {
    result.zero();
    if (stopped) return;
    const size_t bansMark = bans.size();
    const size_t X = allocSet();
    const size_t Z = allocSet();  // the set trimmed again after new bans
    const size_t live = allocInts(nLive);
    std::copy(I(parentLive), I(parentLive) + nLive, I(live));
    auto done = [&]() {
        for (; bans.size() > bansMark; bans.pop_back()) arcBanned[bans.back()] = 0;
        setsTop = X;
        intsTop = live;
    };
    if (w == b) {
        // The path ends: every arc not on it is false.
        if (settle(-1, b, Y, live, nLive) >= 0) result.one();
        done();
        return;
    }
    if (rem == 0) {
        done();
        return;
    }
    // Trim and settle in turns until no new ban changes the usable part.
    int size = 0;
    for (size_t from = Y;;) {
        const size_t trimmedAt = bans.size();
        size = trimSide(w, b, from, rem, X);
        if (size > 0) nLive = settle(w, b, X, live, nLive);
        if (size == 0 || nLive < 0) {
            done();
            return;
        }
        if (bans.size() == trimmedAt) break;
        std::copy(S(X), S(X) + W, S(Z));
        from = Z;
    }
    if (rem != kUnbounded && rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
    if (cacheOn) {
        makeKey(w, b, rem, X);
        buildTail(w, b, X, live, nLive);
        if (probe(result)) {
            done();
            return;
        }
    }
    const size_t Y2 = without(X, w);
    const uint32_t nextRem = rem == kUnbounded ? kUnbounded : rem - 1;
    PathCount& t = temp[depth];
    for (int arc : arcIds[w]) {
        const int v = arcs[arc].to;
        if (!in(Y2, v) || arcBanned[arc]) continue;
        steps++;
        pollInterrupt();
        arcOnPath[arc] = 1;
        sideFrom(v, b, Y2, nextRem, live, nLive, depth + 1, t);
        arcOnPath[arc] = 0;
        result.addArcs(t, 1);
        if (stopped) break;
    }
    if (cacheOn && !stopped) {
        makeKey(w, b, rem, X);
        buildTail(w, b, X, live, nLive);
        remember(result);
    }
    done();
}

}  // namespace Quodrel
