#!/usr/bin/env bash
# Slurm job array: one cube per array task. Submit with submit.sh, or by hand:
#   sbatch --array=1-$(wc -l < work/cubes.txt) count-array.sbatch work/cubes.txt g.cnf g.map
# and redo the parts that quodrel-sum names ("c o redo: 3,7") with --array=3,7.
#SBATCH --job-name=quodrel-part
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=quodrel-part-%A_%a.log
# Slurm runs a copy of this script, so the task script is found through the
# folder sbatch was called from.
exec "${QUODREL_TASK:-${SLURM_SUBMIT_DIR:-.}/count-task.sh}" "$SLURM_ARRAY_TASK_ID" "$@"
