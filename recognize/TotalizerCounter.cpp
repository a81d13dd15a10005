// Reads a totalizer "at most k of these arcs" (Bailleux and Boufkhad) among
// the counters over arcs (recognize/Recognizer.h, item 5 of
// recognize/PlainRecognition.h).
//
// A totalizer is a binary tree over its arcs: each inner node N over the
// leaves below it has unary outputs N_1..N_c, c = min(leaves, k), meaning
// "at least i of my leaves", implied upwards from its children A and B,
//   -A_i | N_i,  -B_j | N_j,  -A_p | -B_q | N_(p+q)   (p + q <= k),
// and at every node the overflow -A_p | -B_q for p + q = k + 1 (a root
// without outputs of its own has those alone). That is the formula with
// its level-0 values put in: an encoder's unit "not root output k + 1"
// propagates to every node's output k + 1.
//
// Why it says exactly "at most k": every clause has at most one positive
// literal, and the arcs appear only negated, so for given arcs the
// clauses have a model exactly when their least model (the outputs that
// propagation from the true arcs makes true) keeps the overflow clauses. In
// that model N_i is "at least i of N's leaves" for i <= c; a node whose
// children hold p and q true leaves, p + q > k, has an overflow clause
// false (or one below it does); with at most k true leaves no overflow
// clause can fire. So the auxiliaries' projection onto the arcs is "at most
// k", whatever the numbering.
//
// Arcs false at level 0 are gone from the clauses, and with them every
// clause they satisfied: their node keeps one child, whose outputs it
// copies ("-A_i | N_i"), and an output only they could reach is implied by
// nothing. Such an output is false in the least model and every clause it
// is a premise of holds there, so those clauses say nothing about the arcs
// and are set aside before the tree is read (the bound then reads over the
// live arcs, which is the bound over all of them).
//
// The tree is read off the clauses and the clauses written again from it:
// only a component that is this formula clause for clause is taken. Cost:
// a few passes over the component's clauses, each naming outputs; a
// component of another shape fails at its first clause.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "recognize/Recognizer.h"

namespace Quodrel {
namespace recognition {

// The totalizer the clauses `which` are (matchTotalizer), where the reading
// takes totalizers: its bound, or 0. A bound of 1 (a totalizer at-most-one
// over one vertex's arcs) is left to the meanings, which read it as they
// always did.
int Recognizer::readTotalizer(const LevelZeroClauses& simp, const std::vector<size_t>& which, std::vector<int>& xs) {
    const int k = matchTotalizer(simp, which, xs);
    if (k < 2) return 0;
    sawTotalizer = true;
    if (!totalizers) return 0;
    return faults.totalizerBoundOneHigh ? k + 1 : k;
}

int Recognizer::matchTotalizer(const LevelZeroClauses& simp, const std::vector<size_t>& which,
                               std::vector<int>& xs) const {
    struct Node {
        int size = 1, a = -1, b = -1, parent = -1;  // b = -1 with a >= 0: one child
        std::vector<int> out;  // variables: out[i - 1] is output i (a leaf's one output is its arc)
    };
    auto isArc = [&](int x) { return arcOfVar[static_cast<size_t>(x)] >= 0; };
    // The shape: at most one positive literal, an auxiliary; one or two
    // negated ones; two where none is positive.
    std::vector<std::vector<Lit>> cls;
    for (size_t ci : which) {
        const std::vector<Lit>& c = simp[ci];
        int heads = 0;
        for (Lit p : c) {
            const int x = var(p);
            if (!isArc(x) && auxOfVar[static_cast<size_t>(x)] < 0) return 0;  // a source variable
            if (!sign(p)) heads++;
            if (!sign(p) && isArc(x)) return 0;
        }
        const size_t body = c.size() - static_cast<size_t>(heads);
        if (heads > 1 || body < 1 || body > 2 || (heads == 0 && body != 2)) return 0;
        cls.push_back(c);
    }
    // An auxiliary no clause implies is false in the least model, and the
    // clauses it is a premise of hold there: they say nothing about the
    // arcs (an output that only a dead arc could reach, say). Off with them,
    // until every premise is implied by something.
    for (bool more = true; more;) {
        more = false;
        std::unordered_map<int, char> implied;
        for (const auto& c : cls)
            for (Lit p : c)
                if (!sign(p)) implied[var(p)] = 1;
        size_t w = 0;
        for (size_t i = 0; i < cls.size(); i++) {
            bool idle = false;
            for (Lit p : cls[i]) idle = idle || (sign(p) && !isArc(var(p)) && !implied.count(var(p)));
            if (idle) more = true;
            else if (w++ != i) cls[w - 1] = std::move(cls[i]);
        }
        cls.resize(w);
    }
    std::vector<Node> nodes;
    std::unordered_map<int, std::pair<int, int>> at;  // variable -> (node, output index)
    std::unordered_map<int, std::vector<int>> singles;                // head -> premises of one
    std::unordered_map<int, std::vector<std::pair<int, int>>> pairs;  // head -> premises of two
    std::vector<std::pair<int, int>> overflow;
    std::vector<int> own;
    for (const auto& c : cls) {
        int head = -1;
        std::vector<int> body;
        for (Lit p : c) {
            const int x = var(p);
            if (!isArc(x)) own.push_back(x);
            if (!sign(p)) head = x;
            else body.push_back(x);
            if (sign(p) && isArc(x) && !at.count(x)) {
                at[x] = {static_cast<int>(nodes.size()), 1};
                nodes.emplace_back();
                nodes.back().out.push_back(x);
            }
        }
        if (head < 0) overflow.push_back({body[0], body[1]});
        else if (body.size() == 1) singles[head].push_back(body[0]);
        else pairs[head].push_back({body[0], body[1]});
    }
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    // Output 1 of a new node: implied by output 1 of two parentless nodes.
    // Output i of a node: a pair of its children's outputs implies it.
    for (bool more = true; more;) {
        more = false;
        for (int h : own) {
            if (at.count(h)) continue;
            auto s = singles.find(h);
            if (s != singles.end() && s->second.size() == 2 && at.count(s->second[0]) && at.count(s->second[1])) {
                const auto u = at[s->second[0]], w = at[s->second[1]];
                if (u.second == 1 && w.second == 1 && u.first != w.first && nodes[static_cast<size_t>(u.first)].parent < 0 &&
                    nodes[static_cast<size_t>(w.first)].parent < 0 && !pairs.count(h)) {
                    Node nd;
                    nd.a = u.first, nd.b = w.first;
                    nd.size = nodes[static_cast<size_t>(u.first)].size + nodes[static_cast<size_t>(w.first)].size;
                    nd.out.push_back(h);
                    const int id = static_cast<int>(nodes.size());
                    nodes[static_cast<size_t>(u.first)].parent = nodes[static_cast<size_t>(w.first)].parent = id;
                    nodes.push_back(std::move(nd));
                    at[h] = {id, 1};
                    more = true;
                    continue;
                }
            }
            if (s != singles.end() && s->second.size() == 1 && at.count(s->second[0]) && !pairs.count(h)) {
                // One child: the node over it alone (its other side only
                // dead arcs), output 1 from a parentless node's output 1, and
                // output i from its child's output i.
                const auto u = at[s->second[0]];
                const int parent = nodes[static_cast<size_t>(u.first)].parent;
                if (parent < 0 && u.second == 1) {
                    Node nd;
                    nd.a = u.first;
                    nd.size = nodes[static_cast<size_t>(u.first)].size;
                    nd.out.push_back(h);
                    const int id = static_cast<int>(nodes.size());
                    nodes[static_cast<size_t>(u.first)].parent = id;
                    nodes.push_back(std::move(nd));
                    at[h] = {id, 1};
                    more = true;
                } else if (parent >= 0 && nodes[static_cast<size_t>(parent)].b < 0) {
                    Node& nd = nodes[static_cast<size_t>(parent)];
                    const size_t i = static_cast<size_t>(u.second);
                    if (nd.out.size() < i) nd.out.resize(i, -1);
                    if (nd.out[i - 1] >= 0) return 0;
                    nd.out[i - 1] = h;
                    at[h] = {parent, static_cast<int>(i)};
                    more = true;
                }
                continue;
            }
            auto p = pairs.find(h);
            if (p == pairs.end()) continue;
            const auto& [x, y] = p->second[0];
            if (!at.count(x) || !at.count(y)) continue;
            const auto u = at[x], w = at[y];
            const int parent = nodes[static_cast<size_t>(u.first)].parent;
            if (parent < 0) continue;  // its output 1 is not read yet
            if (parent != nodes[static_cast<size_t>(w.first)].parent || u.first == w.first) return 0;
            Node& nd = nodes[static_cast<size_t>(parent)];
            const size_t i = static_cast<size_t>(u.second + w.second);
            if (nd.out.size() < i) nd.out.resize(i, -1);
            if (nd.out[i - 1] >= 0) return 0;
            nd.out[i - 1] = h;
            at[h] = {parent, static_cast<int>(i)};
            more = true;
        }
    }
    for (int h : own)
        if (!at.count(h)) return 0;
    if (overflow.empty()) return 0;  // no bound: left to the meanings
    // The bound from the overflow clauses, and the root: one parentless
    // node, or two joined by overflow clauses alone.
    const auto o0 = std::make_pair(at[overflow[0].first], at[overflow[0].second]);
    const int k = o0.first.second + o0.second.second - 1;
    if (k < 1) return 0;
    std::vector<int> roots;
    for (size_t i = 0; i < nodes.size(); i++)
        if (nodes[i].parent < 0) roots.push_back(static_cast<int>(i));
    if (roots.size() == 2) {
        Node top;
        top.a = roots[0], top.b = roots[1];
        top.size = nodes[static_cast<size_t>(roots[0])].size + nodes[static_cast<size_t>(roots[1])].size;
        nodes[static_cast<size_t>(roots[0])].parent = nodes[static_cast<size_t>(roots[1])].parent = static_cast<int>(nodes.size());
        nodes.push_back(std::move(top));  // no outputs
    } else if (roots.size() != 1) {
        return 0;
    }

    // The clauses again from the tree, against the component's.
    std::vector<std::vector<Lit>> want;
    auto lit = [](int x, bool neg) { return makeLit(x, neg); };
    for (size_t id = 0; id < nodes.size(); id++) {
        const Node& nd = nodes[id];
        if (nd.a < 0) continue;
        const Node& A = nodes[static_cast<size_t>(nd.a)];
        const bool outputs = !nd.out.empty();
        if (outputs && static_cast<int>(nd.out.size()) != std::min(nd.size, k)) return 0;
        for (int v : nd.out)
            if (v < 0) return 0;
        if (nd.b < 0) {  // one child: its outputs copied up
            if (A.out.size() != nd.out.size()) return 0;
            for (size_t i = 0; i < A.out.size(); i++) want.push_back({lit(A.out[i], true), lit(nd.out[i], false)});
            continue;
        }
        const Node& B = nodes[static_cast<size_t>(nd.b)];
        for (int side = 0; side < 2 && outputs; side++)
            for (size_t i = 0; i < (side ? B : A).out.size(); i++)
                want.push_back({lit((side ? B : A).out[i], true), lit(nd.out[i], false)});
        for (size_t p = 1; p <= A.out.size(); p++)
            for (size_t q = 1; q <= B.out.size(); q++) {
                if (static_cast<int>(p + q) > k + 1 || (!outputs && static_cast<int>(p + q) <= k)) continue;
                std::vector<Lit> c{lit(A.out[p - 1], true), lit(B.out[q - 1], true)};
                if (static_cast<int>(p + q) <= k) c.push_back(lit(nd.out[p + q - 1], false));
                want.push_back(std::move(c));
            }
    }
    std::vector<std::vector<Lit>>& have = cls;
    for (auto* set : {&want, &have}) {
        for (auto& c : *set) std::sort(c.begin(), c.end());
        std::sort(set->begin(), set->end());
    }
    if (want != have) return 0;
    xs.clear();
    for (const Node& nd : nodes)
        if (nd.a < 0) xs.push_back(arcOfVar[static_cast<size_t>(nd.out[0])]);
    if (static_cast<int>(xs.size()) <= k) return 0;
    return k;
}

}  // namespace recognition
}  // namespace Quodrel
