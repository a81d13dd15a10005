"""The reference the tests compare quodrel with: NetworkX's simple paths,
filtered by the constraints in plain Python (a brute force)."""

import networkx as nx


def edge_paths(G, s, t, cutoff=None):
    """Every simple path from s to t as its edge list (a multigraph's
    parallel edges apart): what networkx.all_simple_edge_paths yields, less
    the paths through a self-loop that NetworkX 2.8 yields in a multigraph."""
    if s == t:
        return []
    return [p for p in nx.all_simple_edge_paths(G, s, t, cutoff=cutoff) if all(u != v for u, v, *_ in p)]


def vertices_of(s, path):
    return [s] + [e[1] for e in path]


def meets(G, vs, path, avoid=(), visit=(), forbid_pairs=(), at_most=(), forbid_edges=(), use_edges=()):
    """Does the path (vertices vs, edges path) meet the constraints?"""
    on = set(vs)
    directed = G.is_directed()

    def same(e, uv):
        u, v = e[0], e[1]
        return (u, v) == tuple(uv) or (not directed and (v, u) == tuple(uv))

    if any(v in on for v in avoid):
        return False
    if any(v not in on for v in visit):
        return False
    if any(u in on and v in on for u, v in forbid_pairs):
        return False
    if any(len(on & set(group)) > k for k, group in at_most):
        return False
    if any(same(e, uv) for e in path for uv in forbid_edges):
        return False
    if any(not any(same(e, uv) for e in path) for uv in use_edges):
        return False
    return True


def paths(G, s, t, max_length=None, **constraints):
    """The vertex lists of the admitted paths, one per edge path."""
    out = []
    for p in edge_paths(G, s, t, max_length):
        vs = vertices_of(s, p)
        if meets(G, vs, p, **constraints):
            out.append(vs)
    return out


def all_pairs(G, max_length=None, **constraints):
    """Per source: its admitted one-vertex path and its paths to every other vertex."""
    rows = {}
    for s in G.nodes():
        n = 1 if meets(G, [s], [], **constraints) else 0
        for t in G.nodes():
            if t != s:
                n += len(paths(G, s, t, max_length, **constraints))
        rows[s] = n
    return rows
