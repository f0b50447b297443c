#!/usr/bin/env python3
"""Turns kestral-bench's JSON report into the speed table of doc/speed.md.

    kestral-bench --benchmark_format=json --benchmark_repetitions=5 > bench.json
    bench/speed_table.py bench.json [--inline-limit 1.10]

Benchmarks are named FUNCTION/IMPLEMENTATION/MODE (see bench/bench.cpp).
Repetitions of one benchmark are reduced to their median; the coefficient
of variation (stddev / mean) of the throughput repetitions is shown beside
it. Reports written with --benchmark_report_aggregates_only are read from
their median and cv aggregates instead.

Exits 1, with a message and no table, on a report that is not a complete
record of successful runs: a run that failed, a run without the suite's
counters, a function without its library or inline benchmarks.
"""
import argparse
import json
import statistics
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli  # noqa: E402

COUNTERS = ("cycles_per_call", "ns_per_call")
PATHS = (("lib387", "80387"), ("lib287", "80287"), ("ref", "reference"))


class ReportError(Exception):
    pass


def load(path):
    try:
        with (sys.stdin if path == "-" else open(path)) as f:
            report = json.load(f)
    except (OSError, ValueError) as e:
        raise ReportError(f"cannot read {path}: {e}")
    if not isinstance(report, dict) or not isinstance(report.get("benchmarks"), list):
        raise ReportError("no 'benchmarks' list: not a Google Benchmark JSON report")
    return report


def collect(report):
    """{(function, impl, mode): {counter: (median, cv)}} and the function order."""
    samples, aggregates, order = {}, {}, []
    for b in report["benchmarks"]:
        name = b.get("run_name", b.get("name", ""))
        if b.get("error_occurred"):
            raise ReportError(f"{name}: the run failed: {b.get('error_message', '')}")
        parts = name.split("/")
        if len(parts) != 3:
            raise ReportError(f"{name}: not FUNCTION/IMPLEMENTATION/MODE")
        key = tuple(parts)
        if parts[0] not in order:
            order.append(parts[0])
        missing = [c for c in COUNTERS if not isinstance(b.get(c), (int, float))]
        if missing:
            raise ReportError(f"{b.get('name')}: no {', '.join(missing)}")
        if b.get("run_type", "iteration") == "aggregate":
            aggregates.setdefault(key, {})[b.get("aggregate_name")] = b
        else:
            samples.setdefault(key, []).append(b)
    stats = {}
    for key in set(samples) | set(aggregates):
        stats[key] = {}
        for c in COUNTERS:
            runs = [s[c] for s in samples.get(key, [])]
            if runs:
                mean = statistics.fmean(runs)
                cv = statistics.stdev(runs) / mean if len(runs) > 1 and mean else 0.0
                stats[key][c] = (statistics.median(runs), cv)
            else:
                agg = aggregates[key]
                if "median" not in agg:
                    raise ReportError(f"{'/'.join(key)}: no median aggregate")
                cv = agg["cv"][c] if "cv" in agg else 0.0
                stats[key][c] = (agg["median"][c], cv)
    return stats, [f for f in order if f != "chain"]


def cell(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f}"


def table(stats, functions):
    def get(fn, impl, mode, counter="cycles_per_call"):
        s = stats.get((fn, impl, mode))
        return None if s is None else s[counter][0]

    lines = [
        "| function | path | cycles/call (throughput) | cycles/call (latency) | ns/call (throughput) "
        "| CV | x the inline limit | x glibc long double | x glibc double |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    misses = []
    for fn in functions:
        for impl, label in PATHS:
            thr = get(fn, impl, "throughput")
            if thr is None:
                if impl == "ref":
                    continue
                raise ReportError(f"{fn}: no {impl}/throughput benchmark")
            limit = None
            if impl != "ref":
                limit = get(fn, "inline" + impl[3:], "throughput") or get(fn, "inline", "throughput")
                if limit is None:
                    raise ReportError(f"{fn}: no inline benchmark for {impl}")
            ld = get(fn, "glibc_ld", "throughput")
            d = get(fn, "glibc_d", "throughput")
            ratio = thr / limit if limit else None
            if ratio is not None:
                misses.append((fn, label, ratio))
            cv = stats[(fn, impl, "throughput")]["cycles_per_call"][1]
            lines.append(
                f"| {fn} | {label} | {cell(thr)} | {cell(get(fn, impl, 'latency'))} "
                f"| {cell(get(fn, impl, 'throughput', 'ns_per_call'), 2)} | {100 * cv:.1f}% "
                f"| {cell(ratio, 2)} | {cell(thr / ld if ld else None, 2)} | {cell(thr / d if d else None, 2)} |"
            )
    return lines, misses


def main():
    ap = cli.ArgumentParser("speed_table.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("report", help="kestral-bench JSON report, or - for standard input")
    ap.add_argument("--inline-limit", type=float, metavar="R",
                    help="after the table, list library paths slower than R times their inline sequence")
    args = ap.parse_args()
    try:
        report = load(args.report)
        stats, functions = collect(report)
        if not functions:
            raise ReportError("no benchmarks in the report")
        lines, ratios = table(stats, functions)
    except ReportError as e:
        print(f"speed_table: {e}", file=sys.stderr)
        return 1
    ctx = report.get("context", {})
    print(f"Cycles are time-stamp-counter ticks ({ctx.get('tsc_ghz', '?')} GHz on this machine); "
          f"medians of the repetitions, CV of the throughput repetitions.\n")
    print("\n".join(lines))
    if args.inline_limit is not None:
        over = [(f, p, r) for f, p, r in ratios if r > args.inline_limit]
        print(f"\nLibrary paths above {args.inline_limit:.2f}x their inline sequence: "
              + (", ".join(f"{f} {p} ({r:.2f}x)" for f, p, r in over) if over else "none"))
    return 0


if __name__ == "__main__":
    cli.run_main(main)
