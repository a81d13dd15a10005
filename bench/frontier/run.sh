#!/usr/bin/env bash
# Times the frontier engine (bench-frontier) on the instances where it is
# meant to win: grids, bounded grids, sparse random graphs, all-pairs grids.
# One line per instance: the count, CPU and wall seconds, peak memory, the
# largest state table and the order chosen; with --graph also the graph
# engine's count and time on the same problem (slow on the larger rows);
# with --threads=N the frontier engine counts with N threads.
#
#   bench/frontier/run.sh BUILD_DIR [--seed=N] [--only=REGEX] [--quick] [--no-build]
#                         [--graph] [--threads=N]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random graphs; --only restricts the rows by name; --quick runs a
# few small rows. Each row runs once. The environment variables GRAPH=1 and
# THREADS=N do what the options do.
# A benchmark, never a test: nothing here fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=0 ONLY=.
USES="seed only"
QUICK_ONLY='^(grid8|grid8-maxlen30|allpairs-grid5|grid8-forbid3)$'
GRAPH=${GRAPH:-0} THREADS=${THREADS:-1}
OWN_OPTIONS="graph threads"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_build bench-frontier quodrel-encode
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ENCODE="$BUILD/tools/quodrel-encode"
FRONTIER="$BUILD/bench/bench-frontier"
EXTRA=()
[ "$GRAPH" = 1 ] && EXTRA+=(-graph)
EXTRA+=("-threads=$THREADS")

# name | quodrel-encode arguments | bench-frontier arguments
INSTANCES=(
  "grid8|-grid=8|" "grid9|-grid=9|" "grid10|-grid=10|" "grid11|-grid=11|" "grid12|-grid=12|"
  "grid13|-grid=13|" "grid14|-grid=14|"
  "grid8-maxlen30|-grid=8 -maxlen=30|" "grid8-maxlen40|-grid=8 -maxlen=40|"
  "rand-n40-m80|-random-n=40 -random-m=80 -undirected -seed=$SEED|"
  "rand-n60-m120|-random-n=60 -random-m=120 -undirected -seed=$SEED|-budget=4096"
  "dir-n40-m160|-random-n=40 -random-m=160 -seed=$SEED|-budget=4096"
  "allpairs-grid5|-grid=5 -allpairs|-allpairs" "allpairs-grid6|-grid=6 -allpairs|-allpairs"
  "allpairs-grid7|-grid=7 -allpairs|-allpairs"
  "grid8-forbid3|-grid=8|-forbid=3" "grid8-forbid10|-grid=8|-forbid=10"
)
for row in "${INSTANCES[@]}"; do
  IFS='|' read -r name enc args <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  # shellcheck disable=SC2086
  "$ENCODE" $enc "$WORK/$name" > /dev/null
  # shellcheck disable=SC2086
  printf '%-18s %s\n' "$name" "$("$FRONTIER" "$WORK/$name.map" $args "${EXTRA[@]}" | tr '\n' ' ')"
done
