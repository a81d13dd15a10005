#!/usr/bin/env bash
# Recognition alone on the rows of bench/foreign/styles-rows.sh: per row,
# whether quodrel took the formula for a plain path encoding (and why not)
# and the wall seconds recognition took, read off quodrel's log (the elapsed
# time after recognition less the time after reading, to 0.01 s). The count
# that follows is not waited for: each run stops at the timeout, by then
# long past recognition.
#
#   bench/foreign/recognition.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX]
#                                [--quick] [--no-build]
#
# With --runs the median of the runs is shown. A benchmark, not a test: it
# never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=20 ONLY=.
QUICK_ONLY='^(grid6-pairwise-ranks|grid6-binary-ranks|grid6-walk)$'
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need g++ g++
bench_need stdbuf coreutils
bench_build quodrel
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -std=c++17 -O2 -o "$WORK/foreign-encode" "$ROOT/bench/foreign/foreign-encode.cpp" || exit 1
QUODREL="$BUILD/quodrel"
FOREIGN="$WORK/foreign-encode"
S=$SEED
# shellcheck source=bench/foreign/styles-rows.sh
source "$ROOT/bench/foreign/styles-rows.sh"

printf "seed %s, %s run(s) each, median wall seconds of recognition\n" "$SEED" "$RUNS"
printf "%-40s %8s  %s\n" instance seconds recognized
for row in "${ROWS[@]}"; do
  IFS='|' read -r name fargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  P="$WORK/$name"
  # shellcheck disable=SC2086
  "$FOREIGN" $fargs "$P" > /dev/null || { echo "$name: foreign-encode failed"; continue; }
  allpairs=""
  [[ "$fargs" == *-allpairs* ]] && allpairs="-allpairs"
  times=() rec=""
  for ((r = 0; r < RUNS; r++)); do
    # shellcheck disable=SC2086
    timeout "$TIMEOUT" stdbuf -oL "$QUODREL" $allpairs "$P.cnf" "$P.map" > "$WORK/last" 2>&1
    t=$(awk '/^c o Reading finished/ { r = 1 } /^c o Elapsed time/ && r == 1 { start = $5; r = 2; next }
             /^c o Recognition finished/ { d = 1 } /^c o Elapsed time/ && d == 1 { printf "%.2f", $5 - start; exit }' "$WORK/last")
    times+=("${t:-timeout}")
    rec=$(sed -n 's/^c o Recognition finished: //p' "$WORK/last" | head -1)
  done
  [[ "$rec" == "a plain path encoding"* ]] && rec="yes" || rec="no: ${rec#not a plain path encoding }"
  printf "%-40s %8s  %s\n" "$name" "$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" "$rec"
done
