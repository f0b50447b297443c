#!/usr/bin/env python3
"""How far velkorin's table holds still: R runs, and the spread of each row's ratio.

    bench/reproducibility.py [OPTIONS] [-- VELKORIN-OPTIONS...]

Runs velkorin R times with the given options, each run in a fresh temporary
directory as its working directory, with --trials=N (so no key and no input
are needed) and --json= into that directory, and prints per row the ratio's
median, min..max and max/min over the runs as a Markdown table. Above the
table: this command, the command each run ran, and the context of the first
run (CPU, kernel, compiler, N, K, clock). Below it: the rows whose max/min
is above the limit (for result files that carry the program's verdict, in
how many runs each was flagged unstable), every negative library or
reference time (per row, how many runs and which), every non-finite ratio,
and the CPU time each run took.

With --sets=S, S sets of R runs each run back to back, and the table gives
per row the median over all runs, each set's max/min and the worst of them;
below it, per set, the rows above the limit and whether the program flagged
each of them unstable in at least one run of the set.

Options:
  --velkorin=PATH  the program (default: build/bin/velkorin of this tree if it
                   is there, else velkorin on PATH)
  --runs=R         number of runs (default 5); with --sets, runs per set
  --sets=S         number of sets of R runs, run back to back (default 1)
  --trials=N       trials per run (default 1000000)
  --cpu=C          pin each run to CPU C (taskset -c C)
  --busy           during each run, one busy process (a plain spin loop)
                   pinned to the same CPU; it is killed when the run ends.
                   Needs --cpu.
  --busy-cpu=C     as --busy, the busy process pinned to CPU C instead (a
                   neighbour of the program's CPU)
  --save=DIR       keep each run's result file as DIR/run-1.json, ...; with
                   --sets, as DIR/set-1/run-1.json, ... (DIR is created; it
                   must not hold a saved set already)
  --monitor        with --save, keep beside each run's result file the load of
                   every CPU during the run, from /proc/stat every 0.1 s
                   (DIR/run-1.load, ...), for reproducibility_analysis.py load
  --compare=DIR    compare the medians with those of a saved set (all its
                   runs, over all its sets): per row the two medians and their
                   relative difference, and the largest |difference|
  --from=DIR       read a saved set instead of running velkorin; a DIR with
                   set-1, set-2, ... directories is read as those sets
  --recompute=E    take each run's figures from its samples with the estimate
                   E, min or median, instead of the report's, by the report's
                   rule: E of the row's calibration samples (those before and
                   after its library loop too) off E(library) and E(reference)
  --passes=LABEL   also list every sample of row LABEL (e.g. LDEXP), per run and
                   pass: when it began, its calibration, library and reference
                   seconds and that pass's ratio
  --limit=X        max/min above which a row is listed (default 1.10)
  --help           show this text

Everything after -- goes to each velkorin run, e.g. -- --repeat=5 --clock=cpu;
--trials and --json are set by the script. In those options {run} stands
for the run's number, counted over all sets from 1, for an option whose
value is to differ from run to run (a seed). Examples, at N = 10^6 on CPU 13:

    bench/reproducibility.py --cpu=13
    bench/reproducibility.py --cpu=13 -- --repeat=5 --clock=cpu
    bench/reproducibility.py --cpu=13 --sets=4 --save=fixed -- --repeat=5 --clock=cpu
    bench/reproducibility.py --from=fixed --recompute=median
    bench/reproducibility.py --cpu=13 --busy --compare=fixed -- --repeat=5 --clock=cpu

A run's ratio is the report's ratio as the result file holds it (or as
--recompute works it out). The table's figures are taken over the runs whose
ratio is finite; max/min is shown where every one of them is positive.

Exit status: 0 after the table; 1 when a run fails or a result file cannot
be read; 2 for a usage error (nothing is run).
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

import cpu_load
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pylib"))
from velkorin_tools import cli, result_file  # noqa: E402

NON_FINITE = ("INF", "-INF", "NAN")
FORMAT_VERSIONS = (1, 2)
ESTIMATES = {"min": min, "median": statistics.median}
# The busy process: nothing but a loop, so it competes for the CPU only. It
# says when it runs, pinned, so that the run starts against it.
BUSY_LOOP = ("# velkorin reproducibility: busy loop\nimport sys\nsys.stdout.write('ready')\nsys.stdout.flush()\n"
             "while True:\n    pass\n")


class UsageError(Exception):
    pass


class RunError(Exception):
    pass


def each_option(argv, opts, seen, passed):
    """The script's own options in argv, each as (key, eq, value) from --key=value, until "--": the
    arguments after it are velkorin's and are put in passed. Yields None for -h or --help. Keys must be in
    opts and stand once; seen gathers them."""
    for i, arg in enumerate(argv):
        if arg == "--":
            passed.extend(argv[i + 1:])
            return
        if arg in ("-h", "--help"):
            yield None
            return
        name, eq, value = arg.partition("=")
        key = name[2:] if name.startswith("--") else None
        if key not in opts:
            raise UsageError(f"unknown option {arg} (velkorin's own options go after --)")
        if key in seen:
            raise UsageError(f"--{key} is given twice")
        seen.add(key)
        yield key, eq, value


def whole_number(key, value, least):
    try:
        n = int(value)
    except ValueError:
        raise UsageError(f"--{key}={value}: not a whole number")
    if n < least:
        raise UsageError(f"--{key}={value}: out of range")
    return n


def parse_args(argv):
    opts = {"velkorin": None, "runs": 5, "sets": 1, "trials": 1000000, "cpu": None, "busy": False,
            "busy-cpu": None, "monitor": False, "save": None, "compare": None, "from": None, "recompute": None, "passes": None, "limit": 1.10}
    passed, seen = [], set()
    for option in each_option(argv, opts, seen, passed):
        if option is None:
            return None, None
        key, eq, value = option
        if key in ("busy", "monitor"):
            if eq:
                raise UsageError(f"--{key} takes no value")
            opts[key] = True
            continue
        if not eq or not value:
            raise UsageError(f"--{key} needs a value (--{key}=...)")
        if key in ("runs", "sets", "trials", "cpu", "busy-cpu"):
            opts[key] = whole_number(key, value, 0 if key in ("cpu", "busy-cpu") else 1)
        elif key == "limit":
            try:
                opts[key] = float(value)
            except ValueError:
                raise UsageError(f"--limit={value}: not a number")
        elif key == "recompute":
            if value not in ESTIMATES:
                raise UsageError(f"--recompute={value}: not one of {', '.join(ESTIMATES)}")
            opts[key] = value
        else:
            opts[key] = value
    for arg in passed:
        if arg.split("=")[0] in ("--trials", "--json"):
            raise UsageError(f"{arg}: --trials and --json are set by the script (use its --trials)")
    if opts["busy"] and opts["cpu"] is None:
        raise UsageError("--busy needs --cpu: the busy process runs on the program's CPU")
    if opts["monitor"] and not opts["save"]:
        raise UsageError("--monitor needs --save: the load is kept beside each saved result file")
    if opts["busy"] and opts["busy-cpu"] is not None:
        raise UsageError("--busy and --busy-cpu: one busy process, on the program's CPU or on another")
    if opts["busy-cpu"] is not None:
        opts["busy"] = True
        opts["busy_on"] = opts["busy-cpu"]
    else:
        opts["busy_on"] = opts["cpu"]
    if opts["from"] is not None and (opts["save"] or passed or opts["busy"] or opts["cpu"] is not None
                                     or "runs" in seen or "sets" in seen):
        raise UsageError("--from reads a saved set: --save, --cpu, --busy, --busy-cpu, --runs, --sets and "
                         "velkorin options do not apply")
    return opts, passed


def default_velkorin():
    built = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bin", "velkorin")
    if os.access(built, os.X_OK):
        return os.path.normpath(built)
    return shutil.which("velkorin") or "velkorin"


# --- Result files -----------------------------------------------------------

def check_result(doc, where):
    """The fields this script reads, checked; returns the rows."""
    if not isinstance(doc, dict) or doc.get("format") != "velkorin-result":
        raise RunError(f"{where}: not a velkorin result file")
    if doc.get("format_version") not in FORMAT_VERSIONS:
        raise RunError(f"{where}: result format version {doc.get('format_version')!r} is not known")
    rows = doc.get("rows")
    if not isinstance(rows, list) or not rows or not isinstance(doc.get("context"), dict):
        raise RunError(f"{where}: no context or no rows")
    for n, row in enumerate(rows, 1):
        ok = (isinstance(row, dict) and isinstance(row.get("label"), str)
              and all(is_number(row.get(k)) for k in ("library", "reference"))
              and (is_number(row.get("ratio")) or row.get("ratio") in NON_FINITE))
        if not ok:
            raise RunError(f"{where}: row {n} lacks its label, times or ratio")
    return rows


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def load_result(path):
    try:
        with open(path) as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        raise RunError(f"cannot read the result file {path}: {e}")
    check_result(doc, path)
    return doc


def saved_sets(directory):
    """The result files of a saved location, per set: its set-1, set-2, ...
    directories where it has them, else the files in it as one set."""
    try:
        names = os.listdir(directory)
    except OSError as e:
        raise UsageError(f"cannot read the saved set {directory}: {e.strerror}")
    set_dirs = sorted((n for n in names if numbered(n, "set-", "") is not None
                       and os.path.isdir(os.path.join(directory, n))), key=lambda n: numbered(n, "set-", ""))
    if not set_dirs:
        return [result_files(directory, names)]
    sets = []
    for n in set_dirs:
        path = os.path.join(directory, n)
        try:
            sets.append(result_files(path, os.listdir(path)))
        except OSError as e:
            raise UsageError(f"cannot read the saved set {path}: {e.strerror}")
    return sets


def result_files(directory, names):
    names = sorted((n for n in names if n.endswith(".json")), key=run_order)
    if not names:
        raise UsageError(f"{directory} holds no result files (*.json)")
    return [os.path.join(directory, n) for n in names]


def numbered(name, prefix, suffix):
    """N of PREFIX<N>SUFFIX, None for another name."""
    if not (name.startswith(prefix) and name.endswith(suffix)):
        return None
    middle = name[len(prefix):len(name) - len(suffix)]
    return int(middle) if middle.isdigit() else None


def run_order(name):
    # run-2.json before run-10.json; other names after, alphabetically.
    n = numbered(name, "run-", ".json")
    return (0, n, name) if n is not None else (1, 0, name)


def samples(doc, row, interval):
    """One interval's seconds as the file holds them: plain numbers in format 1,
    {"seconds": S, "at": T} in format 2."""
    values = (row["calibration"] if interval == "calibration" else row["samples"]).get(
        "samples" if interval == "calibration" else interval)
    if not isinstance(values, list) or not values:
        raise RunError(f"row {row['label']}: no {interval} samples")
    if doc["format_version"] >= 2:
        values = [v.get("seconds") if isinstance(v, dict) else None for v in values]
    if not all(is_number(v) for v in values):
        raise RunError(f"row {row['label']}: a {interval} sample that is not a number of seconds")
    return values


def quotient(a, b):
    """a / b as the report gives it: INF, -INF or NAN where b is 0."""
    if b != 0:
        return a / b
    return "NAN" if a == 0 or math.isnan(a) else ("INF" if a > 0 else "-INF")


def figures(doc, recompute):
    """Per row: label, library and reference times, ratio and the program's
    stable flag (None where the file has none), from the report's figures or
    formed from the samples by the report's rule (velkorin_tools) with the
    estimate `recompute`."""
    run = None
    if recompute:
        try:
            run = result_file.parse_result(doc, "", "the result file")
        except result_file.InputError as e:
            raise RunError(f"its samples cannot be read: {e.message}")
    out = []
    for row in doc["rows"]:
        fig = {"label": row["label"], "library": row["library"], "reference": row["reference"],
               "ratio": row["ratio"], "stable": row.get("stable") if doc["format_version"] >= 2 else None}
        if run is not None:
            formed = run.rows[row["label"]].formed(recompute)
            fig["library"], fig["reference"] = formed.library, formed.reference
            fig["ratio"] = quotient(formed.reference, formed.library)
        out.append(fig)
    return out


# --- Running ----------------------------------------------------------------

def run_command(opts, passed, json_path, index=None):
    prefix = ["taskset", "-c", str(opts["cpu"])] if opts["cpu"] is not None else []
    if index is not None:
        passed = [arg.replace("{run}", str(index)) for arg in passed]
    return prefix + [opts["velkorin"]] + passed + [f"--trials={opts['trials']}", f"--json={json_path}"]


def cpu_seconds_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def start_busy(cpu):
    busy = subprocess.Popen(["taskset", "-c", str(cpu), sys.executable, "-c", BUSY_LOOP],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if busy.stdout.read(5) != b"ready":
        stop_busy(busy)
        raise RunError(f"the busy process on CPU {cpu} did not start")
    return busy


def stop_busy(busy):
    busy.kill()
    busy.wait()
    busy.stdout.close()


def run_once(opts, passed, index, save_as):
    """Run `index` (counted over all sets); returns its result and its CPU time."""
    with tempfile.TemporaryDirectory(prefix=f"velkorin-run{index}-") as work:
        json_path = os.path.join(work, "result.json")
        busy = start_busy(opts["busy_on"]) if opts["busy"] else None
        monitor = None
        try:
            before = cpu_seconds_of_children()
            monitor = cpu_load.Monitor(time.monotonic(), opts["cpu"]) if opts["monitor"] else None
            if monitor:
                monitor.start()
            with open(os.path.join(work, "screen.txt"), "wb") as screen:
                proc = subprocess.run(run_command(opts, passed, json_path, index), cwd=work,
                                      stdin=subprocess.DEVNULL, stdout=screen, stderr=subprocess.PIPE)
            cpu = cpu_seconds_of_children() - before
        except OSError as e:
            raise RunError(f"run {index}: cannot start {opts['velkorin']}: {e.strerror}")
        finally:
            if monitor:
                monitor.stop()
            if busy:
                stop_busy(busy)
        if proc.returncode != 0:
            err = proc.stderr.decode(errors="replace").strip()
            raise RunError(f"run {index}: velkorin exited with status {proc.returncode}" + (f":\n{err}" if err else ""))
        doc = load_result(json_path)
        if save_as:
            os.makedirs(os.path.dirname(save_as), exist_ok=True)
            shutil.copyfile(json_path, save_as)
            if monitor:
                monitor.save(load_path(save_as))
        return doc, cpu


def load_path(result_path):
    """Where a saved run's CPU load is kept: run-I.load beside run-I.json."""
    return result_path[:-len(".json")] + ".load"


def save_path(opts, set_no, run_no):
    if not opts["save"]:
        return None
    directory = opts["save"] if opts["sets"] == 1 else os.path.join(opts["save"], f"set-{set_no}")
    return os.path.join(directory, f"run-{run_no}.json")


def prepare_save(directory):
    os.makedirs(directory, exist_ok=True)
    stale = sorted((n for n in os.listdir(directory) if numbered(n, "run-", ".json") is not None
                    or numbered(n, "set-", "") is not None), key=run_order)
    if stale:
        raise UsageError(f"{directory} already holds a saved set ({', '.join(stale[:3])}"
                         f"{', ...' if len(stale) > 3 else ''}): choose another directory or remove them")


# --- Figures ----------------------------------------------------------------

def ratio_value(row):
    r = row["ratio"]
    return float(r) if is_number(r) and math.isfinite(r) else None


def common_labels(docs, sources):
    """Per row (label, [ratio of each run]), checking that the runs agree on the rows."""
    labels = [row["label"] for row in docs[0]["rows"]]
    for doc, source in zip(docs[1:], sources[1:]):
        if [row["label"] for row in doc["rows"]] != labels:
            raise RunError(f"{source}: its rows are not those of {sources[0]}")
    return labels


def summary(docs, i):
    """Median, min, max of row i's finite ratios over the runs (None where there are none)."""
    values = [v for v in (ratio_value(doc["rows"][i]) for doc in docs) if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def max_over_min(s):
    """A summary's max/min, None where a ratio is not positive."""
    return s[2] / s[1] if s and s[1] > 0 else None


def fmt(v):
    """A ratio with 4 significant digits, in fixed notation."""
    if v == 0:
        return "0.000"
    decimals = max(0, 3 - math.floor(math.log10(abs(v))))
    return f"{v:.{decimals}f}"


def flagged(docs, i):
    """In how many runs the program called row i unstable; None when no run's
    file carries a verdict on it."""
    flags = [doc["rows"][i]["stable"] for doc in docs if doc["rows"][i]["stable"] is not None]
    return sum(1 for f in flags if not f) if flags else None


def above_limit(docs, labels, limit):
    """The rows whose max/min is above the limit, with the program's flags:
    ([text per row], [labels above the limit that no run flagged])."""
    above, unflagged = [], []
    for i, label in enumerate(labels):
        spread = max_over_min(summary(docs, i))
        if spread is None or spread <= limit:
            continue
        n = flagged(docs, i)
        text = f"{label} {spread:.3f}"
        if n is not None:
            text += f" (flagged unstable in {n} of {len(docs)} runs)" if n else " (flagged in no run)"
            if not n:
                unflagged.append(label)
        above.append(text)
    return above, unflagged


def spread_table(docs, labels, limit):
    lines = ["| Row | Function | Median | Min..max | Max/min |", "|---:|:---|---:|---:|---:|"]
    worst = None
    for i, label in enumerate(labels):
        s = summary(docs, i)
        if s is None:
            lines.append(f"| {i + 1} | {label} | n/a | n/a | n/a |")
            continue
        med, lo, hi = s
        spread = max_over_min(s)
        lines.append(f"| {i + 1} | {label} | {fmt(med)} | {fmt(lo)}..{fmt(hi)} | "
                     f"{f'{spread:.3f}' if spread is not None else 'n/a'} |")
        if spread is not None and (worst is None or spread > worst[0]):
            worst = (spread, label)
    lines.append("")
    if worst:
        above, _ = above_limit(docs, labels, limit)
        lines.append(f"Largest max/min: {worst[0]:.3f} ({worst[1]}); above {limit:.2f}: "
                     f"{', '.join(above) if above else 'none'}.")
    return lines


def sets_table(sets, labels, limit):
    """Per row the median over every run, each set's max/min and the worst;
    then per set the rows above the limit and whether the program flagged them."""
    every = [doc for docs in sets for doc in docs]
    head = "| Row | Function | Median | " + " | ".join(f"Set {k} max/min" for k in range(1, len(sets) + 1))
    lines = [head + " | Worst max/min |", "|---:|:---|---:|" + "---:|" * (len(sets) + 1)]
    # Each set's max/min of each row, None where a ratio is not positive.
    by_set = [[max_over_min(summary(docs, i)) for i in range(len(labels))] for docs in sets]
    worst = None
    for i, label in enumerate(labels):
        s = summary(every, i)
        spreads = [spread[i] for spread in by_set]
        row_worst = None if None in spreads else max(spreads)
        cells = [f"{v:.3f}" if v is not None else "n/a" for v in spreads + [row_worst]]
        lines.append(f"| {i + 1} | {label} | {fmt(s[0]) if s else 'n/a'} | " + " | ".join(cells) + " |")
        if row_worst is not None and (worst is None or row_worst > worst[0]):
            worst = (row_worst, label)
    lines.append("")
    if worst:
        lines.append(f"Largest max/min in a set: {worst[0]:.3f} ({worst[1]}).")
    first = 1
    for k, (docs, spread) in enumerate(zip(sets, by_set), 1):
        above, unflagged = above_limit(docs, labels, limit)
        runs = f"run {first}" if len(docs) == 1 else f"runs {first}-{first + len(docs) - 1}"
        spreads = [(v, label) for v, label in zip(spread, labels) if v is not None]
        line = f"Set {k} ({runs}): "
        if spreads:
            set_worst, worst_label = max(spreads)
            line += (f"max/min over the rows: median {statistics.median(v for v, _ in spreads):.3f}, "
                     f"worst {set_worst:.3f} ({worst_label}); ")
        if len(spreads) < len(labels):
            drawn = {label for _, label in spreads}
            line += f"no max/min (a ratio not above 0): {', '.join(l for l in labels if l not in drawn)}; "
        line += f"{len(above)} above {limit:.2f}: {', '.join(above) if above else 'none'}."
        if any(flagged(docs, i) is not None for i in range(len(labels))) and above:
            line += (" Every one of them was flagged in at least one run." if not unflagged
                     else f" Not flagged in any run: {', '.join(unflagged)}.")
        lines.append(line)
        first += len(docs)
    return lines


def negative_times(docs, labels):
    notes = []
    for i, label in enumerate(labels):
        hits = []
        for n, doc in enumerate(docs, 1):
            row = doc["rows"][i]
            parts = [f"{what} {row[what]:.4f} s" for what in ("library", "reference") if row[what] < 0]
            if parts:
                hits.append(f"run {n}: {', '.join(parts)}")
        if hits:
            notes.append(f"{label} in {len(hits)} of {len(docs)} runs ({'; '.join(hits)})")
    return "Negative times: " + ("; ".join(notes) if notes else "none") + "."


def non_finite_ratios(docs, labels):
    notes = []
    for i, label in enumerate(labels):
        hits = [f"{doc['rows'][i]['ratio']} in run {n}" for n, doc in enumerate(docs, 1)
                if ratio_value(doc["rows"][i]) is None]
        if hits:
            notes.append(f"{label}: {', '.join(hits)}")
    return "Non-finite ratios (left out of the figures): " + "; ".join(notes) + "." if notes else None


def compare_table(docs, labels, saved, saved_dir):
    saved_labels = [row["label"] for row in saved[0]["rows"]]
    lines = [f"Compared with the saved set {saved_dir} ({len(saved)} runs):", "",
             "| Row | Function | Median | Saved median | Difference |", "|---:|:---|---:|---:|---:|"]
    worst = None
    for i, label in enumerate(labels):
        now = summary(docs, i)
        before = summary(saved, saved_labels.index(label)) if label in saved_labels else None
        diff = None
        if now and before and before[0] > 0:
            diff = (now[0] - before[0]) / before[0]
            if worst is None or abs(diff) > abs(worst[0]):
                worst = (diff, label)
        lines.append(f"| {i + 1} | {label} | {fmt(now[0]) if now else 'n/a'} | {fmt(before[0]) if before else 'n/a'} | "
                     f"{f'{diff * 100:+.2f}%' if diff is not None else 'n/a'} |")
    lines.append("")
    lines.append(f"Largest |difference|: {abs(worst[0]) * 100:.2f}% ({worst[1]})." if worst
                 else "Largest |difference|: n/a (no row has both medians).")
    return lines


def context_line(doc):
    c = doc["context"]
    get = lambda k: c.get(k) if c.get(k) is not None else "unknown"
    line = (f"Context of the first run: CPU {get('cpu_model')} (microcode {get('microcode')}), "
            f"kernel {get('kernel')}, compiler {get('compiler')}, {get('program')} {get('version')} "
            f"on the {get('coprocessor')} path, N = {get('trials')}, K = {get('repeat')}, clock {get('clock')}")
    if "estimate" in c:
        line += f", estimate {get('estimate')}, unstable limit {get('unstable_limit')}"
    if "shuffle_seed" in c:
        line += f", shuffled (seed {get('shuffle_seed')})"
    return line + f", started {get('start_time')}."


def cpu_line(cpu):
    return (f"CPU time of a run (user + system): median {statistics.median(cpu):.2f} s, "
            f"{min(cpu):.2f}..{max(cpu):.2f} s over {len(cpu)} run{'s' if len(cpu) != 1 else ''}.")


def as_figures(doc, recompute):
    return {"context": doc["context"], "rows": figures(doc, recompute), "doc": doc}


def read_figures(paths, recompute):
    return [as_figures(load_result(p), recompute) for p in paths]


def passes_table(docs, label):
    """Every sample of one row, per run and pass, with that pass's ratio."""
    lines = [f"Passes of {label}:", "", "| Run | Pass | Library began (s) | Calibration (s) | Library (s) | Reference (s) | Ratio |",
             "|---:|---:|---:|---:|---:|---:|---:|"]
    for n, run in enumerate(docs, 1):
        doc = run["doc"]
        row = next(r for r in doc["rows"] if r["label"] == label)
        cal, lib, ref = (samples(doc, row, k) for k in ("calibration", "library", "reference"))
        starts = [s.get("at") for s in row["samples"]["library"]] if doc["format_version"] >= 2 else [None] * len(lib)
        for i, (c, l, r, at) in enumerate(zip(cal, lib, ref, starts), 1):
            ratio = quotient(r - c, l - c)
            lines.append(f"| {n} | {i} | {f'{at:.2f}' if is_number(at) else '-'} | {c:.5f} | {l:.5f} | {r:.5f} | "
                         f"{fmt(ratio) if is_number(ratio) else ratio} |")
    return lines


def main(prog, argv):
    try:
        opts, passed = parse_args(argv)
        if opts is None:
            print(__doc__.strip())
            return 0
        saved = None
        if opts["compare"]:
            paths = [p for paths in saved_sets(opts["compare"]) for p in paths]
            saved = read_figures(paths, opts["recompute"])
            common_labels(saved, paths)
        if opts["from"]:
            sources = saved_sets(opts["from"])
            count = sum(map(len, sources))
            header = [f"Read {count} result files from {opts['from']}"
                      + (f", in {len(sources)} sets." if len(sources) > 1 else ".")]
        else:
            opts["velkorin"] = os.path.abspath(opts["velkorin"]) if opts["velkorin"] else default_velkorin()
            if opts["save"]:
                prepare_save(opts["save"])
            command = shlex.join(run_command(opts, passed, "RUNDIR/result.json"))
            runs = (f"{opts['sets']} sets of {opts['runs']} runs, back to back" if opts["sets"] > 1
                    else f"{opts['runs']} runs")
            header = [f"Each run: `{command}`, in a fresh temporary directory RUNDIR, {runs}"
                      + (f", one busy process pinned to CPU {opts['busy_on']} during each" if opts["busy"] else "") + "."]
        if opts["recompute"]:
            header.append(f"Figures recomputed from the samples with the estimate {opts['recompute']}.")
    except UsageError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        print("Try 'reproducibility.py --help' for more information.", file=sys.stderr)
        return 2
    except RunError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        return 1

    cpu = []
    try:
        if opts["from"]:
            sets = [read_figures(paths, opts["recompute"]) for paths in sources]
            names = [p for paths in sources for p in paths]
        else:
            sets = []
            for k in range(1, opts["sets"] + 1):
                docs = []
                for r in range(1, opts["runs"] + 1):
                    index = (k - 1) * opts["runs"] + r
                    doc, seconds = run_once(opts, passed, index, save_path(opts, k, r))
                    docs.append(as_figures(doc, opts["recompute"]))
                    cpu.append(seconds)
                sets.append(docs)
            names = [f"run {i}" for i in range(1, len(cpu) + 1)]
        docs = [doc for docs in sets for doc in docs]
        labels = common_labels(docs, names)
        if opts["passes"] is not None and opts["passes"] not in labels:
            raise RunError(f"--passes={opts['passes']}: no such row (the rows are {', '.join(labels)})")
        extra = passes_table(docs, opts["passes"]) if opts["passes"] is not None else []
    except RunError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        return 1

    out = [f"Command: `{shlex.join([prog] + argv)}`", ""] + header
    out += ["", context_line(docs[0]), ""]
    out += spread_table(docs, labels, opts["limit"]) if len(sets) == 1 else sets_table(sets, labels, opts["limit"])
    out.append(negative_times(docs, labels))
    if (note := non_finite_ratios(docs, labels)):
        out.append(note)
    if cpu:
        out.append(cpu_line(cpu))
    if saved:
        out += [""] + compare_table(docs, labels, saved, opts["compare"])
    if extra:
        out += [""] + extra
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    cli.run_main(lambda: main(sys.argv[0], sys.argv[1:]))
