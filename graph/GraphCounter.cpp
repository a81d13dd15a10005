// Counting simple paths on the graph itself, for plain path formulas.
//
// When the formula says nothing but "a simple path from the source to the
// target of at most L arcs" (or, in all-pairs mode, "a simple path of at most
// L arcs"), the number of ways to finish a partial path that ends at w
// depends only on w and on the part of the graph a finishing path can still
// use. This engine counts on the graph directly, with two ideas:
//
// 1. A key from the usable part. countFrom(w, b, Y) counts the simple
//    w -> b paths inside the vertex set Y. It first shrinks Y to a set S that
//    still holds every vertex of every such path: with a length bound, the
//    vertices x with dist(w, x) + dist(x, b) within the remaining length;
//    without one, the blocks (biconnected components of the underlying
//    undirected graph) on the way from w to b, trimmed on directed graphs to
//    what is reachable from the block's entry and reaches its exit. Any such
//    S gives the same count as Y, and the count inside S is a function of
//    (w, b, remaining length, S): that is the cache key. Different visited
//    sets often leave the same S, so keys recur far more often than visited
//    sets do, and a target that can no longer be reached ends the branch at
//    once.
//
// 2. Products across cut vertices. Without a binding length bound, every
//    simple w -> b path passes through the cut vertices c1 .. ck that
//    separate w from b, in that order, and between two of them it stays
//    inside the block joining them (leaving the block would mean returning
//    through the same cut vertex). So the count is the product of the counts
//    of the blocks, each counted and cached on its own under (entry, exit,
//    block). A chain of k small blocks costs time linear in k, whatever its
//    number of paths.
//
// countBlock(a, b, X) takes each arc a -> w into X \ {a} and sums
// countFrom(w, b, X \ {a}); all-pairs counting (countAny) does the same with
// paths that may end anywhere (every vertex reached counts one path).
//
// Cost per step: one traversal of the part of the graph still usable
// (O(V + E) on it) and one cache lookup. The recursion is as deep as the
// longest path (two frames per vertex); the caller gives it a stack of that
// size. Sets and lists of the open frames live in two arenas; nothing is
// allocated per step once they have grown.
//
// Trap: the key is right only for a plain path formula. Side constraints
// (must-visit vertices, forbidden pairs, budgets) change the count without
// changing the graph; graph/keychoice.cpp decides when this engine may run.
#include "graph/GraphCounter.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Quodrel {


GraphCounter::GraphCounter(const PathProblem& p, bool useCache, uint64_t cacheBudgetBytes, volatile bool* interrupt)
    : cacheOn(useCache), prob(p), interruptFlag(interrupt) {
    n = p.nVertices;
    W = (n + 63) / 64;
    if (W == 0) W = 1;

    // Out-arcs grouped by head with multiplicities; self-loops never lie on a
    // simple path.
    std::vector<std::vector<int>> out(static_cast<size_t>(n)), inn(static_cast<size_t>(n)),
        und(static_cast<size_t>(n));
    for (size_t i = 0; i < p.arcFrom.size(); i++) {
        if (!p.arcRemoved.empty() && p.arcRemoved[i]) continue;
        int u = p.arcFrom[i], v = p.arcTo[i];
        if (u == v) continue;
        out[static_cast<size_t>(u)].push_back(v);
        inn[static_cast<size_t>(v)].push_back(u);
        und[static_cast<size_t>(u)].push_back(v);
        und[static_cast<size_t>(v)].push_back(u);
    }
    outStart.push_back(0);
    inStart.push_back(0);
    undStart.push_back(0);
    for (int u = 0; u < n; u++) {
        std::vector<int>& o = out[static_cast<size_t>(u)];
        std::sort(o.begin(), o.end());
        for (size_t i = 0; i < o.size();) {
            size_t j = i;
            while (j < o.size() && o[j] == o[i]) j++;
            outHead.push_back(o[i]);
            outMult.push_back(static_cast<int>(j - i));
            i = j;
        }
        outStart.push_back(static_cast<int>(outHead.size()));
        std::vector<int>& in = inn[static_cast<size_t>(u)];
        std::sort(in.begin(), in.end());
        in.erase(std::unique(in.begin(), in.end()), in.end());
        inTail.insert(inTail.end(), in.begin(), in.end());
        inStart.push_back(static_cast<int>(inTail.size()));
        std::vector<int>& un = und[static_cast<size_t>(u)];
        std::sort(un.begin(), un.end());
        un.erase(std::unique(un.begin(), un.end()), un.end());
        undNbr.insert(undNbr.end(), un.begin(), un.end());
        undStart.push_back(static_cast<int>(undNbr.size()));
    }
    // Directed unless every arc has an arc back: on a symmetric graph every
    // vertex of a block lies on a simple path between any two of its
    // vertices, so the trimming by reachability can be skipped.
    for (int u = 0; u < n && !directed; u++)
        for (int e = outStart[static_cast<size_t>(u)]; e < outStart[static_cast<size_t>(u) + 1]; e++)
            if (arcMultiplicity(outHead[static_cast<size_t>(e)], u) == 0) {
                directed = true;
                break;
            }

    size_t nn = static_cast<size_t>(n);
    mark.assign(nn, 0);
    mark2.assign(nn, 0);
    disc.assign(nn, 0);
    low.assign(nn, 0);
    parent.assign(nn, -1);
    iter.assign(nn, 0);
    dist1.assign(nn, 0);
    dist2.assign(nn, 0);
    blockId.assign(nn, 0);
    chainOf.assign(nn + 1, -1);
    order.reserve(nn);
    queue.reserve(nn);
    // The recursion passes results by reference into this table: it must
    // never reallocate, so it is sized for the deepest recursion at once.
    temp.resize(2 * nn + 16);
    fieldBits = 1;
    while ((1ll << fieldBits) - 1 <= n) fieldBits++;
    keyWords = (3 * fieldBits + n + 63) / 64;
    key.assign(static_cast<size_t>(keyWords) + 1 + static_cast<size_t>((p.sideClauses.size() + 63) / 64) +
                   (p.sideClauses.empty() ? 0 : (p.arcFrom.size() + 63) / 64),
               0);
    sets.resize(static_cast<size_t>(W) * 64);
    ints.resize(nn + 64);
    // Side constraints: clause lists, and the arcs of each vertex one by one
    // (a clause may name one of two parallel arcs).
    nClauses = static_cast<int>(p.sideClauses.size());
    CW = (nClauses + 63) / 64;
    if (nClauses > 0) {
        size_t m = p.arcFrom.size();
        clauseStart.push_back(0);
        for (const std::vector<int>& c : p.sideClauses) {
            clauseLits.insert(clauseLits.end(), c.begin(), c.end());
            clauseStart.push_back(static_cast<int>(clauseLits.size()));
        }
        arcOnPath.assign(m, 0);
        arcBanned.assign(m, 0);
        BW = static_cast<int>((m + 63) / 64);
        std::vector<std::vector<int>> outArcs(static_cast<size_t>(n));
        for (size_t a = 0; a < m; a++) {
            if (!p.arcRemoved.empty() && p.arcRemoved[a]) continue;
            if (p.arcFrom[a] == p.arcTo[a]) continue;
            outArcs[static_cast<size_t>(p.arcFrom[a])].push_back(static_cast<int>(a));
        }
        arcOutStart.push_back(0);
        for (int u = 0; u < n; u++) {
            arcOutId.insert(arcOutId.end(), outArcs[static_cast<size_t>(u)].begin(),
                            outArcs[static_cast<size_t>(u)].end());
            arcOutStart.push_back(static_cast<int>(arcOutId.size()));
        }
    }
    cache.init(keyWords + CW + BW, cacheBudgetBytes);
}

size_t GraphCounter::allocSet() {
    size_t off = setsTop;
    setsTop += static_cast<size_t>(W);
    if (setsTop > sets.size()) sets.resize(std::max(setsTop, sets.size() * 2));
    return off;
}

size_t GraphCounter::allocInts(size_t k) {
    size_t off = intsTop;
    intsTop += k;
    if (intsTop > ints.size()) ints.resize(std::max(intsTop, ints.size() * 2));
    return off;
}

// The key packs entry a, exit b (all ones: none) and remaining length (all
// ones: unbounded) in fields of `fieldBits` bits, then the vertex set, into as
// few words as hold them. The entry field is never all ones, so a slot whose
// first word is all ones is free (GraphCache::kEmpty).
void GraphCounter::makeKey(int a, uint32_t b, uint32_t rem, size_t X) {
    const uint64_t ones = (1ull << fieldBits) - 1;
    uint64_t bb = b == kNoTarget ? ones : b;
    uint64_t rr = rem == kUnbounded || keyIgnoresLength ? ones : rem;
    for (int i = 0; i < keyWords; i++) key[static_cast<size_t>(i)] = 0;
    // The three fields: 3 * fieldBits <= 66 bits may spill into word 1.
    int pos = 0;
    for (uint64_t f : {static_cast<uint64_t>(a), bb, rr}) {
        key[static_cast<size_t>(pos >> 6)] |= f << (pos & 63);
        if ((pos & 63) + fieldBits > 64) key[static_cast<size_t>((pos >> 6) + 1)] |= f >> (64 - (pos & 63));
        pos += fieldBits;
    }
    const uint64_t* x = S(X);
    const int shift = pos & 63, base = pos >> 6;
    for (int i = 0; i < W; i++) {
        uint64_t w = x[i];
        if (w == 0) continue;
        key[static_cast<size_t>(base + i)] |= w << shift;
        if (shift != 0 && base + i + 1 < keyWords) key[static_cast<size_t>(base + i + 1)] |= w >> (64 - shift);
    }
}

bool GraphCounter::lookup(int a, uint32_t b, uint32_t rem, size_t X, mpz_class& result) {
    makeKey(a, b, rem, X);
    const uint64_t* hit = cache.find(key.data());
    if (hit == nullptr) return false;
    cache.value(*hit, result);
    return true;
}

size_t GraphCounter::without(size_t X, int a) {
    size_t Y = allocSet();
    memcpy(S(Y), S(X), static_cast<size_t>(W) * sizeof(uint64_t));
    S(Y)[a >> 6] &= ~(1ull << (a & 63));
    return Y;
}

int GraphCounter::popcount(size_t off) const {
    int c = 0;
    for (int i = 0; i < W; i++) c += __builtin_popcountll(sets[off + static_cast<size_t>(i)]);
    return c;
}

int GraphCounter::arcMultiplicity(int a, int b) const {
    for (int e = outStart[static_cast<size_t>(a)]; e < outStart[static_cast<size_t>(a) + 1]; e++)
        if (outHead[static_cast<size_t>(e)] == b) return outMult[static_cast<size_t>(e)];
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

// Breadth-first search inside Y from `from`, along arcs (forward) or against
// them, at most `rem` arcs deep (kUnbounded: no limit). Reached vertices get
// mark == epoch in their own stamp (dist1/dist2 hold the distances) and are
// listed in `queue`; returns how many were reached.
int GraphCounter::reachWithin(int from, size_t Y, uint32_t rem, bool forward, std::vector<int>& dist) {
    // Forward and backward searches stamp different arrays, so both results
    // of one step stay readable side by side.
    std::vector<int>& stamp = forward ? mark : mark2;
    const std::vector<int>& rowStart = forward ? outStart : inStart;
    const std::vector<int>& rowNbr = forward ? outHead : inTail;
    queue.clear();
    queue.push_back(from);
    stamp[static_cast<size_t>(from)] = epoch;
    dist[static_cast<size_t>(from)] = 0;
    for (size_t h = 0; h < queue.size(); h++) {
        int u = queue[h];
        int du = dist[static_cast<size_t>(u)];
        if (rem != kUnbounded && static_cast<uint32_t>(du) >= rem) continue;
        for (int e = rowStart[static_cast<size_t>(u)]; e < rowStart[static_cast<size_t>(u) + 1]; e++) {
            int v = rowNbr[static_cast<size_t>(e)];
            if (stamp[static_cast<size_t>(v)] == epoch || !in(Y, v)) continue;
            stamp[static_cast<size_t>(v)] = epoch;
            dist[static_cast<size_t>(v)] = du + 1;
            queue.push_back(v);
        }
    }
    return static_cast<int>(queue.size());
}

bool GraphCounter::count(mpz_class& result) {
    result = 0;
    stopped = false;
    // The prefix's vertices, from its start.
    std::vector<int> pre;
    if (prob.prefixStart >= 0) {
        pre.push_back(prob.prefixStart);
        for (int arc : prob.prefixArcs) {
            if (prob.arcFrom[static_cast<size_t>(arc)] != pre.back()) return true;  // not a path: no count
            pre.push_back(prob.arcTo[static_cast<size_t>(arc)]);
        }
    }
    uint32_t bound = static_cast<uint32_t>(prob.maxLen < 0 ? 0 : prob.maxLen);
    if (n == 0) return true;

    size_t all = allocSet();
    for (int i = 0; i < W; i++) S(all)[i] = 0;
    for (int v = 0; v < n; v++) S(all)[v >> 6] |= 1ull << (v & 63);

    // A forced prefix: its vertices but the last are used up.
    int start = prob.allPairs ? -1 : prob.source;
    if (!pre.empty()) {
        start = pre.back();
        size_t arcs = pre.size() - 1;
        for (size_t i = 0; i + 1 < pre.size(); i++) {
            int v = pre[i];
            if (!in(all, v)) return true;  // a repeated vertex: no simple path
            if (!prob.allPairs && v == prob.target) return true;  // a path ends at the target
            S(all)[v >> 6] &= ~(1ull << (v & 63));
        }
        if (!in(all, start)) return true;
        if (arcs > bound) return true;
        bound -= static_cast<uint32_t>(arcs);
    }
    uint32_t rem = bound >= static_cast<uint32_t>(n) ? kUnbounded : bound;

    if (!prob.allPairs && nClauses > 0) {
        for (int arc : prob.prefixArcs) arcOnPath[static_cast<size_t>(arc)] = 1;
        sideFrom(start, prob.target, all, rem, 0, result);
    } else if (!prob.allPairs) {
        countFrom(start, prob.target, all, rem, 0, result);
    } else if (start >= 0) {
        countAnyFrom(start, all, rem, 0, result);
    } else {
        mpz_class one;
        for (int v = 0; v < n && !stopped; v++) {
            if (!prob.sourceAllowed.empty() && !prob.sourceAllowed[static_cast<size_t>(v)]) continue;
            if (onSource) onSource(v);
            countAnyFrom(v, all, rem, 0, one);
            result += one;
        }
    }
    setsTop = 0;
    intsTop = 0;
    return !stopped;
}

// Simple w -> b paths inside Y of at most `rem` arcs.
void GraphCounter::countFrom(int w, int b, size_t Y, uint32_t rem, int depth, mpz_class& result) {
    if (w == b) {
        result = 1;
        return;
    }
    if (rem == kUnbounded) {
        countFromUnbounded(w, b, Y, depth, result);
        return;
    }
    result = 0;
    if (rem == 0) return;
    size_t X = allocSet();
    int size = trimBounded(w, b, Y, rem, X);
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

// Depth-first search of the underlying undirected graph inside Y from
// `root` (iterative): discovery times, low points, the DFS tree and the
// preorder in `order`; reached vertices get mark == epoch.
void GraphCounter::undirectedDfs(int root, size_t Y) {
    const int w = root;
    nextEpoch();
    order.clear();
    int time = 0;
    mark[static_cast<size_t>(w)] = epoch;
    disc[static_cast<size_t>(w)] = low[static_cast<size_t>(w)] = time++;
    parent[static_cast<size_t>(w)] = -1;
    iter[static_cast<size_t>(w)] = undStart[static_cast<size_t>(w)];
    order.push_back(w);
    queue.clear();  // the DFS stack
    queue.push_back(w);
    while (!queue.empty()) {
        int u = queue.back();
        int& it = iter[static_cast<size_t>(u)];
        if (it < undStart[static_cast<size_t>(u) + 1]) {
            int v = undNbr[static_cast<size_t>(it++)];
            if (!in(Y, v)) continue;
            if (mark[static_cast<size_t>(v)] == epoch) {
                if (v != parent[static_cast<size_t>(u)] && disc[static_cast<size_t>(v)] < low[static_cast<size_t>(u)])
                    low[static_cast<size_t>(u)] = disc[static_cast<size_t>(v)];
                continue;
            }
            mark[static_cast<size_t>(v)] = epoch;
            disc[static_cast<size_t>(v)] = low[static_cast<size_t>(v)] = time++;
            parent[static_cast<size_t>(v)] = u;
            iter[static_cast<size_t>(v)] = undStart[static_cast<size_t>(v)];
            order.push_back(v);
            queue.push_back(v);
        } else {
            queue.pop_back();
            int p = parent[static_cast<size_t>(u)];
            if (p >= 0 && low[static_cast<size_t>(u)] < low[static_cast<size_t>(p)])
                low[static_cast<size_t>(p)] = low[static_cast<size_t>(u)];
        }
    }
}

// The block of each tree edge (parent(z), z) of the last search, rooted at
// `root`, in preorder: a child whose subtree cannot climb above its parent
// starts a new block. Returns the number of blocks.
int GraphCounter::treeBlocks(int root) {
    int nBlocks = 0;
    for (size_t i = 1; i < order.size(); i++) {
        int z = order[i];
        int y = parent[static_cast<size_t>(z)];
        if (y == root || low[static_cast<size_t>(z)] >= disc[static_cast<size_t>(y)])
            blockId[static_cast<size_t>(z)] = nBlocks++;
        else
            blockId[static_cast<size_t>(z)] = blockId[static_cast<size_t>(y)];
    }
    return nBlocks;
}

// The count of one block of a chain: the simple entry -> exit paths inside
// the block's vertex set (its `cnt` members listed at ints[members..]), after
// trimming it, on directed graphs, to what the entry reaches and what reaches
// the exit. Multiplies `result` by it.
void GraphCounter::multiplyByBlock(int entry, int exit, size_t members, int cnt, int depth, mpz_class& result) {
    size_t X = allocSet();
    for (int i = 0; i < W; i++) S(X)[i] = 0;
    for (int i = 0; i < cnt; i++) {
        int v = ints[members + static_cast<size_t>(i)];
        S(X)[v >> 6] |= 1ull << (v & 63);
    }
    if (directed && cnt > 2) {
        nextEpoch();
        reachWithin(entry, X, kUnbounded, true, dist1);
        if (mark[static_cast<size_t>(exit)] != epoch) {
            result = 0;
        } else {
            reachWithin(exit, X, kUnbounded, false, dist2);
            cnt = 0;
            for (int i = 0; i < W; i++) {
                uint64_t word = S(X)[i];
                while (word) {
                    int v = i * 64 + __builtin_ctzll(word);
                    word &= word - 1;
                    if (mark[static_cast<size_t>(v)] != epoch || mark2[static_cast<size_t>(v)] != epoch)
                        S(X)[i] &= ~(1ull << (v & 63));
                    else
                        cnt++;
                }
            }
        }
    }
    if (result != 0) {
        if (cnt == 2) {
            result *= arcMultiplicity(entry, exit);
        } else {
            countBlock(entry, exit, X, kUnbounded, depth + 1, temp[static_cast<size_t>(depth)]);
            result *= temp[static_cast<size_t>(depth)];
        }
    }
    setsTop = X;
}

// Simple w -> b paths inside Y, any length: split at the cut vertices
// between w and b and multiply the counts of the blocks.
void GraphCounter::countFromUnbounded(int w, int b, size_t Y, int depth, mpz_class& result) {
    result = 0;
    if (!in(Y, b)) return;
    undirectedDfs(w, Y);
    if (mark[static_cast<size_t>(b)] != epoch) return;  // the target is out of reach

    // The block of each tree edge (parent(z), z), in preorder: a child whose
    // subtree cannot climb above its parent starts a new block.
    int nBlocks = treeBlocks(w);
    // The chain: blocks of the tree path from w to b, with their entry and
    // exit vertices, stored as (entry, exit, first member, member count).
    for (int i = 0; i < nBlocks; i++) chainOf[static_cast<size_t>(i)] = -1;
    int chainLen = 0;
    for (int z = b; z != w; z = parent[static_cast<size_t>(z)]) {
        int id = blockId[static_cast<size_t>(z)];
        if (chainOf[static_cast<size_t>(id)] < 0) chainOf[static_cast<size_t>(id)] = chainLen++;
    }
    // Chain indices were given from b back to w; blocks are numbered from w.
    size_t chain = allocInts(static_cast<size_t>(chainLen) * 4);
    {
        int exit = b;
        for (int z = b; z != w; z = parent[static_cast<size_t>(z)]) {
            int id = blockId[static_cast<size_t>(z)];
            int y = parent[static_cast<size_t>(z)];
            if (y == w || blockId[static_cast<size_t>(y)] != id) {
                size_t c = chain + static_cast<size_t>(chainLen - 1 - chainOf[static_cast<size_t>(id)]) * 4;
                ints[c] = y;
                ints[c + 1] = exit;
                ints[c + 2] = 0;
                ints[c + 3] = 1;  // the entry, added below
                exit = y;
            }
        }
    }
    for (int i = 0; i < nBlocks; i++)
        if (chainOf[static_cast<size_t>(i)] >= 0) chainOf[static_cast<size_t>(i)] = chainLen - 1 - chainOf[static_cast<size_t>(i)];
    for (size_t i = 1; i < order.size(); i++) {
        int k = chainOf[static_cast<size_t>(blockId[static_cast<size_t>(order[i])])];
        if (k >= 0) ints[chain + static_cast<size_t>(k) * 4 + 3]++;
    }
    size_t members = allocInts(order.size() + static_cast<size_t>(chainLen));
    {
        size_t at = members;
        for (int k = 0; k < chainLen; k++) {
            size_t c = chain + static_cast<size_t>(k) * 4;
            ints[c + 2] = static_cast<int>(at - members);
            ints[at] = ints[c];  // entry first
            at += static_cast<size_t>(ints[c + 3]);
            ints[c + 3] = 1;
        }
        for (size_t i = 1; i < order.size(); i++) {
            int z = order[i];
            int k = chainOf[static_cast<size_t>(blockId[static_cast<size_t>(z)])];
            if (k < 0) continue;
            size_t c = chain + static_cast<size_t>(k) * 4;
            ints[members + static_cast<size_t>(ints[c + 2] + ints[c + 3])] = z;
            ints[c + 3]++;
        }
    }
    if (chainLen > 1) products++;

    result = 1;
    for (int k = 0; k < chainLen; k++) {
        size_t c = chain + static_cast<size_t>(k) * 4;
        int entry = ints[c], exit = ints[c + 1];
        multiplyByBlock(entry, exit, members + static_cast<size_t>(ints[c + 2]), ints[c + 3], depth, result);
        // Interrupted inside a block: the later blocks are not counted, so
        // only a product over every block is a count of whole paths.
        if (stopped && k + 1 < chainLen) result = 0;
        if (result == 0 || stopped) break;
    }
    intsTop = chain;
}

// Without a length bound: the sum over the arcs a -> w of the simple w -> b
// paths inside Y (= X without a). One depth-first search rooted at b serves
// every w: the chain of blocks from w to b is the tree path from w up to
// the root, cut where a tree edge starts a new block, and each block's
// members are collected once for all the chains.
void GraphCounter::sumUnbounded(int a, int b, size_t Y, int depth, mpz_class& result) {
    result = 0;
    undirectedDfs(b, Y);
    // Blocks of the tree edges (parent(z), z), their top vertex (the parent
    // of the block's first vertex) and their members (the top excluded).
    int nBlocks = 0;
    size_t top = allocInts(order.size());
    for (size_t i = 1; i < order.size(); i++) {
        int z = order[i];
        int y = parent[static_cast<size_t>(z)];
        if (y == b || low[static_cast<size_t>(z)] >= disc[static_cast<size_t>(y)]) {
            ints[top + static_cast<size_t>(nBlocks)] = y;
            blockId[static_cast<size_t>(z)] = nBlocks++;
        } else {
            blockId[static_cast<size_t>(z)] = blockId[static_cast<size_t>(y)];
        }
    }
    // Members bucketed by block: start[k] .. start[k + 1] in `members`, each
    // bucket opening with the block's top vertex.
    size_t start = allocInts(static_cast<size_t>(nBlocks) + 1);
    for (int k = 0; k <= nBlocks; k++) ints[start + static_cast<size_t>(k)] = 1;
    for (size_t i = 1; i < order.size(); i++) ints[start + static_cast<size_t>(blockId[static_cast<size_t>(order[i])])]++;
    int sum = 0;
    for (int k = 0; k <= nBlocks; k++) {
        int c = ints[start + static_cast<size_t>(k)];
        ints[start + static_cast<size_t>(k)] = sum;
        sum += c;
    }
    size_t members = allocInts(static_cast<size_t>(sum));
    for (int k = 0; k < nBlocks; k++) {
        ints[members + static_cast<size_t>(ints[start + static_cast<size_t>(k)])] = ints[top + static_cast<size_t>(k)];
        ints[start + static_cast<size_t>(k)]++;
    }
    for (size_t i = 1; i < order.size(); i++) {
        int z = order[i];
        size_t at = start + static_cast<size_t>(blockId[static_cast<size_t>(z)]);
        ints[members + static_cast<size_t>(ints[at])] = z;
        ints[at]++;
    }
    // Each bucket's end is now the next bucket's start: shift back.
    for (int k = nBlocks; k > 0; k--) ints[start + static_cast<size_t>(k)] = ints[start + static_cast<size_t>(k - 1)];
    ints[start] = 0;
    // The chains of the arcs' heads, as (entry, block) pairs: counted after
    // this point, when the recursion may reuse the search's scratch arrays.
    size_t chains = intsTop;
    for (int e = outStart[static_cast<size_t>(a)]; e < outStart[static_cast<size_t>(a) + 1]; e++) {
        int w = outHead[static_cast<size_t>(e)];
        if (!in(Y, w)) continue;
        if (mark[static_cast<size_t>(w)] != epoch) continue;  // no way to b
        size_t head = allocInts(2);
        ints[head] = e;
        int len = 0;
        for (int z = w; z != b;) {
            int k = blockId[static_cast<size_t>(z)];
            size_t at = allocInts(2);
            ints[at] = z;
            ints[at + 1] = k;
            len++;
            z = ints[top + static_cast<size_t>(k)];
        }
        ints[head + 1] = len;
    }
    size_t end = intsTop;
    mpz_class& t = temp[static_cast<size_t>(depth)];
    for (size_t at = chains; at < end && !stopped;) {
        int e = ints[at], len = ints[at + 1];
        at += 2;
        steps++;
        pollInterrupt();
        if (len > 1) products++;
        t = 1;
        for (int i = 0; i < len; i++, at += 2) {
            if (t == 0) continue;
            int entry = ints[at], k = ints[at + 1];
            int first = ints[start + static_cast<size_t>(k)];
            int cnt = ints[start + static_cast<size_t>(k) + 1] - first;
            int exit = ints[top + static_cast<size_t>(k)];
            // The bucket opens with the top (the exit); the entry is among the rest.
            multiplyByBlock(entry, exit, members + static_cast<size_t>(first), cnt, depth + 1, t);
            if (stopped && i + 1 < len) t = 0;
        }
        if (t != 0) mpz_addmul_ui(result.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(outMult[static_cast<size_t>(e)]));
    }
    intsTop = top;
}

// Simple a -> b paths inside X of at most `rem` arcs; a and b lie in X.
void GraphCounter::countBlock(int a, int b, size_t X, uint32_t rem, int depth, mpz_class& result) {
    result = 0;
    if (stopped) return;
    if (a == b) {
        result = 1;
        return;
    }
    int size = popcount(X);
    if (rem != kUnbounded) {
        if (rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
        if (rem == 0) return;
    }
    // Tiny blocks are recounted faster than they are looked up, and leaving
    // them out keeps the table small.
    const bool cached = cacheOn && size > kSmallest;
    if (cached && lookup(a, static_cast<uint32_t>(b), rem, X, result)) return;
    size_t Y = without(X, a);
    if (rem == kUnbounded) {
        sumUnbounded(a, b, Y, depth, result);
    } else {
        mpz_class& t = temp[static_cast<size_t>(depth)];
        for (int e = outStart[static_cast<size_t>(a)]; e < outStart[static_cast<size_t>(a) + 1]; e++) {
            int w = outHead[static_cast<size_t>(e)];
            if (!in(Y, w)) continue;
            steps++;
            pollInterrupt();
            countFrom(w, b, Y, rem - 1, depth + 1, t);
            if (t != 0)
                mpz_addmul_ui(result.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(outMult[static_cast<size_t>(e)]));
            if (stopped) break;
        }
    }
    setsTop = Y;
    if (cached && !stopped) {
        makeKey(a, b, rem, X);
        cache.store(key.data(), result);
    }
}

// Simple paths from w inside Y, ending anywhere, of at most `rem` arcs.
void GraphCounter::countAnyFrom(int w, size_t Y, uint32_t rem, int depth, mpz_class& result) {
    nextEpoch();
    int reached = reachWithin(w, Y, rem, true, dist1);
    size_t X = allocSet();
    for (int i = 0; i < W; i++) S(X)[i] = 0;
    for (int v : queue) S(X)[v >> 6] |= 1ull << (v & 63);
    if (rem != kUnbounded && rem >= static_cast<uint32_t>(reached - 1)) rem = kUnbounded;
    countAny(w, X, rem, depth + 1, result);
    setsTop = X;
}

void GraphCounter::countAny(int a, size_t X, uint32_t rem, int depth, mpz_class& result) {
    result = 1;  // the path that ends at a
    if (stopped) {
        result = 0;
        return;
    }
    if (rem == 0) return;
    if (cacheOn && lookup(a, kNoTarget, rem, X, result)) return;
    size_t Y = without(X, a);
    uint32_t next = rem == kUnbounded ? kUnbounded : rem - 1;
    mpz_class& t = temp[static_cast<size_t>(depth)];
    for (int e = outStart[static_cast<size_t>(a)]; e < outStart[static_cast<size_t>(a) + 1]; e++) {
        int w = outHead[static_cast<size_t>(e)];
        if (!in(Y, w)) continue;
        steps++;
        pollInterrupt();
        countAnyFrom(w, Y, next, depth + 1, t);
        mpz_addmul_ui(result.get_mpz_t(), t.get_mpz_t(), static_cast<unsigned long>(outMult[static_cast<size_t>(e)]));
        if (stopped) break;
    }
    setsTop = Y;
    if (cacheOn && !stopped) {
        makeKey(a, kNoTarget, rem, X);
        cache.store(key.data(), result);
    }
}

// ---------------------------------------------------------------- Side constraints
//
// Clauses over arcs added to a plain path formula (forbidden pairs,
// must-visit vertices, arcs made false) change the count without changing
// the graph, so the usable part alone is no longer a key. It is again with
// the state of the clauses: at a situation (end vertex a, usable set X), an
// arc can still join the path only if both its ends lie in X (and it does
// not enter a), so every literal of a clause is settled (its arc is on the
// path, or can no longer be) or still open, as a function of (a, X). A
// clause is satisfied by a settled literal or stays open; the count of the
// situation is the number of paths inside X that satisfy every open clause,
// a function of (a, target, remaining length, X, set of satisfied clauses):
// the key. A clause left without an open literal ends the branch. Products
// across cut vertices are not used here: a clause may tie two blocks.

size_t GraphCounter::allocClauseSet() {
    size_t off = setsTop;
    setsTop += static_cast<size_t>(CW);
    if (setsTop > sets.size()) sets.resize(std::max(setsTop, sets.size() * 2));
    for (int i = 0; i < CW; i++) sets[off + static_cast<size_t>(i)] = 0;
    return off;
}

// The clauses' state at (a, X): every literal is true, false or open (its
// arc can still join the path: both ends in X, not entering a, not banned).
// A clause left with one open literal, a negative one, bans its arc (the
// path must not take it), which may settle more literals: repeated until
// nothing changes. Fills `touched` with the clauses that are not satisfied
// but have a false literal, and `banned` with the banned arcs that could
// otherwise join the path; with (a, X) they determine every clause's
// residual. New bans are pushed on `bans` (undone by the caller). False when
// a clause has no true and no open literal.
bool GraphCounter::residualOk(int a, size_t X, size_t touched, size_t banned) {
    for (;;) {
        bool newBan = false;
        for (int i = 0; i < CW; i++) sets[touched + static_cast<size_t>(i)] = 0;
        for (int c = 0; c < nClauses; c++) {
            int open = 0, lastOpen = 0;
            bool satisfied = false, falseLit = false;
            for (int k = clauseStart[static_cast<size_t>(c)]; k < clauseStart[static_cast<size_t>(c) + 1]; k++) {
                int l = clauseLits[static_cast<size_t>(k)];
                size_t arc = static_cast<size_t>((l > 0 ? l : -l) - 1);
                int u = prob.arcFrom[arc], w = prob.arcTo[arc];
                bool possible = !arcBanned[arc] && (prob.arcRemoved.empty() || !prob.arcRemoved[arc]) && u != w &&
                                a >= 0 && in(X, u) && in(X, w) && w != a;
                if (arcOnPath[arc]) {
                    if (l > 0) satisfied = true; else falseLit = true;
                } else if (possible) {
                    open++;
                    lastOpen = l;
                } else if (l < 0) {
                    satisfied = true;  // the arc can no longer join the path
                } else {
                    falseLit = true;
                }
                if (satisfied) break;
            }
            if (satisfied) continue;
            if (open == 0) return false;
            if (open == 1 && lastOpen < 0) {
                size_t arc = static_cast<size_t>(-lastOpen - 1);
                arcBanned[arc] = 1;
                bans.push_back(static_cast<int>(arc));
                newBan = true;
                continue;  // satisfied by the ban
            }
            if (falseLit) sets[touched + static_cast<size_t>(c >> 6)] |= 1ull << (c & 63);
        }
        if (!newBan) break;
    }
    for (int i = 0; i < BW; i++) sets[banned + static_cast<size_t>(i)] = 0;
    for (int arc : bans) {
        int u = prob.arcFrom[static_cast<size_t>(arc)], w = prob.arcTo[static_cast<size_t>(arc)];
        if (a >= 0 && in(X, u) && in(X, w) && w != a)
            sets[banned + static_cast<size_t>(arc >> 6)] |= 1ull << (arc & 63);
    }
    return true;
}

// The vertices of the blocks on the way from w to b inside Y, into X.
// Returns their number, 0 when b is out of reach.
int GraphCounter::trimUnbounded(int w, int b, size_t Y, size_t X) {
    for (int i = 0; i < W; i++) S(X)[i] = 0;
    undirectedDfs(w, Y);
    if (mark[static_cast<size_t>(b)] != epoch) return 0;
    int nBlocks = treeBlocks(w);
    for (int i = 0; i < nBlocks; i++) chainOf[static_cast<size_t>(i)] = -1;
    for (int z = b; z != w; z = parent[static_cast<size_t>(z)]) chainOf[static_cast<size_t>(blockId[static_cast<size_t>(z)])] = 1;
    int size = 1;
    S(X)[w >> 6] |= 1ull << (w & 63);
    for (size_t i = 1; i < order.size(); i++) {
        int z = order[i];
        if (chainOf[static_cast<size_t>(blockId[static_cast<size_t>(z)])] < 0) continue;
        S(X)[z >> 6] |= 1ull << (z & 63);
        size++;
    }
    return size;
}

// The vertices x of Y with dist(w, x) + dist(x, b) <= rem, into X. Returns
// their number, 0 when b is out of reach.
int GraphCounter::trimBounded(int w, int b, size_t Y, uint32_t rem, size_t X) {
    for (int i = 0; i < W; i++) S(X)[i] = 0;
    nextEpoch();
    reachWithin(w, Y, rem, true, dist1);
    if (mark[static_cast<size_t>(b)] != epoch) return 0;
    size_t first = allocInts(queue.size());
    size_t count = queue.size();
    std::copy(queue.begin(), queue.end(), ints.begin() + static_cast<std::ptrdiff_t>(first));
    reachWithin(b, Y, rem, false, dist2);
    int size = 0;
    for (size_t i = 0; i < count; i++) {
        int v = ints[first + i];
        if (mark2[static_cast<size_t>(v)] != epoch) continue;
        if (static_cast<uint32_t>(dist1[static_cast<size_t>(v)] + dist2[static_cast<size_t>(v)]) > rem) continue;
        S(X)[v >> 6] |= 1ull << (v & 63);
        size++;
    }
    intsTop = first;
    return size;
}

// Paths from w to b inside Y (w the path's new end) that satisfy the open
// clauses, of at most `rem` arcs.
void GraphCounter::sideFrom(int w, int b, size_t Y, uint32_t rem, int depth, mpz_class& result) {
    result = 0;
    size_t X = allocSet();
    int size = rem == kUnbounded ? trimUnbounded(w, b, Y, X) : trimBounded(w, b, Y, rem, X);
    if (size > 0) sideBlock(w, b, X, rem, depth + 1, result);
    setsTop = X;
}

void GraphCounter::sideBlock(int a, int b, size_t X, uint32_t rem, int depth, mpz_class& result) {
    result = 0;
    if (stopped) return;
    const size_t bansMark = bans.size();
    size_t touched = allocClauseSet();
    size_t banned = setsTop;
    setsTop += static_cast<size_t>(BW);
    if (setsTop > sets.size()) sets.resize(std::max(setsTop, sets.size() * 2));
    auto done = [&]() {
        while (bans.size() > bansMark) {
            arcBanned[static_cast<size_t>(bans.back())] = 0;
            bans.pop_back();
        }
        setsTop = touched;
    };
    if (a == b) {
        // The path ends: every arc not on it is false.
        if (residualOk(-1, X, touched, banned)) result = 1;
        done();
        return;
    }
    int size = popcount(X);
    if (rem != kUnbounded) {
        if (rem >= static_cast<uint32_t>(size - 1)) rem = kUnbounded;
        if (rem == 0) {
            done();
            return;
        }
    }
    if (!residualOk(a, X, touched, banned)) {
        done();
        return;
    }
    const bool cached = cacheOn;
    auto sideKey = [&]() {
        makeKey(a, static_cast<uint32_t>(b), rem, X);
        memcpy(key.data() + keyWords, S(touched), static_cast<size_t>(CW) * sizeof(uint64_t));
        memcpy(key.data() + keyWords + CW, S(banned), static_cast<size_t>(BW) * sizeof(uint64_t));
    };
    if (cached) {
        sideKey();
        const uint64_t* hit = cache.find(key.data());
        if (hit != nullptr) {
            cache.value(*hit, result);
            done();
            return;
        }
    }
    size_t Y = without(X, a);
    uint32_t nextRem = rem == kUnbounded ? kUnbounded : rem - 1;
    mpz_class& t = temp[static_cast<size_t>(depth)];
    for (int j = arcOutStart[static_cast<size_t>(a)]; j < arcOutStart[static_cast<size_t>(a) + 1]; j++) {
        int arc = arcOutId[static_cast<size_t>(j)];
        int w = prob.arcTo[static_cast<size_t>(arc)];
        if (!in(Y, w) || arcBanned[static_cast<size_t>(arc)]) continue;
        steps++;
        pollInterrupt();
        arcOnPath[static_cast<size_t>(arc)] = 1;
        sideFrom(w, b, Y, nextRem, depth + 1, t);
        arcOnPath[static_cast<size_t>(arc)] = 0;
        result += t;
        if (stopped) break;
    }
    if (cached && !stopped) {
        sideKey();
        cache.store(key.data(), result);
    }
    done();
}

}  // namespace Quodrel
