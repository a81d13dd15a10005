#!/usr/bin/env bash
# Measures the counting search's clause learning on the side-constrained
# foreign rows (bench/foreign/rows.sh): each row is counted under several
# option sets of the learnt-clause policy (backjumping, restarts, a tighter
# reduction schedule, no clause minimization), with -engine=search (the
# residual key). Prints per row and set the user CPU seconds, the conflicts,
# the learnt clauses and the decisions; flags a row whose sets disagree on
# the count.
#
#   bench/foreign/learning.sh BUILD_DIR [--seed=N] [--timeout=S] [--only=REGEX] [--quick]
#                             [--no-build] [--sets="default|-bj|..."]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random graphs and constraints; --timeout (default 60); --only
# restricts the rows by name; --quick runs the two first side-constrained rows.
# --sets (a "|"-separated list, "default" for no option; also the environment
# variable SETS) overrides the option sets. Each run is made once.
# This is a benchmark, not a test: it never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=60 ONLY=.
USES="seed timeout only"
QUICK_ONLY='^u40-80-p20-s[0-9]+$'
SETS=${SETS:-"default|-bj|-restart|-bj -restart|-firstReduceDB=200 -incReduceDB=50|-ccmin-mode=0"}
OWN_OPTIONS="sets"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need g++ g++
bench_need /usr/bin/time time
bench_build quodrel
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
    # The counting search itself: quodrel's own choice sends these rows to
    # the graph engine, which learns nothing.
    opts="-engine=search $set"
    [[ "$set" == "default" ]] && opts="-engine=search"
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
