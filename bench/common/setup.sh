# shellcheck shell=bash
# The arguments every bench/<folder>/run.sh takes, and the steps they share:
# building the programs a script needs and checking that its peers exist.
#
#   bench/<folder>/run.sh BUILD_DIR [--seed=N] [--runs=R] [--timeout=S]
#                         [--only=REGEX] [--quick] [--no-build] [the script's own options]
#
# BUILD_DIR comes first, always: the build folder whose programs are timed.
# The script builds the targets it needs there (a folder that does not exist
# yet is configured first, as a Release build without the tests); a build of
# another type is used, with a warning, since its times mean little. Options
# are written --name=VALUE; --seed picks the random graphs, --runs the runs
# per program and row (the median is shown), --timeout the wall seconds after
# which a run is shown as "timeout", --only the rows whose name matches the
# extended regex, and --quick one run of a few small rows (the script's
# QUICK_ONLY) with a timeout of 60 seconds, to check that the script works. --no-build times the
# programs as they are in BUILD_DIR, without building them first.
#
# A script sets ROOT, its defaults (SEED, RUNS, TIMEOUT, ONLY), QUICK_ONLY,
# in USES the shared options it has when not all of them ("timeout only": the
# others are refused), in OWN_OPTIONS the names of the options of its own ("jobs parts"): the
# option --jobs=4 sets JOBS=4, a bare --graph sets GRAPH=1. Then it sources
# this file and calls bench_args "$@". Arguments after BUILD_DIR that do not
# start with "--" are refused, unless the script sets TAKES_REST=1: then they
# are in REST.

BENCH_NAME="bench/$(basename "$(dirname "$0")")/$(basename "$0")"

# The usage of the calling script, from the "#   bench/" lines of its header.
bench_usage() {
  echo "usage:" >&2
  awk '/^#   bench\// { on = 1 } on && !/^#   / { exit } on { print "  " substr($0, 5) }' "$0" >&2
  exit 2
}

bench_args() {
  if [[ $# -eq 0 || "$1" == -* ]]; then
    echo "$BENCH_NAME: the build folder comes first" >&2
    bench_usage
  fi
  if [[ "$1" =~ ^[0-9]+$ && ! -d "$1" ]]; then
    echo "$BENCH_NAME: '$1' is not a build folder; the build folder comes first and the rest are options" \
      "(--seed=N --runs=R --timeout=S --only=REGEX)" >&2
    bench_usage
  fi
  BUILD=$(mkdir -p "$1" && cd "$1" && pwd) || exit 1
  shift
  QUICK=0 NO_BUILD=0
  REST=()
  local onlyGiven=0 timeoutGiven=0 arg name value own o
  for arg in "$@"; do
    case $arg in
      --help | -h) bench_usage ;;
      --*=*) name=${arg%%=*} value=${arg#*=} ;;
      --*) name=$arg value="" ;;
      *)
        if [[ ${TAKES_REST:-0} != 1 ]]; then
          echo "$BENCH_NAME: unexpected argument '$arg' (the options are written --name=VALUE)" >&2
          bench_usage
        fi
        REST+=("$arg")
        continue ;;
    esac
    name=${name#--}
    case $name in
      seed | runs | timeout | only)
        if [[ " ${USES:-seed runs timeout only} " != *" $name "* ]]; then
          echo "$BENCH_NAME: --$name does not apply here" >&2
          bench_usage
        fi
        [[ -n "$value" ]] || { echo "$BENCH_NAME: --$name needs a value: --$name=..." >&2; exit 2; }
        [[ "$name" == only ]] && onlyGiven=1
        [[ "$name" == timeout ]] && timeoutGiven=1 ;;
      quick | no-build) value=1 ;;
      *)
        own=0
        for o in ${OWN_OPTIONS:-}; do [[ "$o" == "$name" ]] && own=1; done
        if [[ $own == 0 ]]; then
          echo "$BENCH_NAME: unknown option --$name" >&2
          bench_usage
        fi
        [[ "$arg" == *=* ]] || value=1 ;;
    esac
    name=${name^^}
    printf -v "${name//-/_}" '%s' "$value"
  done
  # The caller reads RUNS, ONLY and TIMEOUT.
  # shellcheck disable=SC2034
  if [[ $QUICK == 1 ]]; then
    RUNS=1
    [[ $onlyGiven == 1 ]] || ONLY=${QUICK_ONLY:-.}
    [[ $timeoutGiven == 1 ]] || TIMEOUT=60
  fi
  return 0
}

# Builds the named targets in BUILD (configuring it first when it is new).
bench_build() {
  if [[ $NO_BUILD == 1 ]]; then
    local t
    for t in "$@"; do
      [[ -x "$BUILD/$t" || -x "$BUILD/tools/$t" || -x "$BUILD/bench/$t" ]] && continue
      echo "$BENCH_NAME: $t is not built in $BUILD (run without --no-build)" >&2
      exit 1
    done
    return 0
  fi
  if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUODREL_TESTS=OFF > /dev/null || exit 1
  fi
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
  case $type in
    Release | RelWithDebInfo) ;;
    *) echo "$BENCH_NAME: warning: $BUILD is a '$type' build; its times mean little" >&2 ;;
  esac
  cmake --build "$BUILD" -j4 --target "$@" > /dev/null || { echo "$BENCH_NAME: the build failed" >&2; exit 1; }
}

# Stops with a clear message when a program the script needs is missing:
# bench_need PROGRAM DEBIAN-PACKAGE.
bench_need() {
  command -v "$1" > /dev/null && return 0
  echo "$BENCH_NAME: $1 is not installed (Debian: apt-get install -y $2)" >&2
  exit 1
}
