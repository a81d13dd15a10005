#!/usr/bin/env python3
"""Times quodrel-sat against picosat and cadical (Debian packages, run as
black boxes) on generated instances and prints a table of median times.

  bench/sat/run.py [BUILD_DIR] [--seed N] [--runs R] [--timeout S] [--tool PATH] [--big] [--only REGEX]

(bench/sat/run.sh BUILD_DIR builds quodrel-sat there first and runs this.)
BUILD_DIR (default build/ of this checkout) is where tools/quodrel-sat is
found, unless --tool names it; --only keeps the instances whose name matches
the regex.

Instances: uniform random 3-SAT with 200 to 300 variables at clause ratio
4.26 (two seeds per size, one for 275 and 300), pigeon-hole 8 (9 with --big),
and 3- and 4-colouring of random graphs near the colourability threshold. Every
solver runs each instance R times; the table shows the median wall time in
seconds, the answer, and quodrel-sat's time divided by each peer's (below 1:
quodrel-sat is faster). Answers that disagree are flagged. A run that hits
the timeout counts as the timeout. This is a benchmark, not a test.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def write_cnf(path, n, clauses):
    with open(path, "w") as f:
        f.write("p cnf %d %d\n" % (n, len(clauses)))
        for c in clauses:
            f.write(" ".join(map(str, c)) + " 0\n")


def random_3sat(n, ratio, rng):
    m = int(round(n * ratio))
    clauses = []
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), 3)
        clauses.append([v if rng.random() < 0.5 else -v for v in vs])
    return n, clauses


def pigeon_hole(holes):
    pigeons = holes + 1
    x = lambda p, h: p * holes + h + 1
    clauses = [[x(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p in range(pigeons):
            for q in range(p + 1, pigeons):
                clauses.append([-x(p, h), -x(q, h)])
    return pigeons * holes, clauses


def colouring(vertices, avg_degree, k, rng):
    x = lambda v, c: v * k + c + 1
    clauses = []
    for v in range(vertices):
        clauses.append([x(v, c) for c in range(k)])
        for a in range(k):
            for b in range(a + 1, k):
                clauses.append([-x(v, a), -x(v, b)])
    edges = set()
    target = int(vertices * avg_degree / 2)
    while len(edges) < target:
        u, v = rng.sample(range(vertices), 2)
        edges.add((min(u, v), max(u, v)))
    for u, v in sorted(edges):
        for c in range(k):
            clauses.append([-x(u, c), -x(v, c)])
    return vertices * k, clauses


def instances(seed, big, tmp):
    rng = random.Random(seed)
    out = []
    for n in (200, 225, 250, 275, 300):
        for s in range(2 if n <= 250 else 1):
            name = "uf%d-s%d" % (n, seed + s)
            path = os.path.join(tmp, name + ".cnf")
            write_cnf(path, *random_3sat(n, 4.26, random.Random(seed * 1000 + n * 10 + s)))
            out.append((name, path))
    for h in ((8, 9) if big else (8,)):
        path = os.path.join(tmp, "php%d.cnf" % h)
        write_cnf(path, *pigeon_hole(h))
        out.append(("php%d" % h, path))
    for v, deg, k in ((300, 4.7, 3), (120, 8.6, 4)):
        name = "col%d-k%d-d%.1f-s%d" % (v, k, deg, seed)
        path = os.path.join(tmp, name + ".cnf")
        write_cnf(path, *colouring(v, deg, k, random.Random(seed * 7919 + v)))
        out.append((name, path))
    return out


def run_once(cmd, timeout):
    start = time.perf_counter()
    try:
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        code = p.returncode
    except subprocess.TimeoutExpired:
        return timeout, "timeout"
    elapsed = time.perf_counter() - start
    return elapsed, {10: "SAT", 20: "UNSAT"}.get(code, "rc%d" % code)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"), help="the build folder")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=120.0)
    ap.add_argument("--tool", help="quodrel-sat (default: BUILD_DIR/tools/quodrel-sat)")
    ap.add_argument("--big", action="store_true", help="add pigeon-hole 9")
    ap.add_argument("--only", default="", help="run only the instances whose name matches this regex")
    args = ap.parse_args()
    if args.tool is None:
        args.tool = os.path.join(args.build, "tools", "quodrel-sat")

    solvers = [("quodrel-sat", [args.tool])]
    for name, cmd in (("picosat", ["picosat"]), ("cadical", ["cadical", "-q"])):
        if shutil.which(cmd[0]):
            solvers.append((name, cmd))
        else:
            print("c %s not found (apt-get install -y %s); skipped" % (name, name), file=sys.stderr)
    if len(solvers) == 1:
        print("c no peer solver installed: the table shows quodrel-sat's times alone", file=sys.stderr)
    if not os.access(args.tool, os.X_OK):
        sys.exit("quodrel-sat not found at %s (build first, or pass --tool)" % args.tool)

    with tempfile.TemporaryDirectory(prefix="quodrel-bench-sat-") as tmp:
        header = "%-22s %-6s" % ("instance", "answer") + "".join(" %12s" % s for s, _ in solvers)
        header += "".join(" %14s" % ("ratio/" + s) for s, _ in solvers[1:])
        print("seed %d, %d runs per solver, median wall seconds" % (args.seed, args.runs))
        print(header)
        print("-" * len(header))
        ratios = {s: [] for s, _ in solvers[1:]}
        for name, path in instances(args.seed, args.big, tmp):
            if not re.search(args.only, name):
                continue
            medians, answers = {}, set()
            for s, cmd in solvers:
                times = []
                for _ in range(args.runs):
                    t, ans = run_once(cmd + [path], args.timeout)
                    times.append(t)
                    if ans != "timeout":
                        answers.add(ans)
                medians[s] = statistics.median(times)
            answer = answers.pop() if len(answers) == 1 else ("MISMATCH" if answers else "timeout")
            row = "%-22s %-6s" % (name, answer) + "".join(" %12.3f" % medians[s] for s, _ in solvers)
            for s, _ in solvers[1:]:
                r = medians["quodrel-sat"] / max(medians[s], 1e-3)
                ratios[s].append(r)
                row += " %14.2f" % r
            print(row, flush=True)
        print("-" * len(header))
        if len(solvers) == 1:
            return
        foot = "%-29s" % "geometric mean of ratios" + " " * (13 * len(solvers))
        for s, _ in solvers[1:]:
            rs = ratios[s]
            gm = 1.0
            for r in rs:
                gm *= r ** (1.0 / len(rs))
            foot += " %14.2f" % gm
        print(foot)


if __name__ == "__main__":
    main()
