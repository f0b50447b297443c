#!/usr/bin/python3
"""Fails on an include cycle between the modules of one source directory.

A module is a header and its source file of the same stem (rows.h and
rows.cpp). Module A depends on module B when A's header or source includes
"<prefix>/B.h". The check prints each cycle it finds and exits 1; 0 when the
modules form no cycle; 2 when no file of the directory includes a header
under the prefix at all (a wrong directory or prefix would check nothing).

usage: include_cycles.py DIRECTORY PREFIX     e.g. src/platform platform
"""
import pathlib
import re
import sys


def dependencies(directory, prefix):
    """The modules' graph, and whether any file includes a header of `prefix`."""
    include = re.compile(r'^\s*#\s*include\s+"' + re.escape(prefix) + r'/([^"/]+)\.h"', re.M)
    graph, seen = {}, False
    for path in sorted(directory.iterdir()):
        if path.suffix not in (".h", ".cpp"):
            continue
        module = graph.setdefault(path.stem, set())
        included = include.findall(path.read_text())
        seen |= bool(included)
        module.update(m for m in included if m != path.stem)
    return graph, seen


def cycles(graph):
    """Every cycle met by a depth-first walk, each as the modules along it."""
    found, state, path = [], {}, []

    def walk(module):
        state[module] = "open"
        path.append(module)
        for needed in sorted(graph.get(module, ())):
            if state.get(needed) == "open":
                found.append(path[path.index(needed):] + [needed])
            elif needed not in state:
                walk(needed)
        path.pop()
        state[module] = "done"

    for module in sorted(graph):
        if module not in state:
            walk(module)
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    directory = pathlib.Path(argv[1])
    if not directory.is_dir():
        print("include_cycles.py: %s: not a directory" % directory, file=sys.stderr)
        return 2
    graph, seen = dependencies(directory, argv[2])
    if not seen:
        print('include_cycles.py: %s: no file includes "%s/...h": nothing to check' % (directory, argv[2]),
              file=sys.stderr)
        return 2
    found = cycles(graph)
    for cycle in found:
        print("include cycle: " + " -> ".join(cycle))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
