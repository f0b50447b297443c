#!/usr/bin/env python3
"""Where a row's spread comes from, and what other calibration estimates would give.

    bench/calibration_estimates.py sources DIR... [--rows=A,B,...]
    bench/calibration_estimates.py compare DIR... [--against-peer]

Reads the result files DIR/run-1.json, DIR/run-2.json, ... of runs of
velkorin --repeat=K --json (K >= 2, with each row's calibration samples
beside its library loop: calibration.before and calibration.after). Each DIR
is one set; a row's spread in a set is the max/min of its ratio over the
set's runs.

sources: per row, over the runs of all the DIRs, the calibration C (the least
of the samples the report takes off) next to what it measures (L - C, from
the least library sample L), and how far each piece moves from run to run:
the max/min over the runs of C, of L, of L - C and of the ratio; then the
ratio's max/min with only one piece taken from each run and the others held
at their median over the runs (C alone, L alone, R alone), which says which
piece the ratio's spread comes from; and, within a run (median over the
runs), the max/min over the passes of the calibration samples, of the
library samples and of the paired difference L_i - (b_i + a_i) / 2 with the
calibration samples b_i and a_i just before and after that pass's library
loop, and the correlation of b_i with L_i over the passes.

compare: per row and set, the spread of the ratio that each estimate gives
(below), all from the same files; then per estimate the rows above 1.10 and,
with --against-peer (DIRs saved by peer_comparison.py, with peer-I.json
beside each run), the rows on which velkorin's spread is larger than
kestral-bench's. The estimates, each giving the calibration c that the
report's formulas take off: (min R - c) / (min L - c):

  report    what the report takes off: the estimate of all of the row's
            calibration samples, in the program's arithmetic (velkorin_tools)
  samples   what the report did before: c = the least of the samples the row
            takes off (the shared calibration at the pass's start, or its own)
  beside    c = the least of the 2K samples just before and after the library loop
  all       c = the least of those and the report's samples (up to 3K)
  paired    c = min L - min_i (L_i - (b_i + a_i) / 2): the least per-pass
            difference of the library loop and the mean of its two calibrations
  paired-median  as paired, the median of the differences
  paired-before  as paired, each L_i less b_i alone (no sample after)
  paired-before-median  as paired-before, the median
  least-pass  c = (b_j + a_j) / 2 of the pass j whose library sample is the least
  beside-median  c = the median of the 2K samples before and after

A two-draw row's samples in the file are already twice the base loop's.
Python 3's standard library and tools/pylib are all it needs.
"""
import glob
import json
import math
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peer_comparison  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli, result_file  # noqa: E402


def load_set(directory):
    paths = sorted(glob.glob(os.path.join(directory, "run-*.json")),
                   key=lambda p: int(os.path.basename(p)[4:-5]))
    if not paths:
        raise SystemExit(f"calibration_estimates: {directory} holds no run-*.json")
    runs = []
    for p in paths:
        try:
            run = result_file.read(p)
        except result_file.InputError as e:
            raise SystemExit(f"calibration_estimates: {e}")
        rows = []
        for label, row in run.rows.items():
            s = row.samples
            if s is None or s.before is None or s.after is None:
                raise SystemExit(f"calibration_estimates: {p}: row {label} has no samples before and after")
            # "report": the calibration the report took off, by its own rule.
            rows.append({"label": label, "report": row.formed().calibration,
                         "C": s.calibration, "b": s.before, "a": s.after, "L": s.library, "R": s.reference})
        runs.append(rows)
    peers = []
    for n in range(1, len(paths) + 1):
        p = os.path.join(directory, f"peer-{n}.json")
        if os.path.exists(p):
            with open(p) as f:
                peers.append(peer_comparison.peer_ratios(json.load(f), p))
    return runs, peers


def ratio(r, c, lo):
    lib = lo - c
    return (r - c) / lib if lib != 0 else math.inf


def paired(row, median, both=True):
    d = [l - ((b + a) / 2 if both else b) for l, b, a in zip(row["L"], row["b"], row["a"])]
    est = statistics.median(d) if median else min(d)
    return min(row["L"]) - est


def least_pass(row):
    j = min(range(len(row["L"])), key=lambda i: row["L"][i])
    return (row["b"][j] + row["a"][j]) / 2


ESTIMATES = {
    "report": lambda row: row["report"],
    "samples": lambda row: min(row["C"]),
    "beside": lambda row: min(row["b"] + row["a"]),
    "all": lambda row: min(row["C"] + row["b"] + row["a"]),
    "paired": lambda row: paired(row, False),
    "paired-median": lambda row: paired(row, True),
    "paired-before": lambda row: paired(row, False, both=False),
    "paired-before-median": lambda row: paired(row, True, both=False),
    "least-pass": least_pass,
    "beside-median": lambda row: statistics.median(row["b"] + row["a"]),
}


def row_ratio(row, name):
    return ratio(min(row["R"]), ESTIMATES[name](row), min(row["L"]))


def spread(values):
    return peer_comparison.spread(values)


def fmt(v, digits=3):
    return "n/a" if v is None or math.isinf(v) else f"{v:.{digits}f}"


def mm(values):
    return max(values) / min(values) if values and min(values) > 0 else math.inf


def correlation(x, y):
    if len(x) < 3:
        return None
    mx, my = statistics.fmean(x), statistics.fmean(y)
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else None


def sources(sets, only):
    runs = [run for s, _ in sets for run in s]
    labels = [row["label"] for row in runs[0]]
    lines = ["| Row | C (s) | (L - C) / C | C | L | L - C | Ratio | C alone | L alone | R alone | "
             "C in a run | L in a run | Paired in a run | corr(b, L) |",
             "|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for i, label in enumerate(labels):
        if only and label not in only:
            continue
        rows = [run[i] for run in runs]
        c = [min(r["C"]) for r in rows]
        lo = [min(r["L"]) for r in rows]
        ref = [min(r["R"]) for r in rows]
        med_c, med_l, med_r = statistics.median(c), statistics.median(lo), statistics.median(ref)
        within_c = statistics.median(mm(r["C"]) for r in rows)
        within_l = statistics.median(mm(r["L"]) for r in rows)
        within_d = statistics.median(
            mm([l - (b + a) / 2 for l, b, a in zip(r["L"], r["b"], r["a"])]) for r in rows)
        # The correlation of each pass's sample with the library loop's, over
        # all passes, each run's samples taken relative to their run's median.
        xb, xl = [], []
        for r in rows:
            mb, ml = statistics.median(r["b"]), statistics.median(r["L"])
            xb += [v / mb for v in r["b"]]
            xl += [v / ml for v in r["L"]]
        corr = correlation(xb, xl)
        lines.append(
            f"| {label} | {med_c:.4f} | {(med_l - med_c) / med_c:.2f} | {mm(c):.3f} | {mm(lo):.3f} | "
            f"{mm([l - k for l, k in zip(lo, c)]):.3f} | "
            f"{spread([ratio(r_, k, l) for r_, k, l in zip(ref, c, lo)]):.3f} | "
            f"{spread([ratio(med_r, k, med_l) for k in c]):.3f} | "
            f"{spread([ratio(med_r, med_c, l) for l in lo]):.3f} | "
            f"{spread([ratio(r_, med_c, med_l) for r_ in ref]):.3f} | "
            f"{within_c:.3f} | {within_l:.3f} | {fmt(within_d)} | {fmt(corr, 2)} |")
    return lines


def compare(sets, names, against_peer):
    labels = [row["label"] for row in sets[0][0][0]]
    head = "| Row | " + " | ".join(f"{n} ({k})" for k in range(1, len(sets) + 1) for n in ESTIMATES)
    lines = []
    for k, (runs, peers) in enumerate(sets, 1):
        lines += [f"Set {k}: {names[k - 1]}, {len(runs)} runs", ""]
        cols = list(ESTIMATES) + (["kestral-bench"] if against_peer else [])
        lines += ["| Row | " + " | ".join(cols) + " |", "|:---|" + "---:|" * len(cols)]
        peer_spread = {}
        if against_peer:
            if len(peers) != len(runs):
                raise SystemExit(f"calibration_estimates: {names[k - 1]}: not a peer comparison's saved runs")
            peer_spread = {label: spread([p[label] for p in peers]) for label in labels}
        per_estimate = {n: [] for n in ESTIMATES}
        for i, label in enumerate(labels):
            cells = []
            for n in ESTIMATES:
                s = spread([row_ratio(run[i], n) for run in runs])
                per_estimate[n].append(s)
                cells.append(fmt(s))
            if against_peer:
                cells.append(fmt(peer_spread[label]))
            lines.append(f"| {label} | " + " | ".join(cells) + " |")
        lines.append("")
        lines += ["| Estimate | Median row | Worst row | Rows above 1.10 |"
                  + (" Rows above kestral-bench |" if against_peer else ""),
                  "|:---|---:|---:|---:|" + ("---:|" if against_peer else "")]
        for n, spreads in per_estimate.items():
            worst = max(range(len(labels)), key=lambda j: spreads[j])
            line = (f"| {n} | {statistics.median(spreads):.3f} | {fmt(spreads[worst])} ({labels[worst]}) | "
                    f"{sum(1 for s in spreads if s > 1.10)} |")
            if against_peer:
                above = [labels[j] for j in range(len(labels)) if spreads[j] > peer_spread[labels[j]]]
                line += f" {len(above)}: {', '.join(above) if above else 'none'} |"
            lines.append(line)
        lines.append("")
    return lines


def usage_error(message):
    print(f"calibration_estimates.py: {message}\nTry 'calibration_estimates.py --help' for more information.",
          file=sys.stderr)
    return 2


def main(argv):
    if argv and argv[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if argv and argv[0] == "--version":
        print(f"calibration_estimates.py {cli.version()}")
        return 0
    if not argv or argv[0] not in ("sources", "compare"):
        return usage_error("give the command, sources or compare" if not argv else
                           f"{argv[0]}: neither sources nor compare")
    command, rest = argv[0], argv[1:]
    only = None
    against_peer = False
    dirs = []
    for arg in rest:
        if arg.startswith("--rows="):
            only = set(arg[7:].split(","))
        elif arg == "--against-peer":
            against_peer = True
        else:
            dirs.append(arg)
    if not dirs:
        return usage_error("give at least one saved set")
    sets = [load_set(d) for d in dirs]
    out = sources(sets, only) if command == "sources" else compare(sets, dirs, against_peer)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    cli.run_main(lambda: main(sys.argv[1:]))
