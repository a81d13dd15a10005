#!/usr/bin/env bash
# One count spread over the tasks of one Slurm allocation: quodrel-mpi runs a
# rank on every task and the ranks share the frontier levels. Submit from the
# top folder of the checkout (or set QUODREL_MPI), on one node or several:
#   sbatch --ntasks=4 examples/slurm/quodrel-mpi.sbatch g10.cnf g10.map
#   sbatch --nodes=4 --ntasks-per-node=8 --mem-per-cpu=4G examples/slurm/quodrel-mpi.sbatch -mem-lim=3500 g.cnf g.map
#
# Usage: sbatch [sbatch options] quodrel-mpi.sbatch [quodrel options] CNF MAP
#
# The count's output (rank 0 prints it) goes to $QUODREL_OUTPUT, by default
# quodrel-mpi-JOBID.out in the folder sbatch was called from; the messages of
# the launcher and of the ranks go to Slurm's log, quodrel-mpi-JOBID.log
# (sbatch --output changes it). -mem-lim=MB is per rank: keep it below the
# memory Slurm gives each task (--mem-per-cpu). Exit status: the launcher's
# when it failed (a rank failed or was killed), 3 when the run ended without
# a complete count (interrupted: scancel, or the time limit), 0 otherwise.
#
# QUODREL_LAUNCH: srun (the default: Slurm starts the ranks, srun --mpi=pmix)
# or mpirun (Open MPI's mpirun takes the nodes and tasks from the
# allocation; for a Slurm without PMIx). quodrel-mpi: $QUODREL_MPI, or
# build/quodrel-mpi in the folder sbatch was called from, or on the PATH; it
# must be on a file system the nodes share.
#SBATCH --job-name=quodrel-mpi
#SBATCH --ntasks=4
#SBATCH --mem-per-cpu=2G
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

case ${QUODREL_LAUNCH:-srun} in
  # --kill-on-bad-exit: a rank that fails ends the others at once instead of
  # leaving them waiting for it.
  srun) srun --mpi=pmix --kill-on-bad-exit=1 "$program" "$@" > "$output" ;;
  mpirun) mpirun "$program" "$@" > "$output" ;;
  *) echo "quodrel-mpi.sbatch: QUODREL_LAUNCH is srun or mpirun, not \"$QUODREL_LAUNCH\"" >&2; exit 1 ;;
esac
status=$?
echo "quodrel-mpi.sbatch: $(grep -E '^c (in)?complete path count ' "$output" || echo "no result") (exit status $status, output in $output)" >&2
[ "$status" -eq 0 ] || exit "$status"
grep -q '^c complete path count ' "$output" || exit 3
