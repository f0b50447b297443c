#!/usr/bin/python3
"""velkorin-compare against small files with known differences.

    compare_test.py path/to/velkorin-compare

The comparisons run in this process on the module beside this file; the exit
statuses, the colour and the chart's absence run the program given.
"""
import copy
import csv
import io
import json
import math
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DOC = os.path.join(HERE, "..", "..", "doc")
GOLDEN = os.path.join(HERE, "..", "..", "tests", "driver", "testdata", "golden")
sys.path.insert(0, HERE)
import velkorin_compare as vc  # noqa: E402
from velkorin_tools import result_file  # noqa: E402

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "velkorin_compare.py")

# Per-pass seconds of three rows, K = 5: LN a long loop, FMOD a quick one
# that does little besides its calibration, HYPOT between. The library
# samples less their calibration are distinct within each row, so the exact
# U test applies.
CAL = [0.010, 0.011, 0.010, 0.012, 0.010]
ROWS = {
    "LN": ([0.1100, 0.1125, 0.1112, 0.1147, 0.1133], [0.2100, 0.2143, 0.2121, 0.2115, 0.2132], CAL),
    "FMOD": ([0.0130, 0.0142, 0.0131, 0.0155, 0.0134], [0.0500, 0.0522, 0.0511, 0.0533, 0.0544], CAL),
    "HYPOT": ([0.0400, 0.0418, 0.0431, 0.0446, 0.0442], [0.1000, 0.1013, 0.1032, 0.1027, 0.1045], CAL),
}


# The calibration loop timed again just before and after each library loop:
# a little slower before, as fast after.
BEFORE, AFTER = 1.05, 1.0


def result(rows, version=2, estimate="min", unstable=(), **context):
    """A result file of the rows {label: (library, reference, calibration)},
    each a list of one sample per pass, with the report's figures formed as
    velkorin forms them (up to its 6-byte rounding): each interval's
    estimate, the estimate of all of the row's calibration samples taken off
    (in format 2 those of each pass and those just before and after its
    library loop; in format 1 the row's calibration samples)."""
    est = min if estimate == "min" else (lambda v: sorted(v)[len(v) // 2])
    k = len(next(iter(rows.values()))[0])
    out = []
    for n, (label, (lib, ref, cal)) in enumerate(rows.items(), 1):
        before, after = [c * BEFORE for c in cal], [c * AFTER for c in cal]
        c = est(cal + before + after) if version == 2 and k > 1 else est(cal)
        li, ri = est(lib) - c, est(ref) - c

        def samples(values):
            return list(values) if version == 1 else [{"seconds": v, "at": 10.0 * p} for p, v in enumerate(values)]

        row = {"row": n, "label": label, "library": li, "reference": ri, "ratio": ri / li if li else "INF",
               "calibration": {"kind": "base", "seconds": c, "samples": samples(cal)},
               "samples": {"library": samples(lib), "reference": samples(ref)}}
        if version == 2:
            row["calibration"]["before"] = samples(before) if k > 1 else []
            row["calibration"]["after"] = samples(after) if k > 1 else []
        if version == 2:
            row["spread"] = None if k == 1 else 1.0
            row["stable"] = None if k == 1 else label not in unstable
        out.append(row)
    ctx = {"program": "velkorin", "coprocessor": "80387", "trials": 1000, "repeat": k, "clock": "cpu"}
    if version == 2:
        ctx.update(estimate=estimate, unstable_limit=1.1)
    ctx.update(context)
    return {"format": "velkorin-result", "format_version": version, "context": ctx, "rows": out}


def scaled(rows, label, factor):
    """The rows with one row's library loop less its calibration `factor` times as long."""
    out = dict(rows)
    lib, ref, cal = rows[label]
    out[label] = ([c + (x - c) * factor for x, c in zip(lib, cal)], ref, cal)
    return out


def reordered(rows):
    """The same samples in another pass order."""
    return {label: tuple(v[2:] + v[:2] for v in values) for label, values in rows.items()}


def passes(rows, k):
    return {label: tuple(v[:k] for v in values) for label, values in rows.items()}


def report(rows, eol="\r\n"):
    """A report's text of the rows (label, library, reference, ratio), as velkorin writes it."""
    lines = ["", "           KESTRAL   SYS  Ratio"]
    lines += [f"{label + ':':<12}{lib:6.2f}{ref:6.2f}{ratio:6.2f}" for label, lib, ref, ratio in rows]
    return eol.join(lines) + eol


def run_of(doc, label="run"):
    text = doc if isinstance(doc, str) else json.dumps(doc, indent=2)
    return vc.Run(result_file.parse(text, label), label)


def compare(base, other, alpha=0.05):
    return vc.compare(run_of(base, "base"), run_of(other, "other"), alpha)


def verdicts(comparison):
    return {r.label: tuple(r.figures[f].verdict for f, _ in vc.FIGURES) for r in comparison.rows}


SAME = (vc.UNCHANGED,) * 3
DAT = report([("LN", 0.10, 0.20, 2.00), ("FMOD", 0.00, 0.04, 13.21), ("HYPOT", 0.03, 0.09, 3.00)])


class PairsTest(unittest.TestCase):
    """Pairs of files whose difference is known, and what each row must read."""

    CASES = [
        # (name, BASE, OTHER, {row: (library, reference, ratio verdicts)}, summary counts)
        ("equal runs, passes in another order", result(ROWS), result(reordered(ROWS)),
         {"LN": SAME, "FMOD": SAME, "HYPOT": SAME}, (0, 0, 3, 0)),
        ("LN's library loop twice as slow", result(ROWS), result(scaled(ROWS, "LN", 2)),
         {"LN": (vc.SLOWER, vc.UNCHANGED, vc.SLOWER), "FMOD": SAME, "HYPOT": SAME}, (0, 1, 2, 0)),
        ("LN's library loop twice as fast", result(ROWS), result(scaled(ROWS, "LN", 0.5)),
         {"LN": (vc.FASTER, vc.UNCHANGED, vc.FASTER), "FMOD": SAME, "HYPOT": SAME}, (1, 0, 2, 0)),
        ("too few passes: 3 and 3", result(passes(ROWS, 3)), result(passes(scaled(ROWS, "LN", 2), 3)),
         {label: (vc.TOO_FEW,) * 3 for label in ROWS}, (0, 0, 0, 3)),
        ("enough with 3 and 5", result(passes(ROWS, 3)), result(scaled(ROWS, "LN", 2)),
         {"LN": (vc.SLOWER, vc.UNCHANGED, vc.SLOWER), "FMOD": SAME, "HYPOT": SAME}, (0, 1, 2, 0)),
        ("too few passes: 2 and 5", result(passes(ROWS, 2)), result(ROWS),
         {label: (vc.TOO_FEW,) * 3 for label in ROWS}, (0, 0, 0, 3)),
        ("format 1 with 3 repetitions against format 2", result(passes(ROWS, 3), version=1),
         result(scaled(ROWS, "LN", 2)),
         {"LN": (vc.SLOWER, vc.UNCHANGED, vc.SLOWER), "FMOD": SAME, "HYPOT": SAME}, (0, 1, 2, 0)),
        ("format 1 with one sample against format 2", result(passes(ROWS, 1), version=1), result(ROWS),
         {label: (vc.ONE_SAMPLE,) * 3 for label in ROWS}, (0, 0, 0, 3)),
        ("a report against format 2", DAT, result(ROWS),
         {label: (vc.ONE_SAMPLE,) * 3 for label in ROWS}, (0, 0, 0, 3)),
        ("missing rows: HYPOT only in BASE, TAN only in OTHER", result(ROWS),
         result({"TAN": ROWS["LN"], "LN": ROWS["LN"], "FMOD": ROWS["FMOD"]}),
         {"LN": SAME, "FMOD": SAME}, (0, 0, 2, 0)),
    ]

    def test_pairs(self):
        for name, base, other, expected, counts in self.CASES:
            with self.subTest(name):
                c = compare(base, other)
                self.assertEqual(verdicts(c), expected)
                s = c.summary
                self.assertEqual((s["faster"], s["slower"], s["unchanged"], s["untested"]), counts)

    def test_twice_as_slow_figures(self):
        c = compare(result(ROWS), result(scaled(ROWS, "LN", 2)))
        ln = c.rows[0].figures
        self.assertAlmostEqual(ln["library"].change, 2.0, places=12)
        self.assertAlmostEqual(ln["ratio"].change, 0.5, places=12)
        # 5 and 5 passes wholly apart: the least p of the exact test, 2 / C(10, 5).
        self.assertAlmostEqual(ln["library"].p, 2 / 252, places=12)
        lo, hi = ln["library"].interval
        self.assertTrue(1 < lo <= 2 <= hi, (lo, hi))
        lo, hi = ln["ratio"].interval
        self.assertTrue(lo <= 0.5 <= hi < 1, (lo, hi))
        # The equal rows: no change at all, and an interval about 1.
        fmod = c.rows[1].figures["library"]
        self.assertEqual((fmod.change, fmod.p), (1.0, 1.0))
        self.assertTrue(fmod.interval[0] <= 1 <= fmod.interval[1])

    def test_too_few_passes_says_how_many(self):
        for k, alpha, needed in [(3, 0.05, 4), (3, 0.01, 5), (4, 0.001, 7)]:
            with self.subTest(k=k, alpha=alpha):
                c = compare(result(passes(ROWS, k)), result(passes(ROWS, k)), alpha)
                f = c.rows[0].figures["library"]
                self.assertEqual((f.verdict, f.passes_needed, f.p), (vc.TOO_FEW, needed, None))
                self.assertIn(f"need {needed} in each file", vc.verdict_text(f))

    def test_missing_rows_are_listed(self):
        c = compare(result(ROWS), result({"TAN": ROWS["LN"], "LN": ROWS["LN"], "FMOD": ROWS["FMOD"]}))
        self.assertEqual((c.only_in_base, c.only_in_other), (["HYPOT"], ["TAN"]))
        lines = vc.header_lines(c, 0.05)
        self.assertIn("Only in BASE, not compared: HYPOT", lines)
        self.assertIn("Only in OTHER, not compared: TAN", lines)

    def test_report_against_result(self):
        c = compare(DAT, result(ROWS))
        ln = c.rows[0].figures
        # The report's two decimals against the result file's unrounded figures.
        self.assertAlmostEqual(ln["library"].change, 0.100 / 0.10)
        self.assertAlmostEqual(ln["ratio"].change, (0.200 / 0.100) / 2.00)
        self.assertIn("BASE is a report: two decimals and no samples; its N, clock and path are not recorded",
                      c.differences)

    def test_unstable_rows_are_marked(self):
        c = compare(result(ROWS, unstable={"LN"}), result(ROWS, unstable={"LN", "HYPOT"}))
        marks = {r.label: vc.unstable_text(r) for r in c.rows}
        self.assertEqual(marks, {"LN": "unstable in BASE and OTHER", "FMOD": "", "HYPOT": "unstable in OTHER"})
        # Format 1 carries no verdict: a row whose per-repetition ratio moves
        # by more than 1.10 is worked out unstable.
        moved = dict(ROWS, LN=([0.110, 0.150, 0.111], [0.210, 0.214, 0.212], CAL[:3]))
        run = run_of(result(passes(moved, 3), version=1))
        self.assertEqual([run.rows[x].unstable for x in ("LN", "FMOD")], [True, False])

    def test_a_stopped_run_says_so(self):
        run = run_of(result(ROWS, interrupted=True, repeat_asked=8))
        self.assertIn("5 passes (stopped; 8 asked)", run.describe())
        self.assertNotIn("stopped", run_of(result(ROWS, interrupted=False)).describe())

    def test_different_runs_say_so(self):
        c = compare(result(ROWS), result(ROWS, coprocessor="80287", trials=100000, clock="wall"))
        self.assertEqual(c.differences, [
            "coprocessor path: 80387 in BASE, 80287 in OTHER",
            "N (trials): 1000 in BASE, 100000 in OTHER",
            "clock: cpu in BASE, wall in OTHER",
            "the times are of N + 1 calls each: the ratios compare, the times scale with N",
        ])


class NoiseTest(unittest.TestCase):
    """The committed 80387 run against itself with its library loops longer:
    a shift smaller than a row's pass-to-pass spread is no significant change."""

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(DOC, "report-80387.json")) as f:
            cls.doc = json.load(f)
        cls.base = run_of(cls.doc)

    def lengthened(self, factor):
        doc = copy.deepcopy(self.doc)
        for row in doc["rows"]:
            cal = [s["seconds"] for s in row["calibration"]["samples"]]
            for s, c in zip(row["samples"]["library"], cal):
                s["seconds"] = c + (s["seconds"] - c) * factor
            # The report's figures as velkorin forms them: the least sample
            # less the least of all of the row's calibration samples.
            every = cal + [s["seconds"] for s in row["calibration"].get("before", []) + row["calibration"].get("after", [])]
            row["library"] = min(s["seconds"] for s in row["samples"]["library"]) - min(every)
            row["ratio"] = row["reference"] / row["library"]
        return vc.compare(self.base, run_of(doc), 0.05)

    def spread(self, label):
        x = vc.per_pass(self.base.rows[label].samples, "library")
        return x.max() / x.min() if x.min() > 0 else math.inf

    def test_three_percent(self):
        c = self.lengthened(1.03)
        for r in c.rows:
            f = r.figures["library"]
            with self.subTest(r.label):
                self.assertNotEqual(f.verdict, vc.FASTER)
                self.assertAlmostEqual(f.change, 1.03, delta=0.0301)
                if self.spread(r.label) > 1.5:  # the quick rows: FMOD, FREXP, HYPOT, LDEXP
                    self.assertEqual(f.verdict, vc.UNCHANGED)
        slower = [r.label for r in c.rows if r.figures["library"].verdict == vc.SLOWER]
        self.assertLess(len(slower), len(c.rows) / 4, slower)

    def test_twice_as_long(self):
        c = self.lengthened(2)
        for r in c.rows:
            with self.subTest(r.label):
                if self.spread(r.label) < 2:
                    self.assertEqual(r.figures["library"].verdict, vc.SLOWER)
                    self.assertAlmostEqual(r.figures["library"].p, 2 / 252)
        self.assertAlmostEqual(c.summary["geometric_mean_ratio_change"], 0.5, delta=0.02)


def samples_with_u(m, n, u):
    """BASE's m and OTHER's n distinct values with exactly u pairs in which
    BASE's value is the larger: OTHER is 0 .. n-1, BASE's values sit after
    t of them, t chosen so that the counts add up to u."""
    other = [float(j) for j in range(n)]
    base, left = [], u
    for _ in range(m):
        t = min(left, n)
        base.append(t - 0.5)
        left -= t
    assert left == 0
    # Distinct values: BASE's below any of OTHER's are spread apart.
    base = [b - 1e-3 * i for i, b in enumerate(base)]
    return base, other


class UTableTest(unittest.TestCase):
    """Two-sided p-values against the published critical values of U at
    0.05: the largest U at which the two-sided test rejects, for sample sizes
    (m, n); "-" where no U does. Values from the tables of critical values of
    the Mann-Whitney U (two-tailed, alpha = 0.05) as printed in Siegel and
    Castellan, Nonparametric Statistics for the Behavioral Sciences (2nd ed.,
    1988), and computed from the exact distribution of Mann and Whitney
    (Ann. Math. Statist. 18, 1947, 50-60)."""

    CRITICAL = [
        (2, 7, None), (2, 8, 0), (3, 3, None), (3, 4, None), (3, 5, 0), (3, 6, 1), (3, 7, 1), (3, 8, 2),
        (4, 4, 0), (4, 5, 1), (4, 6, 2), (4, 7, 3), (4, 8, 4), (5, 5, 2), (5, 6, 3), (5, 7, 5), (5, 8, 6),
        (6, 6, 5), (6, 7, 6), (6, 8, 8), (7, 7, 8), (7, 8, 10), (8, 8, 13),
    ]

    def test_critical_values(self):
        for m, n, crit in self.CRITICAL:
            with self.subTest(m=m, n=n):
                # The "too few passes" rule and the table's dashes agree.
                self.assertEqual(vc.smallest_p(m, n) > 0.05, crit is None)
                if crit is None:
                    continue
                for u, significant in ((crit, True), (crit + 1, False)):
                    base, other = samples_with_u(m, n, u)
                    p, direction = vc.u_test(base, other)
                    self.assertEqual(p <= 0.05, significant, (u, p))
                    self.assertEqual(direction, 1)  # OTHER's values are the larger
                    # The same for the mirror image: the test is two-sided.
                    p_mirror, direction = vc.u_test(other, base)
                    self.assertAlmostEqual(p_mirror, p)
                    self.assertEqual(direction, -1)


class ReadingTest(unittest.TestCase):
    def test_report_lines(self):
        text = report([("LN", 0.05, 0.07, 1.40), ("LDEXP", -0.01, 0.12, -12.0)])
        wide = "\r\n           KESTRAL   SYS  Ratio\r\nLN:           0.071234.56  INF\r\nEXP:          NAN  0.00-INF\r\n"
        cases = [
            (text, {"LN": ("0.05", "0.07", "1.40"), "LDEXP": ("-0.01", "0.12", "-12.00")}),
            (text.replace("\r\n", "\n"), {"LN": ("0.05", "0.07", "1.40"), "LDEXP": ("-0.01", "0.12", "-12.00")}),
            (wide, {"LN": ("0.07", "1234.56", "INF"), "EXP": ("NAN", "0.00", "-INF")}),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                run = result_file.parse_report(text, "f")
                got = {r.label: (r.library.text, r.reference.text, r.ratio.text) for r in run.rows.values()}
                self.assertEqual(got, expected)

    def test_no_factor(self):
        # 0.00, a negative time and INF give no factor; none of them enters the summary.
        base = report([("LN", 0.10, 0.20, 2.00), ("FMOD", 0.00, 0.04, 13.21), ("LDEXP", 0.01, 0.12, 12.00),
                       ("POLY", 0.01, 0.04, 4.00)])
        other = report([("LN", 0.10, 0.20, 2.00), ("FMOD", 0.01, 0.04, 4.00), ("LDEXP", -0.01, 0.12, -12.00),
                        ("POLY", 0.00, 0.04, 0.0)]).replace("  0.00\r\n", "   INF\r\n")
        c = compare(base, other)
        f = {r.label: r.figures for r in c.rows}
        self.assertEqual(f["FMOD"]["library"].no_factor, "BASE's time is 0.00, not above 0")
        self.assertEqual(f["LDEXP"]["library"].no_factor, "OTHER's time is -0.01, not above 0")
        self.assertEqual(f["LDEXP"]["ratio"].no_factor, "OTHER's ratio is -12.00, not above 0")
        self.assertEqual(f["POLY"]["ratio"].no_factor, "OTHER's ratio is INF")
        self.assertIsNone(f["LDEXP"]["library"].change)
        self.assertEqual(vc.change_text(f["LDEXP"]["library"]), "no factor")
        self.assertEqual((c.summary["factors"], c.summary["rows"]), (2, 4))

    def test_negative_pass_has_no_ratio_test(self):
        # A pass whose library loop took less than its calibration: the
        # times are still ranked, the ratio is not.
        rows = dict(ROWS, FMOD=([0.0130, 0.0100, 0.0131, 0.0150, 0.0132], ROWS["FMOD"][1], CAL))
        c = compare(result(rows), result(ROWS))
        fmod = c.rows[1].figures
        self.assertEqual(fmod["library"].verdict, vc.UNCHANGED)
        self.assertEqual(fmod["ratio"].verdict, vc.NO_TEST)
        self.assertEqual(fmod["ratio"].note, "a pass's library time is not above its calibration")
        # Both times of a pass below its calibration: a positive quotient, still no test.
        both = dict(ROWS, FMOD=([0.0130, 0.0100, 0.0131, 0.0150, 0.0132],
                                [0.0500, 0.0100, 0.0511, 0.0533, 0.0544], CAL))
        fmod = compare(result(both), result(ROWS)).rows[1].figures
        self.assertGreater(vc.per_pass(run_of(result(both)).rows["FMOD"].samples, "ratio")[1], 0)
        self.assertEqual(fmod["ratio"].verdict, vc.NO_TEST)

    def test_bad_files(self):
        good = result(ROWS)
        short = copy.deepcopy(good)
        del short["rows"][1]["samples"]["library"][0]
        nolib = copy.deepcopy(good)
        del nolib["rows"][2]["library"]
        # A run of passes has a verdict on every row; null is for one pass.
        nullstable = copy.deepcopy(good)
        nullstable["rows"][0]["stable"] = None
        cases = [
            ("notes.txt", "a note: nothing here\n", "line 1: expected a 12-character label and three numbers"),
            ("empty.dat", "", "the file is empty: neither a result file nor a report"),
            ("blank.dat", "\r\n \r\n", "the file is empty"),
            ("norows.dat", "\r\n           KESTRAL   SYS  Ratio\r\n", "no line is a row line"),
            ("list.json", "[1, 2]", "a JSON document, but not a velkorin result file"),
            ("number.json", "5\n", "a JSON document, but not a velkorin result file"),
            ("nullstable.json", json.dumps(nullstable, indent=2), '"stable" is neither true nor false'),
            ("dup.dat", report([("LN", 0.1, 0.2, 2.0), ("LN", 0.1, 0.2, 2.0)]), "line 4: row LN appears twice"),
            ("broken.json", '{\n  "format": "velkorin-result",\n  "rows": [,]\n}\n', "line 3: not valid JSON"),
            ("other.json", '{"format": "kestral-bench"}', "not a velkorin result file"),
            ("v3.json", json.dumps(dict(good, format_version=3)), "result format version 3 is not known"),
            ("short.json", json.dumps(short, indent=2), "(row 2, FMOD): 4 library samples; the run's repeat is 5"),
            ("nolib.json", json.dumps(nolib, indent=2), '(row 3, HYPOT): "library" is not a number'),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for name, text, message in cases:
                with self.subTest(name):
                    path = os.path.join(tmp, name)
                    with open(path, "w") as f:
                        f.write(text)
                    with self.assertRaises(vc.InputError) as e:
                        vc.load(path)
                    self.assertIn(message, str(e.exception))
                    self.assertTrue(str(e.exception).startswith(path + ": "))
            # A row error names the line of the row's label in the file.
            with self.assertRaises(vc.InputError) as e:
                vc.load(os.path.join(tmp, "short.json"))
            line = json.dumps(short, indent=2).splitlines().index('      "label": "FMOD",') + 1
            self.assertIn(f": line {line} (row 2, FMOD)", str(e.exception))

    def test_label_and_byte_order_mark(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "run.json")
            with open(path, "w", encoding="utf-8-sig") as f:
                json.dump(result(ROWS), f)
            run = vc.load(path + "=before the change")
            self.assertEqual((run.path, run.label, len(run.rows)), (path, "before the change", 3))


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.c = compare(result(ROWS), result(scaled(ROWS, "LN", 2)))

    def test_summary_line(self):
        self.assertEqual(vc.summary_text(self.c), "Summary, other against base: geometric mean of the ratio "
                                                  "changes 0.794× over 3 rows; by the ratio 0 faster, 1 slower, "
                                                  "2 unchanged.")
        untested = compare(DAT, report([("LN", 0.10, 0.20, 2.00), ("FMOD", 0.01, 0.04, 4.00),
                                        ("HYPOT", 0.03, 0.09, 3.00)]))
        self.assertEqual(vc.summary_text(untested), "Summary, other against base: geometric mean of the ratio "
                                                    "changes 0.672× over 3 rows; by the ratio 0 faster, 0 slower, "
                                                    "0 unchanged, 3 untested.")

    def test_json(self):
        doc = json.loads(json.dumps(vc.document([self.c], 0.05)))
        self.assertEqual((doc["format"], doc["format_version"], doc["change"]), ("velkorin-compare", 1, "OTHER / BASE"))
        self.assertEqual(doc["base"]["label"], "base")
        (comparison,) = doc["comparisons"]
        ln = comparison["rows"][0]
        self.assertEqual(ln["label"], "LN")
        self.assertEqual(set(ln), {"label", "unstable_base", "unstable_other", "library", "reference", "ratio"})
        self.assertEqual(ln["library"]["verdict"], "slower")
        self.assertAlmostEqual(ln["library"]["change"], 2.0)
        self.assertEqual(len(ln["library"]["interval"]), 2)
        self.assertEqual(comparison["summary"]["slower"], 1)
        # A report's words stay words: JSON has no INF.
        c = compare(DAT, report([("LN", 0.10, 0.20, 2.00)]).replace("  2.00\r\n", "   INF\r\n"))
        ratio = vc.document([c], 0.05)["comparisons"][0]["rows"][0]["ratio"]
        self.assertEqual((ratio["base"], ratio["other"], ratio["change"]), (2.0, "INF", None))

    def test_csv_and_markdown(self):
        records = list(csv.DictReader(io.StringIO(vc.render_csv([self.c]))))
        self.assertEqual(len(records), 9)
        self.assertEqual((records[0]["row"], records[0]["figure"], records[0]["verdict"]), ("LN", "library", "slower"))
        self.assertAlmostEqual(float(records[0]["change"]), 2.0)
        # The figures unrounded, for scripts: the least library sample less
        # the least of the calibration samples.
        self.assertEqual(float(records[0]["base_value"]), 0.1100 - 0.010)
        table = [line for line in vc.render_markdown([self.c], 0.05).splitlines() if line.startswith("| ")]
        self.assertEqual(len(table), 1 + 9)


class TableTest(unittest.TestCase):
    def test_columns_stay_apart(self):
        # 0.00, INF and "no factor" side by side, in every column form.
        base = report([("FMOD", 0.00, 0.04, 13.21), ("LDEXP", 0.01, 0.12, 12.00)])
        other = report([("FMOD", 0.00, 0.05, 0.0), ("LDEXP", 0.01, 0.12, 12.00)]).replace("  0.00\r\n", "   INF\r\n")
        lines = vc.render_table([compare(base, other)], 0.05, vc.Style(False)).splitlines()
        head = next(line for line in lines if line.startswith("Row"))
        rows = [line for line in lines if line.startswith(("FMOD", " " * 13))]
        self.assertIn("    0.00       0.00  no factor", rows[0])
        self.assertIn("   13.21        INF  no factor", rows[2])
        # Every field ends where its heading does.
        for name in ("BASE", "OTHER", "Change"):
            end = head.index(name) + len(name)
            self.assertTrue(all(line[end] == " " and line[end - 1] != " " for line in rows[:3]), (name, rows))

    def test_test_line_only_where_something_is_tested(self):
        for base, other, shown in ((DAT, DAT, False), (result(passes(ROWS, 3)), result(passes(ROWS, 3)), False),
                                   (result(ROWS), result(ROWS), True)):
            with self.subTest(shown=shown):
                lines = vc.header_lines(compare(base, other), 0.05)
                self.assertEqual(any(line.startswith("Test:") for line in lines), shown)
                self.assertIn("Figures: KESTRAL (library in CSV and JSON) and SYS (reference)", " ".join(lines))


class GoldenTest(unittest.TestCase):
    """The driver's golden result file of three passes: read, and its
    interval built around its own figures."""

    def test_golden_is_read_and_resampled_at_its_figures(self):
        run = vc.load(os.path.join(GOLDEN, "result-repeat3.json"))
        ln = run.rows["LN"]
        self.assertEqual(ln.library.text, "0.4455")
        identity = np.arange(run.repeat)
        for key, _ in vc.FIGURES:
            with self.subTest(key):
                got = vc.resampled_figure(ln.samples, run.estimate, run.format_version, key, identity)
                self.assertEqual(float(got), getattr(ln.source, key).number)
        c = vc.compare(run, vc.load(os.path.join(GOLDEN, "result-repeat3.json")), 0.25)
        lo, hi = c.rows[0].figures["library"].interval
        self.assertTrue(lo <= 1 <= hi, (lo, hi))


class ReadmeTest(unittest.TestCase):
    def test_headline_block_is_the_tools_output(self):
        # The README shows these lines of the comparison of the committed
        # result files of the two paths: they must be what the tool prints.
        import re
        runs = [vc.load(os.path.join(DOC, f"report-{p}.json") + f"={p}") for p in ("80387", "80287")]
        table = vc.render_table([vc.compare(runs[0], runs[1], 0.05)], 0.05, vc.Style(False))
        shown = re.compile(r"^(Row|Two2TheX|EXP|Ten2TheX|Expo|TAN|SIN|COS|SINCOS|Summary)[ ,]")
        lines = [line for line in table.splitlines() if shown.match(line)]
        with open(os.path.join(HERE, "..", "..", "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertEqual(len(lines), 10)
        self.assertIn("\n".join(lines) + "\n", readme)


class ProgramTest(unittest.TestCase):
    """The program as scripts meet it: exit statuses, messages, colour."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = {}
        for name, doc in (("base", result(ROWS)), ("slow", result(scaled(ROWS, "LN", 1.5))),
                          ("same", result(reordered(ROWS)))):
            cls.files[name] = os.path.join(cls.tmp.name, name + ".json")
            with open(cls.files[name], "w") as f:
                json.dump(doc, f)
        cls.files["bad"] = os.path.join(cls.tmp.name, "bad.dat")
        with open(cls.files["bad"], "w") as f:
            f.write(report([("LN", 0.1, 0.2, 2.0)]) + "EXP:         0.1 0.2\r\n")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_program(self, *args, env=None, program=PROGRAM):
        return subprocess.run([program, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL, env=env)

    def test_exit_statuses(self):
        f = self.files
        missing = os.path.join(self.tmp.name, "missing.json")
        cases = [
            ((f["base"], f["same"]), 0, ""),
            ((f["base"], f["slow"], "--fail-slower=10"), 1, "LN's library time is 1.50× "),
            ((f["base"], f["slow"], "--fail-slower=60"), 0, ""),
            ((f["base"], f["same"], "--fail-slower", "10"), 0, ""),
            ((f["base"],), 2, "give BASE and at least one OTHER file"),
            ((f["base"], f["same"], "--alpha=1.5"), 2, "1.5 is not between 0 and 1"),
            ((f["base"], f["same"], "--fail-slower=-1"), 2, "not a percentage"),
            ((f["base"], f["same"], "--format=html"), 2, "invalid choice"),
            ((f["base"], f["same"], "--frobnicate"), 2, "unrecognized arguments"),
            ((f["base"], f["same"] + "="), 2, "the label after '=' is empty"),
            ((f["base"], "-", "-"), 2, "standard input (-) can be read only once"),
            ((f["base"], f["same"], "--fail-slow=10"), 0, ""),  # a unique prefix
            ((f["base"], f["same"], "--f=10"), 2, "ambiguous option"),
            ((f["base"], missing), 3, f"velkorin-compare: {missing}: No such file or directory"),
            ((f["bad"], f["base"]), 3, f"{f['bad']}: line 4: expected"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                done = self.run_program(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(message, done.stderr)
                if status == 2:
                    # One line, then the pointer to --help.
                    self.assertEqual(done.stderr.splitlines()[1:],
                                     ["Try 'velkorin-compare --help' for more information."], done.stderr)

    def test_help_version_and_standard_input(self):
        done = self.run_program("--help")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("usage: velkorin-compare", done.stdout)
        done = self.run_program("--vers")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout, r"^velkorin-compare [0-9]+\.[0-9]+\.[0-9]+\n$")
        with open(self.files["slow"]) as f:
            done = subprocess.run([PROGRAM, self.files["base"], "-=slow"], stdin=f, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Summary, slow against", done.stdout)

    def test_interrupt_ends_by_the_signal(self):
        # Stopped while it waits for standard input: no traceback, and the
        # shell sees the signal. The child's SIGINT is at its default action
        # as a shell's foreground job has it.
        import signal
        proc = subprocess.Popen([PROGRAM, self.files["base"], "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        import time
        time.sleep(1.0)  # let it start reading: no timing is asserted
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, -signal.SIGINT, err)
        self.assertNotIn(b"Traceback", err)
        # Ignored on entry (a background job of a non-interactive shell), it stays ignored.
        proc = subprocess.Popen([PROGRAM, self.files["base"], "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        time.sleep(1.0)
        proc.send_signal(signal.SIGINT)
        with open(self.files["same"], "rb") as f:
            out, err = proc.communicate(f.read(), timeout=60)
        self.assertEqual(proc.returncode, 0, err)

    def test_colour_only_at_a_terminal(self):
        args = [self.files["base"], self.files["slow"]]
        self.assertNotIn("\033[", self.run_program(*args).stdout)
        for no_color, coloured in ((None, True), ("1", False)):
            with self.subTest(NO_COLOR=no_color):
                env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
                if no_color:
                    env["NO_COLOR"] = no_color
                leader, follower = pty.openpty()
                proc = subprocess.Popen([PROGRAM, *args], stdout=follower, stderr=follower,
                                        stdin=subprocess.DEVNULL, env=env)
                os.close(follower)
                out = b""
                while True:
                    try:
                        chunk = os.read(leader, 65536)
                    except OSError:  # the terminal's other end closed
                        break
                    if not chunk:
                        break
                    out += chunk
                os.close(leader)
                self.assertEqual(proc.wait(), 0)
                self.assertEqual(b"\033[31mslower\033[0m" in out, coloured, out[:400])

    def test_chart_without_velkorin_chart(self):
        # Alone in a directory and with no velkorin-chart on PATH, --chart is
        # an error that says what is missing, after the table.
        lone = os.path.join(self.tmp.name, "lone")
        os.makedirs(os.path.join(lone, "bin"), exist_ok=True)
        # The program and its shared modules, as an install lays them out.
        program = shutil.copy(PROGRAM, os.path.join(lone, "bin", "velkorin-compare"))
        if not os.path.isdir(os.path.join(lone, "share")):
            shutil.copytree(os.path.join(HERE, "..", "pylib", "velkorin_tools"),
                            os.path.join(lone, "share", "velkorin", "pylib", "velkorin_tools"))
        env = dict(os.environ, PATH="/usr/bin:/bin")
        if shutil.which("velkorin-chart", path=env["PATH"]):
            self.skipTest("velkorin-chart is installed in /usr/bin")
        chart = os.path.join(self.tmp.name, "c.svg")
        done = self.run_program(self.files["base"], self.files["same"], f"--chart={chart}", env=env, program=program)
        self.assertEqual(done.returncode, 4)
        self.assertIn("found neither beside velkorin-compare nor on PATH", done.stderr)
        self.assertIn("Summary,", done.stdout)
        self.assertFalse(os.path.exists(chart))


if __name__ == "__main__":
    unittest.main()
