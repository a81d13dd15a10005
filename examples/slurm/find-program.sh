# Sourced by the Slurm scripts. Defines
#   find_program NAME VAR WHO: $VAR if set, else NAME beside the sourcing
#     script, in this checkout's build folder (build/, build/tools/), or on the
#     PATH; otherwise says on stderr (as WHO) which program is missing and fails;
#   instance_hash CNF MAP MODE: the fingerprint of an instance that a work
#     folder records in instance.sha256.
find_program() {
  local name=$1 var=$2 who=$3 dir
  local base
  base=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if [ -n "${!var:-}" ]; then echo "${!var}"; return; fi
  for dir in "$base" "$base/../../build" "$base/../../build/tools"; do
    if [ -x "$dir/$name" ]; then (cd "$dir" && echo "$PWD/$name"); return; fi
  done
  if command -v "$name" > /dev/null; then command -v "$name"; return; fi
  echo "$who: cannot find $name (looked beside $base, in $base/../../build and on the PATH);" \
    "build it (cmake --build build) or set $var" >&2
  return 1
}

instance_hash() {
  { sha256sum < "$1"; sha256sum < "$2"; echo "$3"; } | sha256sum | cut -d' ' -f1
}
