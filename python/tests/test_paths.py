"""iter_paths and sample_paths, stopped counts, and a differential test of
everything against the brute force on random small graphs."""

import collections
import itertools
import os
import random
import signal
import threading
import time

import networkx as nx
import pytest

import quodrel
from reference import paths


def test_enumeration_is_lazy_on_a_grid_with_astronomically_many_paths():
    G = nx.grid_2d_graph(12, 12)
    first = list(itertools.islice(quodrel.iter_paths(G, (0, 0), (11, 11)), 1000))
    assert len(first) == 1000
    assert len(set(map(tuple, first))) == 1000
    for p in first[:50]:
        assert p[0] == (0, 0) and p[-1] == (11, 11) and len(set(p)) == len(p)
        assert all(G.has_edge(u, v) for u, v in zip(p, p[1:]))


def chi_square(observed, expected_each):
    return sum((o - expected_each) ** 2 / expected_each for o in observed)


@pytest.mark.parametrize("cons", [{}, {"avoid": [(1, 1)], "max_length": 10}, {"at_most": [(1, [(1, 1), (2, 2)])]}],
                         ids=["plain", "avoid and bound", "at_most"])
def test_samples_are_uniform(cons):
    G = nx.grid_2d_graph(4, 4)
    everything = [tuple(p) for p in paths(G, (0, 0), (3, 3), **cons)]
    n = len(everything)
    assert 20 <= n <= 184
    per_path = 40
    samples = quodrel.sample_paths(G, (0, 0), (3, 3), per_path * n, seed=12345, **cons)
    tally = collections.Counter(map(tuple, samples))
    assert set(tally) == set(everything)
    # 183 degrees of freedom at most: the statistic's mean is n - 1 and its
    # deviation about sqrt(2 (n - 1)); eight deviations above the mean is
    # far beyond any significance level a uniform sampler fails by chance.
    stat = chi_square([tally[p] for p in everything], per_path)
    assert stat < (n - 1) + 8 * (2 * (n - 1)) ** 0.5


def test_samples_repeat_with_the_seed_and_name_vertices():
    G = nx.relabel_nodes(nx.petersen_graph(), {i: f"v{i}" for i in range(10)})
    a = quodrel.sample_paths(G, "v0", "v7", 25, seed=7)
    assert a == quodrel.sample_paths(G, "v0", "v7", 25, seed=7)
    assert all(tuple(p) in {tuple(q) for q in nx.all_simple_paths(G, "v0", "v7")} for p in a)
    assert quodrel.sample_paths(G, "v0", "v7", 0) == []
    with pytest.raises(ValueError, match="no path"):
        quodrel.sample_paths(G, "v0", "v0", 3)
    with pytest.raises(ValueError, match="no path"):
        quodrel.sample_paths(G, "v0", "v7", 3, avoid=["v7"])


def test_a_cpu_limit_stops_a_big_count_with_a_lower_bound():
    G = nx.grid_2d_graph(14, 14)
    with pytest.raises(quodrel.Incomplete) as stopped:
        quodrel.count_paths(G, (0, 0), (13, 13), cpu_limit=0.05)
    assert isinstance(stopped.value.lower_bound, int) and stopped.value.lower_bound >= 0
    assert stopped.value.reason == "cpu_limit"


def test_ctrl_c_stops_a_count_and_the_handler_comes_back():
    G = nx.grid_2d_graph(14, 14)
    before = signal.getsignal(signal.SIGINT)
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(quodrel.Incomplete) as stopped:
            quodrel.count_paths(G, (0, 0), (13, 13))
    finally:
        timer.cancel()
    assert stopped.value.reason == "interrupted"
    assert stopped.value.lower_bound >= 0
    assert signal.getsignal(signal.SIGINT) is before
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(1)


def random_case(rng):
    n = rng.randint(3, 7)
    kind = rng.choice([nx.Graph, nx.DiGraph, nx.MultiGraph, nx.MultiDiGraph])
    G = kind()
    G.add_nodes_from(range(n))
    for _ in range(rng.randint(n, 3 * n)):
        G.add_edge(rng.randrange(n), rng.randrange(n))
    vs = list(range(n))
    edges = [(u, v) for u, v, *_ in G.edges()]
    cons = {}
    if rng.random() < 0.3:
        cons["avoid"] = rng.sample(vs, 1)
    if rng.random() < 0.3:
        cons["visit"] = rng.sample(vs, rng.randint(1, 2))
    if rng.random() < 0.3:
        cons["forbid_pairs"] = [tuple(rng.sample(vs, 2))]
    if rng.random() < 0.3:
        cons["at_most"] = [(rng.randint(0, 3), rng.sample(vs, rng.randint(1, n)))]
    if edges and rng.random() < 0.3:
        cons["forbid_edges"] = [rng.choice(edges)]
    if edges and rng.random() < 0.3:
        cons["use_edges"] = [rng.choice(edges)]
    bound = rng.choice([None, None, 0, 1, 2, 3, n])
    return G, cons, bound


def test_differential_against_brute_force_on_random_graphs():
    seed = int(os.environ.get("QUODREL_PY_DIFF_SEED", "1"))
    cases = int(os.environ.get("QUODREL_PY_DIFF_CASES", "150"))
    rng = random.Random(seed)
    for case in range(cases):
        G, cons, bound = random_case(rng)
        s, t = rng.randrange(len(G)), rng.randrange(len(G))
        where = f"seed {seed} case {case}: {type(G).__name__} {list(G.edges())} {s}->{t} bound {bound} {cons}"
        expected = paths(G, s, t, bound, **cons)
        assert quodrel.count_paths(G, s, t, max_length=bound, **cons) == len(expected), where
        lengths = dict(collections.Counter(len(p) - 1 for p in expected))
        assert quodrel.count_paths(G, s, t, max_length=bound, by_length=True, **cons) == lengths, where
        got = list(quodrel.iter_paths(G, s, t, max_length=bound, **cons))
        assert sorted(map(tuple, got)) == sorted(map(tuple, expected)), where
        if expected:
            drawn = quodrel.sample_paths(G, s, t, 5, seed=case, max_length=bound, **cons)
            assert all(p in expected for p in drawn), where
        rows = {}
        for v in G.nodes():
            one = 1 if _one_vertex_ok(v, cons) else 0
            rows[v] = one + sum(len(paths(G, v, w, bound, **cons)) for w in G.nodes() if w != v)
        assert quodrel.count_all_paths(G, max_length=bound, per_source=True, **cons) == rows, where
        assert quodrel.count_all_paths(G, max_length=bound, **cons) == sum(rows.values()), where


def _one_vertex_ok(v, cons):
    """Does the path of the vertex v alone meet the constraints?"""
    if v in cons.get("avoid", []):
        return False
    if any(x != v for x in cons.get("visit", [])):
        return False
    if any(k < 1 and v in group for k, group in cons.get("at_most", [])):
        return False
    return not cons.get("use_edges")
