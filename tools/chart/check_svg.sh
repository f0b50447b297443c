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

status=0
"$(dirname "$0")/render_svg.sh" "$work/chart.svg" "$work/chart.png" 1000,1200 || status=$?
[ "$status" -eq 2 ] && exit 0
exit "$status"
