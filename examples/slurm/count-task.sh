#!/usr/bin/env bash
# One task of a Slurm job array: counts the cube on line INDEX of CUBES and
# keeps the output as RESULTS/part-INDEX.out only when the count is complete
# (a killed or interrupted run leaves RESULTS/part-INDEX.tmp, which
# quodrel-sum reports as a part without result). Runs the same by hand:
#   for i in $(seq "$(wc -l < work/cubes.txt)"); do examples/slurm/count-task.sh "$i" work/cubes.txt g.cnf g.map; done
#
# Usage: count-task.sh INDEX CUBES CNF MAP [quodrel options]
# RESULTS is $QUODREL_RESULTS, or the folder "results" next to CUBES. When
# that folder holds instance.sha256 (submit.sh writes it), CNF and MAP must
# be the instance it records. quodrel: $QUODREL, or beside this script, in
# this checkout's build folder, or on the PATH.
set -uo pipefail
if [ $# -lt 4 ]; then sed -n '8,9p' "$0" >&2; exit 1; fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/find-program.sh"
index=$1 cubes=$2 cnf=$3 map=$4
shift 4
quodrel=$(find_program quodrel QUODREL count-task.sh) || exit 1
folder=$(dirname "$cubes")
if [ -e "$folder/instance.sha256" ]; then
  mode=""
  for o in "$@"; do [ "$o" = -allpairs ] && mode=-allpairs; done
  if [ "$(instance_hash "$cnf" "$map" "$mode")" != "$(cat "$folder/instance.sha256")" ]; then
    echo "count-task.sh: $cnf and $map are not the instance $folder was made for (instance.sha256)" >&2
    exit 1
  fi
fi
results=${QUODREL_RESULTS:-$folder/results}
mkdir -p "$results" || exit 1
tmp="$results/part-$index.tmp"
"$quodrel" "$@" -cubes="$cubes" -cube-index="$index" "$cnf" "$map" > "$tmp"
status=$?
[ "$status" -eq 0 ] || exit "$status"
grep -q '^c complete path count ' "$tmp" || exit 3
mv "$tmp" "$results/part-$index.out"
