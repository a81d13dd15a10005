#!/usr/bin/env python3
"""Writes the bench graphs of bench/frontier-graphs/run.sh as 1-based edge lists
("u v" per line, undirected unless the name says dir) and prints the source and
the target: king graphs, 3-D grids, cylinders, two grids (of one size or two)
joined by a path, random graphs, and the small social networks python3-networkx
ships.

    graphs.py NAME OUT.edges   ->   prints "SOURCE TARGET"
"""
import random
import sys


def grid_id(r, c, w):
    return r * w + c + 1


def king(n):
    edges = []
    for r in range(n):
        for c in range(n):
            for dr, dc in ((0, 1), (1, 0), (1, 1), (1, -1)):
                rr, cc = r + dr, c + dc
                if 0 <= rr < n and 0 <= cc < n:
                    edges.append((grid_id(r, c, n), grid_id(rr, cc, n)))
    return edges, 1, n * n


def grid3(a, b, c):
    def vid(x, y, z):
        return (x * b + y) * c + z + 1
    edges = []
    for x in range(a):
        for y in range(b):
            for z in range(c):
                if x + 1 < a: edges.append((vid(x, y, z), vid(x + 1, y, z)))
                if y + 1 < b: edges.append((vid(x, y, z), vid(x, y + 1, z)))
                if z + 1 < c: edges.append((vid(x, y, z), vid(x, y, z + 1)))
    return edges, 1, a * b * c


def cylinder(rows, circ):
    # rows x circ grid whose columns wrap around; source and target at the two rims
    edges = []
    for r in range(rows):
        for c in range(circ):
            edges.append((grid_id(r, c, circ), grid_id(r, (c + 1) % circ, circ)))
            if r + 1 < rows: edges.append((grid_id(r, c, circ), grid_id(r + 1, c, circ)))
    return edges, 1, rows * circ


def joined_grids(n, bridge, m=None):
    # an n x n and an m x m grid (m = n unless given), the far corner of the
    # first joined to the near corner of the second by a path of `bridge`
    # edges; source and target at the two outer corners
    m = n if m is None else m
    edges, _, _ = grid3(1, n, n)
    second, _, _ = grid3(1, m, m)
    off = n * n
    edges += [(u + off, v + off) for u, v in second]
    prev = n * n
    nxt = n * n + m * m + 1
    for _ in range(bridge - 1):
        edges.append((prev, nxt))
        prev, nxt = nxt, nxt + 1
    edges.append((prev, off + 1))
    return edges, 1, n * n + m * m


def rand_graph(n, m, seed, directed=False):
    rng = random.Random(seed)
    seen = set()
    edges = []
    while len(edges) < m:
        u, v = rng.randrange(n) + 1, rng.randrange(n) + 1
        key = (u, v) if directed else (min(u, v), max(u, v))
        if u == v or key in seen:
            continue
        seen.add(key)
        edges.append((u, v))
    return edges, 1, n


def networkx_graph(name):
    import networkx as nx
    g = {"lesmis": nx.les_miserables_graph, "karate": nx.karate_club_graph,
         "davis": nx.davis_southern_women_graph, "florentine": nx.florentine_families_graph}[name]()
    names = sorted(g.nodes(), key=str)
    ids = {v: i + 1 for i, v in enumerate(names)}
    edges = [(ids[u], ids[v]) for u, v in g.edges()]
    # source: the vertex of most edges; target: a vertex farthest from it
    deg = sorted(names, key=lambda v: (-g.degree(v), str(v)))
    s = deg[0]
    dist = nx.single_source_shortest_path_length(g, s)
    far = max(sorted(dist, key=str), key=lambda v: dist[v])
    return edges, ids[s], ids[far]


def build(name):
    kind, _, rest = name.partition("-")
    args = [int(x) for x in rest.split("-") if x.isdigit()] if rest else []
    if kind == "king": return king(*args)
    if kind == "grid3": return grid3(*args)
    if kind == "cyl": return cylinder(*args)
    if kind == "joined":  # joined-N-BRIDGE, or joined-N-M-BRIDGE for grids of two sizes
        return joined_grids(*args) if len(args) == 2 else joined_grids(args[0], args[2], args[1])
    if kind == "rand": return rand_graph(args[0], args[1], args[2])
    if kind == "dir": return rand_graph(args[0], args[1], args[2], directed=True)
    return networkx_graph(kind)


def main():
    edges, s, t = build(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        for u, v in edges:
            f.write("%d %d\n" % (u, v))
    print(s, t)


if __name__ == "__main__":
    main()
