#!/usr/bin/env bash
# Renders an SVG with headless Chromium and checks that the screenshot has a
# sensible size: render_svg.sh SVG PNG WIDTH,HEIGHT [MIN_BYTES].
# Exit status 0: rendered; 1: failed; 2: Chromium is not installed.
set -euo pipefail
svg=$1
png=$2
size=$3
min=${4:-10000}

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: rendering step (Chromium is not installed)"
  exit 2
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --disable-dev-shm-usage --user-data-dir="$profile"
       --window-size="$size" --screenshot="$png")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
rm -f "$png"
timeout 60 "$browser" "${flags[@]}" "file://$(realpath "$svg")" >/dev/null 2>&1 || true
if [ ! -s "$png" ]; then
  echo "Chromium produced no screenshot of $svg"
  exit 1
fi
bytes=$(stat -c %s "$png")
if [ "$bytes" -lt "$min" ]; then
  echo "screenshot of $svg has $bytes bytes: it did not render"
  exit 1
fi
echo "rendered $svg: $bytes bytes"
