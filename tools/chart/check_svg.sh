#!/usr/bin/env bash
# Draws a fixed report twice as one chart, then checks the SVG: well-formed
# XML, 28 bars per report, and (where Chromium is installed) a rendering of
# sensible size. Given a result file with repetitions as well, draws it
# beside the report and checks that chart the same way, with its whiskers.
#   check_svg.sh CHART REPORT.DAT [RESULT.json]
set -euo pipefail
chart=$1
report=$2
result=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

well_formed() {
  if command -v xmllint >/dev/null; then
    xmllint --noout "$1"
  else
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$1"
  fi
}
count() { grep -o "$1" "$2" | wc -l; }

"$chart" -o "$work/chart.svg" "$report=first" "$report=second"
well_formed "$work/chart.svg"
bars=$(count 'class="bar[" ]' "$work/chart.svg")
if [ "$bars" -ne 56 ]; then
  echo "expected 56 bars (28 per report), found $bars"
  exit 1
fi
charts=(chart)

if [ -n "$result" ]; then
  "$chart" -o "$work/whiskers.svg" "$report=report" "$result=repeated"
  well_formed "$work/whiskers.svg"
  rows=$(grep -c '"label":' "$result")
  bars=$(count 'class="bar[" ]' "$work/whiskers.svg")
  whiskers=$(count 'class="whisker"' "$work/whiskers.svg")
  if [ "$bars" -ne $((28 + rows)) ] || [ "$whiskers" -lt 1 ]; then
    echo "expected $((28 + rows)) bars and whiskers, found $bars bars and $whiskers whiskers"
    exit 1
  fi
  charts+=(whiskers)
fi

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: rendering step (Chromium is not installed)"
  exit 0
fi
for name in "${charts[@]}"; do
  flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --disable-dev-shm-usage --user-data-dir="$work/profile"
         --window-size=1000,1200 --screenshot="$work/$name.png")
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  timeout 60 "$browser" "${flags[@]}" "file://$work/$name.svg" >/dev/null 2>&1 || true
  if [ ! -s "$work/$name.png" ]; then
    echo "Chromium produced no screenshot of $name.svg"
    exit 1
  fi
  size=$(stat -c %s "$work/$name.png")
  if [ "$size" -lt 10000 ]; then
    echo "screenshot of $name.svg of $size bytes: the chart did not render"
    exit 1
  fi
  echo "rendered $name.svg: $size bytes"
done
