"""count_paths and count_all_paths against NetworkX's simple paths."""

import collections
import itertools

import igraph
import networkx as nx
import pytest

import quodrel
from reference import all_pairs, paths


def small_graphs():
    """(name, graph) of every kind NetworkX has, with string names, self-loops
    and parallel edges where the kind allows them."""
    g = nx.Graph([(0, 1), (1, 2), (2, 3), (3, 0), (0, 2), (3, 4), (4, 5), (2, 5)])
    d = nx.DiGraph([(0, 1), (1, 2), (2, 0), (2, 3), (3, 1), (1, 4), (4, 3), (3, 5), (5, 4)])
    m = nx.MultiGraph([(0, 1), (0, 1), (1, 2), (2, 3), (1, 3), (1, 3), (3, 4), (2, 2), (0, 4)])
    md = nx.MultiDiGraph([(0, 1), (0, 1), (1, 2), (2, 0), (1, 3), (3, 3), (2, 3), (2, 3), (3, 0), (3, 4), (4, 5),
                          (1, 5), (5, 2)])
    names = nx.relabel_nodes(nx.petersen_graph(), {i: f"v{i}" for i in range(10)})
    lonely = nx.DiGraph([(0, 1), (1, 2)])
    lonely.add_node(3)
    return [("Graph", g), ("DiGraph", d), ("MultiGraph", m), ("MultiDiGraph", md), ("names", names),
            ("isolated vertex", lonely)]


GRAPHS = small_graphs()


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_every_pair_and_bound_matches_networkx(name, G):
    n = G.number_of_nodes()
    for s, t in itertools.product(G.nodes(), repeat=2):
        for bound in [None] + list(range(0, n + 1)):
            expected = len(list(nx.all_simple_paths(G, s, t, cutoff=bound))) if s != t else 0
            assert quodrel.count_paths(G, s, t, max_length=bound) == expected, (s, t, bound)


def test_source_equal_to_target_has_no_path_as_in_networkx():
    G = nx.cycle_graph(4)
    assert list(nx.all_simple_paths(G, 0, 0)) == []
    for bound in (None, 0, 3):
        assert quodrel.count_paths(G, 0, 0, max_length=bound) == 0
    assert list(quodrel.iter_paths(G, 0, 0)) == []


def test_parallel_edges_are_distinct_paths():
    M = nx.MultiGraph([(0, 1), (0, 1), (0, 1), (1, 2), (1, 2)])
    assert len(list(nx.all_simple_edge_paths(M, 0, 2))) == 6
    assert quodrel.count_paths(M, 0, 2) == 6
    assert len(list(quodrel.iter_paths(M, 0, 2))) == 6


CONSTRAINTS = [
    ("avoid", dict(avoid=[2])),
    ("avoid source", dict(avoid=[0])),
    ("visit", dict(visit=[3])),
    ("visit two", dict(visit=[1, 4])),
    ("forbid_pairs", dict(forbid_pairs=[(1, 3)])),
    ("forbid pair with source", dict(forbid_pairs=[(0, 2), (4, 1)])),
    ("at_most", dict(at_most=[(1, [1, 2, 3])])),
    ("at_most 0", dict(at_most=[(0, [2, 4])])),
    ("at_most one group", dict(at_most=(2, [1, 2, 3, 4]))),
    ("forbid_edges", dict(forbid_edges=[(0, 1)])),
    ("use_edges", dict(use_edges=[(2, 3)])),
    ("combined", dict(avoid=[4], visit=[2], forbid_pairs=[(1, 3)], at_most=[(3, [0, 1, 2, 3])])),
    ("combined arcs", dict(forbid_edges=[(1, 2)], use_edges=[(0, 1)], visit=[3])),
]


def edge_exists(G, uv):
    u, v = uv
    return G.has_edge(u, v) or (not G.is_directed() and G.has_edge(v, u))


@pytest.mark.parametrize("cname,cons", CONSTRAINTS, ids=[c for c, _ in CONSTRAINTS])
@pytest.mark.parametrize("name,G", GRAPHS[:4], ids=[n for n, _ in GRAPHS[:4]])
def test_each_constraint_alone_and_combined(name, G, cname, cons):
    if not all(edge_exists(G, uv) for key in ("forbid_edges", "use_edges") for uv in cons.get(key, [])):
        with pytest.raises(ValueError, match="has no"):
            quodrel.count_paths(G, 0, 5 if 5 in G else 4, **cons)
        return
    at_most = cons.get("at_most", ())
    ref_cons = dict(cons, at_most=[at_most] if at_most and isinstance(at_most[0], int) else at_most)
    for t in G.nodes():
        if t == 0:
            continue
        for bound in (None, 2, 3):
            expected = paths(G, 0, t, bound, **ref_cons)
            assert quodrel.count_paths(G, 0, t, max_length=bound, **cons) == len(expected), (t, bound)
            got = list(quodrel.iter_paths(G, 0, t, max_length=bound, **cons))
            assert sorted(map(tuple, got)) == sorted(map(tuple, expected)), (t, bound)


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_by_length_and_target_lists(name, G):
    nodes = list(G.nodes())
    s = nodes[0]
    for bound in (None, 2):
        want = {}
        for t in nodes:
            lengths = collections.Counter(len(p) - 1 for p in nx.all_simple_paths(G, s, t, cutoff=bound)) \
                if t != s else collections.Counter()
            want[t] = dict(lengths)
            assert quodrel.count_paths(G, s, t, max_length=bound, by_length=True) == dict(lengths)
        counts = quodrel.count_paths(G, s, nodes, max_length=bound)
        assert counts == {t: sum(want[t].values()) for t in nodes}
        assert quodrel.count_paths(G, s, nodes, max_length=bound, by_length=True) == want


@pytest.mark.parametrize("name,G", GRAPHS, ids=[n for n, _ in GRAPHS])
def test_all_pairs_is_the_sum_over_pairs_with_the_one_vertex_paths(name, G):
    for bound in (None, 0, 1, 3):
        rows = all_pairs(G, bound)
        assert quodrel.count_all_paths(G, max_length=bound) == sum(rows.values())
        assert quodrel.count_all_paths(G, max_length=bound, per_source=True) == rows
    lengths = collections.Counter({0: G.number_of_nodes()})
    for s, t in itertools.permutations(G.nodes(), 2):
        lengths.update(len(p) - 1 for p in nx.all_simple_paths(G, s, t))
    assert quodrel.count_all_paths(G, by_length=True) == dict(lengths)


@pytest.mark.parametrize("cname,cons", CONSTRAINTS[:9], ids=[c for c, _ in CONSTRAINTS[:9]])
def test_all_pairs_with_constraints(cname, cons):
    G = GRAPHS[1][1]
    at_most = cons.get("at_most", ())
    ref_cons = dict(cons, at_most=[at_most] if at_most and isinstance(at_most[0], int) else at_most)
    for bound in (None, 0, 2):
        rows = all_pairs(G, bound, **ref_cons)
        assert quodrel.count_all_paths(G, max_length=bound, **cons) == sum(rows.values())
        assert quodrel.count_all_paths(G, max_length=bound, per_source=True, **cons) == rows


def test_readme_readme_example_agrees_with_networkx():
    G = nx.les_miserables_graph()
    for bound in (1, 2, 3, 4):
        expected = len(list(nx.all_simple_paths(G, "Valjean", "Javert", cutoff=bound)))
        assert quodrel.count_paths(G, "Valjean", "Javert", max_length=bound) == expected


@pytest.mark.parametrize("directed", [True, False])
def test_igraph_with_and_without_names(directed):
    edges = [(0, 1), (1, 2), (2, 0), (2, 3), (3, 1), (0, 3), (0, 1), (3, 4)]  # (0, 1) twice
    ig = igraph.Graph(n=5, edges=edges, directed=directed)
    G = (nx.MultiDiGraph if directed else nx.MultiGraph)(edges)
    named = ig.copy()
    named.vs["name"] = ["a", "b", "c", "d", "e"]
    for s, t in itertools.permutations(range(5), 2):
        expected = len(list(nx.all_simple_paths(G, s, t)))
        assert quodrel.count_paths(ig, s, t) == expected
        assert quodrel.count_paths(named, "abcde"[s], "abcde"[t]) == expected
    assert quodrel.count_all_paths(ig) == quodrel.count_all_paths(G)
    assert quodrel.count_all_paths(named, per_source=True)["a"] == quodrel.count_all_paths(G, per_source=True)[0]


def test_edge_lists_directed_by_default():
    edges = [("x", "y"), ("y", "z"), ("z", "x")]
    assert quodrel.count_paths(edges, "x", "z") == 1
    assert quodrel.count_paths(edges, "z", "y") == 1
    assert quodrel.count_paths(edges, "x", "z", directed=False) == 2
    assert quodrel.count_paths(iter(edges), "x", "y", directed=True) == 1


def test_the_counting_search_where_the_graph_engines_cannot_take_the_constraints():
    # An at-most group of 25 vertices (23 besides the ends, which every path
    # visits) is beyond the graph engines' tables of 14 signals.
    G = nx.grid_2d_graph(5, 5)
    group = list(G.nodes())
    g = quodrel._Graph(G, None)
    rows = quodrel._quodrel.count(g.native, 0, [24], -1, {"at_most": [(11, list(range(25)))]}, True, 1, 0.0)
    assert rows[0]["engine"] == "search"
    for k in (9, 11, 14):
        expected = paths(G, (0, 0), (4, 4), at_most=[(k, group)])
        lengths = collections.Counter(len(p) - 1 for p in expected)
        assert quodrel.count_paths(G, (0, 0), (4, 4), at_most=[(k, group)]) == len(expected)
        assert quodrel.count_paths(G, (0, 0), (4, 4), at_most=[(k, group)], by_length=True) == dict(lengths)
        samples = quodrel.sample_paths(G, (0, 0), (4, 4), 20, seed=k, at_most=[(k, group)])
        assert all(p in expected for p in samples)


def test_nothing_on_standard_output(capfd):
    G = nx.grid_2d_graph(5, 5)
    quodrel.count_paths(G, (0, 0), (4, 4), at_most=[(11, list(G.nodes()))])
    quodrel.count_paths(G, (0, 0), (4, 4))
    out, _ = capfd.readouterr()
    assert out == ""


def test_bad_arguments():
    G = nx.path_graph(4)
    with pytest.raises(KeyError, match="source"):
        quodrel.count_paths(G, 9, 1)
    with pytest.raises(KeyError, match="target"):
        quodrel.count_paths(G, 0, [1, "nine"])
    with pytest.raises(KeyError, match="avoid"):
        quodrel.count_paths(G, 0, 3, avoid=[7])
    with pytest.raises(ValueError, match="has no edge"):
        quodrel.count_paths(G, 0, 3, forbid_edges=[(0, 2)])
    with pytest.raises(ValueError, match="has no arc"):
        quodrel.count_paths(nx.DiGraph(G.edges()), 0, 3, use_edges=[(1, 0)])
    with pytest.raises(ValueError, match="max_length"):
        quodrel.count_paths(G, 0, 3, max_length=-1)
    with pytest.raises(ValueError, match="use avoid"):
        quodrel.count_paths(G, 0, 3, forbid_pairs=[(1, 1)])
    with pytest.raises(ValueError, match="directed="):
        quodrel.count_paths(G, 0, 3, directed=True)
