#!/usr/bin/env python3
"""Does a row's time depend on where the loader put the program and its libraries?

    bench/layout.py [OPTIONS] [-- VELKORIN-OPTIONS...]

Runs velkorin R times, each run a fresh process with address-space
randomisation as the system has it, in a fresh temporary directory, as

    velkorin --trials=N --clock=cpu --json=FILE [VELKORIN-OPTIONS]

and varies between the runs the two factors that move a program's layout
without changing it: the size of the environment (a variable
VELKORIN_LAYOUT_PAD of 0 to a few thousand bytes, which moves the stack)
and the order in which the program's shared libraries are loaded (a
LD_PRELOAD list of some of them, which moves where the loader maps each).
While each run is going, the script reads the process's /proc/PID/maps and
keeps where the program, the C library and its maths library were mapped.

It prints per row, for the library time and the reference time (the
report's figures, seconds less the calibration), the median, the least,
the largest and max/min over the runs, and whether the times fall in two
groups apart (bimodal: the widest gap between two neighbouring sorted
times is a factor of at least 1.25, with at least two runs on each side).
Below it: the figures of at least 5 ms whose max/min is above the limit,
the bimodal ones, and per run its layout and one row's reference time
(--row=LABEL, default LDEXP), with bit 12 of (maths library - program),
the parity of their distance in 4 KiB pages.

Options:
  --velkorin=PATH   the program (default: build/bin/velkorin of this tree if
                    it is there, else velkorin on PATH)
  --runs=R          fresh processes (default 20)
  --trials=N        trials per run (default 300000)
  --cpu=C           pin each run to CPU C (taskset -c C)
  --env=LIST        environment pad sizes in bytes, used in turn
                    (default 0,1024,2048,3072)
  --preload=LIST    load orders, used in turn: ';' between orders, ':'
                    between the libraries of one, an empty one for the
                    system's own order (default
                    ";libm.so.6;libstdc++.so.6:libm.so.6")
  --against=PATH    also run a second build, alternately with the first (one
                    process of each in turn, in the same layout factors), and
                    set each figure's max/min over its processes beside the
                    first's: two builds compared in the same stretch of time
  --row=LABEL       the row whose reference time is listed per run
  --limit=X         max/min above which a figure is listed (default 1.10)
  --save=DIR        keep each run's result file and layout (DIR/run-I.json,
                    with --against DIR/against-I.json, and DIR/layout.json)
  --from=DIR        print a saved set again without running anything
  --help            show this text

Everything after -- goes to each velkorin run; --trials, --clock and
--json are set by the script. It asserts nothing: it measures.

Exit status: 0 after the table; 1 when a run fails or a file cannot be
read; 2 for a usage error (nothing is run).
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
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reproducibility as repro  # noqa: E402

UsageError = repro.UsageError
RunError = repro.RunError

SHORT = 0.005      # seconds: figures below this are listed, not held to the limit
GAP = 1.25         # the factor between two neighbouring sorted times that splits two groups
PAD_VARIABLE = "VELKORIN_LAYOUT_PAD"
DEFAULT_PRELOAD = ";libm.so.6;libstdc++.so.6:libm.so.6"


# --- Parsing ----------------------------------------------------------------

def mapped_bases(maps_text, program):
    """{name: start} of the first mapping (offset 0) of each file in a
    /proc/PID/maps text, by the file's base name; `program` (a path) is
    given the name "program"."""
    bases = {}
    program_name = os.path.basename(program)
    for line in maps_text.splitlines():
        fields = line.split(None, 5)
        if len(fields) < 6 or fields[2].strip("0") != "":
            continue
        path = fields[5].strip()
        if not path.startswith("/"):
            continue
        name = os.path.basename(path)
        if name == program_name:
            name = "program"
        start = int(fields[0].split("-")[0], 16)
        bases.setdefault(name, start)
    return bases


def maths_library(bases):
    """The base of the C library's maths library among `bases`, or None."""
    for name, start in bases.items():
        if name.startswith("libm.so") or name.startswith("libm-"):
            return start
    return None


def page_parity(bases):
    """Bit 12 of (maths library - program), or None where either is missing."""
    m, p = maths_library(bases), bases.get("program")
    if m is None or p is None:
        return None
    return ((m - p) >> 12) & 1


def two_groups(values):
    """(low, high) where the sorted values split at a gap of at least GAP
    with at least two on each side, else None."""
    v = sorted(values)
    if len(v) < 4 or v[0] <= 0:
        return None
    best, at = 1.0, None
    for i in range(1, len(v)):
        if v[i] / v[i - 1] > best:
            best, at = v[i] / v[i - 1], i
    if at is None or best < GAP or at < 2 or len(v) - at < 2:
        return None
    return v[:at], v[at:]


def figure_rows(docs):
    """Per row, in the first run's order: (label, library times, reference
    times) over the runs. A row that some run lacks is an error."""
    labels = [row["label"] for row in docs[0]["rows"]]
    out = []
    for label in labels:
        lib, ref = [], []
        for n, doc in enumerate(docs, 1):
            row = next((r for r in doc["rows"] if r["label"] == label), None)
            if row is None:
                raise RunError(f"run {n} has no row {label}")
            lib.append(row["library"])
            ref.append(row["reference"])
        out.append((label, lib, ref))
    return out


def spread(values):
    if not values or min(values) <= 0:
        return math.inf
    return max(values) / min(values)


def describe(values):
    """The table's cells for one figure: median, least, largest, max/min, groups."""
    s = spread(values)
    groups = two_groups(values)
    mode = "one"
    if groups:
        lo, hi = groups
        mode = f"**two**: {len(lo)} at {repro.fmt(statistics.median(lo))}, {len(hi)} at {repro.fmt(statistics.median(hi))}"
    return [repro.fmt(statistics.median(values)), repro.fmt(min(values)), repro.fmt(max(values)),
            "n/a" if math.isinf(s) else f"{s:.3f}", mode]


def table(docs, limit):
    rows = figure_rows(docs)
    lines = ["| Row | Function | Library median (s) | min | max | max/min | modes | "
             "Reference median (s) | min | max | max/min | modes |",
             "|---:|:---|---:|---:|---:|---:|:---|---:|---:|---:|---:|:---|"]
    wide, bimodal = [], []
    for i, (label, lib, ref) in enumerate(rows, 1):
        lines.append("| %d | %s | %s | %s |" % (i, label, " | ".join(describe(lib)), " | ".join(describe(ref))))
        for what, values in (("library", lib), ("reference", ref)):
            if statistics.median(values) >= SHORT and spread(values) > limit:
                wide.append(f"{label} {what} {spread(values):.3f}")
            if two_groups(values):
                bimodal.append(f"{label} {what}")
    lines.append("")
    lines.append(f"Figures of at least {SHORT * 1000:g} ms above max/min {limit:.2f}: "
                 + (", ".join(wide) if wide else "none") + ".")
    lines.append("Bimodal figures: " + (", ".join(bimodal) if bimodal else "none") + ".")
    return lines


def against_table(docs, other, limit):
    """Per row, each figure's max/min over the first build's processes and
    over the second's, and the figures of at least SHORT above the limit."""
    rows, others = figure_rows(docs), figure_rows(other)
    if [r[0] for r in rows] != [r[0] for r in others]:
        raise RunError("the two builds do not have the same rows")

    def cell(values):
        s = spread(values)
        text = "n/a" if math.isinf(s) else f"{s:.3f}"
        return f"**{text}, two modes**" if two_groups(values) else text

    lines = ["| Row | Function | Library median (s) | Library max/min, first | second | "
             "Reference median (s) | Reference max/min, first | second |",
             "|---:|:---|---:|---:|---:|---:|---:|---:|"]
    wide = ([], [])
    for i, ((label, lib, ref), (_, lib2, ref2)) in enumerate(zip(rows, others), 1):
        lines.append(f"| {i} | {label} | {repro.fmt(statistics.median(lib2))} | {cell(lib)} | {cell(lib2)} | "
                     f"{repro.fmt(statistics.median(ref2))} | {cell(ref)} | {cell(ref2)} |")
        for side, (a, b) in enumerate(((lib, ref), (lib2, ref2))):
            for what, values in (("library", a), ("reference", b)):
                if statistics.median(values) >= SHORT and (spread(values) > limit or two_groups(values)):
                    wide[side].append(f"{label} {what} {spread(values):.3f}")
    lines.append("")
    for name, found in zip(("first", "second"), wide):
        lines.append(f"The {name} build's figures of at least {SHORT * 1000:g} ms above max/min {limit:.2f} "
                     "or bimodal: " + (", ".join(found) if found else "none") + ".")
    return lines


def runs_table(docs, layouts, label):
    lines = ["| Run | Environment pad | Preloaded | Program | Maths library | Bit 12 of (maths - program) | "
             f"{label} reference (s) |", "|---:|---:|:---|:---|:---|---:|---:|"]
    for n, (doc, lay) in enumerate(zip(docs, layouts), 1):
        row = next((r for r in doc["rows"] if r["label"] == label), None)
        bases = lay.get("bases", {})
        m = maths_library(bases)
        parity = page_parity(bases)
        lines.append("| %d | %d | %s | %s | %s | %s | %s |" % (
            n, lay.get("pad", 0), lay.get("preload") or "(none)",
            "%#x" % bases["program"] if "program" in bases else "?",
            "%#x" % m if m is not None else "not mapped",
            "?" if parity is None else parity,
            repro.fmt(row["reference"]) if row else "n/a"))
    return lines


# --- Running ----------------------------------------------------------------

def parse_args(argv):
    opts = {"velkorin": None, "against": None, "runs": 20, "trials": 300000, "cpu": None, "env": "0,1024,2048,3072",
            "preload": DEFAULT_PRELOAD, "row": "LDEXP", "limit": 1.10, "save": None, "from": None}
    passed, seen = [], set()
    for option in repro.each_option(argv, opts, seen, passed):
        if option is None:
            return None, None
        key, eq, value = option
        if not eq or (not value and key != "preload"):
            raise UsageError(f"--{key} needs a value (--{key}=...)")
        if key in ("runs", "trials", "cpu"):
            opts[key] = repro.whole_number(key, value, 0 if key == "cpu" else 1)
        elif key == "env":
            try:
                opts[key] = [int(x) for x in value.split(",")]
            except ValueError:
                raise UsageError(f"--env={value}: not a list of whole numbers")
            if any(x < 0 for x in opts[key]):
                raise UsageError(f"--env={value}: out of range")
        elif key == "limit":
            try:
                opts[key] = float(value)
            except ValueError:
                raise UsageError(f"--limit={value}: not a number")
        else:
            opts[key] = value
    if isinstance(opts["env"], str):
        opts["env"] = [int(x) for x in opts["env"].split(",")]
    opts["preload"] = opts["preload"].split(";")
    for arg in passed:
        if arg.split("=")[0] in ("--trials", "--clock", "--json"):
            raise UsageError(f"{arg}: --trials, --clock and --json are set by the script")
    if opts["from"] is not None and len(seen - {"limit", "row"}) > 1:
        raise UsageError("--from reads a saved set: only --limit and --row apply")
    return opts, passed


def run_once(opts, passed, n, program=None, save_as="run"):
    program = program or opts["velkorin"]
    pad = opts["env"][(n - 1) % len(opts["env"])]
    preload = opts["preload"][((n - 1) // len(opts["env"])) % len(opts["preload"])]
    env = dict(os.environ)
    env[PAD_VARIABLE] = "x" * pad
    env.pop("LD_PRELOAD", None)
    if preload:
        env["LD_PRELOAD"] = preload
    pin = ["taskset", "-c", str(opts["cpu"])] if opts["cpu"] is not None else []
    with tempfile.TemporaryDirectory(prefix=f"velkorin-layout{n}-") as work:
        json_path = os.path.join(work, "result.json")
        command = pin + [program, f"--trials={opts['trials']}", "--clock=cpu", f"--json={json_path}"] + passed
        try:
            proc = subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except OSError as e:
            raise RunError(f"run {n}: cannot start {command[0]}: {e.strerror}")
        bases = {}
        # taskset execs the program in the same process: wait until it has.
        deadline = time.monotonic() + 5
        while proc.poll() is None and time.monotonic() < deadline:
            try:
                with open(f"/proc/{proc.pid}/maps") as f:
                    bases = mapped_bases(f.read(), program)
            except OSError:
                break
            if "program" in bases and maths_library(bases) is not None:
                break
            time.sleep(0.01)
        _, err = proc.communicate()
        if proc.returncode != 0:
            err = err.decode(errors="replace").strip()
            raise RunError(f"run {n}: exited with status {proc.returncode}" + (f":\n{err}" if err else ""))
        doc = repro.load_result(json_path)
        if opts["save"]:
            shutil.copyfile(json_path, os.path.join(opts["save"], f"{save_as}-{n}.json"))
    return doc, {"pad": pad, "preload": preload, "bases": bases}


def read_saved(directory):
    try:
        with open(os.path.join(directory, "layout.json")) as f:
            record = json.load(f)
    except (OSError, ValueError) as e:
        raise RunError(f"cannot read {os.path.join(directory, 'layout.json')}: {e}")
    docs = [repro.load_result(os.path.join(directory, f"run-{n}.json")) for n in range(1, len(record["runs"]) + 1)]
    other = [repro.load_result(os.path.join(directory, f"against-{n}.json"))
             for n in range(1, len(record.get("against_runs", [])) + 1)]
    return docs, other, record


def main(prog, argv):
    try:
        opts, passed = parse_args(argv)
        if opts is None:
            print(__doc__.strip())
            return 0
        if opts["from"] is not None:
            docs, other, record = read_saved(opts["from"])
        else:
            opts["velkorin"] = os.path.abspath(opts["velkorin"]) if opts["velkorin"] else repro.default_velkorin()
            if opts["against"]:
                opts["against"] = os.path.abspath(opts["against"])
            if opts["save"]:
                os.makedirs(opts["save"], exist_ok=True)
                if os.path.exists(os.path.join(opts["save"], "layout.json")):
                    raise UsageError(f"{opts['save']} already holds a saved set")
            record = {"command": shlex.join([prog] + argv), "began": time.strftime("%Y-%m-%d %H:%M:%S %Z"),
                      "velkorin": opts["velkorin"], "runs": []}
            if opts["against"]:
                record.update({"against": opts["against"], "against_runs": []})
            docs, other = [], []
            for n in range(1, opts["runs"] + 1):
                doc, lay = run_once(opts, passed, n)
                docs.append(doc)
                record["runs"].append(lay)
                if opts["against"]:
                    doc, lay = run_once(opts, passed, n, opts["against"], "against")
                    other.append(doc)
                    record["against_runs"].append(lay)
            record["ended"] = time.strftime("%Y-%m-%d %H:%M:%S %Z")
            if opts["save"]:
                with open(os.path.join(opts["save"], "layout.json"), "w") as f:
                    json.dump(record, f, indent=1)
        if other:
            out = [f"`{record['command']}`: {len(docs)} fresh processes each of {record['velkorin']} (first) "
                   f"and {record['against']} (second), alternately, from {record['began']} to {record['ended']}.", ""]
            out += against_table(docs, other, opts["limit"])
            out += ["", "First build:", ""] + runs_table(docs, record["runs"], opts["row"])
            out += ["", "Second build:", ""] + runs_table(other, record["against_runs"], opts["row"])
        else:
            out = [f"`{record['command']}`: {len(docs)} fresh processes of {record['velkorin']}, "
                   f"from {record['began']} to {record['ended']}.", ""]
            out += table(docs, opts["limit"])
            out += [""] + runs_table(docs, record["runs"], opts["row"])
        print("\n".join(out))
        return 0
    except UsageError as e:
        print(f"{prog}: {e}", file=sys.stderr)
        print(f"Try '{prog} --help' for more information.", file=sys.stderr)
        return 2
    except (RunError, repro.RunError) as e:
        print(f"{prog}: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    repro.cli.run_main(main, os.path.basename(sys.argv[0]), sys.argv[1:])
