#!/usr/bin/env bash
# Are the Debian packages reproducible? Two clones of the checkout's HEAD,
# at two paths of different lengths, are built one after the other (so at
# two times) with dpkg-buildpackage -us -uc -b, under two time zones,
# umasks and locales; every .deb of the first build must be byte for byte
# the one of the second (sha256). On a difference diffoscope compares the
# two files and its report is left in OUT (default build-reproducible/).
#
#   tools/reproducible.sh [OUT]
#
# DEB_BUILD_OPTIONS defaults to nocheck (the suites change no byte of the
# packages; tools/package.sh runs them) and parallel=$(nproc).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$source_dir/build-reproducible}")
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck parallel=$(nproc)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# build N DIR TZ UMASK LANG: one build in DIR, its packages in $work/debs-N.
build() {
  local n=$1 dir=$2 tz=$3 mask=$4 lang=$5
  mkdir -p "$(dirname "$dir")" "$work/debs-$n"
  git clone --quiet --no-hardlinks "$source_dir" "$dir"
  local start=$SECONDS
  (cd "$dir" && umask "$mask" && TZ=$tz LANG=$lang LC_ALL=$lang dpkg-buildpackage -us -uc -b) \
    >"$out/build-$n.log" 2>&1 || {
    tail -30 "$out/build-$n.log" >&2
    echo "reproducible.sh: build $n failed: $out/build-$n.log" >&2
    exit 1
  }
  mv "$(dirname "$dir")"/*.deb "$work/debs-$n"/
  echo "build $n in $dir: $((SECONDS - start)) s"
}
build 1 "$work/a/velkorin" UTC 0022 C.UTF-8
# A second later at least, from a deeper path, elsewhere in the world.
sleep 1
build 2 "$work/b/a/much/longer/path/to/the/source/velkorin" Pacific/Kiritimati 0002 C

status=0
for first in "$work"/debs-1/*.deb; do
  name=$(basename "$first")
  second=$work/debs-2/$name
  if [ ! -e "$second" ]; then
    echo "only the first build made $name"
    status=1
    continue
  fi
  a=$(sha256sum <"$first" | cut -d' ' -f1)
  b=$(sha256sum <"$second" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "same      $a  $name"
  else
    echo "DIFFERENT $name: diffoscope's report in $out/$name.diffoscope.txt"
    diffoscope --text "$out/$name.diffoscope.txt" "$first" "$second" >/dev/null 2>&1 || true
    status=1
  fi
done
count_1=$(ls "$work"/debs-1/*.deb | wc -l)
count_2=$(ls "$work"/debs-2/*.deb | wc -l)
if [ "$count_1" != "$count_2" ]; then
  echo "the builds made $count_1 and $count_2 packages"
  status=1
fi
[ $status -eq 0 ] && echo "reproducible: all $count_1 packages the same bytes"
exit $status
