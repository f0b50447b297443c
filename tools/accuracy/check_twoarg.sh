#!/usr/bin/env bash
# The two-argument maps from a few draws per key: a CSV line per key of
# every series, the section's five functions, and every picture well-formed
# XML and listed in the index.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" --two-argument --binade-count 8 --threads 2 --quiet --csv "$work/two.csv" --svg "$work/svg" >"$work/two.md"

head -1 "$work/two.csv" | grep -qx 'function,path,major,minor,count,measure,max,max_ext,nonfinite,worst_arguments'
for f in ArcTangent FMOD HYPOT LDEXP POLY; do
  grep -q "^### $f\$" "$work/two.md" || { echo "no section for $f"; exit 1; }
  grep -q "^\"$f\"," "$work/two.csv" || { echo "no CSV line for $f"; exit 1; }
done
# POLY's figure is the ratio to the bound, the others' ulps.
grep '^"POLY",' "$work/two.csv" | grep -qv ',horner-ratio,' && { echo "POLY not scored as a ratio"; exit 1; }
grep '^"HYPOT",' "$work/two.csv" | grep -qv ',ulp,' && { echo "HYPOT not scored in ulps"; exit 1; }
"$(dirname "$0")"/../chart/well_formed.sh "$work"/svg/*.svg
for svg in "$work"/svg/*.svg; do
  grep -q "($(basename "$svg"))" "$work/svg/README.md" || { echo "$(basename "$svg") not in the index"; exit 1; }
done
