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
# Then, where quodrel-mpi is built and mpirun found, distributed counts: each
# of --mpi-instances counted by one quodrel process and by quodrel-mpi under
# mpirun with each of --ranks ranks, one row per run: the count (checked
# equal), the wall time and its ratio to the single process's, the total CPU
# time (user and system, of the single process, or summed over the ranks'
# "per-rank CPU time" line) and its ratio, and the peak resident memory (of
# the single process, or the largest of the ranks' "per-rank peak memory")
# and its ratio.
#
#   bench/parallel/run.sh BUILD_DIR [--seed=N] [--only=REGEX] [--quick] [--no-build]
#                         [--jobs=N] [--parts="2 16 256"] [--instances="grid6 grid7 rand-n40-m80"]
#                         [--ranks="1 2 4 8"] [--mpi-instances="grid13 grid14 grid15 rand-n50-m110"]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --jobs (default 2)
# the parts GNU parallel runs at once; --parts the numbers of parts (default
# "2 16 256"); --instances the instances (default "grid6 grid7 rand-n40-m80",
# any gridK or rand-nN-mM), --only a regex on their names; --seed (default 1)
# the random graphs. --quick counts grid6 in 2 and 16 parts, and grid10
# with 1 and 2 ranks. Each count runs once. This is a benchmark, not a test:
# it never fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=0 ONLY=.
USES="seed only"
QUICK_ONLY='^grid(6|10)$'
JOBS=2 PARTS="2 16 256" INSTANCES="grid6 grid7 rand-n40-m80"
RANKS="1 2 4 8" MPI_INSTANCES="grid13 grid14 grid15 rand-n50-m110"
OWN_OPTIONS="jobs parts instances ranks mpi-instances"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
if [[ $QUICK == 1 ]]; then
  PARTS="2 16" RANKS="1 2" MPI_INSTANCES="grid10"
fi
bench_need parallel parallel
bench_need bc bc
bench_build quodrel quodrel-encode quodrel-split quodrel-sum
# The distributed rows: where mpirun is found and quodrel-mpi builds (CMake
# makes the target only where it finds MPI).
MPI=0
if command -v mpirun > /dev/null; then
  if [[ $NO_BUILD == 1 ]]; then
    [[ -x "$BUILD/quodrel-mpi" ]] && MPI=1
  elif cmake --build "$BUILD" -j4 --target quodrel-mpi > /dev/null 2>&1; then
    MPI=1
  fi
fi
[[ $MPI == 1 ]] || echo "$BENCH_NAME: no distributed rows: quodrel-mpi is not built (Debian: apt-get install -y" \
  "openmpi-bin libopenmpi-dev)" >&2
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

[[ $MPI == 1 ]] || exit 0
# Root may run mpirun only when it says so.
if [ "$(id -u)" = "0" ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
CORES=$(nproc)
# The figures of a run: "c o per-rank ... (unit): a b c" summed or their largest.
ranks_sum() { sed -n "s/^c o per-rank $1 ([^)]*): *//p" "$2" | awk '{for (i = 1; i <= NF; i++) s += $i} END {printf "%.2f", s}'; }
ranks_max() { sed -n "s/^c o per-rank $1 ([^)]*): *//p" "$2" | awk '{for (i = 1; i <= NF; i++) if ($i > m) m = $i} END {printf "%.0f", m}'; }
echo
printf "%-14s %6s %-36s %9s %7s %9s %7s %9s %7s\n" instance ranks count wall_s wall_x cpu_s cpu_x peak_mb mem_x
for inst in $MPI_INSTANCES; do
  [[ "$inst" =~ $ONLY ]] || continue
  # shellcheck disable=SC2046
  "$BUILD/tools/quodrel-encode" $(encode_args "$inst") "$WORK/$inst" > /dev/null
  t0=$(now)
  /usr/bin/time -f "%U %S %M" -o "$WORK/$inst.time" "$QUODREL" "$WORK/$inst.cnf" "$WORK/$inst.map" > "$WORK/$inst.one"
  single_wall=$(echo "$(now) - $t0" | bc -l)
  single_cpu=$(awk '{printf "%.2f", $1 + $2}' "$WORK/$inst.time")
  single_mem=$(awk '{printf "%.0f", $3 / 1024}' "$WORK/$inst.time")
  single_count=$(count_of "$WORK/$inst.one")
  printf "%-14s %6s %-36s %9.2f %7s %9s %7s %9s %7s\n" "$inst" single "$single_count" "$single_wall" 1.00 \
    "$single_cpu" 1.00 "$single_mem" 1.00
  for p in $RANKS; do
    over=()
    (( p > CORES )) && over=(--oversubscribe)
    t0=$(now)
    mpirun "${over[@]}" -np "$p" "$BUILD/quodrel-mpi" "$WORK/$inst.cnf" "$WORK/$inst.map" > "$WORK/$inst.mpi$p" \
      2> "$WORK/$inst.mpi$p.err" || true
    wall=$(echo "$(now) - $t0" | bc -l)
    count=$(count_of "$WORK/$inst.mpi$p")
    if [[ -z "$count" ]]; then
      echo "$inst, $p ranks: quodrel-mpi failed: $(head -1 "$WORK/$inst.mpi$p.err")"
      continue
    fi
    [ "$count" = "$single_count" ] || count="$count(!)"
    cpu=$(ranks_sum "CPU time" "$WORK/$inst.mpi$p")
    mem=$(ranks_max "peak memory" "$WORK/$inst.mpi$p")
    printf "%-14s %6s %-36s %9.2f %7s %9s %7s %9s %7s\n" "$inst" "$p" "$count" "$wall" \
      "$(ratio "$wall" "$single_wall")" "$cpu" "$(ratio "$cpu" "$single_cpu")" "$mem" "$(ratio "$mem" "$single_mem")"
  done
done
