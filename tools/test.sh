#!/usr/bin/env bash
# Installs what the tests need, builds the project twice (optimised, and with
# AddressSanitizer and UndefinedBehaviorSanitizer for the runtime, timer and
# driver), and runs the tests of both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libmpfr-dev libgmp-dev
          libbenchmark-dev libxml2-utils python3 dpkg-dev pkg-config groff-base nlohmann-json3-dev)
# The chart's rendering check uses Chromium where it can be had; without it
# that one step is skipped.
optional=(chromium)

SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}" "${optional[@]}"; do installed "$p" || missing+=("$p"); done
if ((${#missing[@]})); then
  $SUDO apt-get update
  required=()
  for p in "${missing[@]}"; do [[ " ${optional[*]} " == *" $p "* ]] || required+=("$p"); done
  ((${#required[@]} == 0)) || $SUDO apt-get install -y "${required[@]}"
  for p in "${optional[@]}"; do
    installed "$p" || $SUDO apt-get install -y "$p" || echo "note: optional package $p could not be installed"
  done
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORIN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600 -L 'platform|timer|driver'

# The fuzz targets (clang with libFuzzer), each for a bounded time.
tests/fuzz/run.sh
