#!/bin/sh
# The manual page renders without a single groff warning, and has the
# sections a reader looks for.
set -eu
page=$1
warnings=$(groff -ww -man -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff warnings:\n%s\n' "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}$" "$page" || { echo "missing section $section"; exit 1; }
done
# The header line in FILES is literal text: its blanks neither stretched nor collapsed.
groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | grep -qF "           KESTRAL   SYS  Ratio" ||
  { echo "the header line in FILES lost its spacing"; exit 1; }
echo "manual page: clean, all sections present"
