#!/usr/bin/env bash
# One shard of a kestral-accuracy map or float run per task of a Slurm job
# array. Submit with as many tasks as shards, then merge once all are done:
#
#   job=$(sbatch --parsable --array=0-63 tools/accuracy/slurm-float.sh \
#         build-release/bin/kestral-accuracy parts --exhaustive=float --only SIN,COS,TAN,SINCOS)
#   sbatch --dependency=afterok:$job --wrap \
#     "build-release/bin/kestral-accuracy --merge parts/part-*.part --csv accuracy-float.csv"
#
# TOOL and DIR are paths every node sees (a shared file system). The shard
# count is the array's size; each task scores its shard with one thread and
# writes DIR/part-I.part under a temporary name, renamed when complete; its
# log gets a progress line at each tenth of the shard.
#SBATCH --job-name=kestral-accuracy
#SBATCH --cpus-per-task=1
#SBATCH --output=kestral-accuracy-%A_%a.log
set -euo pipefail
if (($# < 2)); then
  echo "usage: sbatch --array=0-(N-1) $0 TOOL DIR [kestral-accuracy options...]" >&2
  exit 2
fi
tool=$1 dir=$2
shift 2
: "${SLURM_ARRAY_TASK_ID:?submit with sbatch --array}"
count=${SLURM_ARRAY_TASK_COUNT:-$((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1))}
mkdir -p "$dir"
exec "$tool" "$@" --threads 1 --progress=lines --shard="$SLURM_ARRAY_TASK_ID/$count" --csv "$dir/part-$SLURM_ARRAY_TASK_ID.part"
