#!/usr/bin/env bash
# Splits a count into PARTS cubes, submits one array task per cube and a
# last job that sums the parts into WORKDIR/total.txt once all tasks ended.
# Runs from any folder; the task logs go to WORKDIR/logs/.
#
# Usage: submit.sh WORKDIR PARTS CNF MAP [quodrel options]
# (for an all-pairs instance give -allpairs among the quodrel options)
#
# WORKDIR/instance.sha256 records the instance (CNF, map and mode); a WORKDIR
# made for another instance is refused. The programs: QUODREL,
# QUODREL_SPLIT, QUODREL_SUM if set, otherwise quodrel, quodrel-split and
# quodrel-sum beside this script, in the build folder of this checkout
# (build/, build/tools/), or on the PATH; the tasks run the quodrel found
# here, so it must be on a file system the nodes share.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 4 ]; then sed -n '6,7p' "$0" >&2; exit 1; fi
work=$1 parts=$2 cnf=$3 map=$4
shift 4
for f in "$cnf" "$map"; do [ -r "$f" ] || { echo "submit.sh: cannot read $f" >&2; exit 1; }; done
command -v sbatch > /dev/null || { echo "submit.sh: sbatch (Slurm) is missing" >&2; exit 1; }
source "$here/find-program.sh"
quodrel=$(find_program quodrel QUODREL submit.sh)
split=$(find_program quodrel-split QUODREL_SPLIT submit.sh)
sum=$(find_program quodrel-sum QUODREL_SUM submit.sh)

mkdir -p "$work"
work=$(cd "$work" && pwd)
cnf=$(cd "$(dirname "$cnf")" && pwd)/$(basename "$cnf")
map=$(cd "$(dirname "$map")" && pwd)/$(basename "$map")
mode=""
split_opts=()
for o in "$@"; do [ "$o" = -allpairs ] && split_opts+=(-allpairs) && mode=-allpairs; done
hash=$(instance_hash "$cnf" "$map" "$mode")
if [ -e "$work/instance.sha256" ]; then
  if [ "$(cat "$work/instance.sha256")" != "$hash" ]; then
    echo "submit.sh: $work holds the parts of another instance (its instance.sha256 differs);" \
      "use a new WORKDIR or remove this one" >&2
    exit 1
  fi
elif [ -e "$work/cubes.txt" ] || [ -d "$work/results" ]; then
  echo "submit.sh: $work holds parts without an instance.sha256 (from another instance?);" \
    "use a new WORKDIR or remove this one" >&2
  exit 1
fi
echo "$hash" > "$work/instance.sha256"
mkdir -p "$work/logs"
"$split" -parts="$parts" "${split_opts[@]}" "$cnf" "$map" "$work/cubes.txt"
n=$(wc -l < "$work/cubes.txt")
job=$(sbatch --parsable --array=1-"$n" --output="$work/logs/quodrel-part-%A_%a.log" \
  --export=ALL,QUODREL="$quodrel",QUODREL_TASK="$here/count-task.sh" \
  "$here/count-array.sbatch" "$work/cubes.txt" "$cnf" "$map" "$@")
sbatch --dependency=afterany:"$job" --job-name=quodrel-sum --output="$work/total.txt" \
  --wrap "'$sum' '$work/cubes.txt' '$work/results'"
echo "array job $job: $n parts; the total will be in $work/total.txt, the task logs in $work/logs/"
