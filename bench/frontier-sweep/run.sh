#!/usr/bin/env bash
# The frontier sweep on corner-to-corner grid paths (OEIS A007764): per row
# the count checked against the known value, CPU and wall seconds, the peak
# resident memory, the largest memory of the state tables, the most states
# at one item and the table bytes per state (tables over states); with
# --threads=LIST each grid is counted with each number of threads; with
# --bylength the per-length count is timed too, with its ratio to the plain
# count.
#
#   bench/frontier-sweep/run.sh BUILD_DIR [--only=REGEX] [--quick] [--no-build]
#                               [--grids=LIST] [--threads=LIST] [--bylength]
#                               [--timeout=S]
#
# BUILD_DIR is the build folder (bench/common/setup.sh). --grids (default
# "10 11 12 13") lists the grid sizes (n x n vertices; 16 takes about 7
# minutes on 8 threads and 7 GB), --threads (default "1") the thread counts;
# --quick counts grids 8 and 9 only. Each row runs once, with a table
# budget of 20000 MB.
# A benchmark, never a test: nothing here fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=0 ONLY=.
USES="timeout only"
QUICK_ONLY='^grid(8|9)-'
GRIDS=${GRIDS:-"10 11 12 13"} THREADS=${THREADS:-1} BYLENGTH=${BYLENGTH:-0}
OWN_OPTIONS="grids threads bylength"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_build bench-frontier quodrel-encode
[ "$QUICK" = 1 ] && GRIDS="8 9"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ENCODE="$BUILD/tools/quodrel-encode"
FRONTIER="$BUILD/bench/bench-frontier"
KNOWN=(0 1 2 12 184 8512 1262816 575780564 789360053252 3266598486981642 41044208702632496804
  1568758030464750013214100 182413291514248049241470885236 64528039343270018963357185158482118
  69450664761521361664274701548907358996488 227449714676812739631826459327989863387613323440
  2266745568862672746374567396713098934866324885408319028)

field() { sed -n "s/.* $1 \([^ ]*\) .*/\1/p" <<< "$2"; }

run() {  # the bench-frontier line, or "timeout"
  if [ "$TIMEOUT" != 0 ]; then
    timeout "$TIMEOUT" "$FRONTIER" "$@" 2>/dev/null | tail -1 || echo timeout
  else
    "$FRONTIER" "$@" | tail -1
  fi
}

printf '%-10s %7s %-5s %9s %9s %9s %9s %11s %9s %s\n' row threads ok cpu-s wall-s peak-MB tables-MB states B/state \
  by-length
for n in $GRIDS; do
  "$ENCODE" -grid="$n" "$WORK/grid$n" > /dev/null
  for t in $THREADS; do
    name="grid$n-t$t"
    [[ "$name" =~ $ONLY ]] || continue
    line=$(run "$WORK/grid$n.map" -threads="$t" -budget=20000)
    if [ "$line" = timeout ]; then
      printf '%-10s %7s %s\n' "$name" "$t" timeout
      continue
    fi
    count=$(field count "$line") cpu=$(field cpu "$line") wall=$(field wall "$line")
    peak=$(field peak "$line") tables=$(field tables "$line") states=$(field states "$line")
    ok=no
    [ "$n" -lt "${#KNOWN[@]}" ] && [ "$count" = "${KNOWN[$n]}" ] && ok=yes
    bps=$(awk -v t="$tables" -v s="$states" 'BEGIN { printf "%.1f", (s > 0 ? t * 1048576 / s : 0) }')
    bl=""
    if [ "$BYLENGTH" = 1 ]; then
      lline=$(run "$WORK/grid$n.map" -threads="$t" -budget=20000 -bylength)
      if [ "$lline" = timeout ]; then
        bl=timeout
      else
        lcpu=$(field cpu "$lline")
        bl=$(awk -v a="$lcpu" -v b="$cpu" 'BEGIN { printf "%.2f s (%.1fx)", a, (b > 0 ? a / b : 0) }')
      fi
    fi
    printf '%-10s %7s %-5s %9s %9s %9s %9s %11s %9s %s\n' "$name" "$t" "$ok" "$cpu" "$wall" "$peak" "$tables" \
      "$states" "$bps" "$bl"
  done
done
