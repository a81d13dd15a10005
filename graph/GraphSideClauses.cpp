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
// Side tables (graph/PathProblem.h: constraints through auxiliaries, and the
// forbidden vertex sets that the clauses spell out choice by choice, read by
// tablesFromProducts) sit in the same live list after the clauses. Each
// keeps the signals the path has made true (T); the open signals (U) are
// those not in T with an open arc. A table that no set within T and U allows
// ends the branch, a signal that no allowed set can add bans its open arcs,
// and a table that every completion satisfies leaves the list. A live table
// enters the key after the clauses as its number, high bit set, and one
// word: T, or, for a table that depends only on how many signals are true,
// U and the counts from |T| to |T| + |U| that it allows.
//
// The recursion is the plain one of graph/GraphCounter.cpp without the
// product across cut vertices: a clause may tie two blocks. Single source
// only.
//
// Cost per step: the plain step plus one pass over the live clauses and
// tables per round of propagation, one more trim when propagation banned
// arcs, and the sort of the touched clauses for the key.
#include <algorithm>
#include <map>

#include "graph/GraphCounter.h"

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
            if (c >= nClauses) {  // a table
                const int r = settleTable(c - nClauses, a, b, X);
                if (r < 0) return -1;
                newBan = newBan || (r & kTableBanned) != 0;
                if (!(r & kTableDone)) I(live)[kept++] = c;
                continue;
            }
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
                banArc(arc);
                newBan = true;
                continue;  // satisfied by the ban
            }
            I(live)[kept++] = c;
        }
        nLive = kept;
    }
    return nLive;
}

// A family of all-negative clauses, each naming one arc into each of the
// same k distinct vertices, is "not every Si has an arc on the path" when it
// holds every choice of one arc from each set Si (the arcs into vi that its
// clauses name): the family's clauses are distinct choices, so there are
// exactly |S1| * ... * |Sk| of them then. The forbidden pairs and triples of
// vertices are written so, one clause per choice of in-arcs. A table over
// the k sets admits every set of true signals but all k, with one key word
// where the family had a residual clause per open choice. Families of one
// clause stay clauses (nothing to gain).
void GraphCounter::tablesFromProducts(const PathProblem& p, std::vector<std::vector<int>>& lits,
                                      std::vector<SideTable>& out) {
    std::map<std::vector<int>, std::vector<size_t>> families;  // by the clause's head vertices, sorted
    std::vector<int> heads;
    for (size_t i = 0; i < lits.size(); i++) {
        const std::vector<int>& c = lits[i];
        if (c.size() < 2 || static_cast<int>(c.size()) > kMaxSignals) continue;
        heads.clear();
        bool negative = true;
        for (int l : c) {
            negative = negative && l < 0;
            if (l < 0) heads.push_back(p.arcTo[static_cast<size_t>(-l - 1)]);
        }
        if (!negative) continue;
        std::sort(heads.begin(), heads.end());
        if (std::adjacent_find(heads.begin(), heads.end()) != heads.end()) continue;
        families[heads].push_back(i);
    }
    std::vector<char> moved(lits.size(), 0);
    for (auto& [vertices, members] : families) {
        if (members.size() < 2) continue;
        std::sort(members.begin(), members.end(), [&](size_t x, size_t y) { return lits[x] < lits[y]; });
        members.erase(
            std::unique(members.begin(), members.end(), [&](size_t x, size_t y) { return lits[x] == lits[y]; }),
            members.end());
        const size_t k = vertices.size();
        std::vector<std::vector<int>> sets(k);
        for (size_t i : members)
            for (int l : lits[i]) {
                const int arc = -l - 1;
                const size_t at = static_cast<size_t>(
                    std::lower_bound(vertices.begin(), vertices.end(), p.arcTo[static_cast<size_t>(arc)]) -
                    vertices.begin());
                sets[at].push_back(arc);
            }
        size_t product = 1;
        for (std::vector<int>& s : sets) {
            std::sort(s.begin(), s.end());
            s.erase(std::unique(s.begin(), s.end()), s.end());
            product *= s.size();
            if (product > members.size()) break;
        }
        if (product != members.size()) continue;
        SideTable t;
        t.signals = sets;
        t.allow.assign(size_t{1} << k, 1);
        t.allow.back() = 0;
        out.push_back(std::move(t));
        for (size_t i : members) moved[i] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < lits.size(); i++)
        if (!moved[i]) lits[kept++] = lits[i];
    lits.resize(kept);
}

// The signals of table t not yet true that an open arc can still make true.
uint32_t GraphCounter::openSignals(int t, int a, int b, size_t X) const {
    const Table& tb = tables[static_cast<size_t>(t)];
    const uint32_t T = trueSignals[static_cast<size_t>(t)];
    uint32_t U = 0;
    if (a < 0) return 0;
    for (int j = 0; j < tb.nSignals; j++) {
        if (T >> j & 1) continue;
        // A signal whose arcs all enter one vertex is closed once that
        // vertex has left X or is the path's end.
        const size_t sig = static_cast<size_t>(tb.firstSignal + j);
        const int head = signalHead[sig];
        if (head >= 0 && (head == a || !in(X, head))) continue;
        if (signalAllIn[sig]) {
            // Some unbanned usable arc u -> head with u in X and u != b.
            const uint64_t* row = sideIn.data() + static_cast<size_t>(head) * static_cast<size_t>(W);
            const uint64_t* x = S(X);
            uint64_t any = 0;
            for (int i = 0; i < W; i++) any |= row[i] & x[i] & ~(i == (b >> 6) ? 1ull << (b & 63) : 0ull);
            if (any != 0) U |= 1u << j;
            continue;
        }
        for (int arc : signalArcs[tb.firstSignal + j])
            if (openArc(arc, a, b, X)) {
                U |= 1u << j;
                break;
            }
    }
    return U;
}

// May a path whose true signals are T, and which can still make the signals
// U true, end with a set the table allows? Exact where the table counts its
// true signals or nothing more can change (U empty); otherwise "some
// superset of T is allowed", which may say yes where the answer is no (the
// path's end then checks the table exactly).
bool GraphCounter::tableAllows(const Table& tb, uint32_t T, uint32_t U) const {
    if (U == 0) return tb.allow[T] != 0;
    if (tb.symmetric) {
        const int have = bitCount(T), more = bitCount(U);
        return ((tb.allowedCounts >> have) & ((2u << more) - 1)) != 0;
    }
    return tb.canGrow[T] != 0;
}

// Table t at (a, b, X): -1 when no completion can satisfy it; otherwise
// kTableBanned when a signal that no allowed set can add had its open arcs
// banned (pushed on `bans`), and kTableDone when every completion satisfies
// it: below this situation the open signals only shrink and the true ones
// grow only by open ones, so it stays satisfied and leaves the live list.
int GraphCounter::settleTable(int t, int a, int b, size_t X) {
    const Table& tb = tables[static_cast<size_t>(t)];
    const uint32_t T = trueSignals[static_cast<size_t>(t)];
    uint32_t U = openSignals(t, a, b, X);
    if (!tableAllows(tb, T, U)) return -1;
    int r = 0;
    auto banSignal = [&](int j) {
        for (int arc : signalArcs[tb.firstSignal + j])
            if (openArc(arc, a, b, X)) {
                banArc(arc);
                r |= kTableBanned;
            }
    };
    if (tb.symmetric) {
        // Any open signal can be added iff some count from |T| + 1 to
        // |T| + |U| is allowed: the same answer for all of them.
        const int more = bitCount(U);
        if (more > 0 && ((tb.allowedCounts >> (bitCount(T) + 1)) & ((1u << more) - 1)) == 0) {
            for (uint32_t rest = U; rest != 0; rest &= rest - 1) banSignal(__builtin_ctz(rest));
            U = 0;
        }
    } else {
        for (uint32_t rest = U; rest != 0; rest &= rest - 1) {
            const int j = __builtin_ctz(rest);
            const uint32_t bit = 1u << j;
            if (tableAllows(tb, T | bit, U & ~bit)) continue;
            banSignal(j);
            U &= ~bit;
        }
    }
    // The bans may have left no allowed set within reach.
    tableOpen[static_cast<size_t>(t)] = U;
    if (U == 0) return tb.allow[T] ? r | kTableDone : -1;
    if (!tableAllows(tb, T, U)) return -1;
    if (tb.symmetric) {
        const uint32_t all = (2u << bitCount(U)) - 1;
        if (((tb.allowedCounts >> bitCount(T)) & all) == all) r |= kTableDone;
    }
    return r;
}

// The path takes `arc`: the signals it belongs to become true (the old sets
// pushed on trueUndo).
void GraphCounter::takeSignals(int arc) {
    for (int sig : signalsOfArc[arc]) {
        const int t = tableOfSignal[static_cast<size_t>(sig)];
        const uint32_t bit = 1u << (sig - tables[static_cast<size_t>(t)].firstSignal);
        trueUndo.push_back({t, trueSignals[static_cast<size_t>(t)]});
        trueSignals[static_cast<size_t>(t)] |= bit;
    }
}

// The path has taken `arc` to v, with Y the usable set below: a table that
// counts its true signals and allows no count above its new |T| forbids
// every arc of its other signals, whatever the trim will leave. Forbidding
// them before the trim spares the second trim that the same bans from
// settleTable would call for. A signal that holds every usable arc into its
// head is forbidden by leaving the head out of the child's usable set (no
// walk then reaches it, as when all its in-arcs are banned); the arcs of any
// other signal are banned (on `bans`, undone by the caller). No completion
// uses such an arc, so no count changes. Returns the child's usable set: Y,
// or a new set on top of the arena (released by the caller).
size_t GraphCounter::banFullTables(int arc, int v, int b, size_t Y) {
    size_t out = Y;
    for (int sig : signalsOfArc[arc]) {
        const int t = tableOfSignal[static_cast<size_t>(sig)];
        const Table& tb = tables[static_cast<size_t>(t)];
        const uint32_t T = trueSignals[static_cast<size_t>(t)];
        if (!tb.symmetric || (tb.allowedCounts >> (bitCount(T) + 1)) != 0) continue;
        for (int j = 0; j < tb.nSignals; j++) {
            if (T >> j & 1) continue;
            const size_t other = static_cast<size_t>(tb.firstSignal + j);
            if (signalAllIn[other]) {
                const int head = signalHead[other];
                if (head == v || !in(out, head)) continue;
                if (out == Y) {
                    out = allocSet();
                    std::copy(S(Y), S(Y) + W, S(out));
                }
                clearBit(S(out), head);
                continue;
            }
            for (int a : signalArcs[static_cast<int>(other)])
                if (openArc(a, v, b, Y)) banArc(a);
        }
    }
    return out;
}

// The key's tail at (a, b, X), after settle: the residual literal codes of
// the touched clauses among the `nLive` at ints[live..] and the unit clauses
// of the bans of open arcs, each clause closed by a 0, the clauses in
// lexicographic order without repeats.
void GraphCounter::buildTail(int a, int b, size_t X, size_t live, int nLive) {
    resCodes.clear();
    resStart.clear();
    tableWords.clear();
    for (int i = 0; i < nLive; i++) {
        const int c = I(live)[i];
        if (c >= nClauses) {  // a table: its number (high bit set) and its word
            const int t = c - nClauses;
            const Table& tb = tables[static_cast<size_t>(t)];
            const uint32_t T = trueSignals[static_cast<size_t>(t)];
            uint32_t word = T;
            if (tb.symmetric) {
                const uint32_t U = tableOpen[static_cast<size_t>(t)];
                const uint32_t window = (tb.allowedCounts >> bitCount(T)) & ((2u << bitCount(U)) - 1);
                word = (keyIgnoresOpenSignals ? 0 : U) | window << tb.nSignals;
            }
            tableWords.push_back(0x80000000u | static_cast<uint32_t>(t));
            tableWords.push_back(word);
            continue;
        }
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
    // The live tables after the clauses, in table order (the live list keeps
    // its order): a word with the high bit set, where a clause would start
    // with a literal code, begins them, so the tail reads back one way.
    tail.insert(tail.end(), tableWords.begin(), tableWords.end());
}

// A ban of `arc` (pushed on `bans`), and its undoing.
void GraphCounter::banArc(int arc) {
    arcBanned[arc] = 1;
    bans.push_back(arc);
    const int p = pairOf[arc];
    if (p >= 0 && --pairLive[static_cast<size_t>(p)] == 0) {
        const ArcEnds& e = arcs[arc];
        clearBit(sideOut.data() + static_cast<size_t>(e.from) * static_cast<size_t>(W), e.to);
        clearBit(sideIn.data() + static_cast<size_t>(e.to) * static_cast<size_t>(W), e.from);
    }
}

void GraphCounter::unbanArc(int arc) {
    arcBanned[arc] = 0;
    const int p = pairOf[arc];
    if (p >= 0 && pairLive[static_cast<size_t>(p)]++ == 0) {
        const ArcEnds& e = arcs[arc];
        setBit(sideOut.data() + static_cast<size_t>(e.from) * static_cast<size_t>(W), e.to);
        setBit(sideIn.data() + static_cast<size_t>(e.to) * static_cast<size_t>(W), e.from);
    }
}

// Breadth-first search inside Y from `from` over the arcs that are not
// banned, along them (forward) or against them, at most `rem` arcs deep; as
// reachWithin (graph/GraphCounter.cpp), not going on from `stop` either,
// but a layer at a time on vertex sets: the next layer is the union of the
// adjacency sets of this one, inside Y and not yet reached, so each reached
// vertex costs W word operations instead of a visit of each of its arcs.
int GraphCounter::reachSide(int from, int stop, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist) {
    Indexed<int>& stamp = forward ? mark : mark2;
    const uint64_t* adj = forward ? sideOut.data() : sideIn.data();
    const uint64_t* y = S(Y);
    uint64_t* seen = bfsSeen.data();
    uint64_t* next = bfsNext.data();
    std::fill(seen, seen + W, 0);
    setBit(seen, from);
    queue.clear();
    queue.push_back(from);
    stamp[from] = epoch;
    dist[from] = 0;
    size_t layer = 0;
    for (uint32_t d = 1; layer < queue.size() && (rem == kUnbounded || d <= rem); d++) {
        const size_t end = queue.size();
        std::fill(next, next + W, 0);
        for (size_t h = layer; h < end; h++) {
            if (queue[h] == stop) continue;
            const uint64_t* row = adj + static_cast<size_t>(queue[h]) * static_cast<size_t>(W);
            for (int i = 0; i < W; i++) next[i] |= row[i];
        }
        layer = end;
        for (int i = 0; i < W; i++) {
            uint64_t word = next[i] & y[i] & ~seen[i];
            seen[i] |= word;
            while (word) {
                const int v = i * 64 + __builtin_ctzll(word);
                word &= word - 1;
                stamp[v] = epoch;
                dist[v] = static_cast<int>(d);
                queue.push_back(v);
            }
        }
    }
    return static_cast<int>(queue.size());
}

// The union of the rows of `adj` (W words per vertex) of the vertices in
// `set` other than `skip`, into `out`: the one-arc image of a set.
void GraphCounter::rowsOf(const uint64_t* adj, const uint64_t* set, int skip, uint64_t* out) const {
    const size_t words = static_cast<size_t>(W);
    std::fill(out, out + words, 0);
    for (size_t i = 0; i < words; i++)
        for (uint64_t word = set[i]; word; word &= word - 1) {
            const int v = static_cast<int>(i) * 64 + __builtin_ctzll(word);
            if (v == skip) continue;
            const uint64_t* row = adj + static_cast<size_t>(v) * words;
            for (size_t j = 0; j < words; j++) out[j] |= row[j];
        }
}

// One breadth-first layer on vertex sets: `next` gets the vertices of Y one
// arc from `layer` (not from `stop`) that are not in `seen`, and joins
// `seen`. Returns whether it is empty.
bool GraphCounter::nextLayer(const uint64_t* adj, const uint64_t* layer, int stop, const uint64_t* y, uint64_t* seen,
                             uint64_t* next) const {
    rowsOf(adj, layer, stop, next);
    uint64_t any = 0;
    for (int i = 0; i < W; i++) {
        next[i] &= y[i] & ~seen[i];
        seen[i] |= next[i];
        any |= next[i];
    }
    return any == 0;
}

// The vertices reached from `from` inside Y over arcs not banned, along them
// (forward) or against them, `from` included, into `out` (W words): the
// layers of reachSide without their distances. The search does not go on
// from `stop`: a simple path from the end w to the target b neither leaves
// b nor comes back to w, so the forward search stops at b and the backward
// one at w, and what lies only beyond them stays out of X.
void GraphCounter::closeSide(int from, int stop, size_t Y, bool forward, uint64_t* out) {
    const uint64_t* adj = forward ? sideOut.data() : sideIn.data();
    uint64_t* layer = bfsSeen.data();
    uint64_t* next = bfsNext.data();
    std::fill(out, out + W, 0);
    std::fill(layer, layer + W, 0);
    setBit(out, from);
    setBit(layer, from);
    while (!nextLayer(adj, layer, stop, S(Y), out, next)) std::swap(layer, next);
}

// The breadth-first layers from `from` inside Y over arcs not banned (the
// rows of adj: sideOut along the arcs, sideIn against them), at most `most`
// arcs deep: layer k, at layers + k * W, holds the vertices first reached
// after k arcs. `seen` gets every vertex reached. As in closeSide, the
// search does not go on from `stop`. Returns the last layer.
uint32_t GraphCounter::layersFrom(const uint64_t* adj, int from, int stop, size_t Y, uint32_t most,
                                  uint64_t* layers, uint64_t* seen) {
    const size_t words = static_cast<size_t>(W);
    std::fill(seen, seen + words, 0);
    std::fill(layers, layers + words, 0);
    setBit(seen, from);
    setBit(layers, from);
    uint32_t deepest = 0;
    while (deepest < most && !nextLayer(adj, layers + deepest * words, stop, S(Y), seen, layers + (deepest + 1) * words))
        deepest++;
    return deepest;
}

// trimByDistance with reachSide, on vertex sets: the forward layers from w,
// the backward layers from b turned into "reaches b within k arcs" for each
// k, and X the union over i of forward layer i and the set that reaches b
// within rem - i: the set trimByDistance finds, without writing a distance
// per vertex.
int GraphCounter::trimSideBounded(int w, int b, size_t Y, uint32_t rem, size_t X) {
    const size_t words = static_cast<size_t>(W);
    const uint32_t most = std::min(rem, static_cast<uint32_t>(n));  // a simple walk has fewer than n arcs
    uint64_t* layers = layerSets.data();
    uint64_t* seen = bfsSeen.data();
    const uint32_t deepest = layersFrom(sideOut.data(), w, b, Y, most, layers, seen);
    if (!((seen[b >> 6] >> (b & 63)) & 1)) return 0;
    uint64_t* within = withinSets.data();
    const uint32_t reach = layersFrom(sideIn.data(), b, w, Y, most, within, bfsNext.data());
    for (uint32_t k = 1; k <= reach; k++)
        for (size_t j = 0; j < words; j++) within[k * words + j] |= within[(k - 1) * words + j];
    uint64_t* x = S(X);
    std::fill(x, x + words, 0);
    for (uint32_t i = 0; i <= deepest; i++) {
        const uint64_t* layer = layers + i * words;
        const uint64_t* back = within + std::min(rem - i, reach) * words;
        for (size_t j = 0; j < words; j++) x[j] |= layer[j] & back[j];
    }
    return popcount(X);
}

// The vertices of Y on a w -> b walk over arcs not banned, within `rem`
// arcs, into X; without a bound, further cut to the blocks on the way.
// Returns their number, 0 when b is out of reach.
//
// The cut to the blocks is a second traversal, and on graphs with few cut
// vertices it rarely removes anything. Any X that keeps every vertex of every
// w -> b path and no vertex of the path so far is a sound key set (the count
// is that of the paths inside X; a bounded X is never cut to the blocks), so
// the cut is adaptive (blockCut, utils/AdaptiveSwitch.h): after a window of
// cuts of which fewer than one in kBlockCutRatio (8) removed a vertex it
// pauses for kBlockCutPause windows, then tries again with a window twice as
// long. A skipped cut costs only keys that meet less often and branches that
// end one step later.
//
// Without a bound the distances do not matter: reachability alone, as two
// closures on vertex sets (closeSide), each stopping at the other end.
int GraphCounter::trimSide(int w, int b, size_t Y, uint32_t rem, size_t X) {
    int size = 0;
    if (rem != kUnbounded) {
        size = layerSets.empty() ? trimByDistance(&GraphCounter::reachSide, w, b, Y, rem, X)
                                 : trimSideBounded(w, b, Y, rem, X);
    } else {
        closeSide(w, b, Y, true, S(X));
        if (!in(X, b)) return 0;
        const size_t B = allocSet();
        closeSide(b, w, Y, false, S(B));
        uint64_t* x = S(X);
        const uint64_t* back = S(B);
        for (int i = 0; i < W; i++) x[i] &= back[i];
        size = popcount(X);
        setsTop = B;
    }
    if (rem == kUnbounded && size > 2 && blockCut.wanted()) {
        const size_t Z = allocSet();
        std::copy(S(X), S(X) + W, S(Z));
        const int before = size;
        size = trimUnbounded(w, b, Z, X);
        setsTop = Z;
        blockCut.record(size < before);
    }
    return size;
}

// Trims Y to X and settles the clauses at `live` in turns until no new ban
// changes the usable part (Z: scratch for the set trimmed again). Returns
// the size of X, or 0 when no path is left (nLive < 0: a clause is false).
int GraphCounter::trimAndSettle(int w, int b, size_t Y, uint32_t rem, size_t X, size_t Z, size_t live, int& nLive) {
    for (size_t from = Y;;) {
        const size_t trimmedAt = bans.size();
        const int size = trimSide(w, b, from, rem, X);
        if (size > 0) nLive = settle(w, b, X, live, nLive);
        if (size == 0 || nLive < 0) return 0;
        if (bans.size() == trimmedAt) return size;
        std::copy(S(X), S(X) + W, S(Z));
        from = Z;
    }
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
        for (; bans.size() > bansMark; bans.pop_back()) unbanArc(bans.back());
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
    const int size = trimAndSettle(w, b, Y, rem, X, Z, live, nLive);
    if (size == 0) {
        done();
        return;
    }
    if (rem != kUnbounded && rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
    // The key and tail, kept in this frame for the store below: the
    // recursion overwrites `key` and `tail`.
    size_t keptKey = 0, keptTail = 0;
    int keptTailLen = 0;
    if (cacheOn) {
        makeKey(w, b, rem, X);
        buildTail(w, b, X, live, nLive);
        if (probe(result)) {
            done();
            return;
        }
        keptKey = grow(sets, setsTop, static_cast<int>(key.size()));
        std::copy(key.begin(), key.end(), S(keptKey));
        keptTailLen = static_cast<int>(tail.size());
        keptTail = allocInts(keptTailLen);
        for (int i = 0; i < keptTailLen; i++) I(keptTail)[i] = static_cast<int>(tail[static_cast<size_t>(i)]);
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
        const size_t undoMark = trueUndo.size();
        takeSignals(arc);
        const size_t fullMark = bans.size();
        const size_t Yv = v != b ? banFullTables(arc, v, b, Y2) : Y2;
        sideFrom(v, b, Yv, nextRem, live, nLive, depth + 1, t);
        for (; bans.size() > fullMark; bans.pop_back()) unbanArc(bans.back());
        if (Yv != Y2) setsTop = Yv;
        for (; trueUndo.size() > undoMark; trueUndo.pop_back())
            trueSignals[static_cast<size_t>(trueUndo.back().first)] = trueUndo.back().second;
        arcOnPath[arc] = 0;
        result.addArcs(t, 1);
        if (stopped) break;
    }
    if (cacheOn && !stopped) {
        std::copy(S(keptKey), S(keptKey) + key.size(), key.begin());
        tail.resize(static_cast<size_t>(keptTailLen));
        for (int i = 0; i < keptTailLen; i++) tail[static_cast<size_t>(i)] = static_cast<uint32_t>(I(keptTail)[i]);
        remember(result);
    }
    done();
}

}  // namespace Quodrel
