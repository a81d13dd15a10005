#!/usr/bin/env bash
# Counts the paths of CNF/MAP in parts with GNU parallel, on the cores of this
# machine (-j) or of several machines (-S SSHLOGINFILE), and sums the parts.
#
# Usage: count-parallel.sh [-j JOBS] [-p PARTS] [-S SSHLOGINFILE] [-a] WORKDIR CNF MAP [quodrel options]
#   -j JOBS    parts run at once on each machine (default: one per core)
#   -p PARTS   number of parts to split into (default 16)
#   -S FILE    GNU parallel --sshloginfile: one machine per line ("4/user@host"
#              for 4 jobs there, ":" for this machine); quodrel must be on the
#              PATH of every machine (or set QUODREL to its path there)
#   -a         all-pairs instance (passes -allpairs to splitter and quodrel)
#
# WORKDIR receives cubes.txt (the parts), jobs.log (GNU parallel's job log)
# and results/ (one output per part). Running the same command again resumes:
# parts that failed, were killed or were interrupted run again
# (--resume-failed), finished ones are kept, and the sum is taken again.
# WORKDIR/instance.sha256 records the instance (CNF, map and mode); a
# WORKDIR made for another instance is refused (exit 1) rather than summed.
# Exit status: 0 when the total is complete, 2 when parts are still missing.
#
# The programs: QUODREL, QUODREL_SPLIT, QUODREL_SUM if set, otherwise
# quodrel, quodrel-split and quodrel-sum beside this script, in the build
# folder of this checkout (build/, build/tools/), or on the PATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=100% parts=16 sshlogins="" allpairs=()
while getopts "j:p:S:a" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    p) parts=$OPTARG ;;
    S) sshlogins=$OPTARG ;;
    a) allpairs=(-allpairs) ;;
    *) sed -n '4,10p' "$0" >&2; exit 1 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 3 ]; then sed -n '4,10p' "$0" >&2; exit 1; fi
work=$1 cnf=$2 map=$3
shift 3

# find_program NAME VAR: $VAR, or NAME beside this script, in this
# checkout's build folder, or on the PATH; says which is missing.
find_program() {
  local name=$1 var=$2 dir
  if [ -n "${!var:-}" ]; then echo "${!var}"; return; fi
  for dir in "$here" "$here/../../build" "$here/../../build/tools"; do
    if [ -x "$dir/$name" ]; then (cd "$dir" && echo "$PWD/$name"); return; fi
  done
  if command -v "$name" > /dev/null; then command -v "$name"; return; fi
  echo "count-parallel.sh: cannot find $name (looked beside $here, in $here/../../build and on the PATH);" \
    "build it (cmake --build build) or set $var" >&2
  return 1
}
# Remote machines run the quodrel on their own PATH unless QUODREL names it.
if [ -n "$sshlogins" ] && [ -z "${QUODREL:-}" ]; then quodrel=quodrel; else quodrel=$(find_program quodrel QUODREL); fi
split=$(find_program quodrel-split QUODREL_SPLIT)
sum=$(find_program quodrel-sum QUODREL_SUM)
command -v parallel > /dev/null || { echo "count-parallel.sh: GNU parallel is missing (apt-get install parallel)" >&2; exit 1; }
for f in "$cnf" "$map"; do [ -r "$f" ] || { echo "count-parallel.sh: cannot read $f" >&2; exit 1; }; done

# The instance's fingerprint: the CNF, the map and the mode.
hash=$({ sha256sum < "$cnf"; sha256sum < "$map"; echo "${allpairs[*]:-}"; } | sha256sum | cut -d' ' -f1)
if [ -e "$work/instance.sha256" ]; then
  if [ "$(cat "$work/instance.sha256")" != "$hash" ]; then
    echo "count-parallel.sh: $work holds the parts of another instance (its instance.sha256 differs);" \
      "use a new WORKDIR or remove this one" >&2
    exit 1
  fi
elif [ -e "$work/cubes.txt" ] || [ -d "$work/results" ]; then
  echo "count-parallel.sh: $work holds parts without an instance.sha256 (from another instance?);" \
    "use a new WORKDIR or remove this one" >&2
  exit 1
fi
mkdir -p "$work/results"
echo "$hash" > "$work/instance.sha256"
# The instance and the part script go into WORKDIR under fixed names, so that
# the jobs name them by relative paths that --basefile recreates remotely.
cp "$cnf" "$work/instance.cnf"
cp "$map" "$work/instance.map"
cp "$here/count-part.sh" "$work/count-part.sh"
cd "$work"
if [ ! -s cubes.txt ]; then
  "$split" -parts="$parts" "${allpairs[@]}" instance.cnf instance.map cubes.txt.new
  mv cubes.txt.new cubes.txt
fi

remote=()
if [ -n "$sshlogins" ]; then
  remote=(--sshloginfile "$sshlogins" --basefile instance.cnf --basefile instance.map --basefile count-part.sh)
fi
# Output stays grouped per job (no --line-buffer), and each job's output goes
# to results/SEQ; the sum matches outputs to cubes by their "c o Cube:" line.
parallel -j "$jobs" "${remote[@]}" --joblog jobs.log --resume-failed --results 'results/{#}' \
  ./count-part.sh "$quodrel" "${allpairs[@]}" "$@" -cube={} instance.cnf instance.map :::: cubes.txt \
  > /dev/null || true
"$sum" cubes.txt results
