#!/usr/bin/env python3
"""The result-file reader against the program's own files.

    result_file_test.py

Every result file in the tree (the headline runs, the reproducibility sets,
the driver's golden run, the chart's fixtures, and testdata/median-k4.json,
a short run of four passes with --estimate=median, where every estimate is
the mean of two middle samples) holds the figures velkorin
formed from its samples; the reader must form the same figures from the same
samples, to the last bit, both one row at a time (exact fractions) and as a
bootstrap resample at the identity (numpy's long double, where numpy is
installed). A planted drift, of the rule or of a copy of a file's samples,
must be caught.
"""
import copy
import glob
import json
import math
import os
import sys
import unittest
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from velkorin_tools import figure_rule, result_file  # noqa: E402

try:
    import numpy as np
except ImportError:
    np = None

FIGURES = ("calibration", "library", "reference", "ratio")


def committed_result_files():
    """Every JSON file under doc/, tests/, tools/ and bench/ that says it is
    a result file and is valid JSON (a deliberately broken fixture is not)."""
    found = []
    for top in ("doc", "tests", "tools", "bench"):
        for path in sorted(glob.glob(os.path.join(ROOT, top, "**", "*.json"), recursive=True)):
            try:
                with open(path, encoding="utf-8-sig") as f:
                    doc = json.load(f)
            except ValueError:
                continue
            if isinstance(doc, dict) and doc.get("format") == result_file.FORMAT:
                found.append(path)
    return found


def same(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b))


def file_figures(row):
    return {"calibration": row.calibration, "library": row.library.number, "reference": row.reference.number,
            "ratio": row.ratio.number}


def mismatches(run):
    """(row, figure, the reader's, the file's) for every figure the reader
    forms otherwise than the file holds it."""
    out = []
    for row in run.rows.values():
        formed = row.formed()
        for key, want in file_figures(row).items():
            if want is not None and not same(getattr(formed, key), want):
                out.append((row.label, key, getattr(formed, key), want))
    return out


def identity_mismatches(run):
    """The same, of the array arithmetic at the identity resample."""
    arrays = figure_rule.ArrayArithmetic()
    out = []
    idx = np.arange(run.repeat)
    for row in run.rows.values():
        s = row.samples
        parts = figure_rule.form(s.calibration_groups(run.format_version, idx), np.asarray(s.library)[idx],
                                 np.asarray(s.reference)[idx], run.estimate, arrays)
        for key, part in zip(FIGURES, parts):
            got, want = float(arrays.number(part)), file_figures(row)[key]
            if want is not None and not same(got, want):
                out.append((row.label, key, got, want))
    return out


class IdentityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.paths = committed_result_files()

    def test_the_files_are_found(self):
        names = {os.path.relpath(p, ROOT) for p in self.paths}
        for must in ("doc/report-80387.json", "doc/report-80287.json",
                     "tests/driver/testdata/golden/result-repeat3.json", "tools/pylib/testdata/median-k4.json"):
            self.assertIn(must, names)

    def test_reader_forms_each_files_figures(self):
        for path in self.paths:
            with self.subTest(os.path.relpath(path, ROOT)):
                run = result_file.read(path)
                self.assertEqual(mismatches(run), [])

    @unittest.skipIf(np is None, "numpy is not installed")
    def test_identity_resample_forms_each_files_figures(self):
        for path in self.paths:
            with self.subTest(os.path.relpath(path, ROOT)):
                self.assertEqual(identity_mismatches(result_file.read(path)), [])


class DriftTest(unittest.TestCase):
    """What the identity test is for: a rule or a file that drifted apart."""

    GOLDEN = os.path.join(ROOT, "tests", "driver", "testdata", "golden", "result-repeat3.json")

    def test_old_rule_is_caught(self):
        # The rule before the report took off the samples beside the library
        # loop: the pass's calibration samples alone.
        run = result_file.read(self.GOLDEN)
        for row in run.rows.values():
            row.samples.before = row.samples.after = None
        wrong = mismatches(run)
        self.assertIn("LN", {label for label, _, _, _ in wrong})

    def test_rounding_left_out_is_caught(self):
        # The same rule in doubles, without the 6-byte real.
        class Doubles(figure_rule.ExactArithmetic):
            @staticmethod
            def real48(q):
                return Fraction(float(q))

        run = result_file.read(os.path.join(ROOT, "doc", "report-80387.json"))
        wrong = [label for label, row in run.rows.items()
                 if figure_rule.ExactArithmetic.number(figure_rule.form(
                     row.samples.calibration_groups(run.format_version), row.samples.library,
                     row.samples.reference, run.estimate, Doubles)[1]) != row.library.number]
        self.assertTrue(wrong)

    def test_median_as_the_upper_middle_is_caught(self):
        class UpperMiddle(figure_rule.ExactArithmetic):
            @staticmethod
            def estimate(values, estimate):
                return sorted(values)[len(values) // 2] if values else Fraction(0)

        run = result_file.read(os.path.join(HERE, "testdata", "median-k4.json"))
        wrong = [label for label, row in run.rows.items()
                 if figure_rule.ExactArithmetic.number(figure_rule.form(
                     row.samples.calibration_groups(run.format_version), row.samples.library,
                     row.samples.reference, run.estimate, UpperMiddle)[1]) != row.library.number]
        self.assertTrue(wrong)

    def test_drifted_samples_are_caught(self):
        # A copy of the golden file whose LN row had a quicker calibration
        # after its library loop than the file's figures took off.
        with open(self.GOLDEN) as f:
            doc = json.load(f)
        drifted = copy.deepcopy(doc)
        ln = drifted["rows"][0]["calibration"]
        least = min(s["seconds"] for s in ln["samples"] + ln["before"] + ln["after"])
        ln["after"][1]["seconds"] = least / 2
        run = result_file.parse(json.dumps(drifted), "drifted")
        self.assertEqual({label for label, _, _, _ in mismatches(run)}, {"LN"})
        if np is not None:
            self.assertEqual({label for label, _, _, _ in identity_mismatches(run)}, {"LN"})


class ArithmeticTest(unittest.TestCase):
    def test_real48_rounding(self):
        ulp = Fraction(1, 2 ** 39)  # at 1
        cases = [
            (1 + ulp / 2, 1 + ulp),          # a tie goes away from zero
            (-(1 + ulp / 2), -(1 + ulp)),
            (1 + ulp / 2 - ulp / 2 ** 20, Fraction(1)),
            (Fraction(1, 2 ** 129), Fraction(0)),  # below 2^-128
            (Fraction(1, 2 ** 128), Fraction(1, 2 ** 128)),
        ]
        for value, want in cases:
            with self.subTest(value=float(value)):
                self.assertEqual(figure_rule.ExactArithmetic.real48(value), want)
                if np is not None:
                    got = figure_rule.ArrayArithmetic().real48(np.longdouble(value.numerator) /
                                                               np.longdouble(value.denominator))
                    self.assertEqual(Fraction(float(got)), want)

    def test_median_of_an_even_count(self):
        # The mean of the two middle samples, rounded once to extended.
        self.assertEqual(figure_rule.ExactArithmetic.estimate([Fraction(4), Fraction(1), Fraction(2), Fraction(3)],
                                                             "median"), Fraction(5, 2))


class ReadingTest(unittest.TestCase):
    def test_inputs_that_are_not_runs(self):
        cases = [
            ("", "the file is empty"),
            ("[1, 2]\n", "a JSON document, but not a velkorin result file"),
            ('{"format": "velkorin-result", "format_version": 2, "rows": [', "line 1: not valid JSON"),
            ("\r\n           KESTRAL   SYS  Ratio\r\n", "no line is a row line"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(result_file.InputError) as e:
                    result_file.parse(text, "f")
                self.assertIn(message, str(e.exception))

    def test_one_pass_has_no_verdict(self):
        with open(DriftTest.GOLDEN) as f:
            doc = json.load(f)
        doc["rows"][0]["stable"] = None
        with self.assertRaises(result_file.InputError) as e:
            result_file.parse(json.dumps(doc), "f")
        self.assertIn('"stable" is neither true nor false', str(e.exception))


if __name__ == "__main__":
    unittest.main()
