#!/usr/bin/python3
"""tools/include_cycles.py on small module sets: with and without cycles, and
the directory or prefix that would check nothing."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "include_cycles.py"


def check(files, prefix="m"):
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            (pathlib.Path(d) / name).write_text(text)
        return subprocess.run([sys.executable, str(CHECK), d, prefix], capture_output=True, text=True)


# The runtime before and after its split: one module held both the start-up
# (which calls into the console and the text files) and the way out (which
# they call); the way out alone at the bottom breaks every circle.
RUNTIME_WHOLE = {
    "runtime.h": "", "runtime.cpp": '#include "m/runtime.h"\n#include "m/console.h"\n#include "m/textfile.h"\n',
    "console.h": "", "console.cpp": '#include "m/console.h"\n#include "m/runtime.h"\n',
    "textfile.h": "", "textfile.cpp": '#include "m/console.h"\n#include "m/runtime.h"\n',
}
RUNTIME_SPLIT = {
    "halt.h": "", "halt.cpp": '#include "m/halt.h"\n',
    "runtime.h": '#include "m/halt.h"\n', "runtime.cpp": '#include "m/console.h"\n#include "m/textfile.h"\n',
    "console.h": "", "console.cpp": '#include "m/console.h"\n#include "m/halt.h"\n',
    "textfile.h": "", "textfile.cpp": '#include "m/console.h"\n#include "m/halt.h"\n',
}


class IncludeCycles(unittest.TestCase):
    def test_modules_without_a_cycle_pass(self):
        cases = {
            # a module's own header, angle brackets and other prefixes make no edge
            "layers": {"a.h": '#include "m/b.h"\n', "a.cpp": '#include "m/a.h"\n#include "m/c.h"\n',
                       "b.h": "", "b.cpp": '#include "m/b.h"\n#include "m/c.h"\n',
                       "c.h": '#include <m/a.h>\n#include "other/a.h"\n'},
            "runtime split": RUNTIME_SPLIT,
        }
        for name, files in cases.items():
            with self.subTest(name):
                run = check(files)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))

    def test_each_cycle_fails_and_is_named(self):
        cases = {
            # b.cpp, not b.h, closes the circle: a module is its header and its source.
            "through a source": ({"a.h": '#include "m/b.h"\n', "b.h": "", "b.cpp": '  #  include "m/c.h"\n',
                                  "c.h": "", "c.cpp": '#include "m/a.h"\n'},
                                 "include cycle: a -> b -> c -> a\n"),
            "runtime whole": (RUNTIME_WHOLE,
                              "include cycle: console -> runtime -> console\n"
                              "include cycle: console -> runtime -> textfile -> console\n"
                              "include cycle: runtime -> textfile -> runtime\n"),
        }
        for name, (files, named) in cases.items():
            with self.subTest(name):
                run = check(files)
                self.assertEqual((run.returncode, run.stdout), (1, named))

    def test_a_check_that_would_see_nothing_is_refused(self):
        layers = {"a.h": '#include "m/b.h"\n', "b.h": ""}
        for name, run in {"wrong prefix": check(layers, prefix="n"), "no modules": check({"notes.txt": ""})}.items():
            with self.subTest(name):
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                self.assertIn("nothing to check", run.stderr)
        run = subprocess.run([sys.executable, str(CHECK), "/nonexistent/dir", "m"], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (2, "include_cycles.py: /nonexistent/dir: not a directory\n"))


if __name__ == "__main__":
    unittest.main()
