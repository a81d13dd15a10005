#!/usr/bin/env bash
# Times quodrel on "foreign" path encodings, formulas written in the style of
# other tools (bench/foreign/foreign-encode.cpp: at most one arc in and out,
# flow conservation, rank or position variables, shuffled clauses and
# variable numbers, no plain-path declaration), beside
#   - dfs:      bench/count/dfs.cpp, a plain depth-first enumeration (plain
#               rows only: it does not check side constraints);
#   - dfs-cut:  bench/count/dfs-cut.cpp, a DFS with a reachability cut that
#               checks the side constraints (the ratios are against it);
#   - quodrel with its default key, with -key=visited, and on the declared
#     version of the same graph (quodrel-encode's encoding, the same side
#     constraints appended as clauses) where one exists.
# Columns: the paths (one number when every program agrees, "MISMATCH" and
# every count otherwise), the median user CPU seconds of each program over
# RUNS runs ("timeout" past TIMEOUT wall seconds, "-" not run), each quodrel
# time as a ratio to dfs-cut's, and quodrel's peak resident memory (MB) per
# run kind.
#
#   bench/foreign/run.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX]
#                        [--quick] [--no-build] [--no-peer=REGEX]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random graphs and constraints; --runs (default 1); --timeout
# (default 120); --only restricts the rows by name; --quick runs a few small
# rows. --no-peer (a regex, default grid 8; also the environment variable
# NO_PEER) names rows whose DFS peers would run for hours. This is a
# benchmark, not a test: it never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=120 ONLY=.
QUICK_ONLY='^(grid6|complete12|u40-80-p20-s[0-9]+|grid6-p3-t3)$'
NO_PEER=${NO_PEER:-^grid8}
OWN_OPTIONS="no-peer"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need g++ g++
bench_need /usr/bin/time time
bench_build quodrel quodrel-encode
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -O3 -march=native -o "$WORK/dfs" "$ROOT/bench/count/dfs.cpp" || exit 1
g++ -O3 -march=native -o "$WORK/dfs-cut" "$ROOT/bench/count/dfs-cut.cpp" || exit 1
g++ -std=c++17 -O2 -o "$WORK/foreign-encode" "$ROOT/bench/foreign/foreign-encode.cpp" || exit 1
QUODREL="$BUILD/quodrel"
ENCODE="$BUILD/tools/quodrel-encode"
FOREIGN="$WORK/foreign-encode"

S=$SEED
# shellcheck source=bench/foreign/rows.sh
source "$ROOT/bench/foreign/rows.sh"

# Runs a command RUNS times; prints "count median-user-seconds peak-KB", or
# "timeout - -". The count is the last field of quodrel's "path count" line,
# or the DFS's output.
measure() {
  local times=() peak=0 count="" out
  for ((r = 0; r < RUNS; r++)); do
    if ! out=$( { /usr/bin/time -f "TIME %U %M" timeout "$TIMEOUT" "$@" 2>&1; } 2>&1 ); then
      echo "timeout timeout -"
      return
    fi
    local t m
    t=$(grep '^TIME' <<< "$out" | awk '{print $2}')
    m=$(grep '^TIME' <<< "$out" | awk '{print $3}')
    times+=("$t")
    ((m > peak)) && peak=$m
    if grep -q 'path count' <<< "$out"; then
      count=$(grep 'path count' <<< "$out" | tail -1 | awk '{print $NF}')
    else
      count=$(grep -v '^TIME' <<< "$out" | tail -1)
    fi
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$count $median $peak"
}
ratio() {
  [[ "$1" == "timeout" || "$1" == "-" || "$2" == "timeout" || "$2" == "-" ]] && { echo "-"; return; }
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a + 0.005) / (b + 0.005) }'
}
mb() { [[ "$1" == "-" ]] && echo "-" || awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

printf "seed %s, %s run(s) each, median user CPU seconds, timeout %s s; ratios against dfs-cut; peak RSS in MB\n" \
  "$SEED" "$RUNS" "$TIMEOUT"
printf "%-30s %-16s %8s %8s %8s %8s %8s %7s %7s %7s %6s %6s %6s\n" instance paths dfs dfs-cut quodrel visited \
  declared q/cut vis/cut dec/cut q-MB vis-MB dec-MB
for row in "${ROWS[@]}"; do
  IFS='|' read -r name fargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  P="$WORK/$name"
  # shellcheck disable=SC2086
  if ! "$FOREIGN" $fargs "$P" > /dev/null; then
    echo "$name: foreign-encode failed"
    continue
  fi
  allpairs="" maxlen="" side=""
  [[ "$fargs" == *-allpairs* ]] && allpairs="-allpairs"
  [[ "$fargs" =~ -maxlen=([0-9]+) ]] && maxlen="-maxlen=${BASH_REMATCH[1]}"
  [[ -s "$P.side" ]] && side="$P.side"
  n=$(awk '/^p map/ {print $3}' "$P.map")
  # The declared version: quodrel-encode on the same arcs (the .sp file keeps
  # their order), the same constraints appended.
  declared=1
  # shellcheck disable=SC2086
  if [[ -n "$allpairs" ]]; then
    "$ENCODE" -allpairs $maxlen "$P.sp" "$P-decl" > /dev/null 2>&1 || declared=0
  else
    "$ENCODE" -source=1 -target="$n" $maxlen "$P.sp" "$P-decl" > /dev/null 2>&1 || declared=0
    [[ $declared == 1 && -n "$side" ]] && { "$FOREIGN" -declared-side="$side" "$P-decl.cnf" "$P-decl.map" || declared=0; }
  fi

  dc=- dt=- cc=- ct=-
  if ! [[ "$name" =~ $NO_PEER ]]; then
    # shellcheck disable=SC2086
    [[ -z "$side" ]] && read -r dc dt _ <<< "$(measure "$WORK/dfs" $allpairs $maxlen "$P.map")"
    # shellcheck disable=SC2086
    read -r cc ct _ <<< "$(measure "$WORK/dfs-cut" $allpairs "$P.map" $side)"
  fi
  # shellcheck disable=SC2086
  read -r qc qt qm <<< "$(measure "$QUODREL" $allpairs "$P.cnf" "$P.map")"
  # shellcheck disable=SC2086
  read -r vc vt vm <<< "$(measure "$QUODREL" -key=visited $allpairs "$P.cnf" "$P.map")"
  ec=- et=- em=-
  # shellcheck disable=SC2086
  [[ $declared == 1 ]] && read -r ec et em <<< "$(measure "$QUODREL" $allpairs "$P-decl.cnf" "$P-decl.map")"

  paths="" all=""
  for c in "$dc" "$cc" "$qc" "$vc" "$ec"; do
    all="$all/$c"
    [[ "$c" == "-" || "$c" == "timeout" ]] && continue
    if [[ -z "$paths" ]]; then paths=$c; elif [[ "$paths" != "$c" ]]; then paths="MISMATCH"; fi
  done
  [[ -z "$paths" ]] && paths="-"
  printf "%-30s %-16s %8s %8s %8s %8s %8s %7s %7s %7s %6s %6s %6s\n" "$name" "$paths" "$dt" "$ct" "$qt" "$vt" "$et" \
    "$(ratio "$qt" "$ct")" "$(ratio "$vt" "$ct")" "$(ratio "$et" "$ct")" "$(mb "$qm")" "$(mb "$vm")" "$(mb "$em")"
  [[ "$paths" != "MISMATCH" ]] || echo "  !!! COUNTS DIFFER for $name (dfs/dfs-cut/quodrel/visited/declared): ${all#/}"
done
