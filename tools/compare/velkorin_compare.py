#!/usr/bin/python3
"""velkorin-compare: each OTHER run of velkorin against BASE, row by row.

    velkorin-compare [--alpha=A] [--format=table|markdown|csv|json]
                     [--chart=FILE] [--fail-slower=P] BASE[=LABEL] OTHER[=LABEL] ...

Each file is a result file (velkorin --json=FILE, format 1 or 2) or a report
(VELKORIN.DAT, CR LF or LF line ends), told apart by their content; - is
standard input. Both are read by velkorin_tools.result_file. Per row common
to both files: the library time, the reference time and their ratio in
each, and the change of each as the factor OTHER / BASE. Where both files
hold K >= 2 samples of every interval, each figure's per-pass values (the
library time less that pass's calibration, the reference time less it,
their ratio) get a two-sided Mann-Whitney U test, and the change a
percentile bootstrap interval over the passes, each resample's figure
formed by the report's own rule (velkorin_tools.figure_rule). Exit status
0; 1 when --fail-slower finds a row; 2 on a usage error; 3 when a file
cannot be read or is neither a result file nor a report; 4 when the output
or the chart cannot be written.
"""
import argparse
import csv
import io
import json
import math
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from typing import Optional


def _add_pylib():
    """The shared modules: beside an installed (or built) program under
    ../share/velkorin/pylib, else in the source tree."""
    here = os.path.dirname(os.path.realpath(__file__))
    for d in (os.path.join(here, "..", "share", "velkorin", "pylib"), os.path.join(here, "..", "pylib")):
        if os.path.isdir(os.path.join(d, "velkorin_tools")):
            sys.path.insert(0, os.path.normpath(d))
            return
    sys.stderr.write(f"velkorin-compare: its modules (velkorin_tools) are in neither "
                     f"{os.path.normpath(os.path.join(here, '..', 'share', 'velkorin', 'pylib'))} nor "
                     f"{os.path.normpath(os.path.join(here, '..', 'pylib'))}\n")
    sys.exit(1)


_add_pylib()
from velkorin_tools import cli, figure_rule, outfile, result_file  # noqa: E402
from velkorin_tools.result_file import InputError  # noqa: E402,F401

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402


PROGRAM = "velkorin-compare"
FORMAT_VERSION = 1

# The three figures of a row: the key in CSV and JSON, the column name in the
# report's header (KESTRAL the library time, SYS the reference time).
FIGURES = (("library", "KESTRAL"), ("reference", "SYS"), ("ratio", "ratio"))

# The bootstrap resamples each file's passes this many times, from a fixed
# seed: the same files give the same interval on every run.
BOOTSTRAP_RESAMPLES = 9999
BOOTSTRAP_SEED = 25

FASTER, SLOWER, UNCHANGED = "faster", "slower", "no significant change"
TOO_FEW, ONE_SAMPLE, NO_TEST = "too few passes", "one sample", "no test"
TESTED = (FASTER, SLOWER, UNCHANGED)


class UsageError(Exception):
    """A command line that names no usable file: exit status 2."""


def number_text(v):
    if math.isnan(v):
        return "NAN"
    if math.isinf(v):
        return "INF" if v > 0 else "-INF"
    return f"{v:.4g}"


def value_text(v):
    """A figure as the table shows it: the report's own text, or 4 digits."""
    return v.text if v.text is not None else number_text(v.number)


@dataclass
class Value:
    """One figure as compared: its number (None for INF, -INF, NAN) and its text."""
    number: Optional[float]
    text: str

    @staticmethod
    def of(v):
        n = v.number if v.number is not None and math.isfinite(v.number) else None
        return Value(n, value_text(v))


class Row:
    """A row of a file as compared: its figures, its samples (K >= 2) and verdict."""

    def __init__(self, row, repeat):
        self.source = row
        self.label = row.label
        self.library, self.reference, self.ratio = (Value.of(getattr(row, f)) for f, _ in FIGURES)
        self.samples = row.samples if row.samples is not None and repeat and repeat >= 2 else None
        self.unstable = row.unstable()


class Run:
    """A file named on the command line, with its label."""

    def __init__(self, run, label):
        self.file = run
        self.path = run.path
        self.label = label
        self.kind = run.kind
        self.format_version = run.format_version
        self.trials, self.coprocessor, self.clock = run.trials, run.coprocessor, run.clock
        self.repeat = run.repeat
        self.estimate = run.estimate if run.kind == "result" else None
        self.rows = {label: Row(r, run.repeat) for label, r in run.rows.items()}

    def samples_word(self):
        """Format 2 samples are passes over the whole run; format 1's were repeats of one row."""
        return "passes" if self.format_version != 1 else "repetitions"

    def describe(self):
        if self.kind == "report":
            return f"{self.path}: report, two decimals, no samples"
        k = f"{self.repeat} {self.samples_word()}" if self.repeat != 1 else "one pass"
        context = self.file.context
        if context.get("interrupted") is True:
            # A run stopped by a signal keeps the passes it completed.
            k += f" (stopped; {context.get('repeat_asked', '?')} asked)"
        return (f"{self.path}: result format {self.format_version}, {self.coprocessor} path, N = {self.trials}, "
                f"{k}, clock {self.clock}, estimate {self.estimate}")


# ---------------------------------------------------------------- reading

def load(arg):
    """A file named on the command line, FILE or FILE=LABEL (`-`: standard input)."""
    path, eq, label = arg.partition("=")
    if eq and not label:
        raise UsageError(f"{arg}: the label after '=' is empty")
    if not path:
        raise UsageError(f"{arg}: no file before '='")
    run = result_file.read(path)
    return Run(run, label if eq else run.path)

# ---------------------------------------------------------------- statistics

def smallest_p(m, n):
    """The smallest two-sided p-value the exact U test can give with m and n
    samples: both extreme orderings, 2 of the C(m + n, m) equally likely ones."""
    return min(1.0, 2 / math.comb(m + n, m))


def passes_needed(alpha):
    """The least K for which K samples in each file let the test reach alpha."""
    k = 2
    while smallest_p(k, k) > alpha:
        k += 1
    return k


def per_pass(samples, figure):
    """A row's per-pass values of one figure, as the verdict takes them: the
    times less their pass's calibration sample, and their quotient."""
    cal = np.array(samples.calibration)
    lib = np.array(samples.library) - cal
    ref = np.array(samples.reference) - cal
    if figure == "library":
        return lib
    if figure == "reference":
        return ref
    with np.errstate(all="ignore"):
        return ref / lib


ARRAYS = None


def resampled_figure(samples, estimate, format_version, figure, idx):
    """The figure as the report forms it (figure_rule: the estimate of every
    calibration sample of the row taken off, in the program's 6-byte and
    extended arithmetic) from the passes idx, any leading axes resamples.
    At idx = 0 .. K-1 it is the file's own figure."""
    global ARRAYS
    if ARRAYS is None:
        ARRAYS = figure_rule.ArrayArithmetic()
    groups = samples.calibration_groups(format_version, idx)
    lib, ref = np.asarray(samples.library)[idx], np.asarray(samples.reference)[idx]
    _, lib, ref, ratio = figure_rule.form(groups, lib, ref, estimate, ARRAYS)
    return ARRAYS.number({"library": lib, "reference": ref, "ratio": ratio}[figure])


def bootstrap_interval(base, other, figure, level):
    """A percentile bootstrap interval of the change OTHER / BASE: each file's
    passes resampled with replacement, the report's figure formed again from
    each resample. base and other are (samples, estimate, format version).
    None where a resample gives no factor: the resampled figures themselves,
    not only their quotient, must be positive, as two negative times make a
    positive quotient that means nothing."""
    (b, b_est, b_version), (o, o_est, o_version) = base, other

    def change(ib, io, axis=-1):
        with np.errstate(all="ignore"):
            vb = resampled_figure(b, b_est, b_version, figure, ib.astype(int))
            vo = resampled_figure(o, o_est, o_version, figure, io.astype(int))
            ok = np.isfinite(vb) & (vb > 0) & np.isfinite(vo) & (vo > 0)
            return np.where(ok, vo / np.where(ok, vb, 1), np.nan)

    m, n = len(b.library), len(o.library)
    with np.errstate(all="ignore"):
        res = stats.bootstrap((np.arange(m), np.arange(n)), change, vectorized=True, paired=False,
                              n_resamples=BOOTSTRAP_RESAMPLES, confidence_level=level, method="percentile",
                              **{RANDOM_KEYWORD: np.random.default_rng(BOOTSTRAP_SEED)})
    if not np.all(np.isfinite(res.bootstrap_distribution)):
        return None
    return float(res.confidence_interval.low), float(res.confidence_interval.high)


def _random_keyword():
    """scipy renamed the bootstrap's generator argument from random_state to rng."""
    import inspect
    return "rng" if "rng" in inspect.signature(stats.bootstrap).parameters else "random_state"


RANDOM_KEYWORD = _random_keyword()


def u_test(base_values, other_values):
    """The two-sided Mann-Whitney U test of OTHER's values against BASE's:
    (p, +1 where OTHER's are larger, -1 where smaller, 0 where neither)."""
    res = stats.mannwhitneyu(other_values, base_values, alternative="two-sided")
    p = float(res.pvalue)
    if math.isnan(p):  # every value the same
        p = 1.0
    # The statistic counts the pairs in which OTHER's value is the larger.
    u, mean_u = float(res.statistic), len(base_values) * len(other_values) / 2
    direction = (u > mean_u) - (u < mean_u)
    return p, direction


@dataclass
class Figure:
    base: Value
    other: Value
    change: Optional[float]
    no_factor: Optional[str]
    verdict: str
    p: Optional[float] = None
    interval: Optional[tuple] = None
    passes_needed: Optional[int] = None
    note: Optional[str] = None


def factor(figure, base, other):
    """The change OTHER / BASE, or None and why there is none."""
    what = "ratio" if figure == "ratio" else "time"
    for name, v in (("BASE", base), ("OTHER", other)):
        if v.number is None:
            return None, f"{name}'s {what} is {v.text}"
        if v.number <= 0:
            return None, f"{name}'s {what} is {v.text}, not above 0"
    return other.number / base.number, None


def compare_figure(figure, b_row, o_row, base, other, alpha):
    bv, ov = getattr(b_row, figure), getattr(o_row, figure)
    change, no_factor = factor(figure, bv, ov)
    if b_row.samples is None or o_row.samples is None:
        return Figure(bv, ov, change, no_factor, ONE_SAMPLE)
    m, n = len(b_row.samples.library), len(o_row.samples.library)
    if smallest_p(m, n) > alpha:
        return Figure(bv, ov, change, no_factor, TOO_FEW, passes_needed=passes_needed(alpha),
                      note=f"{m} and {n} {base.samples_word()} give p >= {smallest_p(m, n):.3g} at best")
    if figure == "ratio":
        # A pass's ratio ranks only where both of its times are above its
        # calibration: two negative times give a positive ratio that means nothing.
        for time in ("library", "reference"):
            if any(np.any(per_pass(row.samples, time) <= 0) for row in (b_row, o_row)):
                return Figure(bv, ov, change, no_factor, NO_TEST,
                              note=f"a pass's {time} time is not above its calibration")
    bx, ox = per_pass(b_row.samples, figure), per_pass(o_row.samples, figure)
    p, direction = u_test(bx, ox)
    # A larger time is slower; a larger ratio is the library faster.
    larger = FASTER if figure == "ratio" else SLOWER
    smaller = SLOWER if figure == "ratio" else FASTER
    verdict = UNCHANGED if p > alpha or direction == 0 else (larger if direction > 0 else smaller)
    interval = None
    if change is not None:
        interval = bootstrap_interval((b_row.samples, base.estimate, base.format_version),
                                      (o_row.samples, other.estimate, other.format_version), figure, 1 - alpha)
    return Figure(bv, ov, change, no_factor, verdict, p, interval)


@dataclass
class RowComparison:
    label: str
    unstable_base: Optional[bool]
    unstable_other: Optional[bool]
    figures: dict


@dataclass
class Comparison:
    base: Run
    other: Run
    differences: list
    only_in_base: list
    only_in_other: list
    rows: list
    summary: dict


def differences(base, other):
    """What the two runs do not share, said above the table."""
    out = []
    for run, name in ((base, "BASE"), (other, "OTHER")):
        if run.kind == "report":
            out.append(f"{name} is a report: two decimals and no samples; its N, clock and path are not recorded")
    if base.kind == other.kind == "result":
        for attr, what in (("format_version", "result format"), ("coprocessor", "coprocessor path"),
                           ("trials", "N (trials)"), ("clock", "clock"), ("repeat", "K (samples)"),
                           ("estimate", "estimate")):
            a, b = getattr(base, attr), getattr(other, attr)
            if a != b:
                out.append(f"{what}: {a} in BASE, {b} in OTHER")
        if base.trials != other.trials:
            out.append("the times are of N + 1 calls each: the ratios compare, the times scale with N")
    return out


def summarise(rows):
    changes = [r.figures["ratio"].change for r in rows if r.figures["ratio"].change is not None]
    verdicts = [r.figures["ratio"].verdict for r in rows]
    return {
        "rows": len(rows),
        "factors": len(changes),
        "geometric_mean_ratio_change": math.exp(sum(map(math.log, changes)) / len(changes)) if changes else None,
        "faster": verdicts.count(FASTER),
        "slower": verdicts.count(SLOWER),
        "unchanged": verdicts.count(UNCHANGED),
        "untested": len(verdicts) - verdicts.count(FASTER) - verdicts.count(SLOWER) - verdicts.count(UNCHANGED),
    }


def compare(base, other, alpha):
    common = [label for label in base.rows if label in other.rows]
    rows = []
    for label in common:
        b_row, o_row = base.rows[label], other.rows[label]
        rows.append(RowComparison(label, b_row.unstable, o_row.unstable,
                                  {f: compare_figure(f, b_row, o_row, base, other, alpha) for f, _ in FIGURES}))
    return Comparison(base, other, differences(base, other),
                      [label for label in base.rows if label not in other.rows],
                      [label for label in other.rows if label not in base.rows], rows, summarise(rows))


def slower_rows(comparison, percent):
    """Rows whose library time is significantly slower by more than percent."""
    return [r for r in comparison.rows
            if r.figures["library"].verdict == SLOWER and r.figures["library"].change is not None
            and r.figures["library"].change > 1 + percent / 100]


# ---------------------------------------------------------------- output

def factor_text(v):
    s = f"{v:#.3g}"
    return (s[:-1] if s.endswith(".") else s) + "×"


def interval_text(interval):
    return f"{factor_text(interval[0])[:-1]}–{factor_text(interval[1])}" if interval else ""


def p_text(p):
    return "" if p is None else f"{p:.3g}"


def verdict_text(f):
    if f.verdict == TOO_FEW:
        return f"too few passes (need {f.passes_needed} in each file)"
    if f.verdict == NO_TEST:
        return f"no test: {f.note}"
    return f.verdict


def change_text(f):
    return factor_text(f.change) if f.change is not None else "no factor"


def unstable_text(row):
    where = [name for name, flag in (("BASE", row.unstable_base), ("OTHER", row.unstable_other)) if flag]
    return "unstable in " + " and ".join(where) if where else ""


def tested(c):
    """Whether any figure of the comparison got the U test."""
    return any(f.verdict in TESTED for r in c.rows for f in r.figures.values())


def header_lines(c, alpha):
    level = round(100 * (1 - alpha), 6)

    def named(run):
        return run.describe() if run.label == run.path else f"{run.label} ({run.describe()})"

    lines = [f"BASE:  {named(c.base)}", f"OTHER: {named(c.other)}"]
    lines += [f"Differs: {d}" for d in c.differences]
    if c.only_in_base:
        lines.append("Only in BASE, not compared: " + ", ".join(c.only_in_base))
    if c.only_in_other:
        lines.append("Only in OTHER, not compared: " + ", ".join(c.only_in_other))
    lines.append("Figures: KESTRAL (library in CSV and JSON) and SYS (reference) in seconds; ratio: SYS / KESTRAL.")
    lines.append("Change: OTHER / BASE; a time below 1× is faster, a ratio above 1× is the library faster.")
    if tested(c):
        lines.append(f"Test: two-sided Mann-Whitney U over the per-pass figures at alpha {alpha:g}; interval: "
                     f"{level:g}% percentile bootstrap over the passes.")
    return lines


def summary_text(c):
    s = c.summary
    g = s["geometric_mean_ratio_change"]
    mean = (f"geometric mean of the ratio changes {factor_text(g)} over {s['factors']} rows"
            + (f" ({s['rows'] - s['factors']} without a factor)" if s["factors"] < s["rows"] else "")
            if g is not None else "no ratio change to average")
    counts = f"by the ratio {s['faster']} faster, {s['slower']} slower, {s['unchanged']} unchanged"
    if s["untested"]:
        counts += f", {s['untested']} untested"
    return f"Summary, {c.other.label} against {c.base.label}: {mean}; {counts}."


class Style:
    """ANSI colours for the terminal table, or none."""

    def __init__(self, on):
        self.on = on

    def paint(self, text, code):
        return f"\033[{code}m{text}\033[0m" if self.on and text else text

    def verdict(self, f, text):
        code = {FASTER: "32", SLOWER: "31", TOO_FEW: "33", NO_TEST: "33"}.get(f.verdict)
        return self.paint(text, code) if code else text


# The table's columns: name, width, alignment. Two blanks part every pair,
# so that no field runs into the next ("0.00" and "no factor").
TABLE_COLUMNS = (("Row", 11, "<"), ("Figure", 7, "<"), ("BASE", 9, ">"), ("OTHER", 9, ">"),
                 ("Change", 9, ">"), ("Interval", 15, "<"), ("p", 7, ">"), ("Verdict", 0, "<"))


def table_line(cells):
    return "  ".join(f"{cell:{align}{width}}" for cell, (_, width, align) in zip(cells, TABLE_COLUMNS)).rstrip()


def render_table(comparisons, alpha, style):
    out = []
    for c in comparisons:
        if out:
            out.append("")
        out += [style.paint(line, "1") if i < 2 else line for i, line in enumerate(header_lines(c, alpha))]
        out.append("")
        out.append(style.paint(table_line([name for name, _, _ in TABLE_COLUMNS]), "1"))
        for r in c.rows:
            for i, (key, name) in enumerate(FIGURES):
                f = r.figures[key]
                line = table_line([r.label if i == 0 else "", name, f.base.text, f.other.text, change_text(f),
                                   interval_text(f.interval), p_text(f.p), "\0"])
                verdict = style.verdict(f, verdict_text(f))
                note = unstable_text(r) if key == "ratio" else ""
                if note:
                    verdict += "; " + style.paint(note, "33")
                out.append(line.replace("\0", verdict))
        out.append("")
        out.append(summary_text(c))
    return "\n".join(out) + "\n"


def render_markdown(comparisons, alpha):
    out = []
    for c in comparisons:
        if out:
            out.append("")
        out += [f"- {line}" for line in header_lines(c, alpha)]
        out += ["", "| Row | Figure | BASE | OTHER | Change | Interval | p | Verdict |",
                "|---|---|---:|---:|---:|---|---:|---|"]
        for r in c.rows:
            for i, (key, name) in enumerate(FIGURES):
                f = r.figures[key]
                verdict = verdict_text(f)
                if key == "ratio" and unstable_text(r):
                    verdict += "; " + unstable_text(r)
                out.append(f"| {r.label if i == 0 else ''} | {name} | {f.base.text} | {f.other.text} | "
                           f"{change_text(f)} | {interval_text(f.interval)} | {p_text(f.p)} | {verdict} |")
        out += ["", summary_text(c)]
    return "\n".join(out) + "\n"


def csv_value(v):
    """A figure unrounded for scripts; INF, -INF and NAN as words."""
    return repr(v.number) if v.number is not None and math.isfinite(v.number) else v.text


def render_csv(comparisons):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerow(["base", "other", "row", "figure", "base_value", "other_value", "change", "interval_low",
                "interval_high", "p", "verdict", "unstable_base", "unstable_other"])
    flag = {True: "yes", False: "no", None: ""}
    for c in comparisons:
        for r in c.rows:
            for key, _ in FIGURES:
                f = r.figures[key]
                lo, hi = f.interval if f.interval else ("", "")
                w.writerow([c.base.label, c.other.label, r.label, key, csv_value(f.base), csv_value(f.other),
                            "" if f.change is None else repr(f.change), lo, hi, "" if f.p is None else f.p,
                            verdict_text(f), flag[r.unstable_base], flag[r.unstable_other]])
    return buf.getvalue()


def json_value(v):
    return v.number if v.number is not None and math.isfinite(v.number) else v.text


def run_json(run):
    return {"file": run.path, "label": run.label, "kind": run.kind, "format_version": run.format_version,
            "coprocessor": run.coprocessor, "trials": run.trials, "clock": run.clock, "repeat": run.repeat,
            "estimate": run.estimate}


def document(comparisons, alpha):
    return {
        "format": "velkorin-compare",
        "format_version": FORMAT_VERSION,
        "alpha": alpha,
        "confidence_level": 1 - alpha,
        "change": "OTHER / BASE",
        "base": run_json(comparisons[0].base),
        "comparisons": [{
            "other": run_json(c.other),
            "differences": c.differences,
            "only_in_base": c.only_in_base,
            "only_in_other": c.only_in_other,
            "rows": [dict({"label": r.label, "unstable_base": r.unstable_base, "unstable_other": r.unstable_other},
                          **{key: {"base": json_value(f.base), "other": json_value(f.other), "change": f.change,
                                   "no_factor": f.no_factor, "verdict": f.verdict, "p": f.p,
                                   "interval": list(f.interval) if f.interval else None,
                                   "passes_needed": f.passes_needed, "note": f.note}
                             for key, f in r.figures.items()})
                     for r in c.rows],
            "summary": c.summary,
        } for c in comparisons],
    }


def chart_program():
    """velkorin-chart beside this program (an install, the build's bin), else on PATH."""
    beside = os.path.join(os.path.dirname(os.path.realpath(__file__)), "velkorin-chart")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    return shutil.which("velkorin-chart")


def draw_chart(doc, path):
    """Has velkorin-chart draw the document's changes, written to path; an error message, or None."""
    chart = chart_program()
    if chart is None:
        return "--chart needs velkorin-chart, found neither beside velkorin-compare nor on PATH"
    try:
        done = subprocess.run([chart, "--changes=-"], input=json.dumps(doc).encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    except OSError as e:
        return f"cannot run {chart}: {e.strerror}"
    if done.returncode != 0:
        return done.stderr.decode(errors="replace").strip() or f"{chart} failed with status {done.returncode}"
    outfile.write(path, done.stdout)
    return None


# ---------------------------------------------------------------- command line

def alpha_value(text):
    try:
        v = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}") from None
    if not 0 < v < 1:
        raise argparse.ArgumentTypeError(f"{text} is not between 0 and 1")
    return v


def percent_value(text):
    try:
        v = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}") from None
    if not (math.isfinite(v) and v >= 0):
        raise argparse.ArgumentTypeError(f"{text} is not a percentage of 0 or more")
    return v


def parser():
    ap = cli.ArgumentParser(
        PROGRAM, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Compares each OTHER velkorin run with BASE, row by row: the times, the ratio and their "
                    "change OTHER / BASE, with a Mann-Whitney U test where both files hold per-pass samples.",
        epilog="A file is a result file of velkorin --json=FILE (format 1 or 2) or a report (VELKORIN.DAT),\n"
               "- for standard input; =LABEL names it in the output. The table's KESTRAL and SYS are the\n"
               "library and reference times of CSV and JSON. Exit status: 0; 1 when --fail-slower finds a\n"
               "row; 2 on a usage error; 3 when a file cannot be read or is not a result file or a report;\n"
               "4 when the output or the chart cannot be written.")
    ap.add_argument("files", nargs="+", metavar="FILE[=LABEL]", help="BASE, then one or more OTHER files")
    ap.add_argument("--alpha", type=alpha_value, default=0.05, metavar="A",
                    help="the test's significance level (default 0.05); the interval's level is 1 - A")
    ap.add_argument("--format", choices=("table", "markdown", "csv", "json"), default="table",
                    help="the output's form (default: a table)")
    ap.add_argument("--chart", metavar="FILE", help="also draw each row's change of the ratio as an SVG chart")
    ap.add_argument("--fail-slower", type=percent_value, metavar="P",
                    help="exit with status 1 if a row's library time is significantly slower by more than P%%")
    return ap


def colour_wanted(stream):
    return stream.isatty() and not os.environ.get("NO_COLOR")


def render(comparisons, args):
    doc = document(comparisons, args.alpha)
    if args.format == "json":
        return doc, json.dumps(doc, indent=2, ensure_ascii=False) + "\n"
    if args.format == "csv":
        return doc, render_csv(comparisons)
    if args.format == "markdown":
        return doc, render_markdown(comparisons, args.alpha)
    return doc, render_table(comparisons, args.alpha, Style(colour_wanted(sys.stdout)))


def main(argv=None):
    ap = parser()
    args = ap.parse_args(argv)
    if len(args.files) < 2:
        ap.usage_error("give BASE and at least one OTHER file")
    if sum(1 for a in args.files if a.partition("=")[0] == "-") > 1:
        ap.usage_error("standard input (-) can be read only once")
    if args.chart:
        # Before the work: a chart that could not be written fails now.
        try:
            outfile.check(args.chart)
        except outfile.OutputError as e:
            print(f"{PROGRAM}: {e}", file=sys.stderr)
            return 4
    try:
        runs = [load(a) for a in args.files]
    except UsageError as e:
        ap.usage_error(str(e))
    except InputError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 3
    comparisons = [compare(runs[0], other, args.alpha) for other in runs[1:]]
    for c in comparisons:
        if not c.rows:
            print(f"{PROGRAM}: {c.other.path} and {c.base.path} have no row in common", file=sys.stderr)
    doc, text = render(comparisons, args)
    try:
        sys.stdout.write(text)
        sys.stdout.flush()
    except BrokenPipeError:
        # A reader that stopped early (| head): said, not a traceback.
        sys.stderr.write(f"{PROGRAM}: cannot write the standard output: the reader went away\n")
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 4
    except OSError as e:
        print(f"{PROGRAM}: cannot write the standard output: {e.strerror}", file=sys.stderr)
        return 4
    if args.chart:
        try:
            error = draw_chart(doc, args.chart)
        except outfile.OutputError as e:
            print(f"{PROGRAM}: {e}", file=sys.stderr)
            return 4
        if error:
            print(f"{PROGRAM}: {args.chart}: {error}", file=sys.stderr)
            return 4
    if args.fail_slower is not None:
        failing = [(c, r) for c in comparisons for r in slower_rows(c, args.fail_slower)]
        for c, r in failing:
            f = r.figures["library"]
            print(f"{PROGRAM}: {c.other.label}: {r.label}'s library time is {factor_text(f.change)} "
                  f"{c.base.label}'s (p = {f.p:.3g}), more than {args.fail_slower:g}% slower", file=sys.stderr)
        if failing:
            return 1
    return 0


if __name__ == "__main__":
    cli.run_main(main)
