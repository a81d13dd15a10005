#!/usr/bin/env bash
# The engine choice on the bench rows: quodrel with -engine=auto against the
# frontier engine and the graph engine run alone, on grids, bounded grids,
# sparse random graphs, all-pairs grids and grids with forbidden arc pairs
# (side clauses "not both of these arcs"). One line per instance: the count,
# the engine auto chose, CPU seconds of each run ("-" past the timeout) and
# auto's time as a ratio to the better engine.
#
#   bench/engines/run.sh BUILD_DIR [--timeout=S] [--only=REGEX] [--quick] [--no-build]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); a run longer than
# --timeout (default 120) wall seconds is shown as "-"; --only restricts the
# rows by name; --quick runs a few small rows. Each program runs once.
# A benchmark, never a test: nothing here fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=1 TIMEOUT=120 ONLY=.
USES="timeout only"
QUICK_ONLY='^(grid8|allpairs-grid5|grid8-forbid3)$'
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need python3 python3
bench_build quodrel quodrel-encode
Q="$BUILD/quodrel"
ENCODE="$BUILD/tools/quodrel-encode"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Appends K clauses "not both of these arcs" over random arc pairs (seeded).
forbid_arc_pairs() {
  python3 - "$1" "$2" "$3" <<'PY'
import random, sys
cnf, mp, k = sys.argv[1], sys.argv[2], int(sys.argv[3])
arcs = [int(l.split()[0]) for l in open(mp) if l[:1].isdigit()]
rng = random.Random(k)
extra = []
while len(extra) < k:
    a, b = rng.sample(arcs, 2)
    extra.append("-%d -%d 0" % (a, b))
lines = open(cnf).read().splitlines()
out = []
for l in lines:
    if l.startswith("p cnf "):
        _, _, v, c = l.split()
        l = "p cnf %s %d" % (v, int(c) + k)
    out.append(l)
open(cnf, "w").write("\n".join(out + extra) + "\n")
PY
}

# CPU seconds and count of one run, or "-" past the timeout.
run() {
  local out
  out=$(timeout "$TIMEOUT" "$Q" "$@" 2>/dev/null) || { echo "- -"; return; }
  local cpu count
  cpu=$(grep -m1 '^c o CPU time' <<< "$out" | awk '{print $6}')
  count=$(grep -m1 '^c complete path count' <<< "$out" | awk '{print $5}')
  [ -n "$count" ] || { echo "- -"; return; }
  echo "$cpu $count"
}

# name | quodrel-encode arguments | forbidden arc pairs | quodrel arguments
ROWS=(
  "grid8|-grid=8|0|" "grid9|-grid=9|0|" "grid10|-grid=10|0|" "grid12|-grid=12|0|" "grid13|-grid=13|0|"
  "grid8-maxlen30|-grid=8 -maxlen=30|0|" "grid8-maxlen40|-grid=8 -maxlen=40|0|"
  "rand40-80-s1|-random-n=40 -random-m=80 -undirected -seed=1|0|"
  "rand40-80-s2|-random-n=40 -random-m=80 -undirected -seed=2|0|"
  "rand40-80-s3|-random-n=40 -random-m=80 -undirected -seed=3|0|"
  "rand40-80-s1-maxlen15|-random-n=40 -random-m=80 -undirected -seed=1 -maxlen=15|0|"
  "rand60-120-s1|-random-n=60 -random-m=120 -undirected -seed=1|0|"
  "dir40-160-s1|-random-n=40 -random-m=160 -seed=1|0|"
  "allpairs-grid5|-grid=5 -allpairs|0|-allpairs" "allpairs-grid6|-grid=6 -allpairs|0|-allpairs"
  "allpairs-grid7|-grid=7 -allpairs|0|-allpairs"
  "grid8-forbid3|-grid=8|3|" "grid8-forbid10|-grid=8|10|"
)
printf "%-24s %-36s %-9s %9s %9s %9s %7s\n" instance count auto auto-s frontier-s graph-s ratio
for row in "${ROWS[@]}"; do
  IFS='|' read -r name enc pairs qargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  # shellcheck disable=SC2086
  "$ENCODE" $enc "$WORK/i" > /dev/null 2>&1 || { echo "$name: encode failed"; continue; }
  [ "$pairs" -gt 0 ] && forbid_arc_pairs "$WORK/i.cnf" "$WORK/i.map" "$pairs"
  # shellcheck disable=SC2086
  engine=$(timeout "$TIMEOUT" "$Q" $qargs "$WORK/i.cnf" "$WORK/i.map" 2>/dev/null | grep -m1 -o '^c o engine: frontier\|^c o cache key: [a-z]*' | awk '{print $NF}')
  # shellcheck disable=SC2086
  read -r ta ca <<< "$(run $qargs "$WORK/i.cnf" "$WORK/i.map")"
  # shellcheck disable=SC2086
  read -r tf cf <<< "$(run -engine=frontier $qargs "$WORK/i.cnf" "$WORK/i.map")"
  # shellcheck disable=SC2086
  read -r tg cg <<< "$(run -engine=graph $qargs "$WORK/i.cnf" "$WORK/i.map")"
  count=$ca; [ "$count" = - ] && count=$cf; [ "$count" = - ] && count=$cg
  for c in "$ca" "$cf" "$cg"; do
    [ "$c" = - ] || [ "$c" = "$count" ] || count="$count(DIFFERS:$c)"
  done
  ratio=$(awk -v a="$ta" -v f="$tf" -v g="$tg" 'BEGIN{
    b = -1; if (f != "-") b = f; if (g != "-" && (b < 0 || g < b)) b = g;
    if (a == "-" || b < 0) print "-"; else printf "%.2f", (a + 0.01) / (b + 0.01) }')
  printf "%-24s %-36s %-9s %9s %9s %9s %7s\n" "$name" "$count" "${engine:-?}" "$ta" "$tf" "$tg" "$ratio"
done
