#!/usr/bin/env python3
"""How far velkorin's table holds still: R runs, and the spread of each row's ratio.

    bench/reproducibility.py [OPTIONS] [-- VELKORIN-OPTIONS...]

Runs velkorin R times with the given options, each run in a fresh temporary
directory as its working directory, with --trials=N (so no key and no input
are needed) and --json= into that directory, and prints per row the ratio's
median, min..max and max/min over the runs as a Markdown table. Above the
table: this command, the command each run ran, and the context of the first
run (CPU, kernel, compiler, N, K, clock). Below it: the rows whose max/min
is above the limit, every negative library or reference time (per row, how
many runs and which), and every non-finite ratio.

Options:
  --velkorin=PATH  the program (default: build/bin/velkorin of this tree if it
                   is there, else velkorin on PATH)
  --runs=R         number of runs (default 5)
  --trials=N       trials per run (default 1000000)
  --cpu=C          pin each run to CPU C (taskset -c C)
  --busy           during each run, one busy process (a plain spin loop)
                   pinned to the same CPU; it is killed when the run ends.
                   Needs --cpu.
  --save=DIR       keep each run's result file as DIR/run-1.json, ... (DIR is
                   created; it must not hold run-*.json files already)
  --compare=DIR    compare the medians with those of a saved set: per row the
                   two medians and their relative difference, and the largest
                   |difference|
  --from=DIR       read a saved set instead of running velkorin
  --limit=X        max/min above which a row is listed (default 1.10)
  --help           show this text

Everything after -- goes to each velkorin run, e.g. -- --repeat=5 --clock=cpu;
--trials and --json are set by the script. Examples, at N = 10^6 on CPU 13:

    bench/reproducibility.py --cpu=13
    bench/reproducibility.py --cpu=13 -- --repeat=5 --clock=cpu
    bench/reproducibility.py --cpu=13 --save=unloaded -- --repeat=5 --clock=cpu
    bench/reproducibility.py --cpu=13 --busy --compare=unloaded -- --repeat=5 --clock=cpu

A run's ratio is the report's ratio as the result file holds it. The table's
figures are taken over the runs whose ratio is finite; max/min is shown
where every one of them is positive.

Exit status: 0 after the table; 1 when a run fails or a result file cannot
be read; 2 for a usage error (nothing is run).
"""
import json
import math
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

NON_FINITE = ("INF", "-INF", "NAN")
# The busy process: nothing but a loop, so it competes for the CPU only. It
# says when it runs, pinned, so that the run starts against it.
BUSY_LOOP = ("# velkorin reproducibility: busy loop\nimport sys\nsys.stdout.write('ready')\nsys.stdout.flush()\n"
             "while True:\n    pass\n")


class UsageError(Exception):
    pass


class RunError(Exception):
    pass


def parse_args(argv):
    opts = {"velkorin": None, "runs": 5, "trials": 1000000, "cpu": None, "busy": False,
            "save": None, "compare": None, "from": None, "limit": 1.10}
    passed = []
    seen = set()
    for i, arg in enumerate(argv):
        if arg == "--":
            passed = argv[i + 1:]
            break
        if arg in ("-h", "--help"):
            return None, None
        name, eq, value = arg.partition("=")
        key = name[2:] if name.startswith("--") else None
        if key not in opts:
            raise UsageError(f"unknown option {arg} (velkorin's own options go after --)")
        if key in seen:
            raise UsageError(f"--{key} is given twice")
        seen.add(key)
        if key == "busy":
            if eq:
                raise UsageError("--busy takes no value")
            opts["busy"] = True
            continue
        if not eq or not value:
            raise UsageError(f"--{key} needs a value (--{key}=...)")
        if key in ("runs", "trials", "cpu"):
            try:
                opts[key] = int(value)
            except ValueError:
                raise UsageError(f"--{key}={value}: not a whole number")
            if opts[key] < (0 if key == "cpu" else 1):
                raise UsageError(f"--{key}={value}: out of range")
        elif key == "limit":
            try:
                opts[key] = float(value)
            except ValueError:
                raise UsageError(f"--limit={value}: not a number")
        else:
            opts[key] = value
    for arg in passed:
        if arg.split("=")[0] in ("--trials", "--json"):
            raise UsageError(f"{arg}: --trials and --json are set by the script (use its --trials)")
    if opts["busy"] and opts["cpu"] is None:
        raise UsageError("--busy needs --cpu: the busy process runs on the program's CPU")
    if opts["from"] is not None and (opts["save"] or passed or opts["busy"] or opts["cpu"] is not None):
        raise UsageError("--from reads a saved set: --save, --cpu, --busy and velkorin options do not apply")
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
    if doc.get("format_version") != 1:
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


def saved_set(directory):
    try:
        names = sorted((n for n in os.listdir(directory) if n.endswith(".json")), key=run_order)
    except OSError as e:
        raise UsageError(f"cannot read the saved set {directory}: {e.strerror}")
    if not names:
        raise UsageError(f"{directory} holds no result files (*.json)")
    return [os.path.join(directory, n) for n in names]


def run_order(name):
    # run-2.json before run-10.json; other names after, alphabetically.
    stem = name[:-len(".json")]
    if stem.startswith("run-") and stem[4:].isdigit():
        return (0, int(stem[4:]), name)
    return (1, 0, name)


# --- Running ----------------------------------------------------------------

def run_command(opts, passed, json_path):
    prefix = ["taskset", "-c", str(opts["cpu"])] if opts["cpu"] is not None else []
    return prefix + [opts["velkorin"]] + passed + [f"--trials={opts['trials']}", f"--json={json_path}"]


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


def run_once(opts, passed, index):
    with tempfile.TemporaryDirectory(prefix=f"velkorin-run{index}-") as work:
        json_path = os.path.join(work, "result.json")
        busy = start_busy(opts["cpu"]) if opts["busy"] else None
        try:
            with open(os.path.join(work, "screen.txt"), "wb") as screen:
                proc = subprocess.run(run_command(opts, passed, json_path), cwd=work, stdin=subprocess.DEVNULL,
                                      stdout=screen, stderr=subprocess.PIPE)
        except OSError as e:
            raise RunError(f"run {index}: cannot start {opts['velkorin']}: {e.strerror}")
        finally:
            if busy:
                stop_busy(busy)
        if proc.returncode != 0:
            err = proc.stderr.decode(errors="replace").strip()
            raise RunError(f"run {index}: velkorin exited with status {proc.returncode}" + (f":\n{err}" if err else ""))
        doc = load_result(json_path)
        if opts["save"]:
            shutil.copyfile(json_path, os.path.join(opts["save"], f"run-{index}.json"))
        return doc


def prepare_save(directory):
    os.makedirs(directory, exist_ok=True)
    stale = [n for n in os.listdir(directory) if n.startswith("run-") and n.endswith(".json")]
    if stale:
        raise UsageError(f"{directory} already holds a saved set ({', '.join(sorted(stale, key=run_order)[:3])}"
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


def fmt(v):
    """A ratio with 4 significant digits, in fixed notation."""
    if v == 0:
        return "0.000"
    decimals = max(0, 3 - math.floor(math.log10(abs(v))))
    return f"{v:.{decimals}f}"


def spread_table(docs, labels, limit):
    lines = ["| Row | Function | Median | Min..max | Max/min |", "|---:|:---|---:|---:|---:|"]
    above, worst = [], None
    for i, label in enumerate(labels):
        s = summary(docs, i)
        if s is None:
            lines.append(f"| {i + 1} | {label} | n/a | n/a | n/a |")
            continue
        med, lo, hi = s
        spread = hi / lo if lo > 0 else None
        lines.append(f"| {i + 1} | {label} | {fmt(med)} | {fmt(lo)}..{fmt(hi)} | "
                     f"{f'{spread:.3f}' if spread is not None else 'n/a'} |")
        if spread is not None:
            if worst is None or spread > worst[0]:
                worst = (spread, label)
            if spread > limit:
                above.append(f"{label} {spread:.3f}")
    lines.append("")
    if worst:
        lines.append(f"Largest max/min: {worst[0]:.3f} ({worst[1]}); above {limit:.2f}: "
                     f"{', '.join(above) if above else 'none'}.")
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
    return (f"Context of the first run: CPU {get('cpu_model')} (microcode {get('microcode')}), "
            f"kernel {get('kernel')}, compiler {get('compiler')}, {get('program')} {get('version')} "
            f"on the {get('coprocessor')} path, N = {get('trials')}, K = {get('repeat')}, clock {get('clock')}, "
            f"started {get('start_time')}.")


def main(prog, argv):
    try:
        opts, passed = parse_args(argv)
        if opts is None:
            print(__doc__.strip())
            return 0
        saved = None
        if opts["compare"]:
            paths = saved_set(opts["compare"])
            saved = [load_result(p) for p in paths]
            common_labels(saved, paths)
        if opts["from"]:
            sources = saved_set(opts["from"])
            header = [f"Read {len(sources)} result files from {opts['from']}."]
        else:
            opts["velkorin"] = os.path.abspath(opts["velkorin"]) if opts["velkorin"] else default_velkorin()
            if opts["save"]:
                prepare_save(opts["save"])
            command = shlex.join(run_command(opts, passed, "RUNDIR/result.json"))
            header = [f"Each run: `{command}`, in a fresh temporary directory RUNDIR, {opts['runs']} runs"
                      + (f", one busy process pinned to CPU {opts['cpu']} during each" if opts["busy"] else "") + "."]
    except UsageError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        return 2
    except RunError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        return 1

    try:
        if opts["from"]:
            docs = [load_result(p) for p in sources]
        else:
            sources = [f"run {i}" for i in range(1, opts["runs"] + 1)]
            docs = [run_once(opts, passed, i) for i in range(1, opts["runs"] + 1)]
        labels = common_labels(docs, sources)
    except RunError as e:
        print(f"reproducibility.py: {e}", file=sys.stderr)
        return 1

    out = [f"Command: `{shlex.join([prog] + argv)}`", ""] + header
    out += ["", context_line(docs[0]), ""]
    out += spread_table(docs, labels, opts["limit"])
    out.append(negative_times(docs, labels))
    if (note := non_finite_ratios(docs, labels)):
        out.append(note)
    if saved:
        out += [""] + compare_table(docs, labels, saved, opts["compare"])
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[0], sys.argv[1:]))
