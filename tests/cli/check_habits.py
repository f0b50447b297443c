#!/usr/bin/env python3
"""The command-line habits that the six programs share, one table of cases:

- an unknown option: status 2, standard output empty, standard error exactly
  "PROG: MESSAGE" and "Try 'PROG --help' for more information.";
- -h: the usage on standard output, status 0, nothing on standard error;
- --version: "PROG X.Y.Z" on standard output, status 0;
- a unique prefix of --version does what --version does;
- "--opt value" takes the value from the next argument, as "--opt=value"
  does: the two give the same status and output;
- "-" reads standard input where the program reads a file;
- a program that runs long ends by SIGINT itself, its SIGINT at the
  default action (a background job of a script starts with it ignored),
  with no traceback.

    check_habits.py VERSION SOURCE_DIR NAME=COMMAND...

COMMAND is the program, or an interpreter and its script joined by ";". A
program this build lacks is left out by the caller. Every failure is named
before the test fails.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time


def default_sigint():
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def run(command, args, stdin=b"", cwd=None, timeout=120):
    return subprocess.run(command + args, input=stdin, capture_output=True, cwd=cwd, timeout=timeout,
                          preexec_fn=default_sigint, check=False)


def cases(source, scratch):
    """Per program: its own option with a value, for "--opt value" against
    "--opt=value" (an error that quotes the value is as good a witness as a
    result); a run that reads "-" (arguments, the bytes on standard input,
    what its standard output must hold); a run that lasts long enough to be
    stopped."""
    doc = os.path.join(source, "doc")
    recording = os.path.join(source, "src", "probe", "recordings",
                             "x86-64.rec" if sys.maxsize > 2**32 else "i386.rec")
    with open(os.path.join(doc, "report-80387.dat"), "rb") as f:
        report = f.read()
    with open(os.path.join(doc, "report-80387.json"), "rb") as f:
        result = f.read()
    return {
        "velkorin": {
            "value": ["--repeat", "1001"],
            "stdin": None,  # reads no file: standard input is the keyboard
            "long": ["--trials=100000000"],
        },
        "kestral-probe": {
            "value": ["--against", os.path.join(scratch, "absent.rec")],
            "stdin": (["--quick", "--against", "-"], open(recording, "rb").read(), b"same bits"),
            "long": None,  # done in milliseconds
        },
        "kestral-accuracy": {
            "value": ["--only", "NOSUCH"],
            "stdin": None,
            "long": ["--count", "1000000000", "--threads", "1", "--progress", "none"],
        },
        "kestral-bench": {
            "value": ["--benchmark_filter", "^LN/lib387/throughput$", "--benchmark_list_tests"],
            "stdin": None,
            "long": ["--benchmark_filter", "^LN/lib387/throughput$", "--benchmark_min_time", "60"],
        },
        "velkorin-chart": {
            "value": ["--output", os.path.join(scratch, "no-such-dir", "x.svg"), "-"],
            "stdin": (["-"], report, b"<svg"),
            "long": None,
        },
        "velkorin-compare": {
            "value": ["--alpha", "2", "-", "-"],
            "stdin": (["-", os.path.join(doc, "report-80287.json")], result, b"Summary"),
            "long": None,
        },
    }


def check(name, command, version, case, scratch):
    failures = []

    def fail(what):
        failures.append(f"{name}: {what}")

    bogus = run(command, ["--no-such-option"])
    lines = bogus.stderr.decode(errors="replace").splitlines()
    if bogus.returncode != 2:
        fail(f"--no-such-option exits {bogus.returncode}, not 2")
    if bogus.stdout:
        fail("--no-such-option writes to standard output")
    if len(lines) != 2 or not lines[0].startswith(f"{name}: ") or \
            lines[1] != f"Try '{name} --help' for more information.":
        fail(f"--no-such-option's message is not the two-line form: {lines!r}")

    usage = run(command, ["-h"])
    if usage.returncode != 0 or b"usage" not in usage.stdout.lower() or usage.stderr:
        fail(f"-h: status {usage.returncode}, stderr {usage.stderr[:80]!r}")

    expected = f"{name} {version}\n".encode()
    for option in ("--version", "--vers"):
        shown = run(command, [option])
        if shown.returncode != 0 or shown.stdout != expected:
            fail(f"{option}: status {shown.returncode}, output {shown.stdout[:80]!r}, not {expected!r}")

    spaced = case["value"]
    joined = [spaced[0] + "=" + spaced[1]] + spaced[2:]
    a, b = run(command, spaced), run(command, joined)
    if (a.returncode, a.stdout) != (b.returncode, b.stdout) or a.stderr.replace(b"=", b"") != b.stderr.replace(b"=", b""):
        fail(f"{' '.join(spaced[:2])} (status {a.returncode}) is not {joined[0]} (status {b.returncode}): "
             f"{a.stderr[:120]!r} / {b.stderr[:120]!r}")
    if a.returncode not in (0, 1, 2, 3, 4):
        fail(f"{' '.join(spaced[:2])} exits {a.returncode}, outside the shared statuses")

    if case["stdin"] is not None:
        args, data, wanted = case["stdin"]
        piped = run(command, args, stdin=data, cwd=scratch)
        if piped.returncode != 0 or wanted not in piped.stdout:
            fail(f"{' '.join(args)} with the file on standard input: status {piped.returncode}, "
                 f"{piped.stderr[:160]!r}")

    if case["long"] is not None:
        with tempfile.TemporaryDirectory(dir=scratch) as work:
            p = subprocess.Popen(command + case["long"], cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=default_sigint)
            time.sleep(1.0)
            if p.poll() is not None:
                fail(f"{' '.join(case['long'])} ended by itself before the signal (status {p.returncode})")
            else:
                p.send_signal(signal.SIGINT)
                try:
                    _, err = p.communicate(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    _, err = p.communicate()
                    fail("SIGINT did not end it within 30 s")
                if p.returncode != -signal.SIGINT:
                    fail(f"after SIGINT it exits with {p.returncode}, not by the signal")
                if b"Traceback" in err:
                    fail("SIGINT ends it with a traceback")
    return failures


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    version, source = argv[1], os.path.abspath(argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        table = cases(source, scratch)
        for entry in argv[3:]:
            name, _, command = entry.partition("=")
            failures += check(name, command.split(";"), version, table[name], scratch)
            print(f"{name}: checked")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
