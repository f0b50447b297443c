#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz (or $VELKORIN_FUZZ_BUILD)
# and runs each for $VELKORIN_FUZZ_SECONDS (default 60) through `ctest -L fuzz`,
# showing each run's figures (executions, coverage) or a failure's whole log.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELKORIN_FUZZ_BUILD:-$root/build-fuzz}
seconds=${VELKORIN_FUZZ_SECONDS:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DVELKORIN_FUZZ=ON -DVELKORIN_FUZZ_SECONDS="$seconds"
cmake --build "$build" --target velkorin_fuzzers
ctest --test-dir "$build" -L fuzz -j 3 -V
