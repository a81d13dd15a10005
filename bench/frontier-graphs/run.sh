#!/usr/bin/env bash
# The frontier engine on the graphs users bring: king graphs, 3-D grids,
# cylinders, two grids joined by a path, sparse random graphs, grids 14-16,
# bounded grids (some within a few arcs of the shortest path, where the
# sweep drops the states that cannot finish in time) and small real social
# networks (those python3-networkx ships: les_miserables, karate,
# davis_southern_women, florentine_families, written out by
# bench/frontier-graphs/graphs.py). Each row runs quodrel with the
# default engine choice, -engine=frontier and -engine=graph; one line per row:
# the count (checked across the runs, and against OEIS A007764 for the n x n
# grids), the engine auto chose, CPU seconds and peak MB of each run ("-" past
# the timeout) and the default's time over the best engine's. A second table
# stops the frontier engine with -cpu-lim inside a piece of a graph it splits
# (two grids of two sizes joined by a path, the costly one first; two equal
# grids) and inside a whole grid: the lower bound it reports ("c incomplete
# path count") and its CPU seconds.
#
#   bench/frontier-graphs/run.sh BUILD_DIR [--timeout=S] [--only=REGEX] [--quick] [--no-build]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --timeout (default
# 120) wall seconds per run; --only restricts the rows by name; --quick runs a
# few small rows. A benchmark, never a test: nothing here fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=120 ONLY=.
USES="timeout only"
QUICK_ONLY='^(king6|grid3-3x3x3|karate-L8)$'
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need python3 python3
bench_build quodrel quodrel-encode
Q="$BUILD/quodrel"
ENCODE="$BUILD/tools/quodrel-encode"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A007764: self-avoiding corner-to-corner paths of the n x n grid.
A007764=(0 1 2 12 184 8512 1262816 575780564 789360053252 3266598486981642 41044208702632496804
  1568758030464750013214100 182413291514248049241470885236 64528039343270018963357185158482118
  69450664761521361664274701548907358996488)

# CPU seconds, peak MB and count of one run, or "- - -" past the timeout.
run() {
  local out
  out=$(/usr/bin/time -f 'peakkb %M' timeout "$TIMEOUT" "$Q" "$@" 2>&1) || { echo "- - -"; return; }
  local cpu count mb
  cpu=$(grep -m1 '^c o CPU time' <<< "$out" | awk '{print $6}')
  count=$(grep -m1 '^c complete path count' <<< "$out" | awk '{print $5}')
  mb=$(grep -m1 '^peakkb' <<< "$out" | awk '{printf "%d", $2 / 1024}')
  [ -n "$count" ] || { echo "- - -"; return; }
  echo "$cpu $mb $count"
}

# name | graph (graphs.py name, or grid=N) | quodrel-encode arguments | quodrel arguments
ROWS=(
  "king6|king-6||" "king7|king-7||" "king8|king-8||" "king9|king-9||"
  "grid3-3x3x3|grid3-3-3-3||" "grid3-3x3x4|grid3-3-3-4||" "grid3-3x4x4|grid3-3-4-4||"
  "cyl-8x6|cyl-8-6||" "cyl-10x8|cyl-10-8||"
  "joined-6-5|joined-6-5||" "joined-8-3|joined-8-3||"
  "rand60-120|rand-60-120-1||" "rand80-160|rand-80-160-1||"
  "dir40-160|dir-40-160-1|-directed|"
  "grid10-L40|grid=10|-maxlen=40|" "grid12-L40|grid=12|-maxlen=40|"
  "grid12-L26|grid=12|-maxlen=26|" "grid14-L30|grid=14|-maxlen=30|" "grid13-L60|grid=13|-maxlen=60|"
  "grid14|grid=14||" "grid15|grid=15||" "grid16|grid=16||"
  "karate-L8|karate|-maxlen=8|" "karate|karate||"
  "florentine|florentine||" "davis-L10|davis|-maxlen=10|"
  "lesmis-L13|lesmis|-maxlen=13|" "lesmis-L16|lesmis|-maxlen=16|"
)
# Rows the frontier engine is stopped in: name | graph | quodrel-encode
# arguments | quodrel arguments (a CPU limit).
LIMITED=(
  "joined-13-8-lim3|joined-13-8-3||-cpu-lim=3" "joined-13-lim5|joined-13-3||-cpu-lim=5"
  "grid13-lim3|grid=13||-cpu-lim=3"
)

# Writes the row's instance to $WORK/i.cnf and $WORK/i.map.
encode() {
  local name=$1 graph=$2 enc=$3 s t undirected
  if [[ "$graph" == grid=* ]]; then
    # shellcheck disable=SC2086
    "$ENCODE" -grid="${graph#grid=}" $enc "$WORK/i" > /dev/null 2>&1 || { echo "$name: encode failed"; return 1; }
  else
    read -r s t <<< "$(/usr/bin/python3 "$ROOT/bench/frontier-graphs/graphs.py" "$graph" "$WORK/g.edges")"
    undirected=-undirected
    [[ " $enc " == *" -directed "* ]] && undirected="" && enc=${enc/-directed/}
    # shellcheck disable=SC2086
    "$ENCODE" $undirected -source="$s" -target="$t" $enc "$WORK/g.edges" "$WORK/i" > /dev/null 2>&1 ||
      { echo "$name: encode failed"; return 1; }
  fi
}

printf "%-14s %-42s %-9s %8s %6s %8s %6s %8s %6s %6s\n" instance count auto auto-s MB frontier-s MB graph-s MB ratio
for row in "${ROWS[@]}"; do
  IFS='|' read -r name graph enc qargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  encode "$name" "$graph" "$enc" || continue
  [[ " $enc " == *" -directed "* ]] && enc=${enc/-directed/}
  # shellcheck disable=SC2086
  engine=$(timeout "$TIMEOUT" "$Q" $qargs "$WORK/i.cnf" "$WORK/i.map" 2>/dev/null |
    grep -o '^c o engine: frontier\|^c o cache key: [a-z]*' | tail -1 | awk '{print $NF}')
  # shellcheck disable=SC2086
  read -r ta ma ca <<< "$(run $qargs "$WORK/i.cnf" "$WORK/i.map")"
  # shellcheck disable=SC2086
  read -r tf mf cf <<< "$(run -engine=frontier $qargs "$WORK/i.cnf" "$WORK/i.map")"
  # shellcheck disable=SC2086
  read -r tg mg cg <<< "$(run -engine=graph $qargs "$WORK/i.cnf" "$WORK/i.map")"
  count=$ca; [ "$count" = - ] && count=$cf; [ "$count" = - ] && count=$cg
  for c in "$ca" "$cf" "$cg"; do
    [ "$c" = - ] || [ "$c" = "$count" ] || count="$count(DIFFERS:$c)"
  done
  if [[ "$graph" == grid=* && -z "$enc" && "$count" != - ]]; then
    n=${graph#grid=}
    [ "$n" -ge "${#A007764[@]}" ] || [ "$count" = "${A007764[$n]}" ] || count="$count(NOT A007764)"
  fi
  ratio=$(awk -v a="$ta" -v f="$tf" -v g="$tg" 'BEGIN{
    b = -1; if (f != "-") b = f; if (g != "-" && (b < 0 || g < b)) b = g;
    if (a == "-" || b < 0) print "-"; else printf "%.2f", (a + 0.01) / (b + 0.01) }')
  printf "%-14s %-42s %-9s %8s %6s %8s %6s %8s %6s %6s\n" "$name" "$count" "${engine:-?}" "$ta" "$ma" "$tf" "$mf" \
    "$tg" "$mg" "$ratio"
done

printf "\n%-16s %-42s %8s\n" stopped "lower bound" cpu-s
for row in "${LIMITED[@]}"; do
  IFS='|' read -r name graph enc qargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  encode "$name" "$graph" "$enc" || continue
  # shellcheck disable=SC2086
  out=$(timeout "$TIMEOUT" "$Q" -engine=frontier $qargs "$WORK/i.cnf" "$WORK/i.map" 2>/dev/null)
  bound=$(grep -m1 '^c \(in\)\?complete path count' <<< "$out" | awk '{print $5 ($2 == "complete" ? " (complete)" : "")}')
  cpu=$(grep -m1 '^c o CPU time' <<< "$out" | awk '{print $6}')
  printf "%-16s %-42s %8s\n" "$name" "${bound:--}" "${cpu:--}"
done
