#!/usr/bin/env bash
# Times quodrel against a plain depth-first enumeration of the same paths
# (bench/count/dfs.cpp, a tight recursive DFS with a visited bit set and 64-bit
# counters) on grids, random graphs of growing size and all-pairs instances.
# The instances are written by quodrel-encode; both programs read its files.
# Prints one row per instance: both counts, the median user CPU time of each
# over RUNS runs, the ratio quodrel/DFS and the peak resident memory.
#
# Rows named "...-visited" count with the visited-set key (-key=visited), the
# others with the default key (the graph key on these plain encodings). Rows
# named "forbid..." append forbidden vertex pairs to the plain encoding
# (bench/count/forbid.py): a formula with side constraints, which keeps the
# visited key; their peer is bench/count/dfs-cut.cpp, a DFS with a
# reachability cut that checks the same pairs. "diamonds-K" is a chain of K
# diamonds (2^K paths), made as an edge list; "complete-K" is the complete
# digraph on K vertices from vertex 1 to vertex K, a small dense graph whose
# frontier is the whole graph. Rows named "forbidarcsK-..."
# append K random "not both of these arcs" clauses (side clauses over arc
# variables, which the declared engines keep); no peer checks those.
#
#   bench/count/run.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX] [--quick]
#                      [--engines=LIST] [--skip=REGEX] [--no-peer=REGEX]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random graphs; --runs (default 3) runs per program and instance;
# a run longer than --timeout (default 900) wall seconds is shown as
# "timeout"; --only restricts the rows by name; --quick runs a few small rows
# once. This is a benchmark, not a test: it never fails on timing.
#
# --engines (default "auto") lists the engines quodrel runs each row with,
# any of auto, frontier, graph and search: "auto" is quodrel's own choice,
# the others add -engine=E and the suffix "-E" to the row name (for example
# --engines="frontier graph search"). "-visited" rows run once, with the
# visited-set key. Rows matching --skip (a regex; default: the large grids,
# the random graph of 60 vertices, the directed random graph and all-pairs
# grid 7, which take minutes) run only when --skip= is given empty or with
# --only. --no-peer names the rows shown without the DFS. The environment
# variables ENGINES, SKIP and NO_PEER set the same defaults.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=3 TIMEOUT=900 ONLY=.
QUICK_ONLY='^(grid5|grid6|rand-n20-m40|allpairs-grid4|forbid3-grid6)$'
# Instances whose peer cannot finish in 15 minutes (the DFS on grids 8 and 9
# would take hours to days, on the 2^60 paths of diamonds-60 years) are shown
# without it.
NO_PEER=${NO_PEER:-^(diamonds-[0-9]+|grid8|grid9|grid1[0-4]|grid8-maxlen[0-9]+|rand-n60-m120-s[0-9]+|dir-n40-m160-s[0-9]+|allpairs-grid7|forbidarcs[0-9]+-.*|complete-14)$}
SKIP=${SKIP-^(grid1[1-4]|rand-n60-m120-s[0-9]+|dir-n40-m160-s[0-9]+|allpairs-grid7)(-visited)?$}
ENGINES=${ENGINES:-auto}
OWN_OPTIONS="engines skip no-peer"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
[[ "$ONLY" != "." ]] && SKIP=""
bench_need g++ g++
bench_need python3 python3
bench_need /usr/bin/time time
bench_build quodrel quodrel-encode
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -O3 -march=native -o "$WORK/dfs" "$ROOT/bench/count/dfs.cpp"
g++ -O3 -march=native -o "$WORK/dfs-cut" "$ROOT/bench/count/dfs-cut.cpp"
QUODREL="$BUILD/quodrel"
ENCODE="$BUILD/tools/quodrel-encode"

# name | quodrel-encode arguments | extra arguments of quodrel and of the DFS
INSTANCES=(
  "grid5|-grid=5|"
  "grid6|-grid=6|"
  "grid7|-grid=7|"
  "grid7-visited|-grid=7|-key=visited"
  "grid8|-grid=8|"
  "grid8-visited|-grid=8|-key=visited"
  "grid9|-grid=9|"
  "grid9-visited|-grid=9|-key=visited"
  "grid10|-grid=10|"
  "grid11|-grid=11|"
  "grid12|-grid=12|"
  "grid13|-grid=13|"
  "grid14|-grid=14|"
  "grid8-maxlen30|-grid=8 -maxlen=30|"
  "grid8-maxlen40|-grid=8 -maxlen=40|"
  "grid7-maxlen30|-grid=7 -maxlen=30|"
  "grid7-maxlen30-visited|-grid=7 -maxlen=30|-key=visited"
  "rand-n20-m40|-random-n=20 -random-m=40 -undirected -seed=$SEED|"
  "rand-n25-m50|-random-n=25 -random-m=50 -undirected -seed=$SEED|"
  "rand-n30-m60|-random-n=30 -random-m=60 -undirected -seed=$SEED|"
  "rand-n35-m70|-random-n=35 -random-m=70 -undirected -seed=$SEED|"
  "rand-n40-m60|-random-n=40 -random-m=60 -undirected -seed=$SEED|"
  "rand-n40-m80-s$SEED|-random-n=40 -random-m=80 -undirected -seed=$SEED|"
  "rand-n40-m80-s$((SEED + 1))|-random-n=40 -random-m=80 -undirected -seed=$((SEED + 1))|"
  "rand-n40-m80-s$((SEED + 2))|-random-n=40 -random-m=80 -undirected -seed=$((SEED + 2))|"
  "rand-n40-m80-s$SEED-visited|-random-n=40 -random-m=80 -undirected -seed=$SEED|-key=visited"
  "rand-n60-m120-s$SEED|-random-n=60 -random-m=120 -undirected -seed=$SEED|"
  "dir-n40-m160-s$SEED|-random-n=40 -random-m=160 -seed=$SEED|"
  "diamonds-60|diamonds:60|"
  "diamonds-60-visited|diamonds:60|-key=visited"
  "complete-12|complete:12|"
  "complete-14|complete:14|"
  "allpairs-rand-n12-m24|-random-n=12 -random-m=24 -undirected -allpairs -seed=$SEED|-allpairs"
  "allpairs-rand-n18-m36|-random-n=18 -random-m=36 -undirected -allpairs -seed=$SEED|-allpairs"
  "allpairs-rand-n28-m56|-random-n=28 -random-m=56 -undirected -allpairs -seed=$SEED|-allpairs"
  "allpairs-grid4|-grid=4 -allpairs|-allpairs"
  "allpairs-grid5|-grid=5 -allpairs|-allpairs"
  "allpairs-grid6|-grid=6 -allpairs|-allpairs"
  "allpairs-grid6-visited|-grid=6 -allpairs|-allpairs -key=visited"
  "allpairs-grid7|-grid=7 -allpairs|-allpairs"
  "forbid20-rand-n40-m80-s$SEED|-random-n=40 -random-m=80 -undirected -seed=$SEED|"
  "forbid20-rand-n40-m80-s$((SEED + 1))|-random-n=40 -random-m=80 -undirected -seed=$((SEED + 1))|"
  "forbid20-rand-n40-m80-s$((SEED + 2))|-random-n=40 -random-m=80 -undirected -seed=$((SEED + 2))|"
  "forbid3-grid6|-grid=6|"
  "forbid3-grid7|-grid=7|"
  "forbidarcs3-grid8|-grid=8|"
  "forbidarcs10-grid8|-grid=8|"
)

# Runs a command RUNS times; prints "count median-user-seconds peak-KB", or
# "timeout" fields. The count is the last number of the output's result line
# (quodrel) or the output itself (DFS).
measure() {
  local times=() peak=0 count="" out
  for ((r = 0; r < RUNS; r++)); do
    if ! out=$( { /usr/bin/time -f "TIME %U %M" timeout "$TIMEOUT" "$@" 2>&1; } 2>&1 ); then
      echo "timeout - -"
      return
    fi
    local t m
    t=$(grep '^TIME' <<< "$out" | awk '{print $2}')
    m=$(grep '^TIME' <<< "$out" | awk '{print $3}')
    times+=("$t")
    ((m > peak)) && peak=$m
    if grep -q 'path count' <<< "$out"; then
      count=$(grep 'path count' <<< "$out" | awk '{print $NF}')
    else
      count=$(grep -v '^TIME' <<< "$out" | tail -1)
    fi
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$count $median $peak"
}

declare -A peerResult
printf "seed %s, %s run(s) each, median user CPU seconds, peak RSS\n" "$SEED" "$RUNS"
printf "%-28s %14s %14s %9s %9s %8s %10s %10s\n" instance quodrel-count dfs-count quodrel-s dfs-s ratio quodrel-MB dfs-MB
for row in "${INSTANCES[@]}"; do
  IFS='|' read -r name encargs extra <<< "$row"
  [[ "$name" =~ $ONLY ]] || continue
  [[ -n "$SKIP" && "$name" =~ $SKIP ]] && continue
  if [[ "$encargs" == diamonds:* ]]; then
    k=${encargs#diamonds:}
    # Diamond i joins vertex 3i+1 to 3i+4 through 3i+2 and 3i+3.
    for ((i = 0; i < k; i++)); do
      a=$((3 * i + 1))
      printf '%d %d\n%d %d\n%d %d\n%d %d\n' $a $((a + 1)) $a $((a + 2)) $((a + 1)) $((a + 3)) $((a + 2)) $((a + 3))
    done > "$WORK/$name.txt"
    "$ENCODE" -undirected -source=1 -target=$((3 * k + 1)) "$WORK/$name.txt" "$WORK/$name" > /dev/null
  elif [[ "$encargs" == complete:* ]]; then
    k=${encargs#complete:}
    for ((u = 1; u <= k; u++)); do
      for ((v = 1; v <= k; v++)); do
        ((u != v)) && printf '%d %d\n' $u $v
      done
    done > "$WORK/$name.txt"
    "$ENCODE" -source=1 -target="$k" "$WORK/$name.txt" "$WORK/$name" > /dev/null
  else
    # shellcheck disable=SC2086
    "$ENCODE" $encargs "$WORK/$name" > /dev/null
  fi
  # The DFS reads the map's bound from -maxlen (it ignores the "l" line).
  dfsextra=""
  [[ "$encargs" =~ -maxlen=([0-9]+) ]] && dfsextra="-maxlen=${BASH_REMATCH[1]}"
  [[ "$extra" == *-allpairs* ]] && dfsextra="$dfsextra -allpairs"
  if [[ "$name" =~ ^forbidarcs([0-9]+)- ]]; then
    python3 "$ROOT/bench/count/forbid.py" -arcs "$WORK/$name.cnf" "$WORK/$name.map" "${BASH_REMATCH[1]}" "$SEED" \
      "$WORK/$name.pairs"
    peer=()
  elif [[ "$name" =~ ^forbid([0-9]+)- ]]; then
    python3 "$ROOT/bench/count/forbid.py" "$WORK/$name.cnf" "$WORK/$name.map" "${BASH_REMATCH[1]}" "$SEED" \
      "$WORK/$name.pairs"
    peer=("$WORK/dfs-cut" "$WORK/$name.map" "$WORK/$name.pairs")
  else
    # shellcheck disable=SC2206
    peer=("$WORK/dfs" $dfsextra "$WORK/$name.map")
  fi
  # A "-visited" row shares its peer's figures with the row of the same instance.
  base=${name%-visited}
  engines=$ENGINES
  [[ "$name" == *-visited ]] && engines=auto
  firstCount=""
  for engine in $engines; do
    rowname=$name qextra=$extra
    if [[ "$engine" != auto ]]; then
      rowname="$name-$engine"
      qextra="$extra -engine=$engine"
    fi
    # shellcheck disable=SC2086
    read -r qc qt qm <<< "$(measure "$QUODREL" $qextra "$WORK/$name.cnf" "$WORK/$name.map")"
    if [[ "$base" =~ $NO_PEER ]]; then
      dc="-" dt="-" dm="-"
    elif [[ -n "${peerResult[$base]:-}" ]]; then
      read -r dc dt dm <<< "${peerResult[$base]}"
    else
      read -r dc dt dm <<< "$(measure "${peer[@]}")"
      peerResult[$base]="$dc $dt $dm"
    fi
    ratio="-"
    if [[ "$qt" != "-" && "$dt" != "-" ]]; then
      ratio=$(awk -v a="$qt" -v b="$dt" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }')
    fi
    mb() { [[ "$1" == "-" ]] && echo "-" || awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
    flag=""
    [[ "$qc" != "$dc" && "$qc" != "timeout" && "$dc" != "timeout" && "$dc" != "-" ]] && flag="  COUNTS DIFFER"
    # The engines of one row must agree with each other too.
    if [[ "$qc" != "timeout" ]]; then
      [[ -z "$firstCount" ]] && firstCount=$qc
      [[ "$qc" != "$firstCount" ]] && flag="$flag  ENGINES DIFFER ($firstCount)"
    fi
    printf "%-28s %14s %14s %9s %9s %8s %10s %10s%s\n" "$rowname" "$qc" "$dc" "$qt" "$dt" "$ratio" "$(mb "$qm")" \
      "$(mb "$dm")" "$flag"
  done
done
