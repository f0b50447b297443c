#!/usr/bin/env bash
# The Slurm job-array script on a one-node cluster started for the check:
#   check_slurm.sh TOOL DIR
# Needs root and Debian's slurm-wlm and munge. Starts munged, slurmctld and
# slurmd with a configuration of its own under DIR (two CPUs, this host),
# submits slurm-float.sh as a 4-task array on a float range, merges the
# parts and compares them with a single run; stops the daemons it started.
# Not a CI step: it needs root and changes nothing outside DIR but the
# daemons' run time.
set -euo pipefail
tool=$(realpath "$1") dir=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir"/{state,spool,run,munge,work}
dir=$(realpath "$dir")
host=$(hostname -s)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# munge with a key and socket of its own.
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge/munge.key"
munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/seed"
pids+=("$(cat "$dir/munge/munged.pid")")

cat >"$dir/slurm.conf" <<CONF
ClusterName=check
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmctldPort=16817
SlurmdPort=16818
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host CPUs=2 State=UNKNOWN
PartitionName=check Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$dir/slurm.conf
slurmctld -D -i >"$dir/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D >"$dir/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -Eq '^idle' && break
  sleep 1
done
sinfo -h -o %T | grep -Eq '^idle' || {
  echo "the node did not come up" >&2
  sinfo >&2 || true
  tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 || true
  exit 1
}

range=(--exhaustive=float --float-range=3f7ff000:3f801000 --only SIN,SINCOS)
cd "$dir/work"
job=$(sbatch --parsable --array=0-3 "$here/slurm-float.sh" "$tool" "$dir/work/parts" "${range[@]}")
for _ in $(seq 300); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 1
done
"$tool" --merge parts/part-*.part --csv merged.csv >/dev/null
"$tool" "${range[@]}" --csv single.csv >/dev/null
cmp single.csv merged.csv
echo "slurm: 4 array tasks merged equal the single run ($(ls parts | wc -l) parts)"
