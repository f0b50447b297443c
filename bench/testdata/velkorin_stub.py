#!/usr/bin/env python3
"""Stands in for velkorin in the reproducibility script's test.

Accepts --repeat=K, --clock=wall|cpu, --shuffle=SEED, --trials=N and
--json=FILE (any other argument is a usage error, status 2), refuses a
working directory that already holds a VELKORIN.DAT (status 3), and writes a
result file in velkorin's format whose rows come from a plan:

  VELKORIN_STUB_PLAN  a JSON file {"labels": [...], "runs": [[row, ...], ...]}
                      and optionally "format_version": 1 (the default) or 2;
                      each row is a ratio (a number, or "INF", "-INF", "NAN")
                      or {"library": s, "reference": s, "ratio": r} with
                      optionally "stable": true/false (format 2) and
                      "samples": {"calibration": [...], "library": [...],
                      "reference": [...]}, K seconds each (otherwise every
                      sample is the row's time plus a calibration of 0.01 s).
                      The next run's index is kept in PLAN.next.
  VELKORIN_STUB_LOG   where to append one JSON line per run: its arguments,
                      working directory, CPU affinity and the busy processes
                      started beside it (same parent, the busy loop's code).
"""
import json
import os
import sys


def busy_siblings():
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
        except (OSError, ValueError, IndexError):
            continue
        if ppid == os.getppid() and b"busy loop" in cmdline:
            found.append({"pid": int(pid), "cpus": sorted(os.sched_getaffinity(int(pid)))})
    return found


def main(argv):
    opts = {"repeat": "1", "clock": "wall"}
    for arg in argv:
        name, eq, value = arg.partition("=")
        if name not in ("--repeat", "--clock", "--shuffle", "--trials", "--json") or not value:
            print(f"velkorin: bad option {arg}", file=sys.stderr)
            return 2
        opts[name[2:]] = value
    if "trials" not in opts or "json" not in opts:
        print("velkorin stub: --trials and --json are needed", file=sys.stderr)
        return 2
    if os.path.exists("VELKORIN.DAT"):
        print("velkorin stub: the working directory is not fresh", file=sys.stderr)
        return 3
    with open("VELKORIN.DAT", "w") as f:
        f.write("\r\n")

    plan_path = os.environ["VELKORIN_STUB_PLAN"]
    with open(plan_path) as f:
        plan = json.load(f)
    try:
        with open(plan_path + ".next") as f:
            index = int(f.read())
    except FileNotFoundError:
        index = 0
    with open(plan_path + ".next", "w") as f:
        f.write(str(index + 1))
    if index >= len(plan["runs"]):
        print(f"velkorin stub: the plan has no run {index + 1}", file=sys.stderr)
        return 1

    log = os.environ.get("VELKORIN_STUB_LOG")
    if log:
        with open(log, "a") as f:
            f.write(json.dumps({"argv": argv, "cwd": os.getcwd(), "cpus": sorted(os.sched_getaffinity(0)),
                                "busy": busy_siblings()}) + "\n")

    k = int(opts["repeat"])
    version = plan.get("format_version", 1)
    # Format 2 gives each sample the moment its interval began: here one
    # second a pass.
    timed = (lambda values: [{"seconds": v, "at": float(i)} for i, v in enumerate(values)]) if version == 2 \
        else (lambda values: values)
    rows = []
    for n, (label, entry) in enumerate(zip(plan["labels"], plan["runs"][index]), 1):
        if not isinstance(entry, dict):
            entry = {"library": 0.1, "reference": 0.1 * entry if isinstance(entry, (int, float)) else 0.0,
                    "ratio": entry}
        given = entry.get("samples", {"calibration": [0.01] * k, "library": [entry["library"] + 0.01] * k,
                                      "reference": [entry["reference"] + 0.01] * k})
        row = {"row": n, "label": label, "library": entry["library"], "reference": entry["reference"],
               "ratio": entry["ratio"],
               "calibration": {"kind": "base", "seconds": 0.01, "samples": timed(given["calibration"])},
               "samples": {"library": timed(given["library"]), "reference": timed(given["reference"])}}
        if version == 2:
            row["spread"] = None if k == 1 else 1.0
            row["stable"] = None if k == 1 else entry.get("stable", True)
        rows.append(row)
    doc = {"format": "velkorin-result", "format_version": version,
           "context": {"program": "velkorin", "version": "0.1.0", "coprocessor": "80387", "coprocessor_type": 3,
                       "trials": int(opts["trials"]), "repeat": k, "clock": opts["clock"],
                       "cpu_model": "Stub CPU", "microcode": "0x42", "kernel": "6.1.0-stub",
                       "compiler": "GNU 12.2.0", "start_time": "2026-12-22T07:00:00Z"},
           "calibrations": [{"name": "base", "seconds": 0.01, "samples": [0.01] * k},
                            {"name": "hyperbolic", "seconds": 0.01, "samples": [0.01] * k}],
           "rows": rows}
    if version == 2:
        doc["context"].update({"estimate": "min", "unstable_limit": 1.1})
        if "shuffle" in opts:
            doc["context"]["shuffle_seed"] = int(opts["shuffle"])
        for cal in doc["calibrations"]:
            cal["samples"] = timed(cal["samples"])
    with open(opts["json"], "w") as f:
        json.dump(doc, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
