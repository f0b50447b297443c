#!/usr/bin/env bash
# Draws the changes of OTHER against BASE with velkorin-compare --chart, then
# checks the SVG as velkorin-chart's own is checked: well-formed XML, one bar
# per row, a whisker for each interval, the hatch defined where a row is
# unstable, and (where Chromium is installed) a rendering of sensible size.
#   check_chart.sh VELKORIN-COMPARE BASE.json OTHER.json
set -euo pipefail
compare=$1
base=$2
other=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

well_formed=$(dirname "$0")/../chart/well_formed.sh
count() { grep -o "$1" "$2" | wc -l; }

"$compare" --format=json --chart="$work/changes.svg" "$base=base" "$other=other" >"$work/changes.json"
"$well_formed" "$work/changes.svg"
rows=$(grep -c '"unstable_base"' "$work/changes.json")
intervals=$(python3 -c 'import json, sys
doc = json.load(open(sys.argv[1]))
print(sum(r["ratio"]["interval"] is not None for c in doc["comparisons"] for r in c["rows"]))' "$work/changes.json")
bars=$(count 'class="bar[" ]' "$work/changes.svg")
whiskers=$(count 'class="whisker"' "$work/changes.svg")
if [ "$bars" -ne "$rows" ] || [ "$whiskers" -ne "$intervals" ]; then
  echo "expected $rows bars and $intervals whiskers, found $bars bars and $whiskers whiskers"
  exit 1
fi
unstable=$(count 'class="bar[a-z ]*unstable' "$work/changes.svg")
if [ "$unstable" -gt 0 ] && ! grep -q '<pattern id="hatch-0"' "$work/changes.svg"; then
  echo "$unstable unstable bars but no hatch defined"
  exit 1
fi
echo "chart: $bars bars, $whiskers whiskers, $unstable hatched"

status=0
"$(dirname "$0")/../chart/render_svg.sh" "$work/changes.svg" "$work/changes.png" 1000,700 || status=$?
[ "$status" -eq 2 ] && exit 0
exit "$status"
