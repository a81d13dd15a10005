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
#   bench/parallel/run.sh BUILD_DIR [--seed=N] [--only=REGEX] [--quick] [--no-build]
#                         [--jobs=N] [--parts="2 16 256"] [--instances="grid6 grid7 rand-n40-m80"]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --jobs (default 2)
# the parts GNU parallel runs at once; --parts the numbers of parts (default
# "2 16 256"); --instances the instances (default "grid6 grid7 rand-n40-m80",
# any gridK or rand-nN-mM), --only a regex on their names; --seed (default 1)
# the random graphs. --quick counts grid6 in 2 and 16 parts. Each count runs
# once. This is a benchmark, not a test: it never fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=0 ONLY=.
USES="seed only"
QUICK_ONLY='^grid6$'
JOBS=2 PARTS="2 16 256" INSTANCES="grid6 grid7 rand-n40-m80"
OWN_OPTIONS="jobs parts instances"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
[[ $QUICK == 1 ]] && PARTS="2 16"
bench_need parallel parallel
bench_need bc bc
bench_build quodrel quodrel-encode quodrel-split quodrel-sum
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
# A / B with two decimals, "-" when B is zero (a count too fast to time).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
count_of() { sed -n 's/^c \(in\)\{0,1\}complete path count //p' "$1" | tail -1; }

printf "%-14s %6s %6s %-22s %9s %9s %9s %7s %9s %7s\n" instance parts made count split_s wall_s single_s wall_x cpu_s cpu_x
for inst in $INSTANCES; do
  [[ "$inst" =~ $ONLY ]] || continue
  # shellcheck disable=SC2046
  "$BUILD/tools/quodrel-encode" $(encode_args "$inst") "$WORK/$inst" > /dev/null
  t0=$(now)
  "$QUODREL" "$WORK/$inst.cnf" "$WORK/$inst.map" > "$WORK/$inst.single"
  single_wall=$(echo "$(now) - $t0" | bc -l)
  single_cpu=$(cpu_of "$WORK/$inst.single")
  single_count=$(count_of "$WORK/$inst.single")
  printf "%-14s %6s %6s %-22s %9s %9.2f %9.2f %7s %9s %7s\n" "$inst" 1 1 "$single_count" - \
    "$single_wall" "$single_wall" 1.00 "$single_cpu" 1.00
  for p in $PARTS; do
    dir="$WORK/$inst-$p"
    # The split alone, timed on its own; count-parallel.sh splits again into
    # a folder it starts itself, so that its wall time covers split, parts
    # and sum.
    t0=$(now)
    "$QUODREL_SPLIT" -parts="$p" "$WORK/$inst.cnf" "$WORK/$inst.map" "$WORK/$inst-$p.cubes" 2> /dev/null
    split_wall=$(echo "$(now) - $t0" | bc -l)
    t0=$(now)
    "$ROOT/examples/parallel/count-parallel.sh" -j "$JOBS" -p "$p" "$dir" "$WORK/$inst.cnf" "$WORK/$inst.map" \
      > "$dir.out" 2> "$dir.err" || true
    wall=$(echo "$(now) - $t0" | bc -l)
    if [[ ! -s "$dir/cubes.txt" ]]; then
      echo "$inst, $p parts: count-parallel.sh failed: $(head -1 "$dir.err")"
      continue
    fi
    count=$(count_of "$dir.out")
    [ "$count" = "$single_count" ] || count="$count(!)"
    cpu=$(cpu_of "$dir"/results/*)
    made=$(wc -l < "$dir/cubes.txt")
    printf "%-14s %6s %6s %-22s %9.2f %9.2f %9.2f %7s %9s %7s\n" "$inst" "$p" "$made" "$count" \
      "$split_wall" "$wall" "$single_wall" "$(ratio "$wall" "$single_wall")" "$cpu" "$(ratio "$cpu" "$single_cpu")"
  done
done
