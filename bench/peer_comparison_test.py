#!/usr/bin/env python3
"""The peer comparison's parsing and table, on small chosen reports; nothing is timed."""
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peer_comparison as pc  # noqa: E402

SCRIPT = os.path.join(HERE, "peer_comparison.py")


def bench(name, cpu, run_type="iteration", unit="ns", **extra):
    return {"name": name, "run_name": name, "run_type": run_type, "cpu_time": cpu, "time_unit": unit, **extra}


def report(*benchmarks):
    return {"context": {}, "benchmarks": list(benchmarks)}


def velkorin(ratios):
    """A result file of five passes with one row per (label, ratio); its
    samples are placeholders (the comparison takes the file's ratios)."""
    samples = [{"seconds": 0.1, "at": 0.0}] * 5
    return {"format": "velkorin-result", "format_version": 2,
            "context": {"program": "velkorin", "trials": 1000, "repeat": 5, "clock": "cpu", "estimate": "min",
                        "unstable_limit": 1.1},
            "rows": [{"label": label, "library": 0.1, "reference": 0.1 * r if isinstance(r, float) else 0.1,
                      "ratio": r, "spread": 1.0, "stable": True,
                      "calibration": {"kind": "base", "seconds": 0.0, "samples": samples},
                      "samples": {"library": samples, "reference": samples}} for label, r in ratios]}


class PeerRatios(unittest.TestCase):
    def test_ratio_is_least_reference_over_least_library(self):
        cases = [
            ("least of the repetitions",
             report(bench("LN/lib387/throughput", 12.0), bench("LN/lib387/throughput", 10.0),
                    bench("LN/ref/throughput", 30.0), bench("LN/ref/throughput", 25.0)),
             {"LN": 2.5}),
            ("aggregates and other benchmarks left out",
             report(bench("LN/lib387/throughput", 10.0), bench("LN/lib387/throughput", 1.0, run_type="aggregate"),
                    bench("LN/lib287/throughput", 1.0), bench("LN/ref/latency", 1.0),
                    bench("LN/inline/throughput", 1.0), bench("LN/ref/throughput", 40.0)),
             {"LN": 4.0}),
            ("units converted",
             report(bench("FMOD/lib387/throughput", 2.0, unit="ms"), bench("FMOD/ref/throughput", 3000.0, unit="us")),
             {"FMOD": 1.5}),
            ("every function, in the report's order",
             report(bench("POLY/ref/throughput", 8.0), bench("LN/lib387/throughput", 2.0),
                    bench("POLY/lib387/throughput", 4.0), bench("LN/ref/throughput", 2.0)),
             {"POLY": 2.0, "LN": 1.0}),
        ]
        for what, doc, want in cases:
            with self.subTest(what):
                got = pc.peer_ratios(doc)
                self.assertEqual(list(got), list(want))
                for k in want:
                    self.assertAlmostEqual(got[k], want[k])

    def test_unusable_reports_are_refused(self):
        cases = [
            ("not a report", {"rows": []}, "not a kestral-bench JSON report"),
            ("a failed run", report(bench("LN/lib387/throughput", 1.0, error_occurred=True),
                                    bench("LN/ref/throughput", 1.0)), "LN/lib387/throughput: the run failed"),
            ("no reference", report(bench("LN/lib387/throughput", 1.0)), "LN has no ref/throughput"),
            ("no time", report(bench("LN/lib387/throughput", None), bench("LN/ref/throughput", 1.0)), "no cpu_time"),
            ("nothing to compare", report(bench("LN/lib287/throughput", 1.0)), "no lib387 and ref"),
        ]
        for what, doc, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(pc.RunError, message):
                    pc.peer_ratios(doc)


class Table(unittest.TestCase):
    def test_spread(self):
        for values, want in [([2.0, 2.2, 2.1], 1.1), ([3.0], 1.0), ([2.0, None], math.inf),
                             ([2.0, -1.0], math.inf), ([], math.inf)]:
            with self.subTest(values=values):
                self.assertAlmostEqual(pc.spread(values), want)

    def test_rows_compared_by_label(self):
        docs = [velkorin([("LN", 1.0), ("LDEXP", 40.0), ("ATANH", 1.4)]),
                velkorin([("LN", 1.05), ("LDEXP", 48.0), ("ATANH", "INF")])]
        peers = [{"ATANH": 1.5, "LN": 1.0, "LDEXP": 70.0, "SIN": 6.0},
                 {"ATANH": 1.5, "LN": 1.1, "LDEXP": 77.0, "SIN": 6.0}]
        lines = pc.table(pc.comparison(docs, peers))
        self.assertEqual(lines[2:5], [
            "| 1 | LN | 1.050 | 1.100 | 1.025 | 1.050 | kestral-bench |",
            "| 2 | LDEXP | 73.50 | 1.100 | 44.00 | 1.200 | velkorin |",
            "| 3 | ATANH | 1.500 | 1.000 | 1.400 | n/a | velkorin |",
        ])
        self.assertEqual(lines[-1], "velkorin's max/min is the larger on 2 of 3 rows: "
                                    "LDEXP (1.200 against 1.100), ATANH (n/a against 1.000).")

    def test_a_row_the_peer_lacks_is_an_error(self):
        with self.assertRaisesRegex(pc.RunError, "kestral-bench run 2: no benchmarks of LN"):
            pc.comparison([velkorin([("LN", 1.0)])] * 2, [{"LN": 1.0}, {"SIN": 1.0}])


class Saved(unittest.TestCase):
    def test_from_prints_the_saved_table(self):
        with tempfile.TemporaryDirectory() as d:
            for n, (v, p) in enumerate([(1.0, 2.0), (1.2, 2.1)], 1):
                with open(os.path.join(d, f"run-{n}.json"), "w") as f:
                    json.dump(velkorin([("LN", v)]), f)
                with open(os.path.join(d, f"peer-{n}.json"), "w") as f:
                    json.dump(report(bench("LN/lib387/throughput", 1.0), bench("LN/ref/throughput", p)), f)
            with open(os.path.join(d, "comparison.json"), "w") as f:
                json.dump({"velkorin_command": "velkorin", "peer_command": "kestral-bench", "load": [3.0, 5.0, 4.0],
                           "began": "10:00", "ended": "10:05", "velkorin_cpu": [28.0, 29.0],
                           "peer_cpu": [21.0, 21.0]}, f)
            out = subprocess.run([sys.executable, SCRIPT, f"--from={d}"], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("2 runs of each, alternately, from 10:00 to 10:05.", out.stdout)
        self.assertIn("least 3.00, median 4.00, largest 5.00", out.stdout)
        self.assertIn("| 1 | LN | 2.050 | 1.050 | 1.100 | 1.200 | velkorin |", out.stdout)
        self.assertIn("CPU time of a velkorin run: median 28.50 s", out.stdout)

    def test_usage_errors_run_nothing(self):
        for args in (["--runs=0"], ["--bogus"], ["--", "--json=x"], ["--from=x", "--cpu=3"]):
            with self.subTest(args=args):
                out = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)
                self.assertEqual(out.returncode, 2, out.stdout + out.stderr)


if __name__ == "__main__":
    unittest.main()
