"""Exact counts, enumeration and uniform samples of simple paths.

quodrel counts the simple paths (no vertex twice) of a NetworkX or igraph
graph, or of a list of edges, in-process with the engines of the quodrel
path counter: counts are Python ints of any size.

    >>> import networkx, quodrel
    >>> G = networkx.grid_2d_graph(5, 5)
    >>> quodrel.count_paths(G, (0, 0), (4, 4))
    8512

The paths are those networkx.all_simple_paths yields: parallel edges of a
MultiGraph give distinct paths (as networkx.all_simple_edge_paths lists
them), and there is no path from a vertex to itself (NetworkX 2.8 yields none
when source == target, and neither does quodrel). count_all_paths counts as
quodrel's -allpairs does: every simple path between any two vertices, the
one-vertex paths included.

Constraints (vertex names as in the graph); every counted path ...
    avoid=(v, ...)              visits none of these vertices
    visit=(v, ...)              visits each of these vertices
    forbid_pairs=((u, v), ...)  does not visit both u and v, for each pair
    at_most=((k, (v, ...)), ...) visits at most k of the group, for each group
    forbid_edges=((u, v), ...)  uses no edge u->v (undirected: u-v, either way)
    use_edges=((u, v), ...)     uses an edge u->v (undirected: either way), for each pair
max_length bounds the number of edges (0: paths of no edge, which join no two
vertices).

A count stopped by cpu_limit (CPU seconds) or by Ctrl-C raises Incomplete,
whose lower_bound is the number of paths counted so far.
"""

from collections.abc import Mapping

from . import _quodrel

__all__ = ["count_paths", "count_all_paths", "iter_paths", "sample_paths", "Incomplete"]


class Incomplete(Exception):
    """A count stopped before its end: by the CPU-time limit (reason
    "cpu_limit") or by Ctrl-C (reason "interrupted"). lower_bound (an int)
    is the number of paths counted so far."""

    def __init__(self, lower_bound, reason):
        super().__init__(f"the count is incomplete ({reason}): at least {lower_bound} paths")
        self.lower_bound = lower_bound
        self.reason = reason


class _Graph:
    """A graph as the compiled module takes it: vertices 0..n-1 and the arcs
    (each edge once when undirected), with the names of the vertices."""

    def __init__(self, G, directed):
        names, edges, undirected = _read_graph(G, directed)
        self.names = names
        self.index = {}
        for i, v in enumerate(names):
            self.index[v] = i
        arcs = [(self.index[u], self.index[v]) for u, v in edges]
        self.undirected = undirected
        self.arc_set = set(arcs)
        if undirected:
            self.arc_set |= {(v, u) for u, v in arcs}
        self.native = _quodrel.Graph(len(names), arcs, undirected)

    def vertex(self, v, what):
        try:
            return self.index[v]
        except (KeyError, TypeError):
            raise KeyError(f"{what}: {v!r} is not a vertex of the graph") from None

    def vertices(self, vs, what):
        return [self.vertex(v, what) for v in _items(vs, what)]

    def pairs(self, ps, what, edges):
        out = []
        for p in _items(ps, what):
            try:
                u, v = p
            except (TypeError, ValueError):
                raise ValueError(f"{what}: {p!r} is not a pair (u, v)") from None
            a = (self.vertex(u, what), self.vertex(v, what))
            if edges and a not in self.arc_set:
                kind = "edge" if self.undirected else "arc"
                raise ValueError(f"{what}: the graph has no {kind} {u!r}{'-' if self.undirected else '->'}{v!r}")
            if not edges and a[0] == a[1]:
                raise ValueError(f"{what}: {p!r} names one vertex twice (use avoid=)")
            out.append(a)
        return out


def _items(xs, what):
    if isinstance(xs, (str, bytes)):
        raise TypeError(f"{what}: expected a collection of vertices or pairs, not a string")
    try:
        return list(xs)
    except TypeError:
        raise TypeError(f"{what}: expected a collection, not {type(xs).__name__}") from None


def _read_graph(G, directed):
    """(names, edges as name pairs, undirected) of a NetworkX graph, an igraph
    Graph or an iterable of edges."""
    if hasattr(G, "vcount") and hasattr(G, "get_edgelist"):  # igraph
        if directed is not None:
            raise ValueError("directed= applies to edge lists; an igraph Graph says itself (is_directed())")
        if "name" in G.vs.attributes():
            names = list(G.vs["name"])
        else:
            names = list(range(G.vcount()))
        edges = [(names[u], names[v]) for u, v in G.get_edgelist()]
        return names, edges, not G.is_directed()
    if hasattr(G, "is_directed") and hasattr(G, "nodes") and hasattr(G, "edges"):  # NetworkX
        if directed is not None:
            raise ValueError("directed= applies to edge lists; a NetworkX graph says itself (its type)")
        names = list(G.nodes())
        # A multigraph lists each parallel edge once per key.
        edges = list(G.edges())
        return names, edges, not G.is_directed()
    if isinstance(G, Mapping) or isinstance(G, (str, bytes)):
        raise TypeError("G: expected a NetworkX or igraph graph or an iterable of edges (u, v)")
    names, seen, edges = [], set(), []
    for e in G:
        try:
            u, v = e
        except (TypeError, ValueError):
            raise ValueError(f"G: {e!r} is not an edge (u, v)") from None
        for x in (u, v):
            if x not in seen:
                seen.add(x)
                names.append(x)
        edges.append((u, v))
    return names, edges, directed is False


def _at_most(groups, g):
    groups = _items(groups, "at_most")
    # One group (k, vertices) alone, or a collection of them.
    if len(groups) == 2 and isinstance(groups[0], int) and not isinstance(groups[1], int):
        groups = [groups]
    out = []
    for grp in groups:
        try:
            k, vs = grp
        except (TypeError, ValueError):
            raise ValueError(f"at_most: {grp!r} is not a group (k, vertices)") from None
        if not isinstance(k, int) or k < 0:
            raise ValueError(f"at_most: the bound {k!r} is not a whole number from 0")
        out.append((k, g.vertices(vs, "at_most")))
    return out


def _constraints(g, avoid, visit, forbid_pairs, at_most, forbid_edges, use_edges):
    return {
        "avoid": g.vertices(avoid, "avoid"),
        "visit": g.vertices(visit, "visit"),
        "forbid_pairs": g.pairs(forbid_pairs, "forbid_pairs", False),
        "at_most": _at_most(at_most, g),
        "forbid_edges": g.pairs(forbid_edges, "forbid_edges", True),
        "use_edges": g.pairs(use_edges, "use_edges", True),
    }


def _max_length(max_length):
    if max_length is None:
        return -1
    if not isinstance(max_length, int) or max_length < 0:
        raise ValueError(f"max_length: {max_length!r} is not a whole number from 0 (or None: no bound)")
    return min(max_length, 2**31 - 1)


def _cpu_limit(cpu_limit):
    if cpu_limit is None:
        return 0.0
    if cpu_limit <= 0:
        raise ValueError(f"cpu_limit: {cpu_limit!r} is not a positive number of seconds")
    return float(cpu_limit)


def _threads(threads):
    if not isinstance(threads, int) or threads < 1:
        raise ValueError(f"threads: {threads!r} is not a whole number from 1")
    return threads


def _lengths(row):
    return {k: n for k, n in enumerate(row["by_length"]) if n}


def count_paths(G, source, target, *, max_length=None, avoid=(), visit=(), forbid_pairs=(), at_most=(),
                forbid_edges=(), use_edges=(), by_length=False, threads=1, cpu_limit=None, directed=None):
    """The number of simple paths from source to target in G.

    target may be a list (or set) of vertices: the result is then
    {target: count}. With by_length=True a count is {length: count} (the
    lengths with at least one path). directed= applies to an iterable of
    edges (default True). Raises Incomplete when cpu_limit or Ctrl-C stops
    the count, KeyError for a vertex not in G."""
    g = _Graph(G, directed)
    s = g.vertex(source, "source")
    several = isinstance(target, (list, set, frozenset))
    targets = list(target) if several else [target]
    ts = [g.vertex(t, "target") for t in targets]
    cons = _constraints(g, avoid, visit, forbid_pairs, at_most, forbid_edges, use_edges)
    rows = _quodrel.count(g.native, s, ts, _max_length(max_length), cons, bool(by_length), _threads(threads),
                          _cpu_limit(cpu_limit))
    values = [_lengths(r) if by_length else r["count"] for r in rows]
    if several:
        return dict(zip(targets, values))
    return values[0]


def count_all_paths(G, *, per_source=False, max_length=None, avoid=(), visit=(), forbid_pairs=(), at_most=(),
                    forbid_edges=(), use_edges=(), by_length=False, threads=1, cpu_limit=None, directed=None):
    """The number of simple paths between any two vertices of G, the
    one-vertex paths included (quodrel's -allpairs). per_source=True gives
    {source: count}, the paths that start at each vertex. Other arguments as
    for count_paths."""
    g = _Graph(G, directed)
    cons = _constraints(g, avoid, visit, forbid_pairs, at_most, forbid_edges, use_edges)
    rows = _quodrel.count_all(g.native, bool(per_source), _max_length(max_length), cons, bool(by_length),
                              _threads(threads), _cpu_limit(cpu_limit))
    values = [_lengths(r) if by_length else r["count"] for r in rows]
    if per_source:
        return dict(zip(g.names, values))
    return values[0]


def iter_paths(G, source, target, *, max_length=None, avoid=(), visit=(), forbid_pairs=(), at_most=(),
               forbid_edges=(), use_edges=(), directed=None):
    """Every path count_paths counts, as a list of vertex names, one at a
    time: a depth-first search that never enters a vertex from which the
    target is out of reach, so that the first paths of a graph with
    astronomically many come at once."""
    g = _Graph(G, directed)
    s = g.vertex(source, "source")
    t = g.vertex(target, "target")
    cons = _constraints(g, avoid, visit, forbid_pairs, at_most, forbid_edges, use_edges)
    it = _quodrel.PathIterator(g.native, s, t, _max_length(max_length), cons)
    return _named_paths(it, g.names)


def _named_paths(it, names):
    for path in it:
        yield [names[i] for i in path]


def sample_paths(G, source, target, k, *, seed=None, max_length=None, avoid=(), visit=(), forbid_pairs=(),
                 at_most=(), forbid_edges=(), use_edges=(), threads=1, cpu_limit=None, directed=None):
    """k paths drawn exactly uniformly, with replacement, among those
    count_paths counts, as lists of vertex names. seed (an int) makes the
    draw repeatable. Raises ValueError when there is no path."""
    if not isinstance(k, int) or k < 0:
        raise ValueError(f"k: {k!r} is not a whole number from 0")
    if seed is not None and not isinstance(seed, int):
        raise TypeError(f"seed: expected an int or None, not {type(seed).__name__}")
    g = _Graph(G, directed)
    s = g.vertex(source, "source")
    t = g.vertex(target, "target")
    cons = _constraints(g, avoid, visit, forbid_pairs, at_most, forbid_edges, use_edges)
    sampler = _quodrel.Sampler(g.native, s, t, _max_length(max_length), cons, _threads(threads))
    limit = _cpu_limit(cpu_limit)
    if k > 0 and sampler.total(limit) == 0:
        raise ValueError(f"no path from {source!r} to {target!r} meets the request: nothing to sample")
    return [[g.names[i] for i in p] for p in sampler.draw(k, seed, limit)]
