#!/usr/bin/env bash
# Shards and their merge, as users meet them:
#   check_shards.sh TOOL DIR [parallel]
# - 4 shards of a float range (across the binade at 1) merged are byte for
#   byte the single run's CSV; so are 3 shards of a small domain map;
# - bad --shard values exit 2 (a usage error); merges of parts from
#   different runs, seeds or draws, with a shard missing, twice, incomplete
#   or malformed exit 3, name the files and write nothing;
# - a shard killed midway leaves no partial file under its name;
# - no progress bar goes to a standard error that is not a terminal, and
#   --progress=lines puts whole lines there, the last at 100%;
# - run-parallel.sh refuses 0 shards with a clear message;
# - with "parallel": run-parallel.sh on the same range gives the same CSV,
#   with a line per finished shard.
set -euo pipefail
tool=$1 dir=$2 mode=${3:-shards}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
range=(--exhaustive=float --float-range=3f7ff000:3f801000 --only SIN,SINCOS,FREXP --threads 2)

"$tool" "${range[@]}" --csv single.csv >single.md 2>single.err
[ -s single.csv ] || fail "no CSV from the single run"
[ ! -s single.err ] || fail "the single run wrote to a non-terminal standard error: $(cat single.err)"
"$tool" --count 10 --only LN >/dev/null 2>table.err
[ ! -s table.err ] || fail "the table run wrote to a non-terminal standard error: $(cat table.err)"
grep -q '^function,path,sign,binade,count,max_ulp,max_ulp_ext,nonfinite,worst_argument,max_kind,allowance_ulp,allowance_ulp_ext$' single.csv ||
  fail "CSV header"

# run-parallel.sh refuses a shard count that splits nothing, before running.
for bad in 0 -1 x; do
  code=0
  "$here/run-parallel.sh" "$tool" "$bad" rp.csv "${range[@]}" 2>rp.err >/dev/null || code=$?
  { [ "$code" = 2 ] && grep -q "SHARDS is the number of parts.*not '$bad'" rp.err && [ ! -e rp.csv ]; } ||
    fail "run-parallel.sh with $bad shards: status $code, $(cat rp.err)"
done

if [ "$mode" = parallel ]; then
  PARALLEL_OPTS="-j 2" "$here/run-parallel.sh" "$tool" 4 parallel.csv "${range[@]}" >parallel.md 2>parallel.err
  cmp single.csv parallel.csv || fail "run-parallel.sh's CSV differs from the single run's"
  cmp single.md parallel.md || fail "run-parallel.sh's sections differ from the single run's"
  [ "$(grep -c '^run-parallel.sh: shard [0-3]/4 done$' parallel.err)" = 4 ] ||
    fail "run-parallel.sh: a line per finished shard: $(cat parallel.err)"
  exit 0
fi

for i in 3 1 0 2; do "$tool" "${range[@]}" --shard=$i/4 --csv part-$i.part; done
"$tool" --merge part-0.part part-1.part part-2.part part-3.part --csv merged.csv >merged.md
cmp single.csv merged.csv || fail "4 shards merged differ from the single run"
cmp single.md merged.md || fail "the merged sections differ from the single run's"
# The order of the files does not matter.
"$tool" --merge part-2.part part-0.part part-3.part part-1.part --csv reordered.csv >/dev/null
cmp single.csv reordered.csv || fail "the merge depends on the order of its files"

# Enough draws per binade for the tails of the draws (33 kept) to reach
# the allowance columns, which the merge must give back.
domain=(--domain --only CEIL,SIN --binade-count=40 --threads 2)
"$tool" "${domain[@]}" --csv domain.csv --svg domain-svg >/dev/null
for f in 15-CEIL.svg 08-SIN.svg README.md; do [ -s "domain-svg/$f" ] || fail "no domain picture $f"; done
if command -v xmllint >/dev/null; then xmllint --noout domain-svg/*.svg || fail "a domain picture is not well-formed"; fi
for i in 0 1 2; do "$tool" "${domain[@]}" --shard=$i/3 --csv domain-$i.part; done
"$tool" --merge domain-*.part --csv domain-merged.csv >/dev/null
cmp domain.csv domain-merged.csv || fail "3 domain shards merged differ from the single run"
[ "$(grep -c '"CEIL",both,' domain.csv)" = 4202 ] || fail "CEIL's map lacks keys"

# expect_status STATUS DESCRIPTION PATTERN COMMAND...: that exit status,
# PATTERN on standard error, no out.csv written.
expect_status() {
  local want=$1 what=$2 pattern=$3
  shift 3
  rm -f out.csv
  local code=0
  "$@" 2>err.txt >/dev/null || code=$?
  [ "$code" = "$want" ] || fail "$what: exit status $code, want $want"
  grep -Eq "$pattern" err.txt || fail "$what: standard error '$(cat err.txt)' lacks '$pattern'"
  [ ! -e out.csv ] || fail "$what: out.csv written"
  ! ls out.csv.tmp* >/dev/null 2>&1 || fail "$what: a temporary file left"
}
expect_usage() { expect_status 2 "$@"; }
expect_input() { expect_status 3 "$@"; }
for bad in 4/4 1/0 0/0 a/b 1 -1/4 2/4x; do
  expect_usage "--shard=$bad" "bad shard" "$tool" "${range[@]}" --shard=$bad --csv out.csv
done
expect_usage "--shard without --csv" "needs --csv" "$tool" "${range[@]}" --shard=0/4

"$tool" --exhaustive=float --float-range=3f7ff000:3f800000 --only SIN,SINCOS,FREXP --shard=1/4 --csv other-run.part
"$tool" "${range[@]}" --shard=1/4 --seed 7 --csv other-seed.part
"$tool" "${domain[@]}" --binade-count=41 --shard=1/3 --csv other-count.part
"$tool" "${range[@]}" --shard=1/2 --csv other-split.part
head -n -1 part-3.part >cut.part
expect_input "different runs" "part-0.part.*other-run.part|other-run.part.*part-0.part" \
  "$tool" --merge part-0.part other-run.part part-2.part part-3.part --csv out.csv
expect_input "different seeds" "different seeds" \
  "$tool" --merge part-0.part other-seed.part part-2.part part-3.part --csv out.csv
expect_input "different counts" "other-count.part.*different counts" \
  "$tool" --merge domain-0.part other-count.part domain-2.part --csv out.csv
expect_input "different shard counts" "split the run differently" \
  "$tool" --merge part-0.part other-split.part --csv out.csv
expect_input "a shard missing" "shard 2/4 is missing" "$tool" --merge part-0.part part-1.part part-3.part --csv out.csv
expect_input "a shard twice" "both shard 1" "$tool" --merge part-0.part part-1.part part-1.part part-3.part --csv out.csv
expect_input "an incomplete part" "cut.part is incomplete" \
  "$tool" --merge part-0.part part-1.part part-2.part cut.part --csv out.csv
expect_input "no such file" "nothing.part: No such file or directory" "$tool" --merge part-0.part nothing.part --csv out.csv

# Malformed parts: numbers that are not, and a statistic cut short; the
# message names the file and its line, and nothing aborts.
sed 's/^id \([^ ]*\) \([^ ]*\) 0x[0-9a-f]*/id \1 \2 zz/' part-3.part >bad-id.part
sed '0,/^stat /s/^\(stat [^ ]* [^ ]* [^ ]* [^ ]* [^ ]*\) [^ ]*/\1 notanumber/' part-3.part >bad-stat.part
sed 's/^seed .*/seed 0x1ffffffff/' part-3.part >bad-seed.part
for bad in bad-id bad-stat bad-seed; do
  expect_input "$bad" "$bad.part:[0-9]+: malformed line" \
    "$tool" --merge part-0.part part-1.part part-2.part $bad.part --csv out.csv
done
# A tail whose errors are out of order, or more than it drew.
grep -q '^tail ' domain-1.part || fail "no tail line in a domain part"
sed '0,/^tail /s/^\(tail [^ ]* [^ ]* [^ ]* [^ ]* [^ ]*\) \([^ ]*\) \([^ ]*\)/\1 \3 \2/' domain-1.part >bad-tail.part
sed '0,/^tail /s/^\(tail [^ ]* [^ ]* [^ ]* [^ ]*\) [^ ]*/\1 1/' domain-1.part >bad-drawn.part
for bad in bad-tail bad-drawn; do
  expect_input "$bad" "$bad.part:[0-9]+: malformed line" \
    "$tool" --merge domain-0.part $bad.part domain-2.part --csv out.csv
done
expect_usage "--merge with no files" "needs the partial files" "$tool" --merge --csv out.csv

# Progress lines for a log: whole lines (no carriage return), at most one a
# tenth, the last at 100%.
"$tool" "${range[@]}" --progress=lines >/dev/null 2>lines.err
lines=$(grep -c '^kestral-accuracy: *[0-9]*% [0-9]*/[0-9]*$' lines.err || true)
{ [ "$lines" -ge 1 ] && [ "$lines" -le 10 ] && ! grep -q $'\r' lines.err; } || fail "--progress=lines: $(cat lines.err)"
tail -n 1 lines.err | grep -q ' 100% ' || fail "--progress=lines ends short of 100%: $(cat lines.err)"

# A shard killed midway: nothing under its name, and its temporary file is
# refused by a merge.
"$tool" --exhaustive=float --only SIN --threads 1 --shard=0/2 --csv killed.part &
pid=$!
sleep 1
kill -KILL $pid
wait $pid 2>/dev/null || true
[ ! -e killed.part ] || fail "a killed shard left its partial file"
exit 0
