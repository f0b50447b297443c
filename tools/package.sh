#!/usr/bin/env bash
# Builds the Debian source package and its binary packages from debian/, in
# a clone of the checkout's HEAD (the working tree is left as it is), and
# checks them:
#   - dpkg-buildpackage -us -uc: the source package, every binary package
#     and the library's suites (DEB_BUILD_OPTIONS as given: nocheck leaves
#     the suites out, parallel=N sets the jobs, else all of nproc);
#   - lintian --pedantic -I on the .changes: no error and no warning;
#   - no file in two binary packages.
# Prints the packages with their sizes (file and installed) and the build
# time, and leaves them in OUT (default build-package/).
#
#   tools/package.sh [OUT]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$source_dir/build-package}")

jobs=$(nproc)
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$jobs}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$source_dir" "$work/velkorin"
rm -rf "$out"
mkdir -p "$out"

start=$SECONDS
(cd "$work/velkorin" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 || {
  tail -50 "$out/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed: the whole log is $out/build.log" >&2
  exit 1
}
seconds=$((SECONDS - start))
find "$work" -maxdepth 1 -type f -exec mv {} "$out"/ \;

status=0
# A file in two packages would be overwritten by the second one installed
# (and dpkg refuses it): every path belongs to one package.
for deb in "$out"/*.deb; do
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}'
done | sort | uniq -d >"$out/twice"
if [ -s "$out/twice" ]; then
  echo "package.sh: files in more than one package:" >&2
  cat "$out/twice" >&2
  status=1
fi

changes=$(ls "$out"/*.changes | head -1)
lintian --pedantic -I -E --no-cfg "$changes" >"$out/lintian.txt" 2>&1 || true
cat "$out/lintian.txt"
if grep -q '^[EW]: ' "$out/lintian.txt"; then
  echo "package.sh: lintian reports errors or warnings" >&2
  status=1
fi

for deb in "$out"/*.deb; do
  printf '%-40s %9d bytes, %6d KiB installed\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done
echo "dpkg-buildpackage took ${seconds} s (DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS)"
exit $status
