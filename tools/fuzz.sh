#!/usr/bin/env bash
# Builds and runs the in-process fuzz targets of the readers (tests/fuzz):
# libFuzzer with clang, address and undefined-behaviour sanitizers.
#
#   tools/fuzz.sh build                 build the targets into build-fuzz/
#   tools/fuzz.sh run SECONDS [TARGET]  build, then run each target (or one)
#                                       for SECONDS (FUZZ_NO_BUILD=1: no build)
#
# Targets: cnf (CNF reader), map (graph map reader), encode (quodrel-encode's
# graph readers), sat (quodrel-sat's reader), count (a whole count of a tiny
# CNF and map built from the bytes, as quodrel runs it, against a brute
# force of the counting semantics). Each run starts from the
# corpus kept in build-fuzz/corpus/TARGET, seeded from the test fixtures and
# examples, and grows it. A finding (crash, sanitizer report, timeout, memory
# beyond the limit) is written to build-fuzz/findings/TARGET/ and makes the
# script fail. The last line of each run gives its executions and rate.
# Long runs: tools/fuzz.sh run 3600 cnf (one target at a time on a shared
# machine).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=build-fuzz
CXX=${FUZZ_CXX:-clang++}
TARGETS="cnf map encode sat count"
FLAGS="-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I."

# Two compilers at a time at most (the machines have two cores).
build() {
    mkdir -p "$OUT"
    local pid
    $CXX $FLAGS tests/fuzz/fuzz_cnf.cpp io/Instance.cpp utils/Report.cpp -o "$OUT/fuzz_cnf" & pid=$!
    $CXX $FLAGS tests/fuzz/fuzz_map.cpp io/Instance.cpp io/GraphMap.cpp utils/Report.cpp -o "$OUT/fuzz_map"
    wait $pid
    $CXX $FLAGS tests/fuzz/fuzz_encode.cpp -o "$OUT/fuzz_encode" & pid=$!
    # shellcheck disable=SC2086
    $CXX $FLAGS tests/fuzz/fuzz_sat.cpp solver/*.cpp utils/*.cpp -o "$OUT/fuzz_sat" -lgmpxx -lgmp
    wait $pid
    # The count target takes the whole library but the driver's main.
    # shellcheck disable=SC2046
    $CXX $FLAGS tests/fuzz/fuzz_count.cpp $(ls utils/*.cpp solver/*.cpp preprocessor/*.cpp io/*.cpp graph/*.cpp \
        frontier/*.cpp recognize/*.cpp search/*.cpp) app/EngineChoice.cpp -o "$OUT/fuzz_count" -lgmpxx -lgmp -lpthread
}

seed() {
    local target=$1 dir=$OUT/corpus/$1
    mkdir -p "$dir"
    case $target in
        cnf|sat) cp -n examples/*.cnf tests/data/bad/*.cnf tests/data/safety/*.cnf tests/data/readers/*.cnf "$dir"/ 2>/dev/null || true ;;
        map)
            for f in examples/*.map tests/data/bad/*.map tests/data/safety/*.map tests/data/readers/*.map; do
                # first byte: 12 variables in plain mode, or in all-pairs mode for the all-pairs maps
                local b='\x0c'
                case $f in *allpairs*) b='\x2c' ;; esac
                [ -e "$dir/$(basename "$f")" ] || { printf "$b"; cat "$f"; } > "$dir/$(basename "$f")"
            done ;;
        count) [ -e "$dir/empty" ] || printf '\x00\x01\x02\x00\x01\x01\x02' > "$dir/empty" ;;
        encode)
            for f in examples/*.txt examples/*.gr examples/*.col; do
                [ -e "$dir/$(basename "$f")" ] || { printf '\x00'; cat "$f"; } > "$dir/$(basename "$f")"
            done ;;
    esac
}

run() {
    local seconds=$1 only=${2:-} failed=0
    [ "${FUZZ_NO_BUILD:-}" = 1 ] || build
    for t in $TARGETS; do
        [ -n "$only" ] && [ "$only" != "$t" ] && continue
        seed "$t"
        mkdir -p "$OUT/findings/$t"
        echo "== fuzz $t for ${seconds}s"
        if ! "$OUT/fuzz_$t" "$OUT/corpus/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len=4096 -print_final_stats=1 -artifact_prefix="$OUT/findings/$t/" \
            > "$OUT/fuzz_$t.log" 2>&1; then
            failed=1
            tail -40 "$OUT/fuzz_$t.log"
        fi
        grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$OUT/fuzz_$t.log" | tr '\n' ' '
        echo
    done
    return $failed
}

case ${1:-} in
    build) build ;;
    run) run "${2:?seconds}" "${3:-}" ;;
    *) echo "usage: $0 build | run SECONDS [cnf|map|encode|sat|count]" >&2; exit 2 ;;
esac
