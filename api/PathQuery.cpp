// See api/PathQuery.h.
#include "api/PathQuery.h"

#include <algorithm>
#include <stdexcept>

#include "api/EncodedCount.h"
#include "api/QueryEncoding.h"

namespace Quodrel {

// Fixes the numbering that prefixes, the enumerator and the sampler share. In an undirected graph
// edge i becomes arcs 2i and 2i + 1, so edge 3 gives arcs 6 and 7; a change of order here would
// change what an arc number means everywhere.
std::vector<std::pair<int, int>> directedArcs(const QueryGraph& g) {
    std::vector<std::pair<int, int>> arcs;
    arcs.reserve(g.arcs.size() * (g.undirected ? 2 : 1));
    for (const auto& a : g.arcs) {
        arcs.push_back(a);
        if (g.undirected) arcs.push_back({a.second, a.first});
    }
    return arcs;
}

// Looks at vertex ranges and group bounds, not at whether a constrained arc exists; that is found
// later, by the encoder or by PathEnumerator. The code that follows indexes arrays with these
// vertices, so this check has to come first.
void checkQuery(const PathQuery& q, bool needEnds) {
    const int n = q.graph.nVertices;
    auto check = [n](int v, const char* what) {
        if (v < 0 || v >= n)
            throw std::invalid_argument(std::string(what) + ": vertex " + std::to_string(v) + " is not in 0.." +
                                        std::to_string(n - 1));
    };
    for (const auto& a : q.graph.arcs) check(a.first, "arc"), check(a.second, "arc");
    if (needEnds) check(q.source, "source"), check(q.target, "target");
    const PathConstraints& c = q.constraints;
    for (int v : c.avoid) check(v, "avoid");
    for (int v : c.visit) check(v, "visit");
    for (const auto& p : c.forbidPairs) check(p.first, "forbid_pairs"), check(p.second, "forbid_pairs");
    for (const auto& p : c.forbidArcs) check(p.first, "forbid_edges"), check(p.second, "forbid_edges");
    for (const auto& p : c.useArcs) check(p.first, "use_edges"), check(p.second, "use_edges");
    for (const PathConstraints::AtMost& a : c.atMost) {
        // A bound of 0 is accepted and keeps paths off the whole group.
        if (a.k < 0) throw std::invalid_argument("at_most: the bound " + std::to_string(a.k) + " is negative");
        for (int v : a.vertices) check(v, "at_most");
    }
}

Encode::Graph encoderGraph(const QueryGraph& g) {
    Encode::Graph e;
    e.nVertices = g.nVertices;
    // The arcs go in the order of directedArcs, so an arc number of the query names the same arc
    // in the encoder's graph.
    for (const auto& a : directedArcs(g)) e.arcs.push_back({a.first, a.second});
    return e;
}

Encode::Constraints encoderConstraints(const PathConstraints& c) {
    Encode::Constraints e;
    e.avoid = c.avoid;
    e.visit = c.visit;
    e.forbidPairs = c.forbidPairs;
    e.forbidArcs = c.forbidArcs;
    e.useArcs = c.useArcs;
    for (const PathConstraints::AtMost& a : c.atMost) {
        Encode::Constraints::AtMost g;
        g.k = a.k;
        g.vertices = a.vertices;
        // Sorting brings repeats together so that unique can drop them: {4, 2, 4} becomes {2, 4},
        // and vertex 4 counts once against k. PathEnumerator does the same, which keeps its list
        // in step with the counts.
        std::sort(g.vertices.begin(), g.vertices.end());
        g.vertices.erase(std::unique(g.vertices.begin(), g.vertices.end()), g.vertices.end());
        e.atMost.push_back(g);
    }
    return e;
}

namespace {

// A complete outcome reached without an engine. `zeroLength` is the number of one-vertex paths,
// the sole kind such a result can hold.
CountOutcome nothing(bool byLength, long zeroLength = 0) {
    CountOutcome out;
    out.engine = "none";
    out.count = zeroLength;
    if (byLength) out.byLength.assign(1, zeroLength);
    return out;
}

// The lengths of a count on the graph with ends (Encode::withEnds): the
// first `offset` arcs are the ones to and from the added vertices.
void dropLengthOffset(CountOutcome& out, size_t offset) {
    // The list is empty when lengths were not asked for or were dropped after an interrupt; it
    // must stay empty.
    if (out.byLength.empty()) return;
    // No entry would be left after the cut, so the list becomes the single entry 0.
    if (out.byLength.size() <= offset) {
        out.byLength.assign(1, 0);
        return;
    }
    // Shifts the lengths down to arcs of the real graph. With offset 2, {0, 0, 5, 7} becomes {5,
    // 7}: five one-vertex paths and seven of one arc.
    out.byLength.erase(out.byLength.begin(), out.byLength.begin() + static_cast<long>(offset));
}

}  // namespace

CountOutcome countPaths(const PathQuery& q, const CountSettings& s) {
    checkQuery(q, true);
    // NetworkX yields no path from a vertex to itself; no path of 0 arcs
    // joins two vertices.
    if (q.source == q.target || q.maxLength == 0) return nothing(s.byLength);
    Encode::EncodeSettings set;
    set.source = q.source;
    set.target = q.target;
    // The encoder takes 0 as no bound, so -1 is mapped to 0. A query bound of 0 would be misread
    // that way, which is why it has been answered above.
    set.maxLen = q.maxLength > 0 ? q.maxLength : 0;
    EncodedCount instance(encoderGraph(q.graph), set, encoderConstraints(q.constraints), q.graph.undirected,
                          s.byLength);
    return instance.count(s);
}

// Takes one of two routes. A single total without constraints is left to the all-pairs encoding;
// rows per source, or any constraint, are counted as paths between two ends on an extended graph.
std::vector<CountOutcome> countAllPairs(const PathQuery& q, bool perSource, const CountSettings& s) {
    checkQuery(q, false);
    const int n = q.graph.nVertices;
    const Encode::Graph g = encoderGraph(q.graph);
    const Encode::Constraints cons = encoderConstraints(q.constraints);
    // A bound of 0 leaves just the n one-vertex paths, and must be caught before maxLen is set,
    // where 0 would mean no bound.
    if (!perSource && q.constraints.empty()) {
        // quodrel's own all-pairs count; paths of 0 arcs are the vertices.
        if (q.maxLength == 0) return {nothing(s.byLength, n)};
        if (n == 0) return {nothing(s.byLength)};
        Encode::EncodeSettings set;
        set.allPairs = true;
        set.maxLen = q.maxLength > 0 ? q.maxLength : 0;
        return {EncodedCount(g, set, cons, q.graph.undirected, s.byLength).count(s)};
    }
    // Paths from a new source (or from each vertex) to a new target, as
    // quodrel-paths counts all pairs with constraints (see Encode::withEnds).
    std::vector<CountOutcome> rows;
    if (n == 0) return {nothing(s.byLength)};
    const Encode::Graph ends = Encode::withEnds(g, !perSource);
    // The arcs a path spends on the added vertices: one into the new target, plus one out of the
    // new source when there is one.
    const int extraArcs = perSource ? 1 : 2;
    Encode::EncodeSettings set;
    set.target = ends.nVertices - 1;
    // The bound grows by the added arcs, so a limit of 3 becomes 5 for the whole count and 4 per
    // source. A limit of 0 becomes 2 or 1, which can't be confused with the 0 for no bound.
    set.maxLen = q.maxLength >= 0 ? q.maxLength + extraArcs : 0;
    bool stopped = false;
    // Per source, v runs over the n real vertices; otherwise the loop runs once with v = n, the
    // added source. The added target is the last vertex in both cases.
    for (int v = perSource ? 0 : n; v < (perSource ? n : n + 1); v++) {
        // After an incomplete row no further count is started, but the remaining rows are still
        // filled in, so that row v keeps belonging to vertex v.
        if (stopped) {
            CountOutcome skipped = nothing(s.byLength);
            skipped.complete = false;
            rows.push_back(skipped);
            continue;
        }
        set.source = v;
        CountOutcome row = EncodedCount(ends, set, cons, q.graph.undirected, s.byLength).count(s);
        // Only the lengths need correcting. The count itself is right as it is, since each path of
        // the real graph corresponds to one path between the added ends.
        dropLengthOffset(row, static_cast<size_t>(extraArcs));
        stopped = !row.complete;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace Quodrel
