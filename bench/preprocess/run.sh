#!/usr/bin/env bash
# Times the preprocessor (bench-preprocess, bench/preprocess/bench-preprocess.cpp)
# on generated instances of thousands of variables: random 3-CNF tied to a
# random graph and a simple-path encoding of square grids with sequential
# counters. One row per instance: variables, clauses and graph variables
# before and after Simplify, the variables it freed, the learnt clauses it
# kept, whether it found the formula unsatisfiable, and the median CPU
# seconds of Simplify over the runs.
#
#   bench/preprocess/run.sh BUILD_DIR [--seed=N] [--runs=R] [--quick] [--no-build]
#                           [--scale=K] [--verbose] [CNF MAP]...
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random formulas; --runs (default 3) runs of Simplify per
# instance; --quick makes one; --scale=K multiplies the sizes; --verbose shows
# the preprocessor's own log. Each CNF MAP pair given (for instance written by
# quodrel-encode) is measured too, after the generated ones.
# This is a benchmark, not a test: it never fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=3 TIMEOUT=0 ONLY=.
USES="seed runs"
SCALE=1 VERBOSE=0
OWN_OPTIONS="scale verbose"
TAKES_REST=1
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_build bench-preprocess
args=(-seed="$SEED" -runs="$RUNS" -scale="$SCALE")
[[ $VERBOSE == 1 ]] && args+=(-verbose)
exec "$BUILD/bench/bench-preprocess" "${args[@]}" "${REST[@]}"
