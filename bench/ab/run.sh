#!/bin/sh
# Builds bench/ab/library_ab.cpp against the library of commit OLD (renamed
# kold) and of the working tree, and runs it on CORE:
#   bench/ab/run.sh OLD CORE [extra compiler flags, e.g. -falign-functions=64]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
old=$1 core=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old"
git -C "$root" archive "$old" src/kestral | tar -x -C "$work/old"
# The library's export header is written by CMake at configure time; the
# objects here are linked into one program, so the macro has nothing to do.
mkdir -p "$work/include/kestral"
printf '#pragma once\n#define KESTRAL_EXPORT\n#define KESTRAL_NO_EXPORT\n' > "$work/include/kestral/kestral_export.h"
flags="-O3 -DNDEBUG -std=c++20 -I$work/include $*"
for f in areas explog trig invtrig rounding hyperbolic; do
  g++ $flags -Dkestral=kold -I"$work/old/src" -c "$work/old/src/kestral/$f.cpp" -o "$work/old_$f.o"
  g++ $flags -I"$root/src" -c "$root/src/kestral/$f.cpp" -o "$work/new_$f.o"
done
g++ $flags -I"$root/src" "$root/bench/ab/library_ab.cpp" "$root/src/catalogue/draw.cpp" "$work"/old_*.o "$work"/new_*.o \
  -o "$work/library_ab"
echo "| function | path | before | after | after - before, median of pairs | quartiles |"
echo "|---|---|---|---|---|---|"
taskset -c "$core" "$work/library_ab"
