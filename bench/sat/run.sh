#!/usr/bin/env bash
# Times quodrel-sat against picosat and cadical on random 3-SAT, pigeon-hole
# and graph-colouring instances (bench/sat/run.py, which describes the table):
# builds quodrel-sat in BUILD_DIR, then runs run.py on it. A peer that is not
# installed is left out of the table with a message (Debian: apt-get install
# -y picosat cadical).
#
#   bench/sat/run.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S] [--only=REGEX] [--quick]
#                    [--no-build] [--big]
#
# BUILD_DIR is the build folder (bench/common/setup.sh); --seed (default 1)
# picks the random instances; --runs (default 3) runs per solver and
# instance; --timeout (default 120) wall seconds per run; --only restricts the
# rows by name; --quick runs the two random 3-SAT rows of 200 variables and
# pigeon-hole 8 once; --big adds pigeon-hole 9.
# This is a benchmark, not a test: it never fails on timing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SEED=1 RUNS=3 TIMEOUT=120 ONLY=.
QUICK_ONLY='^(uf200-|php8$)'
BIG=0
OWN_OPTIONS="big"
# shellcheck source=bench/common/setup.sh
source "$ROOT/bench/common/setup.sh"
bench_args "$@"
bench_need python3 python3
bench_build quodrel-sat
big=()
[[ $BIG == 1 ]] && big=(--big)
exec python3 "$ROOT/bench/sat/run.py" "$BUILD" --seed="$SEED" --runs="$RUNS" --timeout="$TIMEOUT" --only="$ONLY" \
  "${big[@]}"
