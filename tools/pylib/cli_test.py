#!/usr/bin/env python3
"""The command-line habits of the Python tools: a usage error, --version,
prefixes, `-` as an operand, and the quiet end by SIGINT."""
import os
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# A tool in miniature: an option, operands, and a wait on standard input
# (where it can be stopped) when asked.
TOOL = r"""
import sys
sys.path.insert(0, sys.argv.pop(1))
from velkorin_tools import cli

def main():
    ap = cli.ArgumentParser("tool")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--fail-slower", type=float)
    args = ap.parse_args()
    if args.files == ["wait"]:
        print("waiting", flush=True)
        sys.stdin.read()
    print(args.files, args.fail_slower)
    return 0

cli.run_main(main)
"""


def tool(*args, preexec=None, stdin=subprocess.DEVNULL):
    return subprocess.Popen([sys.executable, "-c", TOOL, HERE, *args], stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=preexec)


class HabitsTest(unittest.TestCase):
    def test_command_lines(self):
        cases = [
            (["--bogus"], 2, "", "tool: unrecognized arguments: --bogus\nTry 'tool --help' for more information.\n"),
            (["--fail-slower"], 2, "", "tool: argument --fail-slower: expected one argument\n"
                                       "Try 'tool --help' for more information.\n"),
            (["--fail=5", "a"], 0, "['a'] 5.0\n", ""),           # a unique prefix, and --opt=value
            (["--fail-slower", "5", "-", "-=x"], 0, "['-', '-=x'] 5.0\n", ""),  # - and -=LABEL are operands
            (["--version"], 0, "tool ", ""),
            (["-h"], 0, "usage: tool", ""),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                p = tool(*args)
                got_out, got_err = p.communicate(timeout=60)
                self.assertEqual(p.returncode, status, got_err)
                self.assertTrue(got_out.startswith(out), got_out)
                self.assertEqual(got_err, err)

    def test_ctrl_c_ends_by_the_signal(self):
        # SIGINT at its default on entry, as for a shell's foreground job:
        # the program ends by it, without a traceback.
        p = tool("wait", stdin=subprocess.PIPE,
                 preexec=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.assertEqual(p.stdout.readline(), "waiting\n")
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, -signal.SIGINT)
        self.assertEqual(err, "")

    def test_ignored_sigint_stays_ignored(self):
        # A background job of a non-interactive shell starts with SIGINT
        # ignored: it goes on, and ends as it would have.
        p = tool("wait", stdin=subprocess.PIPE,
                 preexec=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        self.assertEqual(p.stdout.readline(), "waiting\n")
        p.send_signal(signal.SIGINT)
        out, err = p.communicate("", timeout=60)
        self.assertEqual((p.returncode, out, err), (0, "['wait'] None\n", ""))


if __name__ == "__main__":
    unittest.main()
