#!/bin/sh
# One bounded libFuzzer run, as CTest calls it:
#   fuzz_one.sh BINARY SEED_CORPUS SECONDS SEED MAX_LEN ARTIFACT_DIR [DICTIONARY]
# The committed corpus is only read; what the run finds goes to a fresh
# temporary corpus, removed afterwards. A crashing input is kept in
# ARTIFACT_DIR, beside the run's log. Prints the final figures of a clean
# run, the whole log of a failed one. The exit code is libFuzzer's: non-zero
# on any crash, abort, sanitizer report or timeout.
set -eu
binary=$1 seeds=$2 seconds=$3 seed=$4 max_len=$5 artifacts=$6
dictionary=${7:+-dict=$7}
work=$(mktemp -d "${TMPDIR:-/tmp}/velkorin-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
log="$artifacts/$(basename "$binary").log"
status=0
"$binary" -seed="$seed" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$(basename "$binary")-" \
  $dictionary "$work" "$seeds" >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  grep -E 'INFO: Seed|DONE|^stat::' "$log"
else
  cat "$log"
fi
exit "$status"
