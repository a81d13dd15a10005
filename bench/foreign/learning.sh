#!/usr/bin/env bash
# Measures the counting search's clause learning on the side-constrained
# foreign rows (bench/foreign/rows.sh): each row is counted under several
# option sets of the learnt-clause policy (backjumping, restarts, a tighter
# reduction schedule, no clause minimization), with the residual key. Prints
# per row and set the user CPU seconds, the conflicts, the learnt clauses and
# the decisions; flags a row whose sets disagree on the count.
#
#   bench/foreign/learning.sh [SEED] [TIMEOUT-SECONDS] [ONLY-REGEX]
#
# SETS (a "|"-separated list, "default" for no option) overrides the sets.
# This is a benchmark, not a test: it never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=${1:-1}
TIMEOUT=${2:-60}
ONLY=${3:-.}
SETS=${SETS:-"default|-bj|-restart|-bj -restart|-firstReduceDB=200 -incReduceDB=50|-ccmin-mode=0"}
BUILD="$ROOT/build-bench"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUODREL_TESTS=OFF > /dev/null || exit 1
cmake --build "$BUILD" -j2 --target quodrel > /dev/null || exit 1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -std=c++17 -O2 -o "$WORK/foreign-encode" "$ROOT/bench/foreign/foreign-encode.cpp" || exit 1

S=$SEED
# shellcheck source=bench/foreign/rows.sh
source "$ROOT/bench/foreign/rows.sh"
IFS='|' read -r -a OPTION_SETS <<< "$SETS"

printf "seed %s, user CPU seconds, timeout %s s\n" "$SEED" "$TIMEOUT"
printf "%-28s %-34s %14s %8s %10s %10s %10s\n" instance options paths seconds conflicts learnts decisions
for row in "${ROWS[@]}"; do
  IFS='|' read -r name fargs <<< "$row"
  [[ "$fargs" == *-forbid* || "$fargs" == *-atmost* ]] || continue
  [[ "$name" =~ $ONLY ]] || continue
  P="$WORK/$name"
  # shellcheck disable=SC2086
  "$WORK/foreign-encode" $fargs "$P" > /dev/null || { echo "$name: foreign-encode failed"; continue; }
  first=""
  for set in "${OPTION_SETS[@]}"; do
    opts=$set
    [[ "$set" == "default" ]] && opts=""
    # shellcheck disable=SC2086
    if ! out=$( { /usr/bin/time -f "TIME %U" timeout "$TIMEOUT" "$BUILD/quodrel" $opts "$P.cnf" "$P.map" 2>&1; } 2>&1 ); then
      printf "%-28s %-34s %14s %8s\n" "$name" "$set" - timeout
      continue
    fi
    count=$(grep 'path count' <<< "$out" | awk '{print $NF}')
    t=$(grep '^TIME' <<< "$out" | awk '{print $2}')
    conf=$(grep 'c o conflicts' <<< "$out" | awk '{print $5}')
    learnt=$(grep 'c o last learnts' <<< "$out" | awk '{print $6}')
    dec=$(grep 'c o decisions' <<< "$out" | awk '{print $5}')
    printf "%-28s %-34s %14s %8s %10s %10s %10s\n" "$name" "$set" "$count" "$t" "$conf" "$learnt" "$dec"
    [[ -z "$first" ]] && first=$count
    [[ "$count" == "$first" ]] || echo "  !!! COUNTS DIFFER for $name: $first under the first set, $count under '$set'"
  done
done
