#!/usr/bin/env python3
"""The reproducibility script against a stub velkorin with chosen ratios."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "reproducibility.py")
STUB = os.path.join(HERE, "testdata", "velkorin_stub.py")

LABELS = ["LN", "Expo", "FREXP", "HYPOT", "ACOSH"]
NEG_LIB = {"library": -0.01, "reference": 0.02, "ratio": -2.0}
NEG_REF = {"library": 0.05, "reference": -0.01, "ratio": -0.2}
# Per run, the ratio of each row (columns: LN, Expo, FREXP, HYPOT, ACOSH).
PLAN_A = [[1.0, 2.0, 20.0, 3.0, NEG_REF],
          [1.2, 2.1, "INF", 3.0, 1.5],
          [1.1, NEG_LIB, 22.0, 3.0, 1.5],
          [1.05, 2.2, 21.0, 3.0, NEG_REF],
          [1.3, 1.9, 23.0, 3.0, 1.5]]
TABLE_A = """\
| Row | Function | Median | Min..max | Max/min |
|---:|:---|---:|---:|---:|
| 1 | LN | 1.100 | 1.000..1.300 | 1.300 |
| 2 | Expo | 2.000 | -2.000..2.200 | n/a |
| 3 | FREXP | 21.50 | 20.00..23.00 | 1.150 |
| 4 | HYPOT | 3.000 | 3.000..3.000 | 1.000 |
| 5 | ACOSH | 1.500 | -0.2000..1.500 | n/a |

Largest max/min: 1.300 (LN); above 1.10: LN 1.300, FREXP 1.150.
Negative times: Expo in 1 of 5 runs (run 3: library -0.0100 s); ACOSH in 2 of 5 runs \
(run 1: reference -0.0100 s; run 4: reference -0.0100 s).
Non-finite ratios (left out of the figures): FREXP: INF in run 2."""
# The same rows a few percent apart: LN +10 %, FREXP +2 %, HYPOT -5 %.
PLAN_B = [[1.21, 2.0, 21.93, 2.85, 1.5]] * 3
COMPARE_B = """\
| Row | Function | Median | Saved median | Difference |
|---:|:---|---:|---:|---:|
| 1 | LN | 1.210 | 1.100 | +10.00% |
| 2 | Expo | 2.000 | 2.000 | +0.00% |
| 3 | FREXP | 21.93 | 21.50 | +2.00% |
| 4 | HYPOT | 2.850 | 3.000 | -5.00% |
| 5 | ACOSH | 1.500 | 1.500 | +0.00% |

Largest |difference|: 10.00% (LN)."""



def entry(ratio, stable=True):
    return {"library": 0.1, "reference": 0.1 * ratio, "ratio": ratio, "stable": stable}


# Two sets of two runs, in format 2 with the program's verdicts: LN spreads in
# set 1 and is flagged there, FREXP spreads in set 2 and is not flagged.
PLAN_SETS = [[entry(1.0), entry(2.0), entry(20.0), entry(3.0), entry(1.5)],
             [entry(1.2, stable=False), entry(2.0), entry(21.0), entry(3.0), entry(1.5)],
             [entry(1.0), entry(2.0), entry(20.0), entry(3.0), entry(1.5)],
             [entry(1.05), entry(2.0), entry(23.0), entry(3.0), entry(1.5)]]
TABLE_SETS = """\
| Row | Function | Median | Set 1 max/min | Set 2 max/min | Worst max/min |
|---:|:---|---:|---:|---:|---:|
| 1 | LN | 1.025 | 1.200 | 1.050 | 1.200 |
| 2 | Expo | 2.000 | 1.000 | 1.000 | 1.000 |
| 3 | FREXP | 20.50 | 1.050 | 1.150 | 1.150 |
| 4 | HYPOT | 3.000 | 1.000 | 1.000 | 1.000 |
| 5 | ACOSH | 1.500 | 1.000 | 1.000 | 1.000 |

Largest max/min in a set: 1.200 (LN).
Set 1 (runs 1-2): max/min over the rows: median 1.000, worst 1.200 (LN); 1 above 1.10: LN 1.200 (flagged \
unstable in 1 of 2 runs). Every one of them was flagged in at least one run.
Set 2 (runs 3-4): max/min over the rows: median 1.000, worst 1.150 (FREXP); 1 above 1.10: FREXP 1.150 (flagged \
in no run). Not flagged in any run: FREXP.
Negative times: none."""


def sampled(cal, lib, ref):
    return {"library": 0.0, "reference": 0.0, "ratio": 9.0,
            "samples": {"calibration": cal, "library": lib, "reference": ref}}


# One run of K = 3 whose figures differ by estimate; the ratio the file
# states (9) is not the one either estimate works out.
PLAN_SAMPLES = [[sampled([0.25, 0.5, 0.75], [1.5, 1.25, 2.0], [2.5, 3.0, 2.0]),  # min 1.75, median 2
                 sampled([0.5] * 3, [0.25, 0.75, 1.0], [1.0] * 3),                # min -2, median 2
                 sampled([0.5] * 3, [0.5, 0.5, 1.0], [1.0] * 3),                  # library 0 by either: INF
                 3.0, 1.5]]


class Script(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.log = os.path.join(self.dir, "runs.log")

    def tearDown(self):
        # A busy process the script failed to stop is stopped here, by its id.
        for r in self.logged_runs():
            for busy in r["busy"]:
                if self.is_busy_loop(busy["pid"]):
                    os.kill(busy["pid"], signal.SIGKILL)
        self.tmp.cleanup()

    @staticmethod
    def is_busy_loop(pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                return b"busy loop" in f.read()
        except FileNotFoundError:
            return False

    def run_script(self, args, plan=PLAN_A, version=1):
        path = os.path.join(self.dir, f"plan{len(os.listdir(self.dir))}.json")
        with open(path, "w") as f:
            json.dump({"labels": LABELS, "runs": plan, "format_version": version}, f)
        env = dict(os.environ, VELKORIN_STUB_PLAN=path, VELKORIN_STUB_LOG=self.log)
        return subprocess.run([sys.executable, SCRIPT, f"--velkorin={STUB}"] + args, env=env,
                              capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)

    def logged_runs(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def test_table_of_the_runs(self):
        p = self.run_script(["--runs=5", "--trials=1000", "--", "--repeat=5", "--clock=cpu"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(TABLE_A, p.stdout)
        self.assertIn(" -- --repeat=5 --clock=cpu`", p.stdout)
        self.assertIn(f"Each run: `{STUB} --repeat=5 --clock=cpu --trials=1000 --json=RUNDIR/result.json`, "
                      "in a fresh temporary directory RUNDIR, 5 runs.", p.stdout)
        self.assertIn("Context of the first run: CPU Stub CPU (microcode 0x42), kernel 6.1.0-stub, compiler "
                      "GNU 12.2.0, velkorin 0.1.0 on the 80387 path, N = 1000, K = 5, clock cpu", p.stdout)
        self.assertLess(p.stdout.index("Context"), p.stdout.index("| Row"))

        runs = self.logged_runs()
        self.assertEqual(len(runs), 5)
        cwds = [r["cwd"] for r in runs]
        self.assertEqual(len(set(cwds)), 5, "each run in its own directory")
        for r in runs:
            self.assertEqual(r["argv"][:3], ["--repeat=5", "--clock=cpu", "--trials=1000"])
            self.assertEqual(r["argv"][3], "--json=" + os.path.join(r["cwd"], "result.json"))
            self.assertFalse(os.path.exists(r["cwd"]), "the run's directory is removed")
            self.assertEqual(r["busy"], [])

    def test_save_compare_and_read_back(self):
        saved = os.path.join(self.dir, "saved")
        p = self.run_script(["--runs=5", f"--save={saved}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(sorted(os.listdir(saved)), [f"run-{i}.json" for i in range(1, 6)])

        p = self.run_script(["--runs=3", f"--compare={saved}"], plan=PLAN_B)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Compared with the saved set {saved} (5 runs):\n\n" + COMPARE_B, p.stdout)

        # With --monitor each saved run keeps the CPU load beside it, from
        # before the run began to after it ended; the set reads as before.
        monitored = os.path.join(self.dir, "monitored")
        p = self.run_script(["--runs=2", f"--save={monitored}", "--monitor"], plan=PLAN_B)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(sorted(os.listdir(monitored)), ["run-1.json", "run-1.load", "run-2.json", "run-2.load"])
        with open(os.path.join(monitored, "run-1.load")) as f:
            load = json.load(f)
        times = [t for t, _ in load["samples"]]
        self.assertGreaterEqual(len(times), 2)
        self.assertEqual(times, sorted(times))
        cpus = load["samples"][0][1]
        self.assertTrue(cpus and all(c.isdigit() and len(v) == 3 for c, v in cpus.items()), cpus)
        p = self.run_script([f"--from={monitored}"])
        self.assertIn(f"Read 2 result files from {monitored}.", p.stdout)

        # The saved set alone gives the table of the runs that wrote it.
        p = self.run_script([f"--from={saved}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Read 5 result files from {saved}.", p.stdout)
        self.assertIn(TABLE_A, p.stdout)
        self.assertEqual(len(self.logged_runs()), 5 + 3 + 2)

    def test_pinned_with_a_busy_process_on_the_same_cpu(self):
        cpu = min(os.sched_getaffinity(0))
        p = self.run_script(["--runs=2", f"--cpu={cpu}", "--busy"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Each run: `taskset -c {cpu} {STUB} --trials=1000000", p.stdout)
        self.assertIn(f"one busy process pinned to CPU {cpu} during each.", p.stdout)
        runs = self.logged_runs()
        self.assertEqual(len(runs), 2)
        for r in runs:
            self.assertEqual(r["cpus"], [cpu])
            self.assertEqual(len(r["busy"]), 1, r["busy"])
            self.assertEqual(r["busy"][0]["cpus"], [cpu])
        self.assertNotEqual(runs[0]["busy"][0]["pid"], runs[1]["busy"][0]["pid"], "one busy process per run")
        for r in runs:
            self.assertFalse(self.is_busy_loop(r["busy"][0]["pid"]), "the busy process is killed after its run")

        # The busy process on a neighbouring CPU; the program pinned or not.
        cpus = sorted(os.sched_getaffinity(0))
        neighbour = cpus[1] if len(cpus) > 1 else cpus[0]
        for pinned in ([f"--cpu={cpu}"], []):
            with self.subTest(pinned=pinned):
                before = len(self.logged_runs())
                p = self.run_script(["--runs=1", f"--busy-cpu={neighbour}"] + pinned)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn(f"one busy process pinned to CPU {neighbour} during each.", p.stdout)
                r = self.logged_runs()[before]
                self.assertEqual([b["cpus"] for b in r["busy"]], [[neighbour]])
                if pinned:
                    self.assertEqual(r["cpus"], [cpu])
                self.assertFalse(self.is_busy_loop(r["busy"][0]["pid"]))

    def test_errors(self):
        full = os.path.join(self.dir, "full")
        os.makedirs(full)
        open(os.path.join(full, "run-1.json"), "w").close()
        empty = os.path.join(self.dir, "empty")
        os.makedirs(empty)
        other = os.path.join(self.dir, "other")
        os.makedirs(other)
        with open(os.path.join(other, "x.json"), "w") as f:
            json.dump({"benchmarks": []}, f)
        cases = [
            # Usage errors: nothing is run.
            (["--frobnicate=1"], 2, "unknown option --frobnicate=1"),
            (["--busy"], 2, "--busy needs --cpu"),
            (["--cpu=0", "--busy", "--busy-cpu=0"], 2, "--busy and --busy-cpu: one busy process"),
            (["--busy-cpu=-1"], 2, "--busy-cpu=-1: out of range"),
            (["--monitor"], 2, "--monitor needs --save"),
            ([f"--save={os.path.join(self.dir, 'm')}", "--monitor=yes"], 2, "--monitor takes no value"),
            (["--runs=0"], 2, "--runs=0: out of range"),
            (["--trials=1e6"], 2, "--trials=1e6: not a whole number"),
            (["--runs=2", "--runs=3"], 2, "--runs is given twice"),
            (["--cpu="], 2, "--cpu needs a value"),
            (["--", "--trials=5"], 2, "set by the script"),
            ([f"--compare={empty}"], 2, "holds no result files"),
            ([f"--save={full}"], 2, "already holds a saved set (run-1.json)"),
            ([f"--from={empty}", "--cpu=0"], 2, "--from reads a saved set"),
            # A failed run, a run that wrote no result, a file of another format.
            (["--runs=6"], 1, "run 6: velkorin exited with status 1:\nvelkorin stub: the plan has no run 6"),
            (["--", "--bogus"], 1, "run 1: velkorin exited with status 2:\nvelkorin: bad option --bogus"),
            ([f"--from={other}"], 1, "not a velkorin result file"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                before = len(self.logged_runs())
                p = self.run_script(args)
                self.assertEqual(p.returncode, code, p.stderr)
                self.assertIn(message, p.stderr)
                self.assertEqual(p.stdout, "")
                if code == 2:
                    self.assertEqual(len(self.logged_runs()), before, "a usage error runs nothing")

    def test_sets_back_to_back(self):
        saved = os.path.join(self.dir, "saved")
        p = self.run_script(["--runs=2", "--sets=2", f"--save={saved}", "--", "--repeat=5", "--shuffle={run}"],
                            plan=PLAN_SETS, version=2)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(TABLE_SETS, p.stdout)
        self.assertIn("2 sets of 2 runs, back to back.", p.stdout)
        self.assertIn("estimate min, unstable limit 1.1, shuffled (seed 1)", p.stdout)
        self.assertRegex(p.stdout, r"\nCPU time of a run \(user \+ system\): median \d+\.\d\d s, "
                                   r"\d+\.\d\d\.\.\d+\.\d\d s over 4 runs\.\n")
        # {run} counts the runs over both sets.
        self.assertEqual([r["argv"][:2] for r in self.logged_runs()],
                         [["--repeat=5", f"--shuffle={i}"] for i in range(1, 5)])
        self.assertEqual(sorted(os.path.relpath(os.path.join(d, n), saved)
                                for d, _, names in os.walk(saved) for n in names),
                         ["set-1/run-1.json", "set-1/run-2.json", "set-2/run-1.json", "set-2/run-2.json"])

        # Read back as the same two sets; compared with, as the four runs pooled.
        p = self.run_script([f"--from={saved}"])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Read 4 result files from {saved}, in 2 sets.", p.stdout)
        self.assertIn(TABLE_SETS, p.stdout)
        self.assertNotIn("CPU time", p.stdout)
        # A set in which a row has no max/min says so beside its worst.
        p = self.run_script(["--runs=1", "--sets=2"], plan=PLAN_A[2:4])
        self.assertIn("Set 1 (run 1): max/min over the rows: median 1.000, worst 1.000 (LN); no max/min (a ratio "
                      "not above 0): Expo; 0 above 1.10: none.", p.stdout)
        self.assertIn("Set 2 (run 2): max/min over the rows: median 1.000, worst 1.000 (LN); no max/min (a ratio "
                      "not above 0): ACOSH; 0 above 1.10: none.", p.stdout)
        p = self.run_script(["--runs=1", f"--compare={saved}"], plan=PLAN_SETS, version=2)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(f"Compared with the saved set {saved} (4 runs)", p.stdout)
        self.assertIn("| 1 | LN | 1.000 | 1.025 | -2.44% |", p.stdout)

    def test_figures_recomputed_from_the_samples(self):
        cases = [
            ("min", "| 1 | LN | 1.750 | 1.750..1.750 | 1.000 |", "| 2 | Expo | -2.000 | -2.000..-2.000 | n/a |",
             "Negative times: Expo in 1 of 1 runs (run 1: library -0.2500 s)."),
            ("median", "| 1 | LN | 2.000 | 2.000..2.000 | 1.000 |", "| 2 | Expo | 2.000 | 2.000..2.000 | 1.000 |",
             "Negative times: none."),
        ]
        for version in (1, 2):
            for estimate, ln, expo, negative in cases:
                with self.subTest(version=version, estimate=estimate):
                    p = self.run_script(["--runs=1", f"--recompute={estimate}", "--", "--repeat=3"],
                                        plan=PLAN_SAMPLES, version=version)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertIn(f"Figures recomputed from the samples with the estimate {estimate}.", p.stdout)
                    for line in (ln, expo, negative, "Non-finite ratios (left out of the figures): FREXP: INF in run 1."):
                        self.assertIn(line, p.stdout)
        # Every sample of one row, with that pass's ratio; format 1 has no start times.
        for version, began in ((1, "-"), (2, "1.00")):
            with self.subTest(version=version, passes="LN"):
                p = self.run_script(["--runs=1", "--passes=LN", "--", "--repeat=3"], plan=PLAN_SAMPLES, version=version)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn("Passes of LN:\n\n| Run | Pass | Library began (s) | Calibration (s) | Library (s) | "
                              "Reference (s) | Ratio |\n|---:|---:|---:|---:|---:|---:|---:|\n"
                              "| 1 | 1 | " + ("-" if version == 1 else "0.00") + " | 0.25000 | 1.50000 | 2.50000 | 1.800 |\n"
                              f"| 1 | 2 | {began} | 0.50000 | 1.25000 | 3.00000 | 3.333 |\n", p.stdout)
        p = self.run_script(["--runs=1", "--passes=FREXP", "--", "--repeat=3"], plan=PLAN_SAMPLES)
        self.assertIn("| 1 | 1 | - | 0.50000 | 0.50000 | 1.00000 | INF |", p.stdout)
        # Without --recompute the file's own figures are read.
        p = self.run_script(["--runs=1", "--", "--repeat=3"], plan=PLAN_SAMPLES)
        self.assertIn("| 1 | LN | 9.000 | 9.000..9.000 | 1.000 |", p.stdout)

    def test_errors_of_sets_and_samples(self):
        holds_set = os.path.join(self.dir, "holds-set")
        os.makedirs(os.path.join(holds_set, "set-1"))
        # A format 2 file whose samples are plain numbers, as in format 1.
        mixed = os.path.join(self.dir, "mixed")
        p = self.run_script(["--runs=1", f"--save={mixed}"], plan=PLAN_SAMPLES)
        self.assertEqual(p.returncode, 0, p.stderr)
        path = os.path.join(mixed, "run-1.json")
        with open(path) as f:
            doc = json.load(f)
        doc["format_version"] = 2
        with open(path, "w") as f:
            json.dump(doc, f)
        cases = [
            (["--sets=0"], 2, "--sets=0: out of range"),
            (["--recompute=mean"], 2, "--recompute=mean: not one of min, median"),
            ([f"--from={mixed}", "--sets=2"], 2, "--from reads a saved set"),
            ([f"--save={holds_set}"], 2, "already holds a saved set (set-1)"),
            ([f"--from={mixed}", "--recompute=min"], 1, "(row 1, LN): a library sample is not {\"seconds\": S, \"at\": T}"),
            ([f"--from={mixed}", "--passes=TAN"], 1, "--passes=TAN: no such row (the rows are LN, Expo, FREXP"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                before = len(self.logged_runs())
                p = self.run_script(args)
                self.assertEqual(p.returncode, code, p.stderr)
                self.assertIn(message, p.stderr)
                self.assertEqual(len(self.logged_runs()), before)

    def test_help(self):
        p = subprocess.run([sys.executable, SCRIPT, "--help"], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0)
        self.assertIn("--compare=DIR", p.stdout)


if __name__ == "__main__":
    unittest.main()
