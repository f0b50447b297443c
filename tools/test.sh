#!/usr/bin/env bash
# Installs what the tests need, then builds and tests the configurations of
# CMakePresets.json that CI runs, each as a developer would with
#   cmake --preset NAME && cmake --build --preset NAME && ctest --preset NAME
# release: optimised, everything, every test; asan-ubsan: AddressSanitizer and
# UndefinedBehaviorSanitizer for the runtime, timer and driver; shared: the
# libraries shared, for the library and its consumers; tsan: ThreadSanitizer
# for the library; i386: the 32-bit x86 build (cmake/i386.cmake) for the
# library, references, runtime, timer and driver; fuzz: the runtime's
# libFuzzer targets (clang), each for a bounded time. The presets hold each
# build's options, what it builds and which tests it runs. Before them,
# tools/format.sh --check fails on C++ that clang-format-14 would change.
# qemu-user and valgrind run kestral-probe under the x87 emulators it was
# tried with (tests/probe). Last, tools/package.sh builds the Debian source
# package and its binary packages from debian/ (debhelper) in a clone and
# checks them with lintian; the suites it would run in the package build are
# left out (nocheck), the presets having run them.
#
# JOBS=N bounds the builds' and the tests' parallelism (default: every
# processor, nproc): JOBS=2 tools/test.sh on a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libmpfr-dev libgmp-dev
          libbenchmark-dev libxml2-utils python3 python3-scipy dpkg-dev pkg-config groff-base nlohmann-json3-dev
          clang-format-14 g++-multilib libgtest-dev:i386 libgmock-dev:i386 libmpfr-dev:i386 libgmp-dev:i386 lintian
          qemu-user valgrind parallel build-essential debhelper)
# The chart's rendering check uses Chromium where it can be had; without it
# that one step is skipped. autopkgtest and diffoscope serve the package
# checks doc/library.md gives as commands (too long for CI, or installing
# onto the machine): the autopkgtest of the packages, tools/reproducible.sh.
optional=(chromium autopkgtest diffoscope-minimal)

SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}" "${optional[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  # The 32-bit build's libraries come from Debian's i386 architecture.
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  $SUDO apt-get update
  required=()
  for p in "${missing[@]}"; do [[ " ${optional[*]} " == *" $p "* ]] || required+=("$p"); done
  ((${#required[@]} == 0)) || $SUDO apt-get install -y "${required[@]}"
  for p in "${optional[@]}"; do
    installed "$p" || $SUDO apt-get install -y "$p" || echo "note: optional package $p could not be installed"
  done
fi

jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "tools/test.sh: JOBS must be a positive whole number, not '$jobs'" >&2
  exit 2
fi
# preset NAME [ctest options]: one configuration configured, built and tested.
preset() {
  local name=$1
  shift
  cmake --preset "$name"
  cmake --build --preset "$name" -j "$jobs"
  ctest --preset "$name" "$@"
}

# The C++ must be laid out as .clang-format says before anything is built.
tools/format.sh --check

preset release -j "$jobs"
preset asan-ubsan -j "$jobs"
preset shared -j "$jobs"
preset tsan -j "$jobs"
preset i386 -j "$jobs"
# Three fuzz targets at a time whatever the machine, as the preset says (each
# runs for its fixed time), or fewer under a smaller JOBS.
preset fuzz -j $((jobs < 3 ? jobs : 3))

DEB_BUILD_OPTIONS="nocheck parallel=$jobs" tools/package.sh
