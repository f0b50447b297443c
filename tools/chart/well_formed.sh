#!/usr/bin/env bash
# Checks that each file named is well-formed XML: with xmllint where it is
# installed, else with Python's own parser. Exit status 0: all are.
set -euo pipefail
if command -v xmllint >/dev/null; then
  xmllint --noout "$@"
else
  for f in "$@"; do
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$f"
  done
fi
