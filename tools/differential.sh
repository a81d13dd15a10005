#!/bin/sh
# Runs the side-clause differential test (random graphs, random side clauses,
# every option set, against a brute force) for as many cases as asked.
#   tools/differential.sh BUILD_DIR [CASES] [FIRST_SEED]
# Prints the figures; a failure names the seed that reproduces it
# (QUODREL_DIFF_CASES=1 QUODREL_DIFF_SEED=S).
set -eu
build=${1:?usage: $0 BUILD_DIR [CASES] [FIRST_SEED]}
cases=${2:-20000}
seed=${3:-1}
start=$(date +%s)
QUODREL_DIFF_CASES=$cases QUODREL_DIFF_SEED=$seed \
  "$build/tests/quodrel_tests" --gtest_filter='SideClauseDifferential.*' --gtest_brief=1 || status=$?
echo "elapsed: $(( $(date +%s) - start )) s"
exit ${status:-0}
