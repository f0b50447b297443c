#!/usr/bin/env bash
# Installs what the tests need, builds the project five times (optimised;
# with AddressSanitizer and UndefinedBehaviorSanitizer for the runtime, timer
# and driver; optimised with shared libraries for the library and its
# consumers; with ThreadSanitizer for the library; for 32-bit x86), and runs
# the tests of each build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libmpfr-dev libgmp-dev
          libbenchmark-dev libxml2-utils python3 dpkg-dev pkg-config groff-base nlohmann-json3-dev
          g++-multilib libgtest-dev:i386 libgmock-dev:i386 libmpfr-dev:i386 libgmp-dev:i386)
# The chart's rendering check uses Chromium where it can be had; without it
# that one step is skipped.
optional=(chromium)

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

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORIN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600 -L 'platform|timer|driver'

# The libraries shared (BUILD_SHARED_LIBS=ON): the library's tests against
# libkestral.so and libreference.so, and the consumers of the shared install.
cmake -S . -B build-shared -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
cmake --build build-shared -j "$jobs"
ctest --test-dir build-shared --output-on-failure -j "$jobs" --timeout 600 -L 'consumer|kestral|reference'

# The library's suites, the threaded one among them, with ThreadSanitizer;
# only what they need is built. The death tests expect the coprocessor's
# SIGFPE to end the child, so the sanitizer leaves that signal alone. The
# instrumentation's calls make the compiler spill x87 values around them, so
# SINCOS's compatible path needs fewer registers than its budget there: the
# budget's lower bound is checked in the optimised build only.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORIN_SANITIZE_THREAD=ON
cmake --build build-tsan -j "$jobs" --target kestral_tests
TSAN_OPTIONS=handle_sigfpe=0 ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L kestral \
  -E '^Paths/TrigTest\.StaysWithinRegisterBudget/2$'

# 32-bit x86 (cmake/i386.cmake), where the x87 is the calling convention's
# floating-point unit: the library's, reference, runtime, timer and driver
# suites, and only the targets they need (velkorin_tests), not the tools.
cmake -S . -B build-i386 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
cmake --build build-i386 -j "$jobs" --target velkorin_tests
ctest --test-dir build-i386 --output-on-failure -j "$jobs" --timeout 600 -L 'kestral|reference|platform|timer|driver'

# The fuzz targets (clang with libFuzzer), each for a bounded time.
tests/fuzz/run.sh
