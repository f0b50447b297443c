#!/usr/bin/env bash
# Draws a fixed report twice as one chart, then checks the SVG: well-formed
# XML, 28 bars per report, and (where Chromium is installed) a rendering of
# sensible size.
set -euo pipefail
chart=$1
report=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$chart" -o "$work/chart.svg" "$report=first" "$report=second"

if command -v xmllint >/dev/null; then
  xmllint --noout "$work/chart.svg"
else
  python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$work/chart.svg"
fi

bars=$(grep -o 'class="bar[" ]' "$work/chart.svg" | wc -l)
if [ "$bars" -ne 56 ]; then
  echo "expected 56 bars (28 per report), found $bars"
  exit 1
fi

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: rendering step (Chromium is not installed)"
  exit 0
fi
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --disable-dev-shm-usage --user-data-dir="$work/profile"
       --window-size=1000,1200 --screenshot="$work/chart.png")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
timeout 60 "$browser" "${flags[@]}" "file://$work/chart.svg" >/dev/null 2>&1 || true
if [ ! -s "$work/chart.png" ]; then
  echo "Chromium produced no screenshot"
  exit 1
fi
size=$(stat -c %s "$work/chart.png")
if [ "$size" -lt 10000 ]; then
  echo "screenshot of $size bytes: the chart did not render"
  exit 1
fi
echo "rendered: $size bytes"
