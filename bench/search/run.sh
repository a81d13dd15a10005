#!/usr/bin/env bash
# Times the counting search where recognition does not take the formula, or
# where it is forced (-engine=search), against the DFS peers in the same run:
#   - side-constrained foreign encodings of several styles
#     (bench/foreign/foreign-encode.cpp), peer bench/count/dfs-cut.cpp, a DFS
#     with a reachability cut that checks the same constraints;
#   - plain path encodings with binary ranks against cycles and no plain-path
#     declaration (bench/search/rank-encode.cpp), grids 5 to 7 and all-pairs
#     grids 5 and 6, peer bench/count/dfs.cpp.
# Each row is counted by quodrel with its default options, with
# -engine=search (the counting search with its default key) and with
# -engine=search -key=visited; with --before=DIR also by DIR's quodrel with
# -engine=search (an older build, for a before-and-after table; a build
# without that option runs with its defaults). Columns: the paths (one
# number when every program agrees, "MISMATCH" otherwise), the median user
# CPU seconds of each ("timeout" past TIMEOUT wall seconds), and the ratios
# of the counting search (default key) and of the visited key to the peer.
#
#   bench/search/run.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX] [--quick]
#                       [--no-build] [--before=DIR]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random graphs and constraints; --runs (default 1); --timeout
# (default 300). This is a benchmark, not a test: it never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=300 ONLY=.
QUICK_ONLY='^(u40-80-p20|rank-grid5|rank-allpairs-grid5)$'
BEFORE=""
OWN_OPTIONS="before"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need g++ g++
bench_need /usr/bin/time time
bench_build quodrel
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -O3 -march=native -o "$WORK/dfs" "$ROOT/bench/count/dfs.cpp" || exit 1
g++ -O3 -march=native -o "$WORK/dfs-cut" "$ROOT/bench/count/dfs-cut.cpp" || exit 1
g++ -std=c++17 -O2 -o "$WORK/foreign-encode" "$ROOT/bench/foreign/foreign-encode.cpp" || exit 1
g++ -std=c++17 -O2 -I"$ROOT" -o "$WORK/rank-encode" "$ROOT/bench/search/rank-encode.cpp" || exit 1
QUODREL="$BUILD/quodrel"
S=$SEED

# name | generator | its arguments
ROWS=(
  "u40-80-p20|foreign|-random-n=40 -random-m=80 -undirected -seed=$S -forbid-pairs=20 -side-seed=$S"
  "u40-80-p20-seqamo|foreign|-random-n=40 -random-m=80 -undirected -seed=$S -forbid-pairs=20 -amo=sequential -side-seed=$S"
  "u40-80-p20-onehot|foreign|-random-n=40 -random-m=80 -undirected -seed=$S -forbid-pairs=20 -acyclic=onehot -side-seed=$S"
  "d34-170-p16|foreign|-random-n=34 -random-m=170 -seed=$S -forbid-pairs=16 -side-seed=$S"
  "u48-96-p10|foreign|-random-n=48 -random-m=96 -undirected -seed=$((S + 1)) -forbid-pairs=10 -side-seed=$S"
  "u32-64-t12|foreign|-random-n=32 -random-m=64 -undirected -seed=$S -forbid-triples=12 -side-seed=$S"
  "u36-72-k4of12|foreign|-random-n=36 -random-m=72 -undirected -seed=$S -atmost=4:12 -side-seed=$S"
  "grid6-p10|foreign|-grid=6 -forbid-pairs=10 -side-seed=$S"
  "grid6-p3-t3-positions|foreign|-grid=6 -forbid-pairs=3 -forbid-triples=3 -acyclic=positions -side-seed=$S"
  "grid7-p10|foreign|-grid=7 -forbid-pairs=10 -side-seed=$S"
  "rank-grid5|rank|-grid=5"
  "rank-grid6|rank|-grid=6"
  "rank-grid7|rank|-grid=7"
  "rank-allpairs-grid5|rank|-grid=5 -allpairs"
  "rank-allpairs-grid6|rank|-grid=6 -allpairs"
)

# Runs a command RUNS times; prints "count median-user-seconds", or
# "timeout timeout".
measure() {
  local times=() count="" out
  for ((r = 0; r < RUNS; r++)); do
    if ! out=$( { /usr/bin/time -f "TIME %U" timeout "$TIMEOUT" "$@" 2>&1; } 2>&1 ); then
      echo "timeout timeout"
      return
    fi
    times+=("$(grep '^TIME' <<< "$out" | awk '{print $2}')")
    if grep -q 'path count' <<< "$out"; then
      count=$(grep 'path count' <<< "$out" | tail -1 | awk '{print $NF}')
    else
      count=$(grep -v '^TIME' <<< "$out" | tail -1)
    fi
  done
  echo "$count $(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
}
ratio() {
  [[ "$1" == "timeout" || "$1" == "-" || "$2" == "timeout" || "$2" == "-" ]] && { echo "-"; return; }
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a + 0.005) / (b + 0.005) }'
}

printf "seed %s, %s run(s) each, median user CPU seconds, timeout %s s; ratios against the peer\n" "$SEED" "$RUNS" \
  "$TIMEOUT"
printf "%-24s %-14s %8s %8s %8s %8s %8s %7s %7s\n" instance paths peer default search visited before \
  search/p vis/p
for row in "${ROWS[@]}"; do
  IFS='|' read -r name gen gargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  P="$WORK/$name"
  allpairs=""
  [[ "$gargs" == *-allpairs* ]] && allpairs="-allpairs"
  # shellcheck disable=SC2086
  if [[ $gen == foreign ]]; then
    "$WORK/foreign-encode" $gargs "$P" > /dev/null || { echo "$name: foreign-encode failed"; continue; }
    read -r pc pt <<< "$(measure "$WORK/dfs-cut" $allpairs "$P.map" "$P.side")"
  else
    "$WORK/rank-encode" $gargs "$P" || { echo "$name: rank-encode failed"; continue; }
    read -r pc pt <<< "$(measure "$WORK/dfs" $allpairs "$P.map")"
  fi
  # shellcheck disable=SC2086
  read -r qc qt <<< "$(measure "$QUODREL" $allpairs "$P.cnf" "$P.map")"
  # shellcheck disable=SC2086
  read -r sc st <<< "$(measure "$QUODREL" -engine=search $allpairs "$P.cnf" "$P.map")"
  # shellcheck disable=SC2086
  read -r vc vt <<< "$(measure "$QUODREL" -engine=search -key=visited $allpairs "$P.cnf" "$P.map")"
  bc=- bt=-
  if [[ -n "$BEFORE" ]]; then
    bopt=-engine=search
    # The help text is read whole first: under pipefail, grep -q leaving
    # early would break quodrel's pipe and fail the test.
    help=$("$BEFORE/quodrel" --help 2>&1 || true)
    grep -q -- '-engine' <<< "$help" || bopt=""
    # shellcheck disable=SC2086
    read -r bc bt <<< "$(measure "$BEFORE/quodrel" $bopt $allpairs "$P.cnf" "$P.map")"
  fi
  paths=""
  for c in "$pc" "$qc" "$sc" "$vc" "$bc"; do
    [[ "$c" == "-" || "$c" == "timeout" ]] && continue
    if [[ -z "$paths" ]]; then paths=$c; elif [[ "$paths" != "$c" ]]; then paths="MISMATCH"; fi
  done
  printf "%-24s %-14s %8s %8s %8s %8s %8s %7s %7s\n" "$name" "${paths:--}" "$pt" "$qt" "$st" "$vt" "$bt" \
    "$(ratio "$st" "$pt")" "$(ratio "$vt" "$pt")"
  [[ "$paths" != "MISMATCH" ]] || echo "  !!! COUNTS DIFFER for $name (peer/default/search/visited/before): $pc/$qc/$sc/$vc/$bc"
done
