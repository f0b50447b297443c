#!/usr/bin/env python3
"""Runs one program against the table of output targets that every program
of the family must treat alike, and checks what became of each target.

    output_targets.py [options] -- PROGRAM ARG... ({out} in an ARG is the target)

The targets, each in a fresh scratch directory:
  new file, existing file (kept private, mode 0600), symlink to a file,
  dangling symlink, FIFO with a reader (which must receive the bytes),
  "-" (the standard output), a character device (only in a private mount
  namespace, on a tmpfs of its own), and the errors: a directory in the file's
  place, a missing parent directory, a read-only directory.

A good target ends with status 0, the bytes written (containing --contains,
and equal to the new file's with --same) and no file left beside it; a
symlink stays a link, a FIFO a FIFO, an existing file keeps its mode and is
replaced whole (a new inode). A bad one ends with --error-status, a message
naming the path and the system's reason, and the directory as it was.

The read-only directory is made by a read-only bind mount in a private mount
namespace when run as root (root writes into any directory whatever its
mode), by its mode otherwise; without a namespace that case is skipped, and
said so. No case touches the machine's /dev.
"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

TIMEOUT = 300


class Case:
    def __init__(self, name, target, prepare, error=None, check=None):
        self.name, self.target, self.prepare, self.error, self.check = name, target, prepare, error, check


def write(path, text, mode=None):
    with open(path, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


def entries(d):
    found = []
    for root, dirs, files in os.walk(d):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(root, name), d))
    return sorted(found)


def run(command, target, cwd, wrap=None):
    argv = [a.replace("{out}", target) for a in command]
    if wrap:
        argv = wrap + argv
    return subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=TIMEOUT)


def read_only_wrap(d):
    """The command prefix that runs a program with `d` read-only, or (None, reason)."""
    if os.geteuid() != 0:
        os.chmod(d, 0o555)
        return [], None
    unshare = shutil.which("unshare")
    if not unshare:
        return None, "no unshare(1) for a private mount namespace"
    script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && shift && exec "$@"'
    probe = subprocess.run([unshare, "--mount", "sh", "-c", script, d, "x", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return None, "no private mount namespace here: " + probe.stderr.decode(errors="replace").strip()
    return [unshare, "--mount", "sh", "-c", script, d, "x"], None


def device_wrap(d):
    """The command prefix that runs a program with a character device (the
    null device's numbers) at d/null, on a tmpfs mounted over `d` in a private
    mount namespace, and exits 99 if the node is no longer a device
    afterwards; or (None, reason). The machine's /dev is not touched."""
    unshare = shutil.which("unshare")
    if os.geteuid() != 0 or not unshare:
        return None, "needs root and unshare(1) for a private mount namespace"
    setup = 'mount -t tmpfs scratch "$0" && mknod "$0/null" c 1 3'
    probe = subprocess.run([unshare, "--mount", "sh", "-c", setup, d], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return None, "no private mount namespace here: " + probe.stderr.decode(errors="replace").strip()
    script = setup + ' && "$@"; s=$?; [ -c "$0/null" ] || exit 99; exit $s'
    return [unshare, "--mount", "sh", "-c", script, d], None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--error-status", type=int, required=True, help="the status of an output error")
    ap.add_argument("--contains", default="", help="text the bytes written must contain")
    ap.add_argument("--same", action="store_true", help="every good target gets the new file's bytes")
    ap.add_argument("--stdout-too", action="store_true",
                    help="the program prints on the standard output as well: '-' need only contain the bytes")
    ap.add_argument("--skip", action="append", default=[], metavar="CASE",
                    help="a case that does not apply to this output (e.g. '-' for a file that must be one)")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not any("{out}" in a for a in command):
        ap.error("no {out} in the command")

    failures = []
    reference = {}

    def fail(case, message):
        failures.append(f"{case}: {message}")

    def good_bytes(case, data):
        if args.contains.encode() not in data:
            fail(case, f"the bytes written do not contain {args.contains!r} ({len(data)} bytes)")
        if args.same and "bytes" in reference and data != reference["bytes"] and not (
                case == "-" and args.stdout_too and reference["bytes"] in data):
            fail(case, "the bytes differ from those of a new file")
        reference.setdefault("bytes", data)

    def new_file(d):
        return "out"

    def existing(d):
        write(os.path.join(d, "out"), "old\n", 0o600)
        return "out"

    def link_to_file(d):
        write(os.path.join(d, "real"), "old\n")
        os.symlink("real", os.path.join(d, "link"))
        return "link"

    def dangling(d):
        os.symlink("real", os.path.join(d, "link"))
        return "link"

    def directory(d):
        os.mkdir(os.path.join(d, "out"))
        return "out"

    def missing_parent(d):
        return os.path.join("missing", "out")

    def read_only(d):
        os.mkdir(os.path.join(d, "ro"))
        write(os.path.join(d, "ro", "out"), "old\n")
        return os.path.join("ro", "out")

    cases = [
        ("new file", new_file, None),
        ("existing file", existing, None),
        ("symlink to a file", link_to_file, None),
        ("dangling symlink", dangling, None),
        ("FIFO with a reader", None, None),
        ("-", None, None),
        ("character device", None, None),
        ("directory", directory, "Is a directory"),
        ("missing parent", missing_parent, "No such file or directory"),
        ("read-only directory", read_only, ("Permission denied", "Read-only file system")),
    ]

    def one(name, prepare, reason, d):
        wrap = None
        if name == "-":
            r = run(command, "-", d)
            if r.returncode != 0:
                fail(name, f"status {r.returncode}: {r.stderr.decode(errors='replace')}")
                return
            good_bytes(name, r.stdout)
            return
        if name == "character device":
            dev = os.path.join(d, "dev")
            os.mkdir(dev)
            wrap, why = device_wrap(dev)
            if wrap is None:
                print(f"SKIP {name}: {why}")
                return
            r = run(command, os.path.join(dev, "null"), d, wrap)
            if r.returncode == 99:
                fail(name, "the device was replaced")
            elif r.returncode != 0:
                fail(name, f"status {r.returncode}: {r.stderr.decode(errors='replace')}")
            return
        if name == "FIFO with a reader":
            fifo = os.path.join(d, "fifo")
            os.mkfifo(fifo)
            got = {}

            def reader():
                with open(fifo, "rb") as f:
                    got["bytes"] = f.read()

            t = threading.Thread(target=reader, daemon=True)
            t.start()
            r = run(command, fifo, d)
            if t.is_alive() and stat.S_ISFIFO(os.lstat(fifo).st_mode):
                # Open the FIFO's other end so that the reader does not wait forever.
                try:
                    os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
                except OSError:
                    pass
            t.join(30)
            if r.returncode != 0:
                fail(name, f"status {r.returncode}: {r.stderr.decode(errors='replace')}")
            elif t.is_alive():
                fail(name, "the reader never saw the end of the data")
            else:
                good_bytes(name, got.get("bytes", b""))
            if not stat.S_ISFIFO(os.lstat(fifo).st_mode):
                fail(name, "the FIFO was replaced")
            return
        target = prepare(d)
        before = entries(d)
        old_inode = os.lstat(os.path.join(d, target)).st_ino if os.path.lexists(os.path.join(d, target)) else None
        if name == "read-only directory":
            wrap, why = read_only_wrap(os.path.join(d, "ro"))
            if wrap is None:
                print(f"SKIP {name}: {why}")
                return
        try:
            r = run(command, target, d, wrap or None)
        finally:
            if name == "read-only directory" and os.geteuid() != 0:
                os.chmod(os.path.join(d, "ro"), 0o755)
        err = r.stderr.decode(errors="replace")
        if reason is not None:
            reasons = reason if isinstance(reason, tuple) else (reason,)
            if r.returncode != args.error_status:
                fail(name, f"status {r.returncode}, not {args.error_status}: {err}")
            if target not in err or not any(x in err for x in reasons):
                fail(name, f"the message names neither {target!r} nor {' or '.join(reasons)}: {err!r}")
            if entries(d) != before:
                fail(name, f"the directory changed: {before} became {entries(d)}")
            if name == "read-only directory" and open(os.path.join(d, target)).read() != "old\n":
                fail(name, "the old file was changed")
            return
        if r.returncode != 0:
            fail(name, f"status {r.returncode}: {err}")
            return
        left = [e for e in entries(d) if ".tmp" in e]
        if left:
            fail(name, f"left beside the file: {left}")
        if name in ("symlink to a file", "dangling symlink"):
            link = os.path.join(d, "link")
            if not os.path.islink(link) or os.readlink(link) != "real":
                fail(name, "the link was replaced")
                return
            good_bytes(name, open(os.path.join(d, "real"), "rb").read())
            return
        path = os.path.join(d, target)
        st = os.lstat(path)
        if not stat.S_ISREG(st.st_mode):
            fail(name, "not a regular file")
            return
        if name == "existing file":
            if stat.S_IMODE(st.st_mode) != 0o600:
                fail(name, f"mode {stat.S_IMODE(st.st_mode):o}, not the old file's 600")
            if st.st_ino == old_inode:
                fail(name, "written in place, not whole")
        good_bytes(name, open(path, "rb").read())

    for name, prepare, reason in cases:
        if name in args.skip:
            print(f"SKIP {name}: does not apply")
            continue
        with tempfile.TemporaryDirectory(prefix="outfile-") as top:
            d = os.path.join(top, "t")
            os.mkdir(d)
            one(name, prepare, reason, d)
        print(f"ok   {name}" if not any(f.startswith(name + ":") for f in failures) else f"FAIL {name}")

    for f in failures:
        print("FAIL " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
