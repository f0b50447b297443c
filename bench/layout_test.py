#!/usr/bin/env python3
"""The layout benchmark's parsing and table, on chosen maps and results; and one
short run against the stub velkorin. Nothing is timed."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import layout  # noqa: E402

SCRIPT = os.path.join(HERE, "layout.py")
STUB = os.path.join(HERE, "testdata", "velkorin_stub.py")

MAPS = """\
55c50f1a3000-55c50f1a9000 r--p 00000000 fe:01 1234   /opt/bin/velkorin
55c50f1a9000-55c50f200000 r-xp 00006000 fe:01 1234   /opt/bin/velkorin
55c51000a000-55c51002b000 rw-p 00000000 00:00 0      [heap]
7fa2f0000000-7fa2f0021000 rw-p 00000000 00:00 0
7fa2f0120000-7fa2f0130000 r--p 00000000 fe:01 77     /usr/lib/x86_64-linux-gnu/libm.so.6
7fa2f0130000-7fa2f01a4000 r-xp 00010000 fe:01 77     /usr/lib/x86_64-linux-gnu/libm.so.6
7fa2efe00000-7fa2efe28000 r--p 00000000 fe:01 78     /usr/lib/x86_64-linux-gnu/libc.so.6
7fa2efe28000-7fa2eff9d000 r-xp 00028000 fe:01 78     /usr/lib/x86_64-linux-gnu/libc.so.6
7ffd1c2e4000-7ffd1c305000 rw-p 00000000 00:00 0      [stack]
"""


def result(rows):
    """A result file with rows (label, library seconds, reference seconds)."""
    return {"format": "velkorin-result", "format_version": 2,
            "context": {"program": "velkorin", "trials": 300000, "repeat": 1, "clock": "cpu"},
            "rows": [{"label": label, "library": lib, "reference": ref, "ratio": ref / lib}
                     for label, lib, ref in rows]}


class Maps(unittest.TestCase):
    def test_each_file_at_its_first_mapping(self):
        bases = layout.mapped_bases(MAPS, "/opt/bin/velkorin")
        self.assertEqual(bases, {"program": 0x55c50f1a3000, "libm.so.6": 0x7fa2f0120000,
                                 "libc.so.6": 0x7fa2efe00000})

    def test_parity_of_the_distance_in_pages(self):
        cases = [
            ("an even number of pages apart", 0x55c50f1a4000, 0x7fa2f0120000, 0),
            ("an odd number", 0x55c50f1a3000, 0x7fa2f0120000, 1),
            ("no maths library mapped", 0x55c50f1a3000, None, None),
        ]
        for what, program, maths, want in cases:
            with self.subTest(what):
                bases = {"program": program}
                if maths is not None:
                    bases["libm.so.6"] = maths
                self.assertEqual(layout.page_parity(bases), want)


class Groups(unittest.TestCase):
    def test_two_groups_only_where_a_wide_gap_parts_two_or_more_on_each_side(self):
        cases = [
            ("one mode", [0.0267, 0.0268, 0.0270, 0.0272, 0.0281], None),
            ("the lottery", [0.0268] * 12 + [0.0574] * 8, 12),
            ("one outlier is not a mode", [0.027] * 9 + [0.057], None),
            ("a gap under the factor", [0.010, 0.011, 0.0122, 0.0123], None),
            ("too few runs", [0.01, 0.02, 0.02], None),
        ]
        for what, values, low in cases:
            with self.subTest(what):
                got = layout.two_groups(values)
                if low is None:
                    self.assertIsNone(got)
                else:
                    self.assertEqual(len(got[0]), low)
                    self.assertEqual(len(got[0]) + len(got[1]), len(values))


class Table(unittest.TestCase):
    def test_wide_and_bimodal_figures_named_below_the_table(self):
        docs = [result([("LN", 0.006 + 0.0001 * n, 0.0076), ("LDEXP", 0.0006 * (1 + n % 2), 0.027 if n < 3 else 0.057),
                        ("CEIL", 0.0490, 0.0030 * (1 + n / 10))]) for n in range(6)]
        lines = layout.table(docs, 1.10)
        self.assertEqual(len(lines), 2 + 3 + 3)
        self.assertIn("| 2 | LDEXP |", lines[3])
        self.assertIn("**two**: 3 at 0.02700, 3 at 0.05700", lines[3])
        # LDEXP's library time is wide but under 5 ms, CEIL's reference too: not held to the limit.
        self.assertEqual(lines[-2], "Figures of at least 5 ms above max/min 1.10: LDEXP reference 2.111.")
        self.assertEqual(lines[-1], "Bimodal figures: LDEXP library, LDEXP reference.")

    def test_a_run_without_a_row_is_an_error(self):
        with self.assertRaisesRegex(layout.RunError, "run 2 has no row LDEXP"):
            layout.figure_rows([result([("LN", 1, 1), ("LDEXP", 1, 1)]), result([("LN", 1, 1)])])


class Script(unittest.TestCase):
    def run_script(self, *args, plan=None):
        env = dict(os.environ)
        if plan is not None:
            env["VELKORIN_STUB_PLAN"] = plan
        return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, env=env)

    def test_runs_save_and_read_back(self):
        with tempfile.TemporaryDirectory() as tmp:
            plan = os.path.join(tmp, "plan.json")
            with open(plan, "w") as f:
                json.dump({"format_version": 2, "labels": ["LN", "LDEXP"],
                           "runs": [[{"library": 0.006, "reference": 0.0076, "ratio": 1.27},
                                     {"library": 0.0006, "reference": r, "ratio": r / 0.0006}]
                                    for r in (0.027, 0.057, 0.027, 0.057)]}, f)
            saved = os.path.join(tmp, "set")
            got = self.run_script(f"--velkorin={STUB}", "--runs=4", "--env=0,100", "--preload=;libm.so.6",
                                  f"--save={saved}", plan=plan)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertIn("Bimodal figures: LDEXP reference.", got.stdout)
            with open(os.path.join(saved, "layout.json")) as f:
                runs = json.load(f)["runs"]
            self.assertEqual([(r["pad"], r["preload"]) for r in runs],
                             [(0, ""), (100, ""), (0, "libm.so.6"), (100, "libm.so.6")])
            again = self.run_script(f"--from={saved}")
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(again.stdout, got.stdout)

    def test_two_builds_alternately(self):
        with tempfile.TemporaryDirectory() as tmp:
            plan = os.path.join(tmp, "plan.json")
            # The stub takes its runs in turn: first, second, first, second.
            with open(plan, "w") as f:
                json.dump({"format_version": 2, "labels": ["LDEXP"],
                           "runs": [[{"library": 0.006, "reference": r, "ratio": r / 0.006}]
                                    for r in (0.027, 0.027, 0.0271, 0.057)]}, f)
            saved = os.path.join(tmp, "set")
            got = self.run_script(f"--velkorin={STUB}", f"--against={STUB}", "--runs=2", f"--save={saved}", plan=plan)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertIn("| 1 | LDEXP | 0.006000 | 1.000 | 1.000 | 0.04200 | 1.004 | 2.111 |", got.stdout)
            self.assertIn("The first build's figures of at least 5 ms above max/min 1.10 or bimodal: none.", got.stdout)
            self.assertIn("The second build's figures of at least 5 ms above max/min 1.10 or bimodal: "
                          "LDEXP reference 2.111.", got.stdout)
            self.assertEqual(sorted(os.listdir(saved)), ["against-1.json", "against-2.json", "layout.json",
                                                         "run-1.json", "run-2.json"])
            again = self.run_script(f"--from={saved}")
            self.assertEqual(again.stdout, got.stdout)

    def test_errors(self):
        cases = [
            (["--bogus"], 2, "unknown option --bogus"),
            (["--env=a,b"], 2, "--env=a,b: not a list of whole numbers"),
            (["--runs=0"], 2, "--runs=0: out of range"),
            (["--", "--trials=5"], 2, "--trials=5: --trials, --clock and --json are set by the script"),
            (["--from=/nonexistent/set"], 1, "cannot read /nonexistent/set/layout.json"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                got = self.run_script(*args)
                self.assertEqual(got.returncode, status)
                self.assertIn(message, got.stderr)
                if status == 2:
                    self.assertTrue(got.stderr.endswith("Try 'layout.py --help' for more information.\n"))


if __name__ == "__main__":
    unittest.main()
