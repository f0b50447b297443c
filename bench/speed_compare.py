#!/usr/bin/env python3
"""Compares kestral-bench reports of two or more builds, call by call.

    bench/speed_compare.py --set before a.r0.json a.r1.json --set after b.r0.json b.r1.json \
        [--mode throughput] [--limit 1.0]

Each --set names a build and its JSON reports (several runs of the same
build, say interleaved with the other builds'); every repetition of a
benchmark in a set's reports counts, and the set's figure is their median
of cycles_per_call (with --min, also their minimum, which the machine's
other load moves less). The first set is the baseline: each further set gets
a column of its difference from it. One line per function and library path,
then one per inline sequence, whose code is the same in every build and so
shows how far the figures move without a change. With --limit, the library
paths of the last set that are more than LIMIT cycles dearer than the
baseline are listed after the table.

With --ratio LIMIT, a second table gives each library path's call against
its own inline sequence (inline387 or inline287 where the path has one,
else inline) in every set, from the same statistic (the minimum with
--min, else the median), and lists the paths of each set above LIMIT: the
comparison of the 32-bit and the x86-64 build in doc/history/32-bit.md.
"""
import argparse
import statistics
import os
import sys

from speed_table import ReportError, load
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli  # noqa: E402

PATHS = (("lib387", "80387"), ("lib287", "80287"))
INLINE = (("inline387", "80387 inline"), ("inline287", "80287 inline"), ("inline", "inline"))


def runs(paths, mode):
    """{(function, impl): [cycles_per_call of every repetition]} and the functions in the suite's
    order (its registration order, whatever order the runs were interleaved in)."""
    out, first = {}, {}
    for path in paths:
        for b in load(path)["benchmarks"]:
            name = b.get("run_name", b.get("name", ""))
            if b.get("error_occurred"):
                raise ReportError(f"{path}: {name}: the run failed")
            if b.get("run_type", "iteration") == "aggregate":
                continue
            parts = name.split("/")
            if len(parts) != 3:
                raise ReportError(f"{path}: {name}: not FUNCTION/IMPLEMENTATION/MODE")
            fn, impl, m = parts
            if m != mode:
                continue
            if not isinstance(b.get("cycles_per_call"), (int, float)):
                raise ReportError(f"{path}: {name}: no cycles_per_call")
            index = b.get("family_index", len(first))
            first[fn] = min(first.get(fn, index), index)
            out.setdefault((fn, impl), []).append(b["cycles_per_call"])
    return out, sorted(first, key=first.get)


def main():
    ap = cli.ArgumentParser("speed_compare.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--set", nargs="+", action="append", required=True, metavar=("NAME", "REPORT"),
                    help="a build's name and its JSON reports")
    ap.add_argument("--mode", default="throughput", choices=("throughput", "latency"))
    ap.add_argument("--min", action="store_true", help="also the minimum of each set's repetitions")
    ap.add_argument("--limit", type=float, metavar="CYCLES",
                    help="list the last set's library paths more than CYCLES dearer than the first set's")
    ap.add_argument("--ratio", type=float, metavar="LIMIT",
                    help="also each set's call against its inline sequence; list the ratios above LIMIT")
    args = ap.parse_args()
    if len(args.set) < 2 or any(len(s) < 2 for s in args.set):
        ap.error("give at least two sets, each a name and at least one report")
    try:
        sets = [(s[0], *runs(s[1:], args.mode)) for s in args.set]
    except ReportError as e:
        print(f"speed_compare: {e}", file=sys.stderr)
        return 1
    base_name, base, order = sets[0]
    names = [name for name, _, _ in sets]
    counts = sorted({len(v) for _, r, _ in sets for v in r.values()})
    stats = [("median", statistics.median)] + ([("min", min)] if args.min else [])
    print(f"{args.mode}: TSC cycles per call, {' and '.join(n for n, _ in stats)} of "
          f"{'/'.join(map(str, counts))} repetitions per set.\n")
    head = []
    for stat, _ in stats:
        suffix = f" {stat}" if args.min else ""
        head += [n + suffix for n in names] + [f"{n} - {base_name}{suffix}" for n in names[1:]]
    print("| function | path | " + " | ".join(head) + " |")
    print("|---|---|" + "---|" * len(head))
    over = []
    for rows in (PATHS, INLINE):
        for fn in order:
            for impl, label in rows:
                if (fn, impl) not in base:
                    continue
                cells = []
                for stat, reduce in stats:
                    v = [reduce(r[(fn, impl)]) if (fn, impl) in r else None for _, r, _ in sets]
                    diffs = [None if m is None else m - v[0] for m in v[1:]]
                    cells += [f"{m:.1f}" if m is not None else "-" for m in v]
                    cells += [f"{d:+.1f}" if d is not None else "-" for d in diffs]
                    if stat == "median":
                        last = diffs[-1]
                print(f"| {fn} | {label} | " + " | ".join(cells) + " |")
                if rows is PATHS and args.limit is not None and last is not None and last > args.limit:
                    over.append(f"{fn} {label} ({last:+.1f})")
    if args.limit is not None:
        print(f"\nLibrary paths of {names[-1]} more than {args.limit:g} cycles dearer than {base_name} (median): "
              + (", ".join(over) if over else "none"))
    if args.ratio is not None:
        ratio_table(sets, order, min if args.min else statistics.median, "min" if args.min else "median",
                    args.ratio)
    return 0


def inline_of(r, fn, impl):
    """The inline sequence a library path is measured against."""
    own = "inline" + impl[len("lib"):]
    return own if (fn, own) in r else "inline"


def ratio_table(sets, order, reduce, stat, limit):
    print(f"\nThe call against its inline sequence, {stat} cycles: library / inline = ratio.\n")
    print("| function | path | " + " | ".join(name for name, _, _ in sets) + " |")
    print("|---|---|" + "---|" * len(sets))
    over = {name: [] for name, _, _ in sets}
    for fn in order:
        for impl, label in PATHS:
            cells = []
            for name, r, _ in sets:
                inline = inline_of(r, fn, impl)
                if (fn, impl) not in r or (fn, inline) not in r:
                    cells.append("-")
                    continue
                lib, seq = reduce(r[(fn, impl)]), reduce(r[(fn, inline)])
                cells.append(f"{lib:.1f} / {seq:.1f} = {lib / seq:.2f}")
                if lib / seq > limit:
                    over[name].append(f"{fn} {label} ({lib / seq:.2f})")
            if any(c != "-" for c in cells):
                print(f"| {fn} | {label} | " + " | ".join(cells) + " |")
    for name, paths in over.items():
        print(f"\n{name}: paths above {limit:g} times their inline sequence: " + (", ".join(paths) or "none"))


if __name__ == "__main__":
    cli.run_main(main)
