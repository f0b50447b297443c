#!/usr/bin/env python3
"""The calibration estimates on a chosen row, and the compare table from a small saved set."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import calibration_estimates as ce  # noqa: E402

SCRIPT = os.path.join(HERE, "calibration_estimates.py")

# Two passes of a row with its own calibration: the report's samples are the
# ones before the library loop.
ROW = {"label": "FMOD", "C": [0.004, 0.003], "b": [0.004, 0.003], "a": [0.0025, 0.0035],
       "L": [0.006, 0.0055], "R": [0.020, 0.021], "report": 0.0025}


def result(row, ratio):
    sample = lambda values: [{"seconds": v, "at": 0.0} for v in values]
    return {"format": "velkorin-result", "format_version": 2,
            "context": {"repeat": 2, "estimate": "min", "unstable_limit": 1.1},
            "rows": [{"label": row["label"], "library": 0.1, "reference": 0.1, "ratio": ratio,
                      "spread": 1.0, "stable": True,
                      "calibration": {"kind": "own", "seconds": 0, "samples": sample(row["C"]),
                                      "before": sample(row["b"]), "after": sample(row["a"])},
                      "samples": {"library": sample(row["L"]), "reference": sample(row["R"])}}]}


class Estimates(unittest.TestCase):
    def test_each_estimate_of_the_row(self):
        cases = [
            ("report", 0.0025, 0.0175 / 0.003),           # the report's own: as "all" for a row of its own
            ("samples", 0.003, 0.017 / 0.0025),           # the least of the report's samples
            ("beside", 0.0025, 0.0175 / 0.003),           # the least of those before and after
            ("all", 0.0025, 0.0175 / 0.003),
            ("paired", 0.00325, 0.01675 / 0.00225),        # min L less the least L_i - (b_i + a_i) / 2
            ("paired-median", 0.003, 0.017 / 0.0025),     # min L less the median difference 0.0025
            ("paired-before", 0.0035, 0.0165 / 0.002),    # L_i - b_i: 0.002 and 0.0025
            ("paired-before-median", 0.00325, 0.01675 / 0.00225),
            ("least-pass", 0.00325, 0.01675 / 0.00225),    # pass 2 has the least library sample
            ("beside-median", 0.00325, 0.01675 / 0.00225),
        ]
        self.assertEqual(sorted(name for name, _, _ in cases), sorted(ce.ESTIMATES))
        for name, c, ratio in cases:
            with self.subTest(name):
                self.assertAlmostEqual(ce.ESTIMATES[name](ROW), c)
                self.assertAlmostEqual(ce.row_ratio(ROW, name), ratio)

    def test_compare_reads_a_saved_set(self):
        quicker = dict(ROW, L=[0.0052, 0.0051])
        with tempfile.TemporaryDirectory() as d:
            for n, row in enumerate([ROW, quicker], 1):
                with open(os.path.join(d, f"run-{n}.json"), "w") as f:
                    json.dump(result(row, 1.0), f)
            out = subprocess.run([sys.executable, SCRIPT, "compare", d], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        # samples: 6.8 and 0.017 / 0.0021; all (and the report's own rule,
        # read from the files in the program's arithmetic): 5.833 and 0.0175 / 0.0026.
        spread_samples = (0.017 / 0.0021) / 6.8
        spread_all = (0.0175 / 0.0026) / (0.0175 / 0.003)
        self.assertIn(f"| FMOD | {spread_all:.3f} | {spread_samples:.3f} | {spread_all:.3f} | {spread_all:.3f} |",
                      out.stdout)


if __name__ == "__main__":
    unittest.main()
