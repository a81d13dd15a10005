// Blocks and cut vertices: the unbounded count as a product.
//
// Without a binding length bound, every simple w -> b path passes through
// the cut vertices c1 .. ck that separate w from b (in the underlying
// undirected graph), in that order, and between two of them it stays inside
// the block (biconnected component) joining them: leaving the block would
// mean returning through the same cut vertex. So the count is the product
// of the counts of the blocks, each counted and cached on its own under
// (entry, exit, block), and a chain of k small blocks costs time linear in
// k, whatever its number of paths. On directed graphs each block is first
// trimmed to what its entry reaches and what reaches its exit.
//
// One depth-first search (iterative, Tarjan's low points) finds the blocks
// of the part still usable. countFromUnbounded roots it at w and walks the
// tree path from b back to w; sumUnbounded, the step of countBlock without
// a bound, roots it at b so that one search serves every arc a -> w: each
// w's chain is its tree path up to the root, cut where a tree edge starts a
// new block. trimUnbounded keeps the vertices of the chain's blocks, the key
// set of the side-clause recursion (graph/GraphSideClauses.cpp), which
// cannot use the product: a clause may tie two blocks.
//
// Cost: one search, O(V + E) on the usable part, per count; block members
// are bucketed in the int arena, nothing else is allocated.
#include "graph/GraphCounter.h"

#include <algorithm>

namespace Quodrel {

// Depth-first search of the underlying undirected graph inside Y from
// `root` (iterative): discovery times, low points, the DFS tree and the
// preorder in `order`; reached vertices get mark == epoch.
//
// On vertex sets (undSets, W words per vertex): a vertex's next child is the
// lowest neighbour inside Y not yet reached, which is the order of a walk
// down its sorted neighbour list. Its back edges are taken at its discovery:
// in an undirected depth-first search every neighbour reached by then is an
// ancestor (a finished vertex would have reached it first), and every later
// non-tree edge goes to a descendant, which lowers nothing.
//
// Graphs too large for a set per vertex (kMaxSetGraph) walk the neighbour
// lists instead, with the same result.
void GraphCounter::undirectedDfs(int root, size_t Y) {
    if (undSets.empty()) {
        undirectedDfsByLists(root, Y);
        return;
    }
    nextEpoch();
    order.clear();
    int time = 0;
    const uint64_t* y = S(Y);
    uint64_t* seen = dfsSeen.data();
    std::fill(seen, seen + W, 0);
    const size_t w = static_cast<size_t>(W);
    auto discover = [&](int v, int from) {
        mark[v] = epoch;
        disc[v] = low[v] = time++;
        parent[v] = from;
        order.push_back(v);
        queue.push_back(v);
        const uint64_t* row = undSets.data() + static_cast<size_t>(v) * w;
        for (size_t i = 0; i < w; i++) {
            uint64_t back = row[i] & seen[i];
            while (back) {
                const int x = static_cast<int>(i) * 64 + __builtin_ctzll(back);
                back &= back - 1;
                if (x != from && disc[x] < low[v]) low[v] = disc[x];
            }
        }
        setBit(seen, v);
    };
    queue.clear();  // the DFS stack
    discover(root, -1);
    while (!queue.empty()) {
        const int u = queue.back();
        const uint64_t* row = undSets.data() + static_cast<size_t>(u) * w;
        int child = -1;
        for (size_t i = 0; i < w; i++) {
            const uint64_t fresh = row[i] & y[i] & ~seen[i];
            if (fresh) {
                child = static_cast<int>(i) * 64 + __builtin_ctzll(fresh);
                break;
            }
        }
        if (child >= 0) {
            discover(child, u);
        } else {
            queue.pop_back();
            const int p = parent[u];
            if (p >= 0 && low[u] < low[p]) low[p] = low[u];
        }
    }
}

void GraphCounter::undirectedDfsByLists(int root, size_t Y) {
    nextEpoch();
    order.clear();
    int time = 0;
    auto discover = [&](int v, int from) {
        mark[v] = epoch;
        disc[v] = low[v] = time++;
        parent[v] = from;
        iter[v] = undNbrs[v].begin();
        order.push_back(v);
        queue.push_back(v);
    };
    queue.clear();  // the DFS stack
    discover(root, -1);
    while (!queue.empty()) {
        const int u = queue.back();
        const int*& it = iter[u];
        if (it != undNbrs[u].end()) {
            const int v = *it++;
            if (!in(Y, v)) continue;
            if (mark[v] != epoch)
                discover(v, u);
            else if (v != parent[u] && disc[v] < low[u])
                low[u] = disc[v];
        } else {
            queue.pop_back();
            const int p = parent[u];
            if (p >= 0 && low[u] < low[p]) low[p] = low[u];
        }
    }
}

// The block of each tree edge (parent(z), z) of the last search, rooted at
// `root`, in preorder: a child whose subtree cannot climb above its parent
// starts a new block. Returns the number of blocks.
int GraphCounter::treeBlocks(int root) {
    int nBlocks = 0;
    for (size_t i = 1; i < order.size(); i++) {
        const int z = order[i], y = parent[z];
        blockId[z] = y == root || low[z] >= disc[y] ? nBlocks++ : blockId[y];
    }
    return nBlocks;
}

// The vertices of the blocks on the way from w to b inside Y, into X.
// Returns their number, 0 when b is out of reach.
int GraphCounter::trimUnbounded(int w, int b, size_t Y, size_t X) {
    std::fill(S(X), S(X) + W, 0);
    undirectedDfs(w, Y);
    if (mark[b] != epoch) return 0;
    const int nBlocks = treeBlocks(w);
    std::fill(chainOf.begin(), chainOf.begin() + nBlocks, -1);
    for (int z = b; z != w; z = parent[z]) chainOf[blockId[z]] = 1;
    int size = 1;
    setBit(S(X), w);
    for (size_t i = 1; i < order.size(); i++) {
        const int z = order[i];
        if (chainOf[blockId[z]] < 0) continue;
        setBit(S(X), z);
        size++;
    }
    return size;
}

// The count of one block of a chain: the simple entry -> exit paths inside
// the block's vertex set (its `cnt` members listed at ints[members..]), after
// trimming it, on directed graphs, to what the entry reaches and what reaches
// the exit. Multiplies `result` by it.
void GraphCounter::multiplyByBlock(int entry, int exit, size_t members, int cnt, int depth, PathCount& result) {
    const size_t X = emptySet();
    for (int i = 0; i < cnt; i++) setBit(S(X), I(members)[i]);
    if (directed && cnt > 2) {
        nextEpoch();
        reachWithin(entry, exit, X, kUnbounded, true, dist1);
        if (mark[exit] != epoch) {
            result.zero();
        } else {
            reachWithin(exit, entry, X, kUnbounded, false, dist2);
            cnt = 0;
            uint64_t* x = S(X);
            for (int i = 0; i < W; i++) {
                uint64_t word = x[i];
                while (word) {
                    const int v = i * 64 + __builtin_ctzll(word);
                    word &= word - 1;
                    if (mark[v] != epoch || mark2[v] != epoch)
                        clearBit(x, v);
                    else
                        cnt++;
                }
            }
        }
    }
    if (!result.isZero()) {
        if (cnt == 2) {
            result.timesArcs(arcMultiplicity(entry, exit));
        } else {
            countBlock(entry, exit, X, kUnbounded, depth + 1, temp[depth]);
            result.times(temp[depth], scratch);
        }
    }
    setsTop = X;
}

// Simple w -> b paths inside Y, any length: split at the cut vertices
// between w and b and multiply the counts of the blocks.
void GraphCounter::countFromUnbounded(int w, int b, size_t Y, int depth, PathCount& result) {
    result.zero();
    if (!in(Y, b)) return;
    undirectedDfs(w, Y);
    if (mark[b] != epoch) return;  // the target is out of reach
    const int nBlocks = treeBlocks(w);

    // The chain: blocks of the tree path from w to b, with their entry and
    // exit vertices, stored as four ints (entry, exit, first member, member
    // count). Chain indices are given from b back to w, then turned around.
    enum { kEntry, kExit, kFirst, kCount };
    std::fill(chainOf.begin(), chainOf.begin() + nBlocks, -1);
    int chainLen = 0;
    for (int z = b; z != w; z = parent[z])
        if (chainOf[blockId[z]] < 0) chainOf[blockId[z]] = chainLen++;
    const size_t chain = allocInts(4 * chainLen);
    auto link = [&](int k) { return I(chain) + 4 * k; };
    int nextExit = b;
    for (int z = b; z != w; z = parent[z]) {
        const int id = blockId[z], y = parent[z];
        if (y == w || blockId[y] != id) {
            int* c = link(chainLen - 1 - chainOf[id]);
            c[kEntry] = y;
            c[kExit] = nextExit;
            c[kFirst] = 0;
            c[kCount] = 1;  // the entry, counted here
            nextExit = y;
        }
    }
    for (int i = 0; i < nBlocks; i++)
        if (chainOf[i] >= 0) chainOf[i] = chainLen - 1 - chainOf[i];
    for (size_t i = 1; i < order.size(); i++) {
        const int k = chainOf[blockId[order[i]]];
        if (k >= 0) link(k)[kCount]++;
    }
    const size_t members = allocInts(static_cast<int>(order.size()) + chainLen);
    int at = 0;
    for (int k = 0; k < chainLen; k++) {
        int* c = link(k);
        c[kFirst] = at;
        I(members)[at] = c[kEntry];  // entry first
        at += c[kCount];
        c[kCount] = 1;
    }
    for (size_t i = 1; i < order.size(); i++) {
        const int z = order[i], k = chainOf[blockId[z]];
        if (k < 0) continue;
        int* c = link(k);
        I(members)[c[kFirst] + c[kCount]++] = z;
    }
    if (chainLen > 1) products++;

    result.one();
    for (int k = 0; k < chainLen; k++) {
        // Read before the call: the recursion may grow the arena.
        const int* c = link(k);
        const int entry = c[kEntry], exit = c[kExit], cnt = c[kCount];
        multiplyByBlock(entry, exit, members + c[kFirst], cnt, depth, result);
        // Interrupted inside a block: the later blocks are not counted, so
        // only a product over every block is a count of whole paths.
        if (stopped && k + 1 < chainLen) result.zero();
        if (stopped || result.isZero()) break;
    }
    intsTop = chain;
}

// Without a length bound: the sum over the arcs a -> w of the simple w -> b
// paths inside Y (= X without a). One depth-first search rooted at b serves
// every w: the chain of blocks from w to b is the tree path from w up to
// the root, cut where a tree edge starts a new block, and each block's
// members are collected once for all the chains.
void GraphCounter::sumUnbounded(int a, int b, size_t Y, int depth, PathCount& result) {
    result.zero();
    undirectedDfs(b, Y);
    // Blocks of the tree edges (parent(z), z), their top vertex (the parent
    // of the block's first vertex) and their members (the top excluded).
    const int nBlocks = treeBlocks(b);
    const size_t top = allocInts(static_cast<int>(order.size()));
    for (size_t i = 1; i < order.size(); i++) {
        const int z = order[i], y = parent[z];
        if (y == b || low[z] >= disc[y]) I(top)[blockId[z]] = y;
    }
    // Members bucketed by block: start[k] .. start[k + 1] in `members`, each
    // bucket opening with the block's top vertex.
    const size_t start = allocInts(nBlocks + 1);
    std::fill(I(start), I(start) + nBlocks + 1, 1);
    for (size_t i = 1; i < order.size(); i++) I(start)[blockId[order[i]]]++;
    int sum = 0;
    for (int k = 0; k <= nBlocks; k++) {
        const int c = I(start)[k];
        I(start)[k] = sum;
        sum += c;
    }
    const size_t members = allocInts(sum);
    for (int k = 0; k < nBlocks; k++) I(members)[I(start)[k]++] = I(top)[k];
    for (size_t i = 1; i < order.size(); i++) {
        const int z = order[i];
        I(members)[I(start)[blockId[z]]++] = z;
    }
    // Each bucket's end is now the next bucket's start: shift back.
    std::copy_backward(I(start), I(start) + nBlocks, I(start) + nBlocks + 1);
    I(start)[0] = 0;
    // The chains of the arcs' heads, as (entry, block) pairs after the arc's
    // multiplicity and the chain's length: counted after this point, when
    // the recursion may reuse the search's scratch arrays.
    const size_t chains = intsTop;
    for (const Arc& e : outArcs[a]) {
        const int w = e.head;
        if (!in(Y, w) || mark[w] != epoch) continue;  // used, or no way to b
        const size_t head = allocInts(2);
        int len = 0;
        for (int z = w; z != b; len++) {
            const int k = blockId[z];
            const size_t at = allocInts(2);
            I(at)[0] = z;
            I(at)[1] = k;
            z = I(top)[k];
        }
        I(head)[0] = static_cast<int>(e.mult);
        I(head)[1] = len;
    }
    const size_t end = intsTop;
    PathCount& t = temp[depth];
    for (size_t at = chains; at < end && !stopped;) {
        const uint32_t mult = static_cast<uint32_t>(ints[at]);
        const int len = ints[at + 1];
        at += 2;
        steps++;
        pollInterrupt();
        if (len > 1) products++;
        t.one();
        bool zero = false;
        for (int i = 0; i < len; i++, at += 2) {
            if (zero) continue;
            const int entry = ints[at], k = ints[at + 1];
            const int first = I(start)[k], cnt = I(start)[k + 1] - first;
            const int exit = I(top)[k];
            // The bucket opens with the top (the exit); the entry is among the rest.
            multiplyByBlock(entry, exit, members + first, cnt, depth + 1, t);
            if (stopped && i + 1 < len) t.zero();
            zero = t.isZero();
        }
        if (!zero) result.addArcs(t, mult);
    }
    intsTop = top;
}

}  // namespace Quodrel
