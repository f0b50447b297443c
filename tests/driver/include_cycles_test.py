#!/usr/bin/python3
"""tools/include_cycles.py on small module sets: with and without a cycle."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "include_cycles.py"


def check(files):
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            (pathlib.Path(d) / name).write_text(text)
        return subprocess.run([sys.executable, str(CHECK), d, "m"], capture_output=True, text=True)


class IncludeCycles(unittest.TestCase):
    def test_modules_in_layers_pass(self):
        run = check({"a.h": '#include "m/b.h"\n', "a.cpp": '#include "m/a.h"\n#include "m/c.h"\n',
                     "b.h": "", "b.cpp": '#include "m/b.h"\n#include "m/c.h"\n', "c.h": '#include <m/a.h>\n'})
        self.assertEqual((run.returncode, run.stdout), (0, ""))

    def test_a_cycle_through_a_source_file_fails_and_is_named(self):
        # b.cpp, not b.h, closes the circle: a module is its header and its source.
        run = check({"a.h": '#include "m/b.h"\n', "b.h": "", "b.cpp": '  #  include "m/c.h"\n',
                     "c.h": "", "c.cpp": '#include "m/a.h"\n'})
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "include cycle: a -> b -> c -> a\n")


if __name__ == "__main__":
    unittest.main()
