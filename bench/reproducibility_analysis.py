#!/usr/bin/env python3
"""What the samples of saved velkorin runs show, interval by interval.

    bench/reproducibility_analysis.py loops     --from=DIR [--rows=A,B,...]
    bench/reproducibility_analysis.py phases    --from=DIR [--short=S] [--long=S] [--low=X] [--high=X]
    bench/reproducibility_analysis.py intervals --from=DIR --run=FILE --pass=P [--short=S] [--long=S]
    bench/reproducibility_analysis.py medians   --from=DIR --against=DIR
    bench/reproducibility_analysis.py load      --from=DIR [--short=S]

DIR is a saved set of bench/reproducibility.py (--save=DIR): its result
files, or its set-1, set-2, ... directories, read as one pool of runs. The
files must be of format 2 (every sample with its seconds and its start).

An interval is one timed loop of a pass: a shared calibration (base,
hyperbolic), a row's own calibration, its library loop or its reference
loop. Its median is the median of its samples over every pass of every run
in DIR; a sample's factor is its seconds over that median, so a factor of
0.7 is a loop that ran in 70% of its usual time.

  loops      per row, the medians over the runs of its calibration C, of its
             library and reference loops less C (each the least of the run's
             K samples, as the report takes them) and of (L - C) / C; the
             max/min of each interval's K samples within a run (median over
             the runs); the worst max/min of its ratio in a set; the range of
             its least library sample and of its ratio over the runs.
  phases     per run and pass, the median factor of the short loops (median
             under --short seconds, default 0.010) and of the long ones
             (median over --long seconds, default 0.100); how many passes the
             short loops' factor was below --low (0.85) or above --high
             (1.15), and the range of the long loops' factor.
  intervals  every interval of one run (--run=FILE, which need not be in
             DIR) in pass P, in the order they ran, with its factor; and the
             range of the factors of its short and its long loops.
  medians    per interval, its median and range over the runs of DIR and
             over those of another saved set (--against=DIR), and the
             quotient of the two medians: whether what differs between the
             two (a busy process beside the runs, say) moved the loops by
             more than they move among themselves.
  load       for the runs saved with their CPU load (reproducibility.py
             --monitor: run-I.load beside run-I.json), per other CPU: its
             mean load while the short loops (median under --short, here
             default 0.030 s) ran, the correlation of a short loop's factor
             with that load, and the median factor while that CPU was idle
             (under 20% busy) and busy (over 80%); and each CPU's busy and
             steal seconds over the monitored runs. A sample's window is its
             start to its end, widened to at least 0.2 s and by 0.1 s on
             each side (the load is read every 0.1 s); its start is on the
             run's clock, which on the CPU clock is the wall clock's only
             while the run is not held off its CPU.

Exit status: 0 after the table; 1 when a result file cannot be read or
lacks what the table needs; 2 for a usage error.
"""
import argparse
import math
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cpu_load  # noqa: E402
import reproducibility as rp  # noqa: E402  (the saved sets are read as that script reads them)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli  # noqa: E402

PROG = "reproducibility_analysis.py"


class Interval:
    """One timed loop of a run: its name and its samples, (seconds, start) per pass."""

    def __init__(self, name, samples):
        self.name = name
        self.samples = samples


def timed(values, where):
    """Format 2 samples as (seconds, start) pairs."""
    if not isinstance(values, list) or not values:
        raise rp.RunError(f"{where}: no samples")
    out = []
    for v in values:
        if not (isinstance(v, dict) and rp.is_number(v.get("seconds")) and rp.is_number(v.get("at"))):
            raise rp.RunError(f"{where}: a sample without its seconds and start (format 2 is needed)")
        out.append((float(v["seconds"]), float(v["at"])))
    return out


def intervals_of(doc, source):
    """Every interval of a run, in the file's order: the shared calibrations,
    then per row its own calibration (if it has one), library and reference."""
    if doc["format_version"] < 2:
        raise rp.RunError(f"{source}: format {doc['format_version']} keeps no sample starts (format 2 is needed)")
    out = []
    for cal in doc.get("calibrations") or []:
        out.append(Interval(cal.get("name"), timed(cal.get("samples"), f"{source}: calibration {cal.get('name')}")))
    for row in doc["rows"]:
        label = row["label"]
        cal = row.get("calibration") or {}
        if cal.get("kind") == "own":
            out.append(Interval(f"{label} calibration", timed(cal.get("samples"), f"{source}: {label} calibration")))
        for loop in ("library", "reference"):
            out.append(Interval(f"{label} {loop}",
                                timed((row.get("samples") or {}).get(loop), f"{source}: {label} {loop}")))
    return out


class Pool:
    """The runs of a saved location, per set, and every interval's median over them."""

    def __init__(self, directory):
        self.paths = rp.saved_sets(directory)
        self.sets = [[rp.load_result(p) for p in paths] for paths in self.paths]
        self.runs = [doc for docs in self.sets for doc in docs]
        self.sources = [p for paths in self.paths for p in paths]
        self.labels = rp.common_labels(self.runs, self.sources)
        self._medians = None

    def seconds(self):
        """Every interval's samples over every pass of every run, by name."""
        out = {}
        for doc, source in zip(self.runs, self.sources):
            for iv in intervals_of(doc, source):
                out.setdefault(iv.name, []).extend(s for s, _ in iv.samples)
        return out

    def medians(self):
        if self._medians is None:
            self._medians = {name: statistics.median(v) for name, v in self.seconds().items()}
        return self._medians


def factor(seconds, median):
    return seconds / median if median > 0 else float("nan")


def within(values):
    lo = min(values)
    return max(values) / lo if lo > 0 else float("nan")


def range_text(values, digits):
    return f"{min(values):.{digits}f}..{max(values):.{digits}f}"


# --- loops ------------------------------------------------------------------

def proportion(v):
    return f"{v:.2f}" if abs(v) < 10 else f"{v:.1f}"


def loops_table(pool, rows):
    figs = [[rp.as_figures(doc, None) for doc in docs] for docs in pool.sets]
    lines = ["| Row | C (s) | L - C (s) | R - C (s) | (L - C) / C | C within a run | L | R | Worst set max/min "
             "| Least L over the runs (s) | Ratio over the runs |",
             "|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for label in rows:
        i = pool.labels.index(label)
        per_run = []
        for doc, source in zip(pool.runs, pool.sources):
            row = doc["rows"][i]
            c, l, r = (rp.samples(doc, row, k) for k in ("calibration", "library", "reference"))
            per_run.append({"C": min(c), "L": min(l), "R": min(r), "wc": within(c), "wl": within(l), "wr": within(r)})
        med = lambda key: statistics.median(run[key] for run in per_run)
        c = med("C")
        lc = statistics.median(run["L"] - run["C"] for run in per_run)
        rc = statistics.median(run["R"] - run["C"] for run in per_run)
        spreads = [rp.max_over_min(rp.summary(docs, i)) for docs in figs]
        worst = "n/a" if None in spreads else f"{max(spreads):.3f}"
        ratios = [v for v in (rp.ratio_value(doc["rows"][i]) for doc in pool.runs) if v is not None]
        ratio_range = f"{rp.fmt(min(ratios))}..{rp.fmt(max(ratios))}" if ratios else "n/a"
        lines.append(f"| {label} | {c:.4f} | {lc:.4f} | {rc:.4f} | {proportion(lc / c) if c > 0 else 'n/a'} | "
                     f"{med('wc'):.3f} | {med('wl'):.3f} | {med('wr'):.3f} | {worst} | "
                     f"{range_text([run['L'] for run in per_run], 4)} | {ratio_range} |")
    return lines


# --- phases -----------------------------------------------------------------

def pass_factors(pool, short, long_):
    """Per run and pass: (run, pass, [factors of the short loops], [of the long ones])."""
    medians = pool.medians()
    out = []
    for n, (doc, source) in enumerate(zip(pool.runs, pool.sources), 1):
        ivs = intervals_of(doc, source)
        for p in range(min(len(iv.samples) for iv in ivs)):
            s = [factor(iv.samples[p][0], medians[iv.name]) for iv in ivs if medians[iv.name] < short]
            lg = [factor(iv.samples[p][0], medians[iv.name]) for iv in ivs if medians[iv.name] > long_]
            out.append((n, p + 1, s, lg))
    return out


def phases_report(pool, short, long_, low, high):
    medians = pool.medians()
    n_short = sum(1 for m in medians.values() if m < short)
    n_long = sum(1 for m in medians.values() if m > long_)
    if not n_short or not n_long:
        raise rp.RunError(f"no interval has a median under {short} s or none over {long_} s: "
                          "choose other --short and --long")
    passes = pass_factors(pool, short, long_)
    s_med = [statistics.median(s) for _, _, s, _ in passes]
    l_med = [statistics.median(lg) for _, _, _, lg in passes]
    lines = [f"{len(passes)} passes of {len(pool.runs)} runs; {n_short} short loops (median under {short:g} s), "
             f"{n_long} long loops (median over {long_:g} s).", "",
             "| Run | Pass | Short loops: median factor (min..max) | Long loops: median factor (min..max) |",
             "|---:|---:|---:|---:|"]
    for (run, p, s, lg), sm, lm in zip(passes, s_med, l_med):
        if sm < low or sm > high:
            lines.append(f"| {run} | {p} | {sm:.2f} ({range_text(s, 2)}) | {lm:.2f} ({range_text(lg, 2)}) |")
    lines += ["", f"Short loops' median factor below {low:g} in {sum(f < low for f in s_med)} of {len(passes)} passes "
              f"(lowest {min(s_med):.2f}), above {high:g} in {sum(f > high for f in s_med)} "
              f"(highest {max(s_med):.2f}); the long loops' median factor {range_text(l_med, 2)} over all passes."]
    return lines


# --- intervals --------------------------------------------------------------

def intervals_report(pool, path, pass_no, short, long_):
    doc = rp.load_result(path)
    ivs = intervals_of(doc, path)
    k = min(len(iv.samples) for iv in ivs)
    if not 1 <= pass_no <= k:
        raise rp.RunError(f"--pass={pass_no}: {path} has passes 1 to {k}")
    medians = pool.medians()
    missing = [iv.name for iv in ivs if iv.name not in medians]
    if missing:
        raise rp.RunError(f"{path}: intervals that the saved set does not have: {', '.join(missing[:3])}")
    lines = [f"Pass {pass_no} of {path}, each interval against its median over {len(pool.runs)} runs:", "",
             "| Began (s) | Interval | Seconds | Median (s) | Factor | Loop |", "|---:|:---|---:|---:|---:|:---|"]
    kinds = {"short": [], "long": []}
    for iv in sorted(ivs, key=lambda iv: iv.samples[pass_no - 1][1]):
        seconds, at = iv.samples[pass_no - 1]
        m = medians[iv.name]
        f = factor(seconds, m)
        kind = "short" if m < short else "long" if m > long_ else ""
        if kind:
            kinds[kind].append(f)
        lines.append(f"| {at:.2f} | {iv.name} | {seconds:.5f} | {m:.5f} | {f:.2f} | {kind} |")
    lines.append("")
    for kind, limit in (("short", f"under {short:g} s"), ("long", f"over {long_:g} s")):
        fs = kinds[kind]
        lines.append(f"{len(fs)} {kind} loops (median {limit}): factor "
                     + (range_text(fs, 2) + f", median {statistics.median(fs):.2f}." if fs else "n/a."))
    return lines


# --- medians ----------------------------------------------------------------

def medians_report(pool, against, against_dir):
    mine, theirs = pool.seconds(), against.seconds()
    names = [n for n in mine if n in theirs]
    if not names:
        raise rp.RunError(f"{against_dir}: no interval in common")
    lines = [f"Against {against_dir} ({len(against.runs)} runs):", "",
             "| Interval | Median (s) | Min..max (s) | Against: median (s) | Min..max (s) | Quotient of the medians |",
             "|:---|---:|---:|---:|---:|---:|"]
    quotients, inside = [], 0
    for n in names:
        a, b = mine[n], theirs[n]
        ma, mb = statistics.median(a), statistics.median(b)
        q = factor(ma, mb)
        quotients.append(q)
        inside += min(b) <= ma <= max(b) and min(a) <= mb <= max(a)
        lines.append(f"| {n} | {ma:.5f} | {range_text(a, 5)} | {mb:.5f} | {range_text(b, 5)} | {q:.2f} |")
    lines += ["", f"Quotient of the medians {range_text(quotients, 2)} over {len(names)} intervals; "
              f"{inside} of them have each median within the other set's min..max."]
    return lines


# --- load -------------------------------------------------------------------

IDLE, BUSY = 0.2, 0.8


def correlation(xs, ys):
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx, syy = sum((x - mx) ** 2 for x in xs), sum((y - my) ** 2 for y in ys)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else float("nan")


def load_report(pool, short):
    medians = pool.medians()
    points, runs, used = [], 0, {}  # (factor, {cpu: load}, the run's cpu); per CPU [busy, steal] ticks
    tick = None
    for doc, source in zip(pool.runs, pool.sources):
        path = rp.load_path(source)
        if not os.path.exists(path):
            continue
        try:
            mon = cpu_load.load(path)
        except (OSError, ValueError) as e:
            raise rp.RunError(f"cannot read the CPU load {path}: {e}")
        runs += 1
        tick = mon["tick"]
        first, last = mon["samples"][0][1], mon["samples"][-1][1]
        for cpu in last:
            if cpu in first:
                total = used.setdefault(cpu, [0, 0])
                total[0] += last[cpu][0] - first[cpu][0]
                total[1] += last[cpu][2] - first[cpu][2]
        own = None if mon.get("cpu") is None else str(mon["cpu"])
        for iv in intervals_of(doc, source):
            if not medians[iv.name] < short:
                continue
            for seconds, at in iv.samples:
                t0, t1 = at - 0.1, at + max(seconds, 0.2) + 0.1
                loads = {c: cpu_load.busy_fraction(mon, c, t0, t1) for c in last if c != own}
                points.append((factor(seconds, medians[iv.name]), loads))
    if not runs:
        raise rp.RunError("no run of the saved set has its CPU load (run-I.load; reproducibility.py --monitor)")
    lines = [f"{len(points)} samples of the short loops (median under {short:g} s) in {runs} runs with their CPU load.",
             "", "| CPU | Mean load | Correlation | Factor, CPU idle (n) | Factor, CPU busy (n) | Busy (s) | Steal (s) |",
             "|---:|---:|---:|---:|---:|---:|---:|"]
    rs = []
    for cpu in sorted(used, key=int):
        pairs = [(f, l[cpu]) for f, l in points if l.get(cpu) is not None]
        busy_s, steal_s = (t / tick for t in used[cpu])
        if len(pairs) < 2:
            lines.append(f"| {cpu} | n/a | n/a | n/a | n/a | {busy_s:.2f} | {steal_s:.2f} |")
            continue
        fs, ls = [f for f, _ in pairs], [l for _, l in pairs]
        r = correlation(fs, ls)
        if not math.isnan(r):
            rs.append(r)
        idle = [f for f, l in pairs if l < IDLE]
        busy = [f for f, l in pairs if l > BUSY]
        cell = lambda v: f"{statistics.median(v):.3f} ({len(v)})" if v else "n/a (0)"
        lines.append(f"| {cpu} | {statistics.fmean(ls):.2f} | {'n/a' if math.isnan(r) else f'{r:+.3f}'} | "
                     f"{cell(idle)} | {cell(busy)} | "
                     f"{busy_s:.2f} | {steal_s:.2f} |")
    lines += ["", f"Correlation of a short loop's factor with one other CPU's load: "
              + (f"{min(rs):+.3f} to {max(rs):+.3f}." if rs else "n/a.")]
    return lines


# --- command line -----------------------------------------------------------

def positive(text):
    try:
        v = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text}: not a number")
    if not v > 0:
        raise argparse.ArgumentTypeError(f"{text}: not above 0")
    return v


def parser():
    top = cli.ArgumentParser(PROG, description=__doc__.split("\n\n")[0],
                                  epilog="See the module's docstring (the top of this file) for the tables.")
    sub = top.add_subparsers(dest="command", required=True, metavar="loops|phases|intervals|medians|load")

    def common(name, text):
        p = sub.add_parser(name, help=text, description=text)
        p.add_argument("--from", dest="source", required=True, metavar="DIR", help="the saved set")
        return p

    def sizes(p):
        p.add_argument("--short", type=positive, default=0.010, metavar="S",
                       help="a short loop's median is under S seconds (default 0.010)")
        p.add_argument("--long", dest="long_", type=positive, default=0.100, metavar="S",
                       help="a long loop's median is over S seconds (default 0.100)")

    p = common("loops", "per row, its calibration against what it measures, and how far each moves")
    p.add_argument("--rows", metavar="A,B,...", help="these rows, in this order (default: every row)")
    p = common("phases", "per pass, how fast the short and the long loops ran")
    sizes(p)
    p.add_argument("--low", type=positive, default=0.85, metavar="X", help="count passes below X (default 0.85)")
    p.add_argument("--high", type=positive, default=1.15, metavar="X", help="count passes above X (default 1.15)")
    p = common("intervals", "every interval of one run in one pass, against its median")
    p.add_argument("--run", required=True, metavar="FILE", help="the run's result file")
    p.add_argument("--pass", dest="pass_no", type=int, required=True, metavar="P", help="the pass, from 1")
    sizes(p)
    p = common("medians", "per interval, its median here and in another saved set")
    p.add_argument("--against", required=True, metavar="DIR", help="the other saved set")
    p = common("load", "how the short loops' speed went with the load of the other CPUs")
    p.add_argument("--short", type=positive, default=0.030, metavar="S",
                   help="a short loop's median is under S seconds (default 0.030)")
    return top


def main(argv):
    args = parser().parse_args(argv)
    try:
        pool = Pool(args.source)
        if args.command == "loops":
            rows = args.rows.split(",") if args.rows else pool.labels
            unknown = [r for r in rows if r not in pool.labels]
            if unknown:
                raise rp.UsageError(f"--rows: no row {', '.join(unknown)} (the rows are {', '.join(pool.labels)})")
            lines = loops_table(pool, rows)
        elif args.command == "phases":
            lines = phases_report(pool, args.short, args.long_, args.low, args.high)
        elif args.command == "intervals":
            lines = intervals_report(pool, args.run, args.pass_no, args.short, args.long_)
        elif args.command == "medians":
            lines = medians_report(pool, Pool(args.against), args.against)
        else:
            lines = load_report(pool, args.short)
    except rp.UsageError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 2
    except rp.RunError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    print(f"Read {len(pool.runs)} result files from {args.source}.\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    cli.run_main(lambda: main(sys.argv[1:]))
