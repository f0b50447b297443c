#!/usr/bin/env bash
# Runs kestral-accuracy's map or float run in SHARDS shards under GNU
# parallel and merges them into OUT (the CSV); the page's sections go to
# standard output.
#
#   tools/accuracy/run-parallel.sh TOOL SHARDS OUT [kestral-accuracy options...]
#
# e.g. every float of the trigonometric family on 12 cores:
#   PARALLEL_OPTS="-j 12" tools/accuracy/run-parallel.sh build-release/bin/kestral-accuracy 48 \
#     doc/accuracy-float.csv --exhaustive=float --only SIN,COS,TAN,SINCOS > float.md
# and over several hosts that share the working directory (the same path on
# every host, TOOL installed or built there too):
#   PARALLEL_OPTS="--sshlogin 16/host1,16/host2 --workdir $PWD" tools/accuracy/run-parallel.sh ...
#
# Each shard runs one worker thread and writes its partial file under a
# temporary name, renamed when complete; a line on standard error says so
# as each shard finishes (for a log, where no bar is drawn). A failed shard
# stops the run (--halt now,fail=1) and the merge then refuses the
# incomplete set.
set -euo pipefail
me=run-parallel.sh
usage="usage: $me TOOL SHARDS OUT [kestral-accuracy options...]"
refuse() {
  printf '%s: %s\n%s\n' "$me" "$1" "$usage" >&2
  exit 2
}
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  echo "$usage"
  exit 0
fi
(($# >= 3)) || refuse "TOOL, SHARDS and OUT are needed"
tool=$1 shards=$2 out=$3
shift 3
[[ $shards =~ ^[0-9]+$ ]] && ((10#$shards >= 1)) ||
  refuse "SHARDS is the number of parts to split the run into, 1 or more, not '$shards'"
shards=$((10#$shards))
[ -x "$tool" ] || command -v "$tool" >/dev/null || refuse "TOOL '$tool' is not a program"
[ -d "$(dirname "$out")" ] || refuse "OUT's directory '$(dirname "$out")' does not exist"
command -v parallel >/dev/null || { echo "$me: GNU parallel is not installed" >&2; exit 2; }
parts=$(mktemp -d "$(dirname "$out")/.parts.XXXXXX")
trap 'rm -rf "$parts"' EXIT
# shellcheck disable=SC2086  # PARALLEL_OPTS is a list of options
parallel --halt now,fail=1 ${PARALLEL_OPTS:-} "$tool" "$@" --threads 1 --quiet \
  --shard={}/"$shards" --csv "$parts"/part-{}.part \
  '&&' echo "$me: shard {}/$shards done" '>&2' ::: $(seq 0 $((shards - 1)))
"$tool" --merge "$parts"/part-*.part --csv "$out"
