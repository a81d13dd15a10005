#!/usr/bin/env python3
"""Appends forbidden vertex pairs to a plain path encoding written by
quodrel-encode: for each pair (u, v), no path visits both. A vertex is on the
path when it is the source or one of its in-arcs is true, so the pair becomes
one clause (-a -b) per in-arc a of u and in-arc b of v (a unit per in-arc of
the other vertex when one of them is the source). The pairs are drawn at
random among distinct vertices other than the target, and written to
PAIRS-FILE (one "u v" line, 1-based) for bench/count/dfs-cut.cpp.

With -arcs the pairs are of arcs instead: COUNT clauses (-a -b) over distinct
random arc variables of the map ("not both of these arcs", side clauses over
arc variables only), the pairs of variables written to PAIRS-FILE.

    forbid.py [-arcs] CNF MAP COUNT SEED PAIRS-FILE
"""
import random
import sys


def append_clauses(cnf, clauses):
    lines = open(cnf).read().split("\n")
    out = []
    for line in lines:
        if line.startswith("p cnf "):
            _, _, nv, nc = line.split()
            line = "p cnf %s %d" % (nv, int(nc) + len(clauses))
        out.append(line)
    text = "\n".join(out).rstrip("\n") + "\n"
    text += "".join(" ".join(map(str, c)) + " 0\n" for c in clauses)
    open(cnf, "w").write(text)


def forbid_arcs(cnf, mp, count, seed, pairs_file):
    arcs = [int(t[0]) for t in (line.split() for line in open(mp)) if t and t[0].isdigit()]
    rng = random.Random(seed)
    pairs = set()
    while len(pairs) < count and len(arcs) >= 2:
        a, b = rng.sample(arcs, 2)
        pairs.add((min(a, b), max(a, b)))
    append_clauses(cnf, [[-a, -b] for a, b in sorted(pairs)])
    with open(pairs_file, "w") as f:
        for a, b in sorted(pairs):
            f.write("%d %d\n" % (a, b))


def main():
    if sys.argv[1] == "-arcs":
        forbid_arcs(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
        return
    cnf, mp, count, seed, pairs_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    arcs = []
    source = target = n = 0
    for line in open(mp):
        t = line.split()
        if not t or t[0] == "c":
            continue
        if t[0] == "p":
            n = int(t[2])
        elif t[0] == "t":
            source, target = int(t[1]), int(t[2])
        elif t[0] not in ("l", "s"):
            arcs.append((int(t[0]), int(t[1]), int(t[2])))
    into = {v: [a for a, _, w in arcs if w == v] for v in range(1, n + 1)}
    rng = random.Random(seed)
    candidates = [v for v in range(1, n + 1) if v != target]
    pairs = set()
    while len(pairs) < count and len(candidates) >= 2:
        u, v = rng.sample(candidates, 2)
        pairs.add((min(u, v), max(u, v)))
    clauses = []
    for u, v in sorted(pairs):
        if u == source or v == source:
            other = v if u == source else u
            clauses += [[-b] for b in into[other]]
        else:
            clauses += [[-a, -b] for a in into[u] for b in into[v]]
    append_clauses(cnf, clauses)
    with open(pairs_file, "w") as f:
        for u, v in sorted(pairs):
            f.write("%d %d\n" % (u, v))


if __name__ == "__main__":
    main()
