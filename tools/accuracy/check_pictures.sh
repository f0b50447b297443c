#!/usr/bin/env bash
# Draws the pictures of three rows from a small sample and checks them: every
# file well-formed XML, and (where Chromium is installed) a rendering of
# sensible size of one picture per kind of axis: linear, by binade on both
# signs and on one, and the distance from 1.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" --count 2000 --quiet --threads 2 --only SIN,ASINH,ARCCOS --svg "$work/svg" >/dev/null

"$(dirname "$0")"/../chart/well_formed.sh "$work"/svg/*.svg

render=$(dirname "$0")/../chart/render_svg.sh
for pattern in '08-SIN-*-row' '08-SIN-*-large' '27-ASINH-*-negative' '14-ARCCOS-*-near-unit'; do
  files=("$work"/svg/$pattern.svg)
  [ -e "${files[0]}" ] || { echo "no picture $pattern.svg"; exit 1; }
  status=0
  "$render" "${files[0]}" "$work/picture.png" 960,580 20000 || status=$?
  [ "$status" -eq 2 ] && exit 0
  [ "$status" -eq 0 ] || exit "$status"
done
