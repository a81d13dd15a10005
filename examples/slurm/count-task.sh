#!/usr/bin/env bash
# One task of a Slurm job array: counts the cube on line INDEX of CUBES and
# keeps the output as RESULTS/part-INDEX.out only when the count is complete
# (a killed or interrupted run leaves RESULTS/part-INDEX.tmp, which
# quodrel-sum reports as a part without result). Runs the same by hand:
#   for i in $(seq "$(wc -l < cubes.txt)"); do ./count-task.sh "$i" cubes.txt g.cnf g.map; done
#
# Usage: count-task.sh INDEX CUBES CNF MAP [quodrel options]
# RESULTS is $QUODREL_RESULTS, or the folder "results" next to CUBES.
set -uo pipefail
if [ $# -lt 4 ]; then sed -n '8,9p' "$0" >&2; exit 1; fi
index=$1 cubes=$2 cnf=$3 map=$4
shift 4
results=${QUODREL_RESULTS:-$(dirname "$cubes")/results}
mkdir -p "$results" || exit 1
tmp="$results/part-$index.tmp"
"${QUODREL:-quodrel}" "$@" -cubes="$cubes" -cube-index="$index" "$cnf" "$map" > "$tmp"
status=$?
[ "$status" -eq 0 ] || exit "$status"
grep -q '^c complete path count ' "$tmp" || exit 3
mv "$tmp" "$results/part-$index.out"
