#!/usr/bin/env python3
"""The analysis of saved sets against small result files of chosen samples."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "reproducibility_analysis.py")


def result(base, rows, version=2):
    """A result file: the base calibration's seconds per pass, and per row
    (label, own calibration's seconds or None, library's, reference's, ratio).
    Pass p starts at 10 p seconds; the intervals follow one another within it
    at the offsets below, so the file's order is not the order they ran in."""
    def timed(values, offset):
        if version == 1:
            return list(values)
        return [{"seconds": v, "at": 10.0 * p + offset} for p, v in enumerate(values)]

    out = []
    for n, (label, cal, lib, ref, ratio, offset) in enumerate(rows, 1):
        calibration = ({"kind": "own", "seconds": min(cal), "samples": timed(cal, offset)} if cal
                       else {"kind": "base", "seconds": min(base), "samples": timed(base, 0.0)})
        out.append({"row": n, "label": label, "library": 0.1, "reference": 0.1 * ratio, "ratio": ratio,
                    "calibration": calibration,
                    "samples": {"library": timed(lib, offset + 0.5), "reference": timed(ref, offset + 1.0)}})
    return {"format": "velkorin-result", "format_version": version,
            "context": {"program": "velkorin", "repeat": len(base), "clock": "cpu"},
            "calibrations": [{"name": "base", "seconds": min(base), "samples": timed(base, 0.0)}],
            "rows": out}


# Three runs of K = 2 for the loops table. FMOD per run: least calibration
# 0.004, 0.002, 0.004 (median 0.004); least library loop 0.008, 0.008, 0.012,
# so L - C is 0.004, 0.006, 0.008 (median 0.006, where the difference of the
# two medians would give 0.004).
LOOPS_RUNS = [
    result([0.005, 0.005], [("LN", None, [0.5, 0.5], [1.0, 1.0], 2.0, 1.0),
                            ("FMOD", [0.004, 0.005], [0.008, 0.010], [0.05, 0.06], 11.5, 4.0)]),
    result([0.005, 0.005], [("LN", None, [0.5, 0.5], [1.0, 1.0], 2.0, 1.0),
                            ("FMOD", [0.002, 0.004], [0.008, 0.008], [0.05, 0.05], 8.0, 4.0)]),
    result([0.005, 0.005], [("LN", None, [0.5, 0.5], [1.0, 1.0], 2.0, 1.0),
                            ("FMOD", [0.004, 0.004], [0.016, 0.012], [0.05, 0.05], 5.75, 4.0)]),
]
LOOPS_FMOD = ("| FMOD | 0.0040 | 0.0060 | 0.0460 | 1.50 | 1.250 | 1.250 | 1.000 | 2.000 | 0.0080..0.0120 "
              "| 5.750..11.50 |")


# Two runs of K = 2 for the phases: in run 2's second pass the short loops
# (base, FMOD's calibration and library loop) take half their time and LN's
# library loop (a long one) 1.1 times its time; FMOD's reference loop is
# neither short nor long. LN, the second row, runs first within a pass.
def phases_run(short_factor, long_factor):
    s, l = [1.0, short_factor], [1.0, long_factor]
    return result([0.005 * f for f in s],
                  [("FMOD", [0.004 * f for f in s], [0.008 * f for f in s], [0.05, 0.05], 7.0, 1.0),
                   ("LN", None, [0.5 * f for f in l], [1.0, 1.0], 2.0, 0.25)])


PHASES_RUNS = [phases_run(1.0, 1.0), phases_run(0.5, 1.1)]


class Analysis(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def saved(self, name, runs, sets=1):
        """Runs saved as bench/reproducibility.py --save does: DIR/run-I.json,
        or DIR/set-K/run-I.json for several sets."""
        directory = os.path.join(self.dir, name)
        per_set = len(runs) // sets
        for i, doc in enumerate(runs):
            where = directory if sets == 1 else os.path.join(directory, f"set-{i // per_set + 1}")
            os.makedirs(where, exist_ok=True)
            with open(os.path.join(where, f"run-{i % per_set + 1}.json"), "w") as f:
                json.dump(doc, f)
        return directory

    def run_script(self, args):
        return subprocess.run([sys.executable, SCRIPT] + args, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)

    def test_loops(self):
        one = self.saved("one", LOOPS_RUNS)
        p = self.run_script(["loops", f"--from={one}", "--rows=FMOD,LN"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Read 3 result files from {one}.", p.stdout)
        lines = p.stdout.splitlines()
        self.assertEqual(lines[-2], LOOPS_FMOD)
        self.assertEqual(lines[-1], "| LN | 0.0050 | 0.4950 | 0.9950 | 99.0 | 1.000 | 1.000 | 1.000 | 1.000 "
                                    "| 0.5000..0.5000 | 2.000..2.000 |")
        # The worst max/min is that of the worse set, not of the pooled runs
        # (11.5 / 5.75 = 2 pooled; 11.5 / 8 and 8 / 5.75 per set).
        two = self.saved("two", LOOPS_RUNS[:2] + LOOPS_RUNS[1:], sets=2)
        p = self.run_script(["loops", f"--from={two}", "--rows=FMOD"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("| 1.438 | 0.0080..0.0120 |", p.stdout)

    def test_phases_and_one_pass(self):
        saved = self.saved("phases", PHASES_RUNS)
        p = self.run_script(["phases", f"--from={saved}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("4 passes of 2 runs; 3 short loops (median under 0.01 s), 2 long loops (median over 0.1 s).\n\n"
                      "| Run | Pass | Short loops: median factor (min..max) | Long loops: median factor (min..max) |\n"
                      "|---:|---:|---:|---:|\n"
                      "| 2 | 2 | 0.50 (0.50..0.50) | 1.05 (1.00..1.10) |\n\n"
                      "Short loops' median factor below 0.85 in 1 of 4 passes (lowest 0.50), above 1.15 in 0 "
                      "(highest 1.00); the long loops' median factor 1.00..1.05 over all passes.", p.stdout)
        # Thresholds are options: at 0.4 the halved pass is not below.
        p = self.run_script(["phases", f"--from={saved}", "--low=0.4"])
        self.assertIn("below 0.4 in 0 of 4 passes (lowest 0.50)", p.stdout)

        run2 = os.path.join(saved, "run-2.json")
        p = self.run_script(["intervals", f"--from={saved}", f"--run={run2}", "--pass=2"])
        self.assertEqual(p.returncode, 0, p.stderr)
        body = [l for l in p.stdout.splitlines() if l.startswith("| 1")]
        self.assertEqual(body, [
            "| 10.00 | base | 0.00250 | 0.00500 | 0.50 | short |",
            "| 10.75 | LN library | 0.55000 | 0.50000 | 1.10 | long |",
            "| 11.00 | FMOD calibration | 0.00200 | 0.00400 | 0.50 | short |",
            "| 11.25 | LN reference | 1.00000 | 1.00000 | 1.00 | long |",
            "| 11.50 | FMOD library | 0.00400 | 0.00800 | 0.50 | short |",
            "| 12.00 | FMOD reference | 0.05000 | 0.05000 | 1.00 |  |",
        ])
        self.assertIn("3 short loops (median under 0.01 s): factor 0.50..0.50, median 0.50.\n"
                      "2 long loops (median over 0.1 s): factor 1.00..1.10, median 1.05.", p.stdout)

    def test_medians_against_another_set(self):
        # The halved pass moves the short loops' medians out of the steady
        # set's range; the steady medians stay within the other's.
        steady = self.saved("steady", PHASES_RUNS[:1])
        moved = self.saved("moved", PHASES_RUNS[1:])
        p = self.run_script(["medians", f"--from={moved}", f"--against={steady}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Against {steady} (1 runs):", p.stdout)
        for line in ("| base | 0.00375 | 0.00250..0.00500 | 0.00500 | 0.00500..0.00500 | 0.75 |",
                     "| LN library | 0.52500 | 0.50000..0.55000 | 0.50000 | 0.50000..0.50000 | 1.05 |",
                     "| FMOD reference | 0.05000 | 0.05000..0.05000 | 0.05000 | 0.05000..0.05000 | 1.00 |",
                     "Quotient of the medians 0.75..1.05 over 6 intervals; 2 of them have each median within "
                     "the other set's min..max."):
            self.assertIn(line, p.stdout)

    def test_load_of_the_other_cpus(self):
        # Run 2 of the phases saved with its CPU load, run 1 without. CPU 0 is
        # the run's own; CPU 1 is busy from 9 s on, so through run 2's second
        # pass, in which its short loops took half their time; CPU 2 is half
        # busy all along and loses a tick a step to steal. Samples every 0.5 s
        # from -1 s to 14 s, at 100 ticks a second.
        saved = self.saved("monitored", PHASES_RUNS)
        samples, total = [], {"0": [0, 0, 0], "1": [0, 0, 0], "2": [0, 0, 0]}
        for step in range(31):
            t = -1.0 + 0.5 * step
            if step:
                before = t - 0.5
                total["0"][0] += 50
                total["1"][0 if before >= 9.0 else 1] += 50
                total["2"] = [total["2"][0] + 25, total["2"][1] + 25, total["2"][2] + 1]
            samples.append([t, {c: list(v) for c, v in total.items()}])
        with open(os.path.join(saved, "run-2.load"), "w") as f:
            json.dump({"cpu": 0, "tick": 100, "samples": samples}, f)
        p = self.run_script(["load", f"--from={saved}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("6 samples of the short loops (median under 0.03 s) in 1 runs with their CPU load.\n\n"
                      "| CPU | Mean load | Correlation | Factor, CPU idle (n) | Factor, CPU busy (n) | Busy (s) | "
                      "Steal (s) |\n|---:|---:|---:|---:|---:|---:|---:|\n"
                      "| 0 | n/a | n/a | n/a | n/a | 15.00 | 0.00 |\n"
                      "| 1 | 0.50 | -1.000 | 1.000 (3) | 0.500 (3) | 5.00 | 0.00 |\n"
                      "| 2 | 0.50 | n/a | n/a (0) | n/a (0) | 7.50 | 0.30 |\n\n"
                      "Correlation of a short loop's factor with one other CPU's load: -1.000 to -1.000.", p.stdout)

        unmonitored = self.saved("unmonitored", PHASES_RUNS)
        p = self.run_script(["load", f"--from={unmonitored}"])
        self.assertEqual(p.returncode, 1)
        self.assertIn("no run of the saved set has its CPU load", p.stderr)
        with open(os.path.join(unmonitored, "run-1.load"), "w") as f:
            f.write("{}")
        p = self.run_script(["load", f"--from={unmonitored}"])
        self.assertEqual(p.returncode, 1)
        self.assertIn("cannot read the CPU load", p.stderr)

    def test_errors(self):
        saved = self.saved("phases", PHASES_RUNS)
        old = self.saved("old", [result([0.005], [("LN", None, [0.5], [1.0], 2.0, 1.0)], version=1)])
        run2 = os.path.join(saved, "run-2.json")
        cases = [
            (["loops", f"--from={saved}", "--rows=LN,TAN"], 2, "--rows: no row TAN (the rows are FMOD, LN)"),
            (["phases"], 2, "the following arguments are required: --from"),
            (["phases", f"--from={saved}", "--low=0"], 2, "--low: 0: not above 0"),
            (["frobnicate", f"--from={saved}"], 2, "invalid choice: 'frobnicate'"),
            (["phases", f"--from={os.path.join(self.dir, 'none')}"], 2, "cannot read the saved set"),
            (["phases", f"--from={old}"], 1, "format 1 keeps no sample starts (format 2 is needed)"),
            (["phases", f"--from={saved}", "--short=0.001"], 1, "no interval has a median under 0.001 s"),
            (["intervals", f"--from={saved}", f"--run={run2}", "--pass=3"], 1, "has passes 1 to 2"),
            (["intervals", f"--from={saved}", f"--run={run2}", "--pass=0"], 1, "has passes 1 to 2"),
            (["medians", f"--from={saved}"], 2, "the following arguments are required: --against"),
            (["medians", f"--from={saved}", f"--against={old}"], 1, "format 2 is needed"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                p = self.run_script(args)
                self.assertEqual(p.returncode, code, p.stderr)
                self.assertIn(message, p.stderr)
                self.assertEqual(p.stdout, "")

    def test_help(self):
        p = self.run_script(["phases", "--help"])
        self.assertEqual(p.returncode, 0)
        self.assertIn("--short S", p.stdout)


if __name__ == "__main__":
    unittest.main()
