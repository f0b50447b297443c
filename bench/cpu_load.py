"""The load of every CPU while a run goes on, from /proc/stat.

A Monitor thread reads the kernel's per-CPU time counters every PERIOD
seconds and keeps them with the time since the run began, on the same
footing as the result file's sample starts (seconds from the start of the
run). The counters are in clock ticks (USER_HZ): busy is user, nice, system,
irq, softirq and steal; idle is idle and iowait; steal is what the
hypervisor gave to others while the CPU wanted to run.

The saved form, one JSON object:
  {"cpu": C or null, "tick": USER_HZ, "samples": [[t, {"0": [busy, idle, steal], ...}], ...]}
"""
import json
import os
import threading
import time

PERIOD = 0.1


def read_stat(path="/proc/stat"):
    """Per CPU (its number as text): [busy, idle, steal] ticks."""
    cpus = {}
    with open(path) as f:
        for line in f:
            if line.startswith("cpu") and line[3:4].isdigit():
                name, *fields = line.split()
                v = [int(x) for x in fields[:8]] + [0] * max(0, 8 - len(fields))
                user, nice, system, idle, iowait, irq, softirq, steal = v[:8]
                cpus[name[3:]] = [user + nice + system + irq + softirq + steal, idle + iowait, steal]
    return cpus


class Monitor(threading.Thread):
    """Samples /proc/stat from start() until stop(), with times from `origin`
    (a time.monotonic() reading: the moment the run began)."""

    def __init__(self, origin, cpu=None, period=PERIOD, read=read_stat):
        super().__init__(daemon=True)
        self.origin, self.cpu, self.period, self.read = origin, cpu, period, read
        self.samples = []
        self._done = threading.Event()

    def run(self):
        while True:
            self.samples.append([time.monotonic() - self.origin, self.read()])
            if self._done.wait(self.period):
                break
        self.samples.append([time.monotonic() - self.origin, self.read()])

    def stop(self):
        self._done.set()
        self.join()

    def save(self, path):
        with open(path, "w") as f:
            json.dump({"cpu": self.cpu, "tick": os.sysconf("SC_CLK_TCK"), "samples": self.samples}, f)


def load(path):
    with open(path) as f:
        doc = json.load(f)
    if not (isinstance(doc, dict) and isinstance(doc.get("samples"), list) and doc["samples"]
            and isinstance(doc.get("tick"), int)):
        raise ValueError("not a CPU load file")
    return doc


def busy_fraction(doc, cpu, t0, t1):
    """CPU `cpu`'s busy share between the last sample at or before t0 and the
    first at or after t1; None where the samples do not cover it or it ran no
    ticks."""
    times = [s[0] for s in doc["samples"]]
    before = [i for i, t in enumerate(times) if t <= t0]
    after = [i for i, t in enumerate(times) if t >= t1]
    if not before or not after:
        return None
    a, b = doc["samples"][before[-1]][1].get(cpu), doc["samples"][after[0]][1].get(cpu)
    if a is None or b is None:
        return None
    total = (b[0] - a[0]) + (b[1] - a[1])
    return (b[0] - a[0]) / total if total > 0 else None
