#!/usr/bin/env python3
"""velkorin against its peer kestral-bench: which holds each row's ratio stiller.

    bench/peer_comparison.py [OPTIONS] [-- VELKORIN-OPTIONS...]

Runs velkorin and kestral-bench alternately on one CPU, R runs each (a
velkorin run, then a kestral-bench run, R times), and prints per row each
program's median ratio and its max/min over the runs, and which max/min is
the larger, as a Markdown table. A velkorin run is

    velkorin --trials=N --repeat=5 --clock=cpu --json=FILE [VELKORIN-OPTIONS]

in a fresh temporary directory; its ratio is the report's. A kestral-bench
run is

    kestral-bench --benchmark_filter=FILTER --benchmark_repetitions=5
        --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05
        --benchmark_format=json

and its ratio for a function is reference / library387: the least cpu_time
of the function's ref/throughput repetitions over the least of its
lib387/throughput ones. FILTER picks those two benchmarks of each function
(the suite's other implementations and the latency mode are not used); an
empty --peer-filter= runs the whole suite.

Above the table: this command, both programs' commands, when the runs
began and ended and the load average (1 minute) at the start of each run:
its least, median and largest. Below it: the rows on which velkorin's
max/min is the larger, and the CPU time of each program's runs.

Options:
  --velkorin=PATH     the program (default: build/bin/velkorin of this tree
                      if it is there, else velkorin on PATH)
  --peer=PATH         the peer (default: kestral-bench beside the velkorin used)
  --runs=R            runs of each program (default 6)
  --trials=N          velkorin's trials per run (default 1000000)
  --repeat=K          velkorin's passes (default 5)
  --cpu=C             pin every run to CPU C (taskset -c C)
  --peer-filter=RE    kestral-bench's --benchmark_filter (default: each
                      function's lib387 and ref throughput benchmarks)
  --save=DIR          keep velkorin's result files as DIR/run-1.json, ...,
                      kestral-bench's reports as DIR/peer-1.json, ... and the
                      commands, times and load as DIR/comparison.json (DIR is
                      created; it must not hold a saved comparison already)
  --from=DIR          print a saved comparison's table again, running nothing
  --help              show this text

Everything after -- goes to each velkorin run (--trials, --repeat and --json
are set by the script). Example, six runs each on CPU 13:

    bench/peer_comparison.py --cpu=13 --save=peer/busy

It is a benchmark: nothing it prints is checked. Exit status: 0 after the
table; 1 when a run fails or a file cannot be read; 2 for a usage error.
"""
import json
import math
import os
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import reproducibility as repro
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli, result_file  # noqa: E402

DEFAULT_FILTER = "/(lib387|ref)/throughput$"
PEER_OPTIONS = ["--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                "--benchmark_min_time=0.05", "--benchmark_format=json"]
# Google Benchmark's time units, in nanoseconds.
UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


UsageError = repro.UsageError


class RunError(Exception):
    pass


# --- Parsing ----------------------------------------------------------------

def peer_ratios(report, where="the report"):
    """{function: reference / library387} from a kestral-bench JSON report (a
    parsed document): the least cpu_time of the function's ref/throughput
    repetitions over the least of its lib387/throughput ones. Aggregates
    (mean, median, ...) are skipped; a failed benchmark is an error."""
    if not isinstance(report, dict) or not isinstance(report.get("benchmarks"), list):
        raise RunError(f"{where}: not a kestral-bench JSON report")
    least = {}
    order = []
    for b in report["benchmarks"]:
        name = b.get("run_name", b.get("name", "")) if isinstance(b, dict) else ""
        parts = name.split("/")
        if len(parts) != 3:
            continue
        fn, impl, mode = parts
        if mode != "throughput" or impl not in ("lib387", "ref"):
            continue
        if b.get("error_occurred"):
            raise RunError(f"{where}: {name}: the run failed")
        if b.get("run_type", "iteration") != "iteration":
            continue
        t, unit = b.get("cpu_time"), b.get("time_unit", "ns")
        if not repro.is_number(t) or unit not in UNITS:
            raise RunError(f"{where}: {name}: no cpu_time in a known unit")
        key = (fn, impl)
        least[key] = min(least.get(key, math.inf), t * UNITS[unit])
        if fn not in order:
            order.append(fn)
    ratios = {}
    for fn in order:
        missing = [impl for impl in ("lib387", "ref") if (fn, impl) not in least]
        if missing:
            raise RunError(f"{where}: {fn} has no {' and no '.join(missing)}/throughput repetition")
        ratios[fn] = least[(fn, "ref")] / least[(fn, "lib387")]
    if not ratios:
        raise RunError(f"{where}: no lib387 and ref throughput benchmarks")
    return ratios


def velkorin_ratios(doc, where="a velkorin result file"):
    """[(label, ratio)] of a velkorin result file in the report's order, as
    the shared reader takes them; a ratio that is not finite is None."""
    try:
        run = result_file.parse_result(doc, "", where)
    except result_file.InputError as e:
        raise SystemExit(f"peer_comparison: {e}")
    return [(label, row.ratio.number if math.isfinite(row.ratio.number) else None)
            for label, row in run.rows.items()]


def spread(values):
    """max/min of the runs' ratios; infinity where one is missing or not positive."""
    if not values or any(v is None or not math.isfinite(v) or v <= 0 for v in values):
        return math.inf
    return max(values) / min(values)


def comparison(velkorin_docs, peer_reports):
    """Per velkorin row, in its order: (label, velkorin ratios, peer ratios)."""
    labels = [label for label, _ in velkorin_ratios(velkorin_docs[0])]
    rows = {label: ([], []) for label in labels}
    for n, doc in enumerate(velkorin_docs, 1):
        got = velkorin_ratios(doc)
        if [label for label, _ in got] != labels:
            raise RunError(f"velkorin run {n}: its rows are not those of run 1")
        for label, r in got:
            rows[label][0].append(r)
    for n, ratios in enumerate(peer_reports, 1):
        for label in labels:
            if label not in ratios:
                raise RunError(f"kestral-bench run {n}: no benchmarks of {label}")
            rows[label][1].append(ratios[label])
    return [(label, *rows[label]) for label in labels]


def larger(v, p):
    if v > p:
        return "velkorin"
    return "kestral-bench" if p > v else "equal"


def fmt_spread(s):
    return "n/a" if math.isinf(s) else f"{s:.3f}"


def fmt_median(values):
    finite = [v for v in values if v is not None]
    return repro.fmt(statistics.median(finite)) if finite else "n/a"


def table(rows):
    """The Markdown table and the line that names velkorin's misses."""
    lines = ["| Row | Function | kestral-bench median | kestral-bench max/min | velkorin median | "
             "velkorin max/min | Larger |", "|---:|:---|---:|---:|---:|---:|:---|"]
    misses = []
    for i, (label, v, p) in enumerate(rows, 1):
        sv, sp = spread(v), spread(p)
        which = larger(sv, sp)
        if which == "velkorin":
            misses.append(f"{label} ({fmt_spread(sv)} against {fmt_spread(sp)})")
        lines.append(f"| {i} | {label} | {fmt_median(p)} | {fmt_spread(sp)} | {fmt_median(v)} | "
                     f"{fmt_spread(sv)} | {which} |")
    lines.append("")
    lines.append(f"velkorin's max/min is the larger on {len(misses)} of {len(rows)} rows"
                 + (f": {', '.join(misses)}." if misses else "."))
    return lines


# --- Running ----------------------------------------------------------------

def parse_args(argv):
    opts = {"velkorin": None, "peer": None, "runs": 6, "trials": 1000000, "repeat": 5, "cpu": None,
            "peer-filter": DEFAULT_FILTER, "save": None, "from": None}
    passed, seen = [], set()
    for option in repro.each_option(argv, opts, seen, passed):
        if option is None:
            return None, None
        key, eq, value = option
        if not eq or (not value and key != "peer-filter"):
            raise UsageError(f"--{key} needs a value (--{key}=...)")
        if key in ("runs", "trials", "repeat", "cpu"):
            opts[key] = repro.whole_number(key, value, 0 if key == "cpu" else 1)
        else:
            opts[key] = value
    for arg in passed:
        if arg.split("=")[0] in ("--trials", "--repeat", "--json"):
            raise UsageError(f"{arg}: --trials, --repeat and --json are set by the script")
    if opts["from"] is not None and len(seen) > 1:
        raise UsageError("--from reads a saved comparison: no other option applies")
    return opts, passed


def commands(opts, passed, json_path):
    pin = ["taskset", "-c", str(opts["cpu"])] if opts["cpu"] is not None else []
    velkorin = pin + [opts["velkorin"], f"--trials={opts['trials']}", f"--repeat={opts['repeat']}",
                      "--clock=cpu", f"--json={json_path}"] + passed
    peer = pin + [opts["peer"]] + ([f"--benchmark_filter={opts['peer-filter']}"] if opts["peer-filter"] else [])
    return velkorin, peer + PEER_OPTIONS


def child_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command, cwd, stdout, what):
    before = child_cpu()
    try:
        proc = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE)
    except OSError as e:
        raise RunError(f"{what}: cannot start {command[0]}: {e.strerror}")
    if proc.returncode != 0:
        err = proc.stderr.decode(errors="replace").strip()
        raise RunError(f"{what}: exited with status {proc.returncode}" + (f":\n{err}" if err else ""))
    return child_cpu() - before


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise RunError(f"cannot read {path}: {e}")


def run_all(opts, passed):
    """Runs both programs R times; returns the velkorin documents, the peer
    reports and the record of the runs."""
    record = {"velkorin_command": None, "peer_command": None, "load": [], "velkorin_cpu": [], "peer_cpu": [],
              "began": time.strftime("%Y-%m-%d %H:%M:%S %Z")}
    docs, reports = [], []
    for n in range(1, opts["runs"] + 1):
        with tempfile.TemporaryDirectory(prefix=f"velkorin-peer{n}-") as work:
            json_path = os.path.join(work, "result.json")
            velkorin, peer = commands(opts, passed, json_path)
            record["velkorin_command"] = shlex.join(commands(opts, passed, "RUNDIR/result.json")[0])
            record["peer_command"] = shlex.join(peer)
            record["load"].append(os.getloadavg()[0])
            with open(os.devnull, "wb") as screen:
                record["velkorin_cpu"].append(run(velkorin, work, screen, f"velkorin run {n}"))
            try:
                doc = repro.load_result(json_path)
            except repro.RunError as e:
                raise RunError(str(e))
            record["load"].append(os.getloadavg()[0])
            peer_path = os.path.join(work, "peer.json")
            with open(peer_path, "wb") as out:
                record["peer_cpu"].append(run(peer, work, out, f"kestral-bench run {n}"))
            report = read_json(peer_path)
            docs.append(doc)
            reports.append(report)
            if opts["save"]:
                shutil.copyfile(json_path, os.path.join(opts["save"], f"run-{n}.json"))
                shutil.copyfile(peer_path, os.path.join(opts["save"], f"peer-{n}.json"))
    record["ended"] = time.strftime("%Y-%m-%d %H:%M:%S %Z")
    return docs, reports, record


def read_saved(directory):
    record = read_json(os.path.join(directory, "comparison.json"))
    n = 1
    docs, reports = [], []
    while os.path.exists(os.path.join(directory, f"run-{n}.json")):
        try:
            docs.append(repro.load_result(os.path.join(directory, f"run-{n}.json")))
        except repro.RunError as e:
            raise RunError(str(e))
        reports.append(read_json(os.path.join(directory, f"peer-{n}.json")))
        n += 1
    if not docs:
        raise RunError(f"{directory} holds no saved runs (run-1.json, peer-1.json, ...)")
    return docs, reports, record


def header(record, runs):
    load = record["load"]
    lines = [f"velkorin: `{record['velkorin_command']}`, in a fresh temporary directory RUNDIR.",
             f"kestral-bench: `{record['peer_command']}`.",
             f"{runs} runs of each, alternately, from {record['began']} to {record['ended']}."]
    if load:
        lines.append(f"Load average (1 minute) at the start of each run: least {min(load):.2f}, "
                     f"median {statistics.median(load):.2f}, largest {max(load):.2f}.")
    return lines


def cpu_lines(record):
    out = []
    for name, key in (("velkorin", "velkorin_cpu"), ("kestral-bench", "peer_cpu")):
        cpu = record.get(key) or []
        if cpu:
            out.append(f"CPU time of a {name} run: median {statistics.median(cpu):.2f} s, "
                       f"{min(cpu):.2f}..{max(cpu):.2f} s.")
    return out


def main(prog, argv):
    try:
        opts, passed = parse_args(argv)
        if opts is None:
            print(__doc__.strip())
            return 0
        if opts["from"] is None:
            opts["velkorin"] = os.path.abspath(opts["velkorin"]) if opts["velkorin"] else repro.default_velkorin()
            opts["peer"] = os.path.abspath(opts["peer"]) if opts["peer"] else os.path.join(
                os.path.dirname(opts["velkorin"]), "kestral-bench")
            if opts["save"]:
                os.makedirs(opts["save"], exist_ok=True)
                if os.path.exists(os.path.join(opts["save"], "comparison.json")) or os.path.exists(
                        os.path.join(opts["save"], "run-1.json")):
                    raise UsageError(f"{opts['save']} already holds a saved comparison")
    except UsageError as e:
        print(f"peer_comparison.py: {e}", file=sys.stderr)
        print("Try 'peer_comparison.py --help' for more information.", file=sys.stderr)
        return 2
    try:
        if opts["from"] is not None:
            docs, reports, record = read_saved(opts["from"])
        else:
            docs, reports, record = run_all(opts, passed)
            if opts["save"]:
                with open(os.path.join(opts["save"], "comparison.json"), "w") as f:
                    json.dump(record, f, indent=2)
        peers = [peer_ratios(r, f"kestral-bench run {n}") for n, r in enumerate(reports, 1)]
        rows = comparison(docs, peers)
    except RunError as e:
        print(f"peer_comparison.py: {e}", file=sys.stderr)
        return 1
    out = [f"Command: `{shlex.join([prog] + argv)}`", ""] + header(record, len(docs))
    out += ["", repro.context_line(docs[0]), ""] + table(rows) + cpu_lines(record)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    cli.run_main(lambda: main(sys.argv[0], sys.argv[1:]))
