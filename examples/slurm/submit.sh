#!/usr/bin/env bash
# Splits a count into PARTS cubes, submits one array task per cube and a
# last job that sums the parts into WORKDIR/total.txt once all tasks ended.
# Run it from this folder (the array script finds count-task.sh here).
#
# Usage: submit.sh WORKDIR PARTS CNF MAP [quodrel options]
# (for an all-pairs instance give -allpairs among the quodrel options)
set -euo pipefail
if [ $# -lt 4 ]; then sed -n '6,7p' "$0" >&2; exit 1; fi
work=$1 parts=$2 cnf=$3 map=$4
shift 4
mkdir -p "$work"
split_opts=()
for o in "$@"; do [ "$o" = -allpairs ] && split_opts+=(-allpairs); done
"${QUODREL_SPLIT:-quodrel-split}" -parts="$parts" "${split_opts[@]}" "$cnf" "$map" "$work/cubes.txt"
n=$(wc -l < "$work/cubes.txt")
job=$(sbatch --parsable --array=1-"$n" count-array.sbatch "$work/cubes.txt" "$cnf" "$map" "$@")
sbatch --dependency=afterany:"$job" --job-name=quodrel-sum --output="$work/total.txt" \
  --wrap "${QUODREL_SUM:-quodrel-sum} '$work/cubes.txt' '$work/results'"
echo "array job $job: $n parts; the total will be in $work/total.txt"
