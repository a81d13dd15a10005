#!/usr/bin/env bash
# Slurm job array: one cube per array task. Submit with submit.sh (from any
# folder), or by hand:
#   sbatch --array=1-$(wc -l < work/cubes.txt) --output=work/logs/part-%A_%a.log \
#     --export=ALL,QUODREL_TASK=$PWD/examples/slurm/count-task.sh examples/slurm/count-array.sbatch work/cubes.txt g.cnf g.map
# and redo the parts that quodrel-sum names ("c o redo: 3,7") with --array=3,7.
#SBATCH --job-name=quodrel-part
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
# Slurm runs a copy of this script, so the task script is named by
# QUODREL_TASK (submit.sh sets it), or found in the folder sbatch was called
# from.
exec "${QUODREL_TASK:-${SLURM_SUBMIT_DIR:-.}/count-task.sh}" "$SLURM_ARRAY_TASK_ID" "$@"
