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
# Exit status: 0 when the total is complete, 2 when parts are still missing.
#
# The programs: QUODREL, QUODREL_SPLIT, QUODREL_SUM (default: quodrel,
# quodrel-split, quodrel-sum on the PATH).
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
quodrel=${QUODREL:-quodrel}

mkdir -p "$work/results"
# The instance and the part script go into WORKDIR under fixed names, so that
# the jobs name them by relative paths that --basefile recreates remotely.
cp "$cnf" "$work/instance.cnf"
cp "$map" "$work/instance.map"
cp "$here/count-part.sh" "$work/count-part.sh"
cd "$work"
if [ ! -s cubes.txt ]; then
  "${QUODREL_SPLIT:-quodrel-split}" -parts="$parts" "${allpairs[@]}" instance.cnf instance.map cubes.txt.new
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
"${QUODREL_SUM:-quodrel-sum}" cubes.txt results
