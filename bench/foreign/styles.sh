#!/usr/bin/env bash
# Recognition of foreign encodings by style (bench/foreign/styles-rows.sh):
# per row, whether quodrel recognized the formula as a plain path encoding
# (and why not), and the user CPU seconds of quodrel on it, of quodrel on the
# declared version (quodrel-encode's encoding of the same arcs, the same
# side constraints appended; source to target only) and of
# bench/count/dfs-cut.cpp, the DFS with a reachability cut that checks the
# side constraints. Ratios are against dfs-cut.
#
#   bench/foreign/styles.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX]
#                           [--quick] [--no-build]
#
# A benchmark, not a test: it never fails on timing.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=1 TIMEOUT=120 ONLY=.
QUICK_ONLY='^(grid6-pairwise-ranks|grid6-binary-ranks|grid6-walk|u30-60-p10-arcs-s[0-9]+)$'
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need g++ g++
bench_need /usr/bin/time time
bench_build quodrel quodrel-encode
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -O3 -march=native -o "$WORK/dfs-cut" "$ROOT/bench/count/dfs-cut.cpp" || exit 1
g++ -std=c++17 -O2 -o "$WORK/foreign-encode" "$ROOT/bench/foreign/foreign-encode.cpp" || exit 1
QUODREL="$BUILD/quodrel"
ENCODE="$BUILD/tools/quodrel-encode"
FOREIGN="$WORK/foreign-encode"
S=$SEED
# shellcheck source=bench/foreign/styles-rows.sh
source "$ROOT/bench/foreign/styles-rows.sh"

# "count median-user-seconds" over RUNS runs, or "timeout timeout"; the
# output of the last run in $WORK/last.
measure() {
  local times=() count=""
  for ((r = 0; r < RUNS; r++)); do
    if ! /usr/bin/time -f "TIME %U" -o "$WORK/time" timeout "$TIMEOUT" "$@" > "$WORK/last" 2>&1; then
      echo "timeout timeout"
      return
    fi
    times+=("$(awk '/^TIME/ {print $2}' "$WORK/time")")
    if grep -q 'path count' "$WORK/last"; then
      count=$(grep 'path count' "$WORK/last" | tail -1 | awk '{print $NF}')
    else
      count=$(tail -1 "$WORK/last")
    fi
  done
  echo "$count $(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
}
ratio() {
  [[ "$1" == "timeout" || "$1" == "-" || "$2" == "timeout" || "$2" == "-" ]] && { echo "-"; return; }
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a + 0.005) / (b + 0.005) }'
}

printf "seed %s, %s run(s) each, median user CPU seconds, timeout %s s; ratios against dfs-cut\n" "$SEED" "$RUNS" "$TIMEOUT"
printf "%-32s %-14s %8s %8s %8s %7s %7s  %s\n" instance paths quodrel declared dfs-cut q/cut dec/cut recognized
for row in "${ROWS[@]}"; do
  IFS='|' read -r name fargs <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  P="$WORK/$name"
  # shellcheck disable=SC2086
  "$FOREIGN" $fargs "$P" > /dev/null || { echo "$name: foreign-encode failed"; continue; }
  allpairs="" maxlen="" side=""
  [[ "$fargs" == *-allpairs* ]] && allpairs="-allpairs"
  [[ "$fargs" =~ -maxlen=([0-9]+) ]] && maxlen="-maxlen=${BASH_REMATCH[1]}"
  n=$(awk '/^p map/ {print $3}' "$P.map")
  source=1 target=$n
  [[ "$fargs" =~ -source=([0-9]+) ]] && source=${BASH_REMATCH[1]}
  [[ "$fargs" =~ -target=([0-9]+) ]] && target=${BASH_REMATCH[1]}
  [[ -s "$P.side" ]] && side="$P.side"
  # shellcheck disable=SC2086
  read -r qc qt <<< "$(measure "$QUODREL" $allpairs "$P.cnf" "$P.map")"
  rec=$(sed -n 's/^c o Recognition finished: //p' "$WORK/last" | head -1)
  [[ "$rec" == "a plain path encoding"* ]] && rec="yes" || rec="no: ${rec#not a plain path encoding }"
  ec=- et=-
  if [[ -z "$allpairs" ]]; then
    # shellcheck disable=SC2086
    if "$ENCODE" -source="$source" -target="$target" $maxlen "$P.sp" "$P-decl" > /dev/null 2>&1 &&
       { [[ -z "$side" ]] || "$FOREIGN" -declared-side="$side" "$P-decl.cnf" "$P-decl.map"; }; then
      read -r ec et <<< "$(measure "$QUODREL" "$P-decl.cnf" "$P-decl.map")"
    fi
  fi
  # shellcheck disable=SC2086
  read -r cc ct <<< "$(measure "$WORK/dfs-cut" $allpairs $maxlen "$P.map" $side)"
  paths=""
  for c in "$qc" "$ec" "$cc"; do
    [[ "$c" == "-" || "$c" == "timeout" ]] && continue
    if [[ -z "$paths" ]]; then paths=$c; elif [[ "$paths" != "$c" ]]; then paths="MISMATCH"; fi
  done
  printf "%-32s %-14s %8s %8s %8s %7s %7s  %s\n" "$name" "${paths:--}" "$qt" "$et" "$ct" "$(ratio "$qt" "$ct")" \
    "$(ratio "$et" "$ct")" "$rec"
  [[ "$paths" != "MISMATCH" ]] || echo "  !!! COUNTS DIFFER for $name (quodrel/declared/dfs-cut): $qc/$ec/$cc"
done
