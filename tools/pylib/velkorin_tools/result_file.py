"""Reading velkorin's result files (--json=FILE, format 1 and 2) and its
reports (VELKORIN.DAT), with each row's figures formed from its samples by
the report's own rule (figure_rule).

    run = read("run.json")           # or read("-") for standard input
    row = run.rows["LN"]
    row.library.number                # the file's figure
    formed = row.formed()             # the same figure from the samples
    row.pass_ratios()                 # per pass, as the verdict takes them

A file that is neither, or is malformed, raises InputError naming the file
and, where it can, the line.
"""
import json
import math
import re
import sys
from dataclasses import dataclass, field
from typing import Optional

from . import figure_rule

FORMAT = "velkorin-result"
FORMAT_VERSIONS = (1, 2)
# velkorin's default limit on a row's spread; a format 1 file carries none.
DEFAULT_UNSTABLE_LIMIT = 1.10
NON_FINITE = ("INF", "-INF", "NAN")
# Which groups of a row's calibration samples its estimate takes, by kind:
# a row's own calibration is the one before its library loop, counted once.
OWN_KIND = "own"


class InputError(Exception):
    """A file that cannot be read, or is not a result file or a report."""

    def __init__(self, path, message):
        super().__init__(f"{path}: {message}")
        self.path = path
        self.message = message


@dataclass
class Value:
    """A figure: its number (None for INF, -INF and NAN in a report) and the
    text it was given as (None for a number of a result file)."""
    number: Optional[float]
    text: Optional[str] = None

    @staticmethod
    def of(v):
        """A result file's value: a number, or one of the report's words."""
        if isinstance(v, str):
            return Value({"INF": math.inf, "-INF": -math.inf, "NAN": math.nan}[v], v)
        return Value(float(v))


@dataclass
class Formed:
    """A row's figures formed from its samples, as doubles."""
    calibration: float
    library: float
    reference: float
    ratio: float


@dataclass
class Samples:
    """A row's samples in seconds, one per pass, as the file holds them."""
    library: list
    reference: list
    calibration: list          # what each pass subtracted
    # The calibration loop just before and after the library loop (format
    # 2 since the report took them off too); None where the file has none.
    before: Optional[list] = None
    after: Optional[list] = None
    kind: Optional[str] = None  # base, twice_base, own, hyperbolic (format 2)

    def calibration_groups(self, format_version, idx=None):
        """The groups of calibration samples whose estimate the row takes
        off, each indexed by the passes idx (None: all, in order)."""
        if format_version == 1 or self.before is None or self.after is None:
            groups = [self.calibration]
        elif self.kind == OWN_KIND:
            groups = [self.calibration, self.after]
        else:
            groups = [self.calibration, self.before, self.after]
        if idx is None:
            return groups
        import numpy as np
        # A resample draws passes; each group gives that pass's sample. A
        # group with no sample for a pass (a plain run's) stays empty.
        return [np.asarray(g)[idx] if len(g) else np.zeros(np.shape(idx)[:-1] + (0,)) for g in groups]


@dataclass
class Row:
    label: str
    library: Value
    reference: Value
    ratio: Value
    calibration: Optional[float] = None  # the seconds the file says it took off
    samples: Optional[Samples] = None    # none in a report
    spread: Optional[float] = None       # the file's verdict (format 2, K >= 2)
    stable: Optional[bool] = None
    run: Optional["Run"] = field(default=None, repr=False)

    def formed(self, estimate=None):
        """The figures formed from the samples, exactly as the program does
        (with another estimate than the run's, as the program would have)."""
        s = self.samples
        a = figure_rule.ExactArithmetic
        parts = figure_rule.form(s.calibration_groups(self.run.format_version), s.library, s.reference,
                                 estimate or self.run.estimate, a)
        return Formed(*(a.number(x) if not isinstance(x, float) else x for x in parts))

    def pass_ratios(self):
        s = self.samples
        return [figure_rule.pass_ratio(lo, r, c) for lo, r, c in zip(s.library, s.reference, s.calibration)]

    def unstable(self):
        """Whether the row moved too far between passes: the file's verdict,
        or for format 1 the verdict worked out against the default limit;
        None for a run of one pass or a report."""
        if self.stable is not None:
            return not self.stable
        if self.samples is None or self.run.repeat < 2:
            return None
        return figure_rule.spread(self.pass_ratios()) > self.run.unstable_limit


@dataclass
class Run:
    path: str
    kind: str  # "result" or "report"
    format_version: Optional[int] = None
    context: dict = field(default_factory=dict)
    repeat: Optional[int] = None
    estimate: str = "min"
    unstable_limit: float = DEFAULT_UNSTABLE_LIMIT
    rows: dict = field(default_factory=dict)  # label -> Row, in file order

    def __getattr__(self, name):
        # The context's fields: trials, coprocessor, clock, ...
        if name in ("trials", "coprocessor", "clock"):
            return self.context.get(name)
        raise AttributeError(name)


# ---------------------------------------------------------------- reports

# A report's number field: fixed-point with two decimals, or a word for a
# non-finite value. Fields are right-aligned in six characters and a wider
# number runs into its neighbour without a blank, so a field ends two digits
# after its point.
REPORT_FIELD = re.compile(r" *(-INF|INF|NAN|-?[0-9]+\.[0-9]{2})")
LABEL_WIDTH = 12


def _split_fields(tail):
    fields, pos = [], 0
    while tail[pos:].strip():
        m = REPORT_FIELD.match(tail, pos)
        if not m:
            return None
        text = m.group(1)
        fields.append(Value(None if text in NON_FINITE else float(text), text))
        pos = m.end()
    return fields


def parse_report(text, path):
    """A report: any lines, of which the row lines (a label of up to eleven
    characters and a colon in the first twelve, then three numbers) are read."""
    run = Run(path, "report")
    for n, line in enumerate(text.split("\n"), 1):
        line = line.removesuffix("\r")
        colon = line.find(":")
        if len(line) <= LABEL_WIDTH or colon < 0 or colon >= LABEL_WIDTH:
            continue
        fields = _split_fields(line[LABEL_WIDTH:])
        if fields is None or len(fields) != 3:
            raise InputError(path, f"line {n}: expected a 12-character label and three numbers with two decimals")
        name = line[:colon]
        if name in run.rows:
            raise InputError(path, f"line {n}: row {name} appears twice")
        run.rows[name] = Row(name, *fields, run=run)
    if not run.rows:
        raise InputError(path, "neither a result file nor a report: no line is a row line "
                               "(a 12-character label, then three numbers with two decimals)")
    return run


# ---------------------------------------------------------------- result files

def _line_of(text, pattern):
    m = re.search(pattern, text)
    return text.count("\n", 0, m.start()) + 1 if m else None


def _is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def parse_result(doc, text, path):
    """A result file of format 1 or 2 (velkorin --json=FILE)."""
    def fail(where, message, row_label=None):
        line = _line_of(text, r'"label"\s*:\s*' + re.escape(json.dumps(row_label))) if row_label else None
        raise InputError(path, (f"line {line} " if line else "") + f"({where}): {message}")

    if not isinstance(doc, dict) or doc.get("format") != FORMAT:
        raise InputError(path, f'a JSON document, but not a velkorin result file ("format" is not "{FORMAT}")')
    version = doc.get("format_version")
    if version not in FORMAT_VERSIONS or isinstance(version, bool):
        raise InputError(path, f"result format version {json.dumps(version)} is not known (only 1 and 2 are)")
    context = doc.get("context")
    if not isinstance(context, dict):
        fail("the document", 'no "context"')
    repeat = context.get("repeat")
    if not isinstance(repeat, int) or isinstance(repeat, bool) or repeat < 1:
        fail("context", '"repeat" is not a positive whole number')
    run = Run(path, "result", version, context, repeat)
    if version == 2:
        run.estimate = context.get("estimate", "min")
        if run.estimate not in ("min", "median"):
            fail("context", '"estimate" is neither "min" nor "median"')
        limit = context.get("unstable_limit", DEFAULT_UNSTABLE_LIMIT)
        if not _is_number(limit) or not limit > 1:
            fail("context", '"unstable_limit" is not a number above 1')
        run.unstable_limit = float(limit)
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
            if _is_number(v) or (key == "ratio" and v in NON_FINITE):
                figures.append(Value.of(v))
            else:
                fail(where, f'"{key}" is not a number' + (" nor INF, -INF or NAN" if key == "ratio" else ""), name)

        def seconds(holder, key, what, count=repeat):
            values = holder.get(key) if isinstance(holder, dict) else None
            if not isinstance(values, list):
                fail(where, f"no list of {what} samples", name)
            out = []
            for s in values:
                x = s if version == 1 else (s.get("seconds") if isinstance(s, dict) else None)
                if not _is_number(x):
                    fail(where, f"a {what} sample is not " + ("a number" if version == 1 else
                                                             '{"seconds": S, "at": T}'), name)
                out.append(float(x))
            if count is not None and len(out) != count:
                fail(where, f"{len(out)} {what} samples; the run's repeat is {repeat}", name)
            return out

        cal = row.get("calibration")
        samples = Samples(seconds(row.get("samples"), "library", "library"),
                          seconds(row.get("samples"), "reference", "reference"),
                          seconds(cal, "samples", "calibration"))
        out = Row(name, *figures, samples=samples, run=run)
        if isinstance(cal, dict) and _is_number(cal.get("seconds")):
            out.calibration = float(cal["seconds"])
        if version == 2:
            samples.kind = cal.get("kind")
            if samples.kind not in ("base", "twice_base", "own", "hyperbolic"):
                fail(where, 'the calibration\'s "kind" is not base, twice_base, own or hyperbolic', name)
            # A plain run has no sample after the library loop, and one
            # before it only for a row's own calibration.
            # A file written before the report took them off has neither.
            if "before" in cal or "after" in cal:
                samples.before = seconds(cal, "before", "calibration before", None)
                samples.after = seconds(cal, "after", "calibration after", None)
            for what, values in (("before", samples.before), ("after", samples.after)):
                if values is not None and repeat >= 2 and len(values) != repeat:
                    fail(where, f"{len(values)} calibration samples {what}; the run's repeat is {repeat}", name)
            # The verdict: null exactly for a run of one pass.
            stable, spread = row.get("stable"), row.get("spread")
            if repeat >= 2:
                if not isinstance(stable, bool):
                    fail(where, '"stable" is neither true nor false (a run of 2 or more passes has a verdict)',
                         name)
                if not (_is_number(spread) or spread == "INF"):
                    fail(where, '"spread" is neither a number nor INF', name)
                out.stable, out.spread = stable, Value.of(spread).number
            elif stable is not None or spread is not None:
                fail(where, '"stable" and "spread" are not null, but a run of one pass has no verdict', name)
        run.rows[name] = out
    return run


# ---------------------------------------------------------------- files

def read_text(path):
    """A file's text; `-` is standard input."""
    try:
        if path == "-":
            data = sys.stdin.buffer.read()
        else:
            with open(path, "rb") as f:
                data = f.read()
    except OSError as e:
        raise InputError(path, e.strerror or str(e)) from None
    return data.decode("utf-8-sig", errors="replace")


def parse(text, path):
    """A result file or a report, told apart by the content."""
    if not text.strip():
        raise InputError(path, "the file is empty: neither a result file nor a report")
    stripped = text.lstrip()
    try:
        doc = json.loads(text)
    except json.JSONDecodeError as e:
        if stripped.startswith(("{", "[")):
            raise InputError(path, f"line {e.lineno}: not valid JSON: {e.msg}") from None
        return parse_report(text, path)
    return parse_result(doc, text, path)


def read(path):
    """The run in the file at path (`-`: standard input)."""
    return parse(read_text(path), "standard input" if path == "-" else path)
