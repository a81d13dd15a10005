#!/usr/bin/env bash
# Runs one part of a split count and passes its output through. Fails (exit
# status 3) unless the run printed "c complete path count N": quodrel ends an
# interrupted count with status 0 and "c incomplete path count", and GNU
# parallel's --resume-failed only redoes jobs that failed.
#
# Usage: count-part.sh QUODREL [quodrel options] CNF MAP
set -u
out=$(mktemp "${TMPDIR:-/tmp}/quodrel-part.XXXXXX") || exit 2
trap 'rm -f "$out"' EXIT
"$@" | tee "$out"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
grep -q '^c complete path count ' "$out" || exit 3
