#!/usr/bin/env python3
"""kestral-accuracy as a user meets it from a shell or a script:

- a usage error in every mode is one line, then the line that points to
  --help, and status 2, with nothing written;
- --points keeps to the rows of --only;
- a stop signal in the middle of a run ends the program by that signal
  (status 128 + n in a shell), with no output file or temporary file left,
  and a signal ignored on entry stays ignored.

    check_cli.py TOOL
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

TOOL = sys.argv[1]
TRY = "Try 'kestral-accuracy --help' for more information.\n"
failures = []


def run(*args, **kw):
    return subprocess.run([TOOL, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120, **kw)


def check_usage(work):
    out = os.path.join(work, "out.csv")
    cases = [
        ("table", ["--count", "0", "--csv", out]),
        ("table, unknown row", ["--only", "sin", "--csv", out]),
        ("domain", ["--domain", "--binade-count=0", "--csv", out]),
        ("float", ["--exhaustive=float", "--threads", "1000", "--csv", out]),
        ("shard", ["--exhaustive=float", "--shard=2/2", "--csv", out]),
        ("merge", ["--merge", "--csv", out]),
        ("points", ["--points", "--only", "NOPE"]),
    ]
    for name, args in cases:
        r = run(*args)
        lines = r.stderr.splitlines(keepends=True)
        if r.returncode != 2 or len(lines) != 2 or not lines[0].startswith("kestral-accuracy: ") or lines[1] != TRY:
            failures.append(f"usage error, {name}: status {r.returncode}, standard error {r.stderr!r}")
        if os.path.exists(out):
            failures.append(f"usage error, {name}: {out} written")


def check_points():
    r = run("--points", "--only", "LN,CEIL")
    calls = {line.split("|")[1].strip().split("(")[0] for line in r.stdout.splitlines()[2:] if line.startswith("|")}
    if r.returncode != 0 or calls != {"LN", "CEIL"}:
        failures.append(f"--points --only LN,CEIL: status {r.returncode}, functions {sorted(calls)}")


def check_signals(work):
    # Long enough to be stopped in the middle: every float of SIN's binade.
    args = ["--exhaustive=float", "--float-range=3f000000:3f800000", "--only", "SIN", "--threads", "1",
            "--quiet", "--csv", os.path.join(work, "stopped.csv")]
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        p = subprocess.Popen([TOOL, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        time.sleep(0.5)
        p.send_signal(sig)
        _, err = p.communicate(timeout=60)
        if p.returncode != -sig:
            failures.append(f"{sig.name}: status {p.returncode}, not the signal; {err!r}")
        left = os.listdir(work)
        if left:
            failures.append(f"{sig.name}: left behind: {left}")
    # Ignored on entry (a background job of a non-interactive shell): the
    # run goes on, and SIGTERM then ends it.
    p = subprocess.Popen([TOOL, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    time.sleep(0.5)
    p.send_signal(signal.SIGINT)
    time.sleep(0.3)
    if p.poll() is not None:
        failures.append(f"SIGINT ignored on entry: the run ended anyway, status {p.returncode}")
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=60)


with tempfile.TemporaryDirectory() as work:
    check_usage(work)
    check_points()
    check_signals(work)
for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
