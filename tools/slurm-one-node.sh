#!/usr/bin/env bash
# A Slurm cluster of one node on this machine, to run the Slurm examples for
# real. Needs root: it installs Debian's slurm-wlm and munge with apt-get when
# they are missing, and runs munged, slurmctld and slurmd as root. Their
# configuration, key, sockets, spool and logs live in STATE
# ($QUODREL_SLURM_STATE, default /tmp/quodrel-slurm); /etc/slurm, /etc/munge
# and a munged the machine may already run are left alone. The node offers
# max(4, cores) CPUs, so that four tasks fit on a two-core machine too.
# slurmctld listens on port $QUODREL_SLURM_PORT (default 6817), slurmd on
# the next one.
#
# Usage: slurm-one-node.sh test BUILD_DIR [GRID]
#        slurm-one-node.sh start
#        slurm-one-node.sh stop
#   test   starts the cluster, counts the GRID x GRID grid (default 10) with
#          BUILD_DIR/quodrel alone, then with examples/slurm/quodrel-mpi.sbatch
#          on 4 tasks (sbatch --wait; launched by srun, then by mpirun) and as
#          cubes with examples/slurm/submit.sh, compares the result lines,
#          checks that a job given a missing file fails, and stops the cluster
#          on every way out.
#          Exit 0 when all counts agree. Without BUILD_DIR/quodrel-mpi, the
#          distributed count is left out (with a line saying so).
#   start  starts the cluster and leaves it running; then
#          export SLURM_CONF=STATE/slurm.conf
#          makes sbatch, srun, squeue and sinfo use it.
#   stop   stops the daemons that start left running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
state=${QUODREL_SLURM_STATE:-/tmp/quodrel-slurm}
node=$(hostname -s)
usage() { sed -n '12,26p' "$0" >&2; exit 1; }

install_packages() {
  if ! command -v slurmctld > /dev/null || ! command -v slurmd > /dev/null || ! command -v munged > /dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq slurm-wlm munge
  fi
}

write_config() {
  mkdir -p "$state/spool" "$state/ctld" "$state/munge"
  chmod 700 "$state/munge"
  [ -s "$state/munge/munge.key" ] || { dd if=/dev/urandom of="$state/munge/munge.key" bs=1024 count=1 status=none; }
  chmod 600 "$state/munge/munge.key"
  local cpus memory
  cpus=$(nproc)
  [ "$cpus" -ge 4 ] || cpus=4
  memory=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 * 0.8 }' /proc/meminfo)
  # config_overrides: slurmd takes the CPUs and memory below as they are
  # rather than draining the node when the machine has fewer. No cgroups (a
  # container may not offer them): processes are tracked by their parents.
  cat > "$state/slurm.conf" << EOF
ClusterName=quodrel-one-node
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=${QUODREL_SLURM_PORT:-6817}
SlurmdPort=$(( ${QUODREL_SLURM_PORT:-6817} + 1 ))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$state/munge/munge.socket
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/slurmctld.log
SlurmdLogFile=$state/slurmd.log
PlugStackConfig=$state/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
DefMemPerCPU=1024
SlurmdParameters=config_overrides
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=one Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
  : > "$state/plugstack.conf"
}

# stop_daemon PIDFILE: ends the process that PIDFILE names, if it runs.
stop_daemon() {
  local pid
  [ -s "$1" ] || return 0
  pid=$(cat "$1")
  if kill "$pid" 2> /dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.2; done
  fi
  rm -f "$1"
}

stop() {
  stop_daemon "$state/slurmd.pid"
  stop_daemon "$state/slurmctld.pid"
  stop_daemon "$state/munge/munged.pid"
}

start() {
  install_packages
  stop
  write_config
  export SLURM_CONF=$state/slurm.conf
  munged --force --socket="$state/munge/munge.socket" --key-file="$state/munge/munge.key" \
    --pid-file="$state/munge/munged.pid" --log-file="$state/munge/munged.log" --seed-file="$state/munge/munged.seed"
  # -c: a clean start, without jobs or node states of an earlier run.
  slurmctld -c -f "$SLURM_CONF"
  slurmd -f "$SLURM_CONF" -N "$node"
  local s=""
  for _ in $(seq 60); do
    s=$(sinfo -h -n "$node" -o %T 2> /dev/null || true)
    case $s in idle* | mixed* | allocated*) echo "slurm-one-node.sh: node $node is $s (SLURM_CONF=$SLURM_CONF)"; return 0 ;; esac
    sleep 0.5
  done
  echo "slurm-one-node.sh: node $node did not come up (state \"$s\"); see $state/slurmctld.log and $state/slurmd.log" >&2
  return 1
}

# result FILE: the result line of a quodrel output.
result() { grep -E '^c (in)?complete path count ' "$1" || echo "no result line in $1"; }

run_test() {
  local build=$1 grid=$2
  build=$(cd "$build" && pwd)
  [ -x "$build/quodrel" ] || { echo "slurm-one-node.sh: $build/quodrel is missing; build it first" >&2; exit 1; }
  trap stop EXIT
  start
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quodrel-slurm-test.XXXXXX")
  "$build/tools/quodrel-encode" -grid="$grid" "$work/g" > /dev/null
  "$build/quodrel" "$work/g.cnf" "$work/g.map" > "$work/alone.out"
  local expected failed=0
  expected=$(result "$work/alone.out")
  printf '%-30s%s\n' "quodrel alone:" "$expected"

  if [ -x "$build/quodrel-mpi" ]; then
    # Open MPI refuses to start as root unless told that it is meant.
    if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
    local launch status
    for launch in srun mpirun; do
      status=0
      (cd "$work" && QUODREL_MPI=$build/quodrel-mpi QUODREL_LAUNCH=$launch QUODREL_OUTPUT=$work/$launch.out \
        sbatch --wait --ntasks=4 --mem-per-cpu=1024 --output="$work/$launch.log" \
        "$top/examples/slurm/quodrel-mpi.sbatch" g.cnf g.map > /dev/null) || status=$?
      printf '%-30s%s (job exit status %s)\n' "quodrel-mpi, $launch, 4 tasks:" "$(result "$work/$launch.out")" "$status"
      if [ "$status" -ne 0 ] || [ "$(result "$work/$launch.out")" != "$expected" ]; then
        failed=1
        sed "s/^/  $launch.log: /" "$work/$launch.log" >&2
      fi
    done
    # A run that fails (here: a file that does not exist) fails the job.
    status=0
    (cd "$work" && QUODREL_MPI=$build/quodrel-mpi QUODREL_OUTPUT=$work/missing.out \
      sbatch --wait --ntasks=4 --mem-per-cpu=1024 --output="$work/missing.log" \
      "$top/examples/slurm/quodrel-mpi.sbatch" missing.cnf g.map > /dev/null 2>&1) || status=$?
    printf '%-30s%s\n' "quodrel-mpi, missing CNF:" "job exit status $status"
    [ "$status" -ne 0 ] || failed=1
  else
    printf '%-30s%s\n' "quodrel-mpi:" "not built in $build, left out"
  fi

  local split_dir=$build/tools
  QUODREL=$build/quodrel QUODREL_SPLIT=$split_dir/quodrel-split QUODREL_SUM=$split_dir/quodrel-sum \
    "$top/examples/slurm/submit.sh" "$work/cubes" 8 "$work/g.cnf" "$work/g.map" 2> "$work/split.err" > /dev/null
  # The sum job runs after every array task; wait for it to leave the queue.
  for _ in $(seq 600); do
    [ -z "$(squeue -h -n quodrel-sum -o %i)" ] && [ -z "$(squeue -h -n quodrel-part -o %i)" ] && break
    sleep 0.5
  done
  printf '%-30s%s\n' "cubes, 8 array tasks:" "$(result "$work/cubes/total.txt")"
  [ "$(result "$work/cubes/total.txt")" = "$expected" ] || failed=1

  if [ "$failed" -eq 0 ]; then
    echo "slurm-one-node.sh: the counts agree"
    rm -rf "$work"
  else
    echo "slurm-one-node.sh: the counts differ or a job failed; its files are in $work" >&2
  fi
  return "$failed"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "slurm-one-node.sh: run it as root (it installs packages and starts the Slurm daemons)" >&2
  exit 1
fi
case ${1:-} in
  test) [ $# -ge 2 ] || usage; run_test "$2" "${3:-10}" ;;
  start) start; echo "export SLURM_CONF=$state/slurm.conf" ;;
  stop) stop ;;
  *) usage ;;
esac
