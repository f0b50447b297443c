#!/usr/bin/env bash
# Formats the C++ sources of src/, tests/, bench/ and tools/ in place with
# clang-format-14 and the tree's .clang-format. With --check it changes
# nothing: it names every place that is not formatted and fails.
#
#   tools/format.sh            format the files
#   tools/format.sh --check    exit 1 if a file is not formatted
#
# The files are git's (tracked, and new ones not ignored); outside a git
# checkout, every C++ file under the four directories.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: tools/format.sh [--check]"; }
check=false
case $# in
  0) ;;
  1)
    case $1 in
      --check) check=true ;;
      -h | --help) usage; exit 0 ;;
      *) echo "tools/format.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    esac
    ;;
  *) usage >&2; exit 2 ;;
esac

# One version only: another clang-format lays out some constructs otherwise.
clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
  echo "tools/format.sh: $clang_format not found (Debian package clang-format-14)" >&2
  exit 1
fi

dirs=(src tests bench tools)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard -- "${dirs[@]}"; }
else
  list() { find "${dirs[@]}" -type f -print0; }
fi
files=()
while IFS= read -r -d '' f; do
  # A file deleted from the work tree but still in the index is skipped.
  [[ -f $f ]] && files+=("$f")
done < <(list | grep -zE '\.(cpp|h|c)$' | sort -zu)
if ((${#files[@]} == 0)); then
  echo "tools/format.sh: no C++ files found" >&2
  exit 1
fi

jobs=$(nproc)
if $check; then
  if ! printf '%s\0' "${files[@]}" |
      xargs -0 -n 16 -P "$jobs" "$clang_format" --style=file --dry-run -Werror; then
    echo "tools/format.sh: C++ files above are not formatted: run tools/format.sh" >&2
    exit 1
  fi
  echo "tools/format.sh: ${#files[@]} C++ files formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" "$clang_format" --style=file -i
fi
