// Counting simple paths on the graph itself.
//
// The formula says "a simple path from the source to the target of at most
// L arcs" (all pairs: "a simple path of at most L arcs"), possibly after a
// cube that forces a path prefix and makes arcs or sources false, and, with
// a single source, side clauses over arcs. Without side clauses, the number
// of ways to finish a partial path that ends at w depends only on w and on
// the part of the graph a finishing path can still use. This engine counts
// on the graph directly, with two ideas:
//
// 1. A key from the usable part. countFrom(w, b, Y) counts the simple
//    w -> b paths inside the vertex set Y. It first shrinks Y to a set X that
//    still holds every vertex of every such path: with a length bound, the
//    vertices x with dist(w, x) + dist(x, b) within the remaining length
//    (trimBounded, here); without one, the blocks on the way from w to b
//    (trimUnbounded, graph/GraphBlocks.cpp). Any such X gives the same count
//    as Y, and the count inside X is a function of (w, b, remaining length,
//    X): the cache key. Different visited sets often leave the same X, so
//    keys recur far more often than visited sets do, and a target that can
//    no longer be reached ends the branch at once.
//
// 2. Products across cut vertices (graph/GraphBlocks.cpp): without a binding
//    length bound the count is a product over the blocks between w and b.
//
// countBlock(a, b, X) takes each arc a -> w into X \ {a} and sums
// countFrom(w, b, X \ {a}) times the arc's multiplicity; all-pairs counting
// (countAny) does the same with paths that may end anywhere (every vertex
// reached counts one path). Side clauses add the clauses' state to the key
// and take their own recursion (graph/GraphSideClauses.cpp).
//
// Cost per step: one traversal of the part of the graph still usable
// (O(V + E) on it) and one cache probe. The recursion is as deep as the
// longest path (two frames per vertex); the caller gives it a stack of that
// size. Sets and lists of the open frames live in two arenas; nothing is
// allocated per step once they have grown.
//
// Trap: the key holds only what the graph, the bound and the clauses over
// arcs say. A constraint through any other variable (an auxiliary, a
// counter) changes the count without showing in the key; the engine choice
// (app/EngineChoice.cpp) runs this engine only when there is none.
#include "graph/GraphCounter.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Quodrel {

namespace {

void sortUnique(std::vector<int>& list, std::vector<int>& row) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    row.insert(row.end(), list.begin(), list.end());
}

void copyList(std::vector<int>& list, std::vector<int>& row) { row.insert(row.end(), list.begin(), list.end()); }

}  // namespace

GraphCounter::GraphCounter(const PathProblem& p, bool useCache, uint64_t cacheBudgetBytes, volatile bool* interrupt,
                           bool lengths, bool productTables)
    : cacheOn(useCache), prob(p), interruptFlag(interrupt), wantLengths(lengths) {
    n = p.nVertices;
    W = std::max(1, (n + 63) / 64);
    nClauses = static_cast<int>(p.sideClauses.size());
    Indexed<std::vector<int>> ids;  // per vertex: its usable out-arcs
    buildArcRows(p, ids);
    std::vector<std::vector<int>> lits = clauseLiterals(p);
    if (!p.allPairs) buildSideTables(p, lits, productTables);
    // Side clauses name arcs one by one (one of two parallel arcs).
    if (sideSearch()) buildSideSearch(lits, ids);
    // Directed unless every arc has an arc back: on a symmetric graph every
    // vertex of a block lies on a simple path between any two of its
    // vertices, so the trimming by reachability can be skipped.
    for (int u = 0; u < n && !directed; u++)
        for (const Arc& e : outArcs[u])
            if (arcMultiplicity(e.head, u) == 0) directed = true;
    allocateScratch();
    cache.init(keyWords, cacheBudgetBytes, sideSearch() || !p.sideClauses.empty());
}

// The arcs a path can take: removed arcs and self-loops (never on a simple
// path) are left out.
void GraphCounter::buildArcRows(const PathProblem& p, Indexed<std::vector<int>>& ids) {
    Indexed<std::vector<int>> heads, tails, nbrs;
    for (Indexed<std::vector<int>>* l : {&heads, &tails, &nbrs, &ids}) l->resize(n);
    for (size_t a = 0; a < p.arcFrom.size(); a++) {
        const int u = p.arcFrom[a], v = p.arcTo[a];
        arcs.push_back({u, v, (p.arcRemoved.empty() || !p.arcRemoved[a]) && u != v});
        if (!arcs.back().usable) continue;
        heads[u].push_back(v);
        tails[v].push_back(u);
        nbrs[u].push_back(v);
        nbrs[v].push_back(u);
        ids[u].push_back(static_cast<int>(a));
    }
    outArcs.build(heads, [](std::vector<int>& list, std::vector<Arc>& row) {
        std::sort(list.begin(), list.end());
        for (size_t i = 0; i < list.size();) {
            size_t j = i;
            while (j < list.size() && list[j] == list[i]) j++;
            row.push_back({list[i], static_cast<uint32_t>(j - i)});
            i = j;
        }
    });
    inNbrs.build(tails, sortUnique);
    undNbrs.build(nbrs, sortUnique);
    if (n <= kMaxSetGraph) {
        undSets.assign(static_cast<size_t>(n) * static_cast<size_t>(W), 0);
        dfsSeen.assign(static_cast<size_t>(W), 0);
        for (int u = 0; u < n; u++)
            for (int v : undNbrs[u]) setBit(undSets.data() + static_cast<size_t>(u) * static_cast<size_t>(W), v);
    }
}

// Each side clause's literals in code order without repeats; a clause with
// a literal and its negation always holds and is left out.
std::vector<std::vector<int>> GraphCounter::clauseLiterals(const PathProblem& p) {
    std::vector<std::vector<int>> lits;
    for (std::vector<int> c : p.sideClauses) {
        std::sort(c.begin(), c.end(), [](int x, int y) { return litCode(x) < litCode(y); });
        c.erase(std::unique(c.begin(), c.end()), c.end());
        bool tautology = false;
        for (size_t i = 1; i < c.size(); i++) tautology = tautology || c[i] == -c[i - 1];
        if (!tautology) lits.push_back(c);
    }
    return lits;
}

GraphCounter::Table GraphCounter::makeTable(const SideTable& st, int firstSignal) {
    Table tb;
    tb.firstSignal = firstSignal;
    tb.nSignals = static_cast<int>(st.signals.size());
    tb.allow = st.allow;
    tb.canGrow = st.allow;  // then: some superset allowed
    for (int bit = 0; bit < tb.nSignals; bit++)
        for (size_t row = 0; row < tb.canGrow.size(); row++)
            if (!(row >> bit & 1)) tb.canGrow[row] |= tb.canGrow[row | (size_t{1} << bit)];
    tb.symmetric = true;
    for (size_t row = 0; row < tb.allow.size(); row++) {
        const int c = __builtin_popcountll(row);
        if (tb.allow[row]) tb.allowedCounts |= 1u << c;
        tb.symmetric = tb.symmetric && tb.allow[row] == tb.allow[(size_t{1} << c) - 1];
    }
    return tb;
}

// Side tables: the problem's, and the forbidden products among the clauses
// (moved out of `lits`); their signals' arcs, and per arc its signals.
void GraphCounter::buildSideTables(const PathProblem& p, std::vector<std::vector<int>>& lits, bool productTables) {
    std::vector<SideTable> sideTables = p.sideTables;
    if (productTables) tablesFromProducts(p, lits, sideTables);
    std::vector<std::vector<int>> arcsOf, ofArc(p.arcFrom.size());
    for (const SideTable& st : sideTables) {
        Table tb = makeTable(st, static_cast<int>(arcsOf.size()));
        for (const std::vector<int>& sig : st.signals) {
            int head = sig.empty() ? -1 : p.arcTo[static_cast<size_t>(sig[0])];
            for (int a : sig)
                if (p.arcTo[static_cast<size_t>(a)] != head) head = -1;
            signalHead.push_back(head);
            for (int a : sig) ofArc[static_cast<size_t>(a)].push_back(static_cast<int>(arcsOf.size()));
            arcsOf.push_back(sig);
            tableOfSignal.push_back(static_cast<int>(tables.size()));
        }
        tables.push_back(std::move(tb));
    }
    std::vector<int> usableIn(static_cast<size_t>(n), 0);
    for (const ArcEnds& e : arcs)
        if (e.usable) usableIn[static_cast<size_t>(e.to)]++;
    for (size_t sig = 0; sig < arcsOf.size(); sig++) {
        const int head = signalHead[sig];
        std::vector<int> own;
        if (head >= 0)
            for (int a : arcsOf[sig])
                if (arcs[a].usable) own.push_back(a);
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        signalAllIn.push_back(head >= 0 && static_cast<int>(own.size()) == usableIn[static_cast<size_t>(head)]);
    }
    signalArcs.build(arcsOf, copyList);
    signalsOfArc.build(ofArc, copyList);
    trueSignals.assign(tables.size(), 0);
    tableOpen.assign(tables.size(), 0);
}

// The clauses, the arcs one by one and the sets of reachSide.
void GraphCounter::buildSideSearch(std::vector<std::vector<int>>& lits, Indexed<std::vector<int>>& ids) {
    arcIds.build(ids, copyList);
    nClauses = static_cast<int>(lits.size());
    clauses.build(lits, copyList);
    arcOnPath.assign(arcCount(), 0);
    arcBanned.assign(arcCount(), 0);
    // The adjacency sets of reachSide, parallel arcs as one pair.
    sideOut.assign(static_cast<size_t>(n) * static_cast<size_t>(W), 0);
    sideIn.assign(static_cast<size_t>(n) * static_cast<size_t>(W), 0);
    bfsSeen.assign(static_cast<size_t>(W), 0);
    bfsNext.assign(static_cast<size_t>(W), 0);
    if (n <= kMaxSetGraph) {
        layerSets.assign(static_cast<size_t>(n + 1) * static_cast<size_t>(W), 0);
        withinSets.assign(static_cast<size_t>(n + 1) * static_cast<size_t>(W), 0);
    }
    pairOf.assign(arcCount(), -1);
    pairLive.clear();
    std::vector<std::pair<std::pair<int, int>, int>> byEnds;
    for (int a = 0; a < arcCount(); a++)
        if (arcs[a].usable) byEnds.push_back({{arcs[a].from, arcs[a].to}, a});
    std::sort(byEnds.begin(), byEnds.end());
    for (size_t i = 0; i < byEnds.size(); i++) {
        if (i == 0 || byEnds[i].first != byEnds[i - 1].first) pairLive.push_back(0);
        const int u = byEnds[i].first.first, v = byEnds[i].first.second;
        pairOf[byEnds[i].second] = static_cast<int>(pairLive.size()) - 1;
        pairLive.back()++;
        setBit(sideOut.data() + static_cast<size_t>(u) * static_cast<size_t>(W), v);
        setBit(sideIn.data() + static_cast<size_t>(v) * static_cast<size_t>(W), u);
    }
}

// The recursion's scratch: marks, the result table, the key and the arenas.
void GraphCounter::allocateScratch() {
    for (Indexed<int>* a : {&mark, &mark2, &disc, &low, &dist1, &dist2, &blockId}) a->assign(n, 0);
    parent.assign(n, -1);
    if (undSets.empty()) iter.assign(n, nullptr);
    chainOf.assign(n + 1, -1);
    order.reserve(n);
    queue.reserve(n);
    // The recursion passes results by reference into this table: it must
    // never reallocate, so it is sized for the deepest recursion at once.
    temp.resize(2 * n + 16);
    while ((1ll << fieldBits) - 1 <= n) fieldBits++;
    keyWords = (3 * fieldBits + n + 63) / 64;
    key.assign(keyWords + 1, 0);
    sets.resize(W * 64);
    ints.resize(n + 64);
}

size_t GraphCounter::emptySet() {
    size_t X = allocSet();
    std::fill(S(X), S(X) + W, 0);
    return X;
}

size_t GraphCounter::without(size_t X, int a) {
    size_t Y = allocSet();
    std::copy(S(X), S(X) + W, S(Y));
    clearBit(S(Y), a);
    return Y;
}

int GraphCounter::popcount(size_t off) const {
    int c = 0;
    for (int i = 0; i < W; i++) c += __builtin_popcountll(S(off)[i]);
    return c;
}

uint32_t GraphCounter::arcMultiplicity(int a, int b) const {
    for (const Arc& e : outArcs[a])
        if (e.head == b) return e.mult;
    return 0;
}

void GraphCounter::nextEpoch() {
    if (epoch == INT_MAX) {
        std::fill(mark.begin(), mark.end(), 0);
        std::fill(mark2.begin(), mark2.end(), 0);
        epoch = 0;
    }
    epoch++;
}

void GraphCounter::pollInterrupt() {
    if ((steps & 1023) == 0 && *interruptFlag) stopped = true;
    if (progress) progress->maybeReport([] { return mpz_class(0); }, steps, [this] { return cache.entries(); });
}

// The key packs entry a, exit b (all ones: none) and remaining length (all
// ones: unbounded) in fields of `fieldBits` bits, then the vertex set, into
// `keyWords` words; with side clauses the residual clauses follow in the
// tail (graph/GraphSideClauses.cpp). The entry field is never all ones, so
// a slot whose first word is all ones is free (GraphCache::kEmpty).
void GraphCounter::makeKey(int a, int b, uint32_t rem, size_t X) {
    const uint64_t ones = (1ull << fieldBits) - 1;
    const uint64_t bb = b == kNoTarget ? ones : static_cast<uint64_t>(b);
    const uint64_t rr = rem == kUnbounded || keyIgnoresLength ? ones : rem;
    uint64_t* k = key.data();
    std::fill(k, k + keyWords, 0);
    // The three fields: 3 * fieldBits <= 66 bits may spill into word 1.
    int pos = 0;
    for (uint64_t f : {static_cast<uint64_t>(a), bb, rr}) {
        k[pos >> 6] |= f << (pos & 63);
        if ((pos & 63) + fieldBits > 64) k[(pos >> 6) + 1] |= f >> (64 - (pos & 63));
        pos += fieldBits;
    }
    const uint64_t* x = S(X);
    const int shift = pos & 63, base = pos >> 6;
    for (int i = 0; i < W; i++) {
        uint64_t w = x[i];
        if (w == 0) continue;
        k[base + i] |= w << shift;
        if (shift != 0 && base + i + 1 < keyWords) k[base + i + 1] |= w >> (64 - shift);
    }
}

bool GraphCounter::probe(PathCount& result) {
    const uint64_t* hit = cache.find(key.data(), tail.data(), tail.size());
    if (hit == nullptr) return false;
    if (!result.lengths()) {
        cache.value(*hit, result.n);
        return true;
    }
    cache.list(*hit, result.byLen.data());
    return true;
}

void GraphCounter::remember(const PathCount& result) {
    if (result.lengths())
        cache.store(key.data(), tail.data(), tail.size(), result.byLen.data(), result.byLen.size(), true);
    else
        cache.store(key.data(), tail.data(), tail.size(), &result.n, 1, false);
}

// Breadth-first search inside Y from `from`, along arcs (forward) or against
// them, at most `rem` arcs deep (kUnbounded: no limit), not going on from
// `stop` (-1: none; a simple path to b does not leave b, one from w does not
// come back to w). Reached vertices get mark == epoch (forward) or mark2 ==
// epoch (backward), so both results of one step stay readable side by side;
// `dist` holds the distances and `queue` the reached vertices. Returns how
// many were reached.
int GraphCounter::reachWithin(int from, int stop, size_t Y, uint32_t rem, bool forward, Indexed<int>& dist) {
    Indexed<int>& stamp = forward ? mark : mark2;
    auto visit = [&](int v, int d) {
        if (stamp[v] == epoch || !in(Y, v)) return;
        stamp[v] = epoch;
        dist[v] = d;
        queue.push_back(v);
    };
    queue.clear();
    queue.push_back(from);
    stamp[from] = epoch;
    dist[from] = 0;
    for (size_t h = 0; h < queue.size(); h++) {
        const int u = queue[h];
        const int du = dist[u];
        if (u == stop || (rem != kUnbounded && static_cast<uint32_t>(du) >= rem)) continue;
        if (forward)
            for (const Arc& e : outArcs[u]) visit(e.head, du + 1);
        else
            for (int v : inNbrs[u]) visit(v, du + 1);
    }
    return static_cast<int>(queue.size());
}

// The vertices x of Y with dist(w, x) + dist(x, b) <= rem (every vertex
// reached both ways without a bound), the distances measured by `reach`
// on walks that do not pass through b (from w) or through w (to b), into X.
// Returns their number, 0 when b is out of reach.
int GraphCounter::trimByDistance(Reach reach, int w, int b, size_t Y, uint32_t rem, size_t X) {
    std::fill(S(X), S(X) + W, 0);
    nextEpoch();
    (this->*reach)(w, b, Y, rem, true, dist1);
    if (mark[b] != epoch) return 0;
    const int reached = static_cast<int>(queue.size());
    const size_t first = allocInts(reached);
    std::copy(queue.begin(), queue.end(), I(first));
    (this->*reach)(b, w, Y, rem, false, dist2);
    int size = 0;
    for (int i = 0; i < reached; i++) {
        const int v = I(first)[i];
        if (mark2[v] != epoch) continue;
        if (rem != kUnbounded && static_cast<uint32_t>(dist1[v] + dist2[v]) > rem) continue;
        setBit(S(X), v);
        size++;
    }
    intsTop = first;
    return size;
}

bool GraphCounter::count(mpz_class& total) {
    total = 0;
    byLength.assign(wantLengths ? 1 : 0, 0);  // no path: one line, length 0
    stopped = false;
    // The prefix's vertices, from its start.
    std::vector<int> pre;
    if (prob.prefixStart >= 0) {
        pre.push_back(prob.prefixStart);
        for (int arc : prob.prefixArcs) {
            if (arcs[arc].from != pre.back()) return true;  // not a path: no count
            pre.push_back(arcs[arc].to);
        }
    }
    uint32_t bound = static_cast<uint32_t>(std::max(prob.maxLen, 0));
    if (n == 0) return true;

    const size_t all = allocSet();
    std::fill(S(all), S(all) + W, 0);
    for (int v = 0; v < n; v++) setBit(S(all), v);

    // A forced prefix: its vertices but the last are used up.
    int start = prob.allPairs ? -1 : prob.source;
    if (!pre.empty()) {
        start = pre.back();
        for (size_t i = 0; i + 1 < pre.size(); i++) {
            const int v = pre[i];
            if (!in(all, v)) return true;                         // a repeated vertex: no simple path
            if (!prob.allPairs && v == prob.target) return true;  // a path ends at the target
            clearBit(S(all), v);
        }
        if (!in(all, start)) return true;
        const uint32_t prefixLen = static_cast<uint32_t>(prob.prefixArcs.size());
        if (prefixLen > bound) return true;
        bound -= prefixLen;
    }
    const uint32_t rem = bound >= static_cast<uint32_t>(n) ? kUnbounded : bound;
    // Counting by length: no path from here is longer than the bound or
    // than n - 1 arcs.
    const int cap = wantLengths ? static_cast<int>(std::min(bound, static_cast<uint32_t>(n - 1))) + 1 : 0;
    for (PathCount& c : temp) c.init(cap);
    scratch.init(cap);
    PathCount result, one;
    result.init(cap);
    one.init(cap);

    if (!prob.allPairs && (!prob.sideClauses.empty() || sideSearch())) {
        trueSignals.assign(tables.size(), 0);
        trueUndo.clear();
        for (int arc : prob.prefixArcs) {
            arcOnPath[arc] = 1;
            takeSignals(arc);
        }
        const int nLive = nClauses + static_cast<int>(tables.size());
        const size_t live = allocInts(nLive);
        for (int c = 0; c < nLive; c++) I(live)[c] = c;
        sideFrom(start, prob.target, all, rem, live, nLive, 0, result);
    } else if (!prob.allPairs) {
        countFrom(start, prob.target, all, rem, 0, result);
    } else if (start >= 0) {
        countAnyFrom(start, all, rem, 0, result);
    } else {
        for (int v = 0; v < n && !stopped; v++) {
            if (!prob.sourceAllowed.empty() && !prob.sourceAllowed[v]) continue;
            if (onSource) onSource(v);
            countAnyFrom(v, all, rem, 0, one);
            result.add(one);
        }
    }
    setsTop = 0;
    intsTop = 0;
    total = result.total();
    if (wantLengths) {
        // The lengths with the prefix in front.
        const size_t prefixLen = prob.prefixArcs.size();
        byLength.assign(prefixLen + result.byLen.size(), 0);
        for (size_t k = 0; k < result.byLen.size(); k++) byLength[prefixLen + k] = result.byLen[k];
        while (byLength.size() > 1 && byLength.back() == 0) byLength.pop_back();
    }
    return !stopped;
}

// Simple w -> b paths inside Y of at most `rem` arcs.
void GraphCounter::countFrom(int w, int b, size_t Y, uint32_t rem, int depth, PathCount& result) {
    if (w == b) {
        result.one();
        return;
    }
    if (rem == kUnbounded) {
        countFromUnbounded(w, b, Y, depth, result);
        return;
    }
    result.zero();
    if (rem == 0) return;
    const size_t X = allocSet();
    const int size = trimBounded(w, b, Y, rem, X);
    if (size == 0) {  // the target is out of reach
        setsTop = X;
        return;
    }
    if (rem >= static_cast<uint32_t>(size - 1))
        countFromUnbounded(w, b, X, depth, result);
    else
        countBlock(w, b, X, rem, depth + 1, result);
    setsTop = X;
}

// Simple a -> b paths inside X of at most `rem` arcs; a and b lie in X.
void GraphCounter::countBlock(int a, int b, size_t X, uint32_t rem, int depth, PathCount& result) {
    result.zero();
    if (stopped) return;
    if (a == b) {
        result.one();
        return;
    }
    const int size = popcount(X);
    if (rem != kUnbounded) {
        if (rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
        if (rem == 0) return;
    }
    // Tiny blocks are recounted faster than they are looked up, and leaving
    // them out keeps the table small.
    const bool cached = cacheOn && size > kSmallest;
    if (cached) {
        makeKey(a, b, rem, X);
        if (probe(result)) return;
    }
    const size_t Y = without(X, a);
    if (rem == kUnbounded) {
        sumUnbounded(a, b, Y, depth, result);
    } else {
        PathCount& t = temp[depth];
        for (const Arc& e : outArcs[a]) {
            if (!in(Y, e.head)) continue;
            steps++;
            pollInterrupt();
            countFrom(e.head, b, Y, rem - 1, depth + 1, t);
            result.addArcs(t, e.mult);
            if (stopped) break;
        }
    }
    setsTop = Y;
    if (cached && !stopped) {
        makeKey(a, b, rem, X);
        remember(result);
    }
}

// Simple paths from w inside Y, ending anywhere, of at most `rem` arcs.
void GraphCounter::countAnyFrom(int w, size_t Y, uint32_t rem, int depth, PathCount& result) {
    nextEpoch();
    const int reached = reachWithin(w, -1, Y, rem, true, dist1);
    const size_t X = emptySet();
    for (int v : queue) setBit(S(X), v);
    if (rem != kUnbounded && rem >= static_cast<uint32_t>(reached - 1)) rem = kUnbounded;
    countAny(w, X, rem, depth + 1, result);
    setsTop = X;
}

void GraphCounter::countAny(int a, size_t X, uint32_t rem, int depth, PathCount& result) {
    result.one();  // the path that ends at a
    if (stopped) {
        result.zero();
        return;
    }
    if (rem == 0) return;
    if (cacheOn) {
        makeKey(a, kNoTarget, rem, X);
        if (probe(result)) return;
    }
    const size_t Y = without(X, a);
    const uint32_t next = rem == kUnbounded ? kUnbounded : rem - 1;
    PathCount& t = temp[depth];
    for (const Arc& e : outArcs[a]) {
        if (!in(Y, e.head)) continue;
        steps++;
        pollInterrupt();
        countAnyFrom(e.head, Y, next, depth + 1, t);
        result.addArcs(t, e.mult);
        if (stopped) break;
    }
    setsTop = Y;
    if (cacheOn && !stopped) {
        makeKey(a, kNoTarget, rem, X);
        remember(result);
    }
}

}  // namespace Quodrel
