#!/usr/bin/python3
"""velkorin-compare: each OTHER run of velkorin against BASE, row by row.

    velkorin-compare [--alpha=A] [--format=table|markdown|csv|json]
                     [--chart=FILE] [--fail-slower=P] BASE[=LABEL] OTHER[=LABEL] ...

Each file is a result file (velkorin --json=FILE, format 1 or 2) or a report
(VELKORIN.DAT, CR LF or LF line ends), told apart by their content. Per row
common to both files: the library time, the reference time and their ratio
in each, and the change of each as the factor OTHER / BASE. Where both files
hold K >= 2 samples of every interval, each figure's per-pass values (the
library time less its calibration, the reference time less its
calibration, their ratio) get a two-sided Mann-Whitney U test and a
percentile bootstrap interval of the change over the passes. Exit status 0;
1 when --fail-slower finds a row; 2 on a usage error; 3 when a file cannot
be read (or the chart drawn); 4 when the output or the chart cannot be
written.
"""
import argparse
import csv
import io
import json
import math
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Optional

import numpy as np
from scipy import stats


def _shared_modules():
    """The family's Python modules: under the share directory beside this
    program (an install, the build's bin), else in the source tree."""
    here = os.path.dirname(os.path.realpath(__file__))
    for d in (os.path.join(here, "..", "share", "velkorin", "pylib"), os.path.join(here, "..", "pylib")):
        if os.path.isdir(os.path.join(d, "velkorin_tools")):
            sys.path.insert(0, d)
            return


_shared_modules()
from velkorin_tools import outfile  # noqa: E402

PROGRAM = "velkorin-compare"
FORMAT_VERSION = 1

# The three figures of a row: the key in the JSON, the column name in the
# report's header.
FIGURES = (("library", "KESTRAL"), ("reference", "SYS"), ("ratio", "ratio"))

# velkorin's default stability limit; a result file of format 1 carries none.
DEFAULT_UNSTABLE_LIMIT = 1.10

# The bootstrap resamples each file's passes this many times, from a fixed
# seed: the same files give the same interval on every run.
BOOTSTRAP_RESAMPLES = 9999
BOOTSTRAP_SEED = 25

FASTER, SLOWER, UNCHANGED = "faster", "slower", "no significant change"
TOO_FEW, ONE_SAMPLE, NO_TEST = "too few passes", "one sample", "no test"


class InputError(Exception):
    """A file that is not a result file or a report: exit status 3."""

    def __init__(self, path, message):
        super().__init__(f"{path}: {message}")


@dataclass
class Value:
    """One figure of a report: its number (None for INF, -INF, NAN) and its text."""
    number: Optional[float]
    text: str


@dataclass
class Row:
    label: str
    library: Value
    reference: Value
    ratio: Value
    # Per-pass seconds, as the timer gave them, for K >= 2; None otherwise.
    samples: Optional[dict] = None
    unstable: Optional[bool] = None  # None: the file has no verdict


@dataclass
class Run:
    path: str
    label: str
    kind: str  # "result" or "report"
    format_version: Optional[int] = None
    trials: Optional[int] = None
    coprocessor: Optional[str] = None
    clock: Optional[str] = None
    repeat: Optional[int] = None
    estimate: Optional[str] = None
    rows: dict = field(default_factory=dict)

    def samples_word(self):
        """Format 2 samples are passes over the whole run; format 1's were repeats of one row."""
        return "passes" if self.format_version != 1 else "repetitions"

    def describe(self):
        if self.kind == "report":
            return f"{self.path}: report, two decimals, no samples"
        k = f"{self.repeat} {self.samples_word()}" if self.repeat != 1 else "one pass"
        return (f"{self.path}: result format {self.format_version}, {self.coprocessor} path, N = {self.trials}, "
                f"{k}, clock {self.clock}, estimate {self.estimate}")


def number_text(v):
    if math.isnan(v):
        return "NAN"
    if math.isinf(v):
        return "INF" if v > 0 else "-INF"
    return f"{v:.4g}"


# ---------------------------------------------------------------- reading

# A report's number field: fixed-point with two decimals, or a word for a
# non-finite value. Fields are right-aligned in six characters and a wider
# number runs into its neighbour without a blank, so a field ends two digits
# after its point.
REPORT_FIELD = re.compile(r" *(-INF|INF|NAN|-?[0-9]+\.[0-9]{2})")
LABEL_WIDTH = 12


def split_fields(tail):
    """The number fields of a row line after its label, or None if the tail is not such a list."""
    fields, pos = [], 0
    while tail[pos:].strip():
        m = REPORT_FIELD.match(tail, pos)
        if not m:
            return None
        text = m.group(1)
        fields.append(Value(None if text in ("INF", "-INF", "NAN") else float(text), text))
        pos = m.end()
    return fields


def parse_report(text, path, label):
    """A report: any lines, of which the row lines (a label of up to eleven
    characters and a colon in the first twelve, then three numbers) are read."""
    run = Run(path, label, "report")
    for n, line in enumerate(text.split("\n"), 1):
        line = line.removesuffix("\r")
        colon = line.find(":")
        if len(line) <= LABEL_WIDTH or colon < 0 or colon >= LABEL_WIDTH:
            continue
        fields = split_fields(line[LABEL_WIDTH:])
        if fields is None or len(fields) != 3:
            raise InputError(path, f"line {n}: expected a 12-character label and three numbers with two decimals")
        name = line[:colon]
        if name in run.rows:
            raise InputError(path, f"line {n}: row {name} appears twice")
        run.rows[name] = Row(name, *fields)
    if not run.rows:
        raise InputError(path, "neither a result file nor a report: no line is a row line "
                               "(a 12-character label and three numbers)")
    return run


def line_of(text, pattern):
    """The line number of the first match of a pattern, for a message; None if none."""
    m = re.search(pattern, text)
    return text.count("\n", 0, m.start()) + 1 if m else None


def parse_result(doc, text, path, label):
    """A result file of format 1 or 2 (velkorin --json=FILE)."""
    def fail(where, message, row_label=None):
        line = line_of(text, r'"label"\s*:\s*' + re.escape(json.dumps(row_label))) if row_label else None
        raise InputError(path, (f"line {line} " if line else "") + f"({where}): {message}")

    if not isinstance(doc, dict) or doc.get("format") != "velkorin-result":
        raise InputError(path, 'line 1: a JSON document, but not a velkorin result file '
                               '("format" is not "velkorin-result")')
    version = doc.get("format_version")
    if version not in (1, 2) or isinstance(version, bool):
        raise InputError(path, f"result format version {json.dumps(version)} is not known (only 1 and 2 are)")
    context = doc.get("context")
    if not isinstance(context, dict):
        fail("the document", 'no "context"')
    repeat = context.get("repeat")
    if not isinstance(repeat, int) or isinstance(repeat, bool) or repeat < 1:
        fail("context", '"repeat" is not a positive whole number')
    estimate = context.get("estimate", "min") if version == 2 else "min"
    if estimate not in ("min", "median"):
        fail("context", '"estimate" is neither "min" nor "median"')
    run = Run(path, label, "result", version, context.get("trials"), context.get("coprocessor"),
              context.get("clock"), repeat, estimate)
    rows = doc.get("rows")
    if not isinstance(rows, list) or not rows:
        fail("the document", '"rows" is not a list of rows')

    for i, row in enumerate(rows, 1):
        if not isinstance(row, dict) or not isinstance(row.get("label"), str):
            fail(f"row {i}", 'no "label"')
        name = row["label"]
        where = f"row {i}, {name}"
        if name in run.rows:
            fail(where, "the row appears twice", name)
        figures = []
        for key in ("library", "reference", "ratio"):
            v = row.get(key)
            if isinstance(v, (int, float)) and not isinstance(v, bool):
                figures.append(Value(float(v), number_text(float(v))))
            elif key == "ratio" and v in ("INF", "-INF", "NAN"):
                figures.append(Value(None, v))
            else:
                fail(where, f'"{key}" is not a number' + (' nor INF, -INF or NAN' if key == "ratio" else ""), name)

        def seconds(holder, key, what):
            values = holder.get(key) if isinstance(holder, dict) else None
            if not isinstance(values, list):
                fail(where, f"no list of {what} samples", name)
            out = []
            for s in values:
                x = s if version == 1 else (s.get("seconds") if isinstance(s, dict) else None)
                if not isinstance(x, (int, float)) or isinstance(x, bool):
                    fail(where, f"a {what} sample is not " + ("a number" if version == 1 else
                                                             '{"seconds": S, "at": T}'), name)
                out.append(float(x))
            if len(out) != repeat:
                fail(where, f"{len(out)} {what} samples; the run's repeat is {repeat}", name)
            return out

        samples = row.get("samples")
        lib = seconds(samples, "library", "library")
        ref = seconds(samples, "reference", "reference")
        cal = seconds(row.get("calibration"), "samples", "calibration")
        out = Row(name, *figures)
        if repeat >= 2:
            out.samples = {"library": lib, "reference": ref, "calibration": cal}
            if version == 2:
                stable = row.get("stable")
                if not isinstance(stable, bool):
                    fail(where, '"stable" is neither true nor false', name)
                out.unstable = not stable
            else:
                ratios = [(r - c) / (l - c) if l != c else math.inf for l, r, c in zip(lib, ref, cal)]
                if all(math.isfinite(r) and r > 0 for r in ratios):
                    out.unstable = max(ratios) / min(ratios) > DEFAULT_UNSTABLE_LIMIT
                else:
                    out.unstable = True
        run.rows[name] = out
    return run


def load(arg):
    """A file named on the command line, FILE or FILE=LABEL."""
    path, eq, label = arg.partition("=")
    if not eq:
        label = path
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise InputError(path, f"cannot read it: {e.strerror}") from None
    text = data.decode("utf-8-sig", errors="replace")
    if text.lstrip().startswith("{"):
        try:
            doc = json.loads(text)
        except json.JSONDecodeError as e:
            raise InputError(path, f"line {e.lineno}: not valid JSON: {e.msg}") from None
        return parse_result(doc, text, path, label)
    return parse_report(text, path, label)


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


def estimator(name):
    return np.min if name == "min" else np.median


def per_pass(samples, figure):
    """A row's per-pass values of one figure: the times less their pass's
    calibration, and their quotient."""
    lib = np.array(samples["library"]) - np.array(samples["calibration"])
    ref = np.array(samples["reference"]) - np.array(samples["calibration"])
    if figure == "library":
        return lib
    if figure == "reference":
        return ref
    with np.errstate(all="ignore"):
        return ref / lib


def resampled_figure(samples, estimate, figure, idx):
    """The figure as the report forms it (each interval's estimate, the
    calibration's taken off) from the passes idx (any leading batch axes)."""
    est = estimator(estimate)
    cal = est(np.asarray(samples["calibration"])[idx], axis=-1)
    lib = est(np.asarray(samples["library"])[idx], axis=-1) - cal
    ref = est(np.asarray(samples["reference"])[idx], axis=-1) - cal
    if figure == "library":
        return lib
    if figure == "reference":
        return ref
    return ref / lib


def bootstrap_interval(base, other, figure, level):
    """A percentile bootstrap interval of the change OTHER / BASE: each file's
    passes resampled with replacement, the report's figure formed again from
    each resample. base and other are (samples, estimate). None where a
    resample gives no factor: the resampled figures themselves, not only
    their quotient, must be positive, as two negative times make a positive
    quotient that means nothing."""
    (b, b_est), (o, o_est) = base, other

    def change(ib, io, axis=-1):
        with np.errstate(all="ignore"):
            vb = resampled_figure(b, b_est, figure, ib.astype(int))
            vo = resampled_figure(o, o_est, figure, io.astype(int))
            ok = np.isfinite(vb) & (vb > 0) & np.isfinite(vo) & (vo > 0)
            return np.where(ok, vo / np.where(ok, vb, 1), np.nan)

    m, n = len(b["library"]), len(o["library"])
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
    m, n = len(b_row.samples["library"]), len(o_row.samples["library"])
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
        interval = bootstrap_interval((b_row.samples, base.estimate), (o_row.samples, other.estimate), figure,
                                      1 - alpha)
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
    lines.append("Change: OTHER / BASE; a time below 1× is faster, a ratio (SYS / KESTRAL) above 1× is the "
                 "library faster against the reference.")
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


def render_table(comparisons, alpha, style):
    out = []
    for c in comparisons:
        if out:
            out.append("")
        out += [style.paint(line, "1") if i < 2 else line for i, line in enumerate(header_lines(c, alpha))]
        out.append("")
        head = (f"{'Row':<12} {'Figure':<8}{'BASE':>10}{'OTHER':>10}{'Change':>9}  {'Interval':<16}"
                f"{'p':>7}  Verdict")
        out.append(style.paint(head, "1"))
        for r in c.rows:
            for i, (key, name) in enumerate(FIGURES):
                f = r.figures[key]
                verdict = style.verdict(f, verdict_text(f))
                note = unstable_text(r) if key == "ratio" else ""
                if note:
                    verdict += "; " + style.paint(note, "33")
                out.append(f"{r.label if i == 0 else '':<12} {name:<8}{f.base.text:>10}{f.other.text:>10}"
                           f"{change_text(f):>9}  {interval_text(f.interval):<16}{p_text(f.p):>7}  "
                           f"{verdict}".rstrip())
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
    ap = argparse.ArgumentParser(
        prog=PROGRAM, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Compares each OTHER velkorin run with BASE, row by row: the times, the ratio and their "
                    "change OTHER / BASE, with a Mann-Whitney U test where both files hold per-pass samples.",
        epilog="A file is a result file of velkorin --json=FILE (format 1 or 2) or a report (VELKORIN.DAT);\n"
               "=LABEL names it in the output. Exit status: 0; 1 when --fail-slower finds a row; 2 on a\n"
               "usage error; 3 when a file cannot be read or the chart drawn; 4 when the output or chart cannot be written.")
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


def main(argv=None):
    ap = parser()
    args = ap.parse_args(argv)
    if len(args.files) < 2:
        ap.error("give BASE and at least one OTHER file")
    if args.chart:
        # Before the work: a chart that could not be written fails now.
        try:
            outfile.check(args.chart)
        except outfile.OutputError as e:
            print(f"{PROGRAM}: {e}", file=sys.stderr)
            return 4
    try:
        runs = [load(a) for a in args.files]
    except InputError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 3
    comparisons = [compare(runs[0], other, args.alpha) for other in runs[1:]]
    for c in comparisons:
        if not c.rows:
            print(f"{PROGRAM}: {c.other.path} and {c.base.path} have no row in common", file=sys.stderr)
    doc = document(comparisons, args.alpha)
    if args.format == "json":
        text = json.dumps(doc, indent=2, ensure_ascii=False) + "\n"
    elif args.format == "csv":
        text = render_csv(comparisons)
    elif args.format == "markdown":
        text = render_markdown(comparisons, args.alpha)
    else:
        text = render_table(comparisons, args.alpha, Style(colour_wanted(sys.stdout)))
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
            return 3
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
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
