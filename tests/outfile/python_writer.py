#!/usr/bin/env python3
"""The Python writer alone, for the table of targets: writes a line to PATH
by velkorin_tools.outfile, checked first as a program does before its work;
status 4 and "python_writer.py: PATH: REASON" when it cannot.

    python_writer.py PYLIB PATH
"""
import sys

sys.path.insert(0, sys.argv[1])
from velkorin_tools import outfile  # noqa: E402

try:
    outfile.check(sys.argv[2])
    outfile.write(sys.argv[2], "written by velkorin_tools.outfile\n")
except outfile.OutputError as e:
    print(f"python_writer.py: {e}", file=sys.stderr)
    sys.exit(4)
