#!/usr/bin/env bash
# Draws a fixed report twice as one chart, then checks the SVG: well-formed
# XML, 28 bars per report, and (where Chromium is installed) a rendering of
# sensible size. Given result files with repetitions as well, draws each
# beside the report and checks that chart the same way, with its whiskers
# (and its hatches, where the file has unstable rows).
#   check_svg.sh CHART REPORT.DAT [RESULT.json ...]
set -euo pipefail
chart=$1
report=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

well_formed=$(dirname "$0")/well_formed.sh
count() { grep -o "$1" "$2" | wc -l; }

"$chart" -o "$work/chart.svg" "$report=first" "$report=second"
"$well_formed" "$work/chart.svg"
bars=$(count 'class="bar[" ]' "$work/chart.svg")
if [ "$bars" -ne 56 ]; then
  echo "expected 56 bars (28 per report), found $bars"
  exit 1
fi
charts=(chart)

# A reader that stops early (| head) ends the chart with a message and
# status 4 (the output not written), not by SIGPIPE: forty reports, some 200 kB, are more than a
# pipe holds.
many=()
for i in $(seq 40); do many+=("$report=$i"); done
set +o pipefail
"$chart" "${many[@]}" 2>"$work/err" | head -c 10 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
if [ "$status" -ne 4 ] || ! grep -q 'cannot write the standard output' "$work/err"; then
  echo "a closed pipe: expected status 4 and a message, got status $status: $(cat "$work/err")"
  exit 1
fi

# The command line's habits: a usage error is one line and the pointer to
# --help (status 2), an unreadable input 3, and - with a name the standard
# input.
expect() {  # expect STATUS TEXT ARGS...: the status, and TEXT on standard error or output
  local want=$1 text=$2 got=0
  shift 2
  "$chart" "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  if [ "$got" -ne "$want" ] || ! grep -qF -- "$text" "$work/out" "$work/err"; then
    echo "velkorin-chart $*: expected status $want and '$text', got $got: $(cat "$work/err")"
    exit 1
  fi
}
expect 2 "velkorin-chart: unrecognised option '--bogus'" --bogus "$report"
expect 2 "Try 'velkorin-chart --help' for more information." --bogus "$report"
expect 2 "the name after '=' is empty" "$report="
expect 0 "velkorin-chart " --vers
expect 3 "$work/missing.dat: No such file or directory" "$work/missing.dat"
"$chart" --out "$work/stdin.svg" "$report=file" -=piped <"$report"
grep -q '>piped</text>' "$work/stdin.svg" || { echo "-=piped: the standard input's bars are not named"; exit 1; }

n=0
for result in "$@"; do
  name=whiskers-$((++n))
  "$chart" -o "$work/$name.svg" "$report=report" "$result=repeated"
  "$well_formed" "$work/$name.svg"
  rows=$(grep -c '"label":' "$result")
  bars=$(count 'class="bar[" ]' "$work/$name.svg")
  whiskers=$(count 'class="whisker"' "$work/$name.svg")
  if [ "$bars" -ne $((28 + rows)) ] || [ "$whiskers" -lt 1 ]; then
    echo "$result: expected $((28 + rows)) bars and whiskers, found $bars bars and $whiskers whiskers"
    exit 1
  fi
  unstable=$(count 'class="bar[a-z ]*unstable"' "$work/$name.svg")
  if [ "$unstable" -gt 0 ] && ! grep -q '<pattern id="hatch-1"' "$work/$name.svg"; then
    echo "$result: $unstable unstable bars but no hatch defined"
    exit 1
  fi
  charts+=("$name")
done

for name in "${charts[@]}"; do
  status=0
  "$(dirname "$0")/render_svg.sh" "$work/$name.svg" "$work/$name.png" 1000,1200 || status=$?
  [ "$status" -eq 2 ] && exit 0
  [ "$status" -eq 0 ] || exit "$status"
done
