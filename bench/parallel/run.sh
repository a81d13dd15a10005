#!/usr/bin/env bash
# Split counts against a single run: each instance is counted once by one
# quodrel process, then split by quodrel-split into 2, 16 and 256 parts that
# GNU parallel runs JOBS at a time (examples/parallel/count-parallel.sh), and
# the parts are summed by quodrel-sum. Prints one row per instance and number
# of parts: the count (checked equal to the single run's), the split's wall
# time, the wall time of split + parallel runs + sum and its ratio to the
# single run's wall time, and the summed CPU time of the parts (each run's
# "c o CPU time" line) and its ratio to the single run's CPU time.
#
#   bench/parallel/run.sh [JOBS] [PARTS...]
#
# JOBS defaults to 2, PARTS to "2 16 256". INSTANCES (environment, names
# below) picks the instances, default "grid6 grid7 rand-n40-m80"; SEED (default
# 1) the random graph. BUILD (default build-bench) is the Release build used.
# This is a benchmark, not a test: it never fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${1:-2}
shift || true
PARTS=("$@")
[ ${#PARTS[@]} -gt 0 ] || PARTS=(2 16 256)
SEED=${SEED:-1}
BUILD=${BUILD:-$ROOT/build-bench}
INSTANCES=${INSTANCES:-"grid6 grid7 rand-n40-m80"}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD" -j2 --target quodrel quodrel-encode quodrel-split quodrel-sum > /dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QUODREL="$BUILD/quodrel" QUODREL_SPLIT="$BUILD/tools/quodrel-split" QUODREL_SUM="$BUILD/tools/quodrel-sum"

encode_args() {
  case $1 in
    grid*) echo "-grid=${1#grid}" ;;
    rand-n*-m*) n=${1#rand-n}; m=${n#*-m}; n=${n%-m*}; echo "-random-n=$n -random-m=$m -undirected -seed=$SEED" ;;
    *) echo "unknown instance $1" >&2; exit 1 ;;
  esac
}
now() { date +%s.%N; }
cpu_of() { sed -n 's/^c o CPU time *= *\([0-9.]*\) s$/\1/p' "$@" | awk '{s += $1} END {printf "%.2f", s}'; }
count_of() { sed -n 's/^c \(in\)\{0,1\}complete path count //p' "$1" | tail -1; }

printf "%-14s %6s %6s %-22s %9s %9s %9s %7s %9s %7s\n" instance parts made count split_s wall_s single_s wall_x cpu_s cpu_x
for inst in $INSTANCES; do
  # shellcheck disable=SC2046
  "$BUILD/tools/quodrel-encode" $(encode_args "$inst") "$WORK/$inst" > /dev/null
  t0=$(now)
  "$QUODREL" "$WORK/$inst.cnf" "$WORK/$inst.map" > "$WORK/$inst.single"
  single_wall=$(echo "$(now) - $t0" | bc -l)
  single_cpu=$(cpu_of "$WORK/$inst.single")
  single_count=$(count_of "$WORK/$inst.single")
  printf "%-14s %6s %6s %-22s %9s %9.2f %9.2f %7s %9s %7s\n" "$inst" 1 1 "$single_count" - \
    "$single_wall" "$single_wall" 1.00 "$single_cpu" 1.00
  for p in "${PARTS[@]}"; do
    dir="$WORK/$inst-$p"
    mkdir -p "$dir"
    t0=$(now)
    "$QUODREL_SPLIT" -parts="$p" "$WORK/$inst.cnf" "$WORK/$inst.map" "$dir/cubes.txt" 2> /dev/null
    split_wall=$(echo "$(now) - $t0" | bc -l)
    "$ROOT/examples/parallel/count-parallel.sh" -j "$JOBS" "$dir" "$WORK/$inst.cnf" "$WORK/$inst.map" \
      > "$dir/sum.out" 2> "$dir/sum.err" || true
    wall=$(echo "$(now) - $t0" | bc -l)
    count=$(count_of "$dir/sum.out")
    [ "$count" = "$single_count" ] || count="$count(!)"
    cpu=$(cpu_of "$dir"/results/*)
    made=$(wc -l < "$dir/cubes.txt")
    printf "%-14s %6s %6s %-22s %9.2f %9.2f %9.2f %7.2f %9s %7.2f\n" "$inst" "$p" "$made" "$count" \
      "$split_wall" "$wall" "$single_wall" "$(echo "$wall / $single_wall" | bc -l)" "$cpu" \
      "$(echo "$cpu / $single_cpu" | bc -l)"
  done
done
