#!/usr/bin/env bash
# One count spread over the tasks of one Slurm allocation: quodrel-mpi runs a
# rank on every task and the ranks share the frontier levels. Submit from the
# top folder of the checkout (or set QUODREL_MPI), on one node or several:
#   sbatch --ntasks=4 examples/slurm/quodrel-mpi.sbatch g10.cnf g10.map
#   sbatch --nodes=4 --ntasks=64 --mem-per-cpu=4G examples/slurm/quodrel-mpi.sbatch g.cnf g.map
# (--ntasks is the number of ranks, 4 unless given; each rank is one thread,
# so give one task per core.)
#
# Usage: sbatch [sbatch options] quodrel-mpi.sbatch [quodrel options] CNF MAP
#
# The count's output (rank 0 prints it) goes to $QUODREL_OUTPUT, by default
# quodrel-mpi-JOBID.out in the folder sbatch was called from; the messages of
# the launcher and rank 0's standard error go to Slurm's log, quodrel-mpi-JOBID.log
# (sbatch --output changes it). -mem-lim=MB is per rank; without it, the
# script gives each rank the memory Slurm gives each task (--mem-per-cpu
# times --cpus-per-task, or --mem shared by the tasks of a node), so that the
# frontier's tables keep within it.
#
# Exit status: the launcher's when it failed (bad input, or a rank failed or
# was killed), 3 when the count ended incomplete (-cpu-lim), 0 otherwise.
# scancel and the time limit end the job itself (CANCELLED, TIMEOUT): the
# ranks get SIGTERM, and rank 0 still writes the paths counted so far to the
# output as "c incomplete path count N".
#
# QUODREL_LAUNCH: srun (the default: Slurm starts the ranks, srun --mpi=pmix)
# or mpirun (Open MPI's mpirun takes the nodes and tasks from the
# allocation; for a Slurm without PMIx). quodrel-mpi: $QUODREL_MPI, or
# build/quodrel-mpi in the folder sbatch was called from, or on the PATH; it
# must be on a file system the nodes share.
#SBATCH --job-name=quodrel-mpi
#SBATCH --ntasks=4
#SBATCH --output=quodrel-mpi-%j.log
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sbatch [sbatch options] quodrel-mpi.sbatch [quodrel options] CNF MAP" >&2
  exit 1
fi
submit=${SLURM_SUBMIT_DIR:-.}
program=${QUODREL_MPI:-}
if [ -z "$program" ]; then
  if [ -x "$submit/build/quodrel-mpi" ]; then
    program=$submit/build/quodrel-mpi
  elif command -v quodrel-mpi > /dev/null; then
    program=$(command -v quodrel-mpi)
  else
    echo "quodrel-mpi.sbatch: cannot find quodrel-mpi (looked in $submit/build and on the PATH);" \
      "build it (cmake --build build) or set QUODREL_MPI" >&2
    exit 1
  fi
fi
output=${QUODREL_OUTPUT:-$submit/quodrel-mpi-${SLURM_JOB_ID:-local}.out}

# Each rank sizes its tables from -mem-lim, or else from the whole node's
# memory, which the other ranks on the node share: without -mem-lim a rank
# would plan for memory Slurm does not give it.
options=("$@")
given=""
for o in "$@"; do case $o in -mem-lim=*) given=yes ;; esac; done
if [ -z "$given" ]; then
  per_rank=""
  if [ -n "${SLURM_MEM_PER_CPU:-}" ]; then
    per_rank=$((SLURM_MEM_PER_CPU * ${SLURM_CPUS_PER_TASK:-1}))
  elif [ -n "${SLURM_MEM_PER_NODE:-}" ] && [ -n "${SLURM_TASKS_PER_NODE:-}" ]; then
    # SLURM_TASKS_PER_NODE reads like "8(x3),4": the most tasks on one node.
    most=$(echo "$SLURM_TASKS_PER_NODE" | tr ',' '\n' | sed 's/(.*//' | sort -n | tail -1)
    [ "${most:-0}" -gt 0 ] && per_rank=$((SLURM_MEM_PER_NODE / most))
  fi
  if [ -n "$per_rank" ] && [ "$per_rank" -gt 0 ]; then
    options=("-mem-lim=$per_rank" "$@")
    echo "quodrel-mpi.sbatch: -mem-lim=$per_rank per rank (the memory Slurm gives each task)" >&2
  fi
fi

case ${QUODREL_LAUNCH:-srun} in
  # --kill-on-bad-exit: a rank that fails ends the others at once instead of
  # leaving them waiting for it.
  srun) srun --mpi=pmix --kill-on-bad-exit=1 "$program" "${options[@]}" > "$output" ;;
  mpirun) mpirun "$program" "${options[@]}" > "$output" ;;
  *) echo "quodrel-mpi.sbatch: QUODREL_LAUNCH is srun or mpirun, not \"$QUODREL_LAUNCH\"" >&2; exit 1 ;;
esac
status=$?
echo "quodrel-mpi.sbatch: $(grep -E '^c (in)?complete path count ' "$output" || echo "no result") (exit status $status, output in $output)" >&2
[ "$status" -eq 0 ] || exit "$status"
grep -q '^c complete path count ' "$output" || exit 3
