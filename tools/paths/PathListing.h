// The paths themselves for quodrel-paths: -enumerate prints them one per
// line as a depth-first search finds them, -sample draws them uniformly. Both
// go through the query layer the Python module uses (api/): PathEnumerator
// lists exactly the paths a count counts, checking the constraints on the
// path as it grows, and PathSampler draws each path with probability
// 1 / (the number of paths) from exact counts of the paths with a given
// prefix, so that no whole set of paths is ever built.
//
// A line is the path's vertices, named as the user names them, separated by
// blanks. The graph comes from the encoder's reading (encode/): an
// undirected graph's arcs come in opposite pairs there, one edge each, and
// the query takes each edge once. Self-loops stay (no path uses one, but an
// arc option may name one).
//
// A path from a vertex to itself is the path of no arc; the query layer
// follows NetworkX and has none, so the caller prints it itself when the
// count says it is there.
#ifndef QUODREL_TOOLS_PATHS_PATH_LISTING_H
#define QUODREL_TOOLS_PATHS_PATH_LISTING_H

#include <gmpxx.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/PathEnumerator.h"
#include "api/PathQuery.h"
#include "api/PathSampler.h"
#include "encode/Constraints.h"
#include "encode/GraphInput.h"

namespace Paths {

// The query for the paths from source to target (0-based) of at most maxLen
// arcs (-1: no bound) that meet the constraints.
inline Quodrel::PathQuery pathQuery(const Encode::LoadedGraph& lg, int source, int target, int maxLen,
                                    const Encode::Constraints& c) {
    Quodrel::PathQuery q;
    q.graph.nVertices = lg.g.nVertices;
    q.graph.undirected = lg.undirected;
    const std::vector<Encode::Arc>& arcs = lg.g.arcs;
    for (size_t i = 0; i < arcs.size(); i++) {
        q.graph.arcs.push_back({arcs[i].from, arcs[i].to});
        if (!lg.undirected) continue;
        bool paired = i + 1 < arcs.size() && arcs[i + 1].from == arcs[i].to && arcs[i + 1].to == arcs[i].from;
        // A self-loop may stand alone (the SNAP and Matrix Market readers
        // keep one arc for it).
        if (!paired && arcs[i].from != arcs[i].to)
            throw std::logic_error("an undirected graph's arcs do not come in opposite pairs");
        if (paired) i++;
    }
    q.source = source;
    q.target = target;
    q.maxLength = maxLen;
    q.constraints.avoid = c.avoid;
    q.constraints.visit = c.visit;
    q.constraints.forbidPairs = c.forbidPairs;
    q.constraints.forbidArcs = c.forbidArcs;
    q.constraints.useArcs = c.useArcs;
    for (const Encode::Constraints::AtMost& a : c.atMost) {
        Quodrel::PathConstraints::AtMost group;
        group.k = a.k;
        group.vertices = a.vertices;
        q.constraints.atMost.push_back(group);
    }
    return q;
}

// One line: the path's vertices by their names.
inline std::string pathLine(const Encode::Graph& g, const std::vector<int>& vertices) {
    std::string line;
    for (size_t i = 0; i < vertices.size(); i++) {
        if (i > 0) line += ' ';
        line += Encode::vertexLabel(g, vertices[i]);
    }
    return line;
}

// Prints the query's paths as they are found, at most `limit` of them
// (limit < 0: all). Returns how many it printed.
inline long long printPaths(const Encode::Graph& g, const Quodrel::PathQuery& q, long long limit) {
    Quodrel::PathEnumerator paths(q);
    std::vector<int> vertices;
    long long printed = 0;
    while ((limit < 0 || printed < limit) && paths.next(vertices)) {
        std::string line = pathLine(g, vertices);
        line += '\n';
        fputs(line.c_str(), stdout);
        printed++;
    }
    return printed;
}

// Prints k paths drawn uniformly with replacement, from a generator seeded
// with `seed`. Returns false, printing nothing, when there is no path.
inline bool printSamples(const Encode::Graph& g, const Quodrel::PathQuery& q, long long k, long long seed) {
    // The engines read the flag without looking whether there is one.
    static volatile bool neverStopped = false;
    Quodrel::CountSettings settings;
    settings.interrupt = &neverStopped;
    Quodrel::PathSampler sampler(q, settings);
    if (sampler.total() == 0) return false;
    gmp_randclass random(gmp_randinit_default);
    random.seed(mpz_class(std::to_string(seed)));
    std::vector<int> vertices;
    for (long long i = 0; i < k; i++) {
        sampler.sample(random, vertices);
        std::string line = pathLine(g, vertices);
        line += '\n';
        fputs(line.c_str(), stdout);
    }
    return true;
}

}  // namespace Paths

#endif
