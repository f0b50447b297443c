"""The command-line habits of velkorin's Python tools, as the C++ ones have
them through getopt_long:

- unique prefixes of long options, `--opt value` and `--opt=value`;
- -h/--help on standard output, exit 0; --version prints "PROG X.Y.Z";
- a usage error is one line, "PROG: MESSAGE", then
  "Try 'PROG --help' for more information.", exit 2;
- a program stopped by Ctrl-C ends quietly by SIGINT itself, so that a
  shell loop around it stops too (run_main).
"""
import argparse
import os
import re
import signal
import sys

USAGE_STATUS = 2
HERE = os.path.dirname(os.path.abspath(__file__))


def version():
    """The project's version: the build's (configured beside this module),
    else the source tree's CMakeLists.txt."""
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        pass
    try:
        with open(os.path.join(HERE, "..", "..", "..", "CMakeLists.txt")) as f:
            m = re.search(r"project\(\s*velkorin\s+VERSION\s+([0-9.]+)", f.read())
        if m:
            return m.group(1)
    except OSError:
        pass
    return "unknown"


class ArgumentParser(argparse.ArgumentParser):
    """argparse with the family's usage errors and --version."""

    def __init__(self, prog, **kwargs):
        kwargs.setdefault("allow_abbrev", True)
        super().__init__(prog=prog, **kwargs)
        self.add_argument("--version", action="version", version=f"{prog} {version()}",
                          help="print the version and exit")

    def _parse_optional(self, arg_string):
        # `-` is standard input, and `-=LABEL` standard input with a label:
        # operands, not options.
        if arg_string == "-" or arg_string.startswith("-="):
            return None
        return super()._parse_optional(arg_string)

    def error(self, message):
        self.usage_error(message)

    def usage_error(self, message):
        sys.stderr.write(f"{self.prog}: {message}\nTry '{self.prog} --help' for more information.\n")
        sys.exit(USAGE_STATUS)


def end_by_signal(signum):
    """Ends the process by `signum` with its default action, as a program
    that cleaned up and then re-raised the signal: the shell sees 128 + n."""
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError):
            pass
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)
    # Not reached unless the signal is blocked; then end as the shell would
    # report it.
    os._exit(128 + signum)


def run_main(main, *args):
    """Runs main(*args) and exits with its status; Ctrl-C ends the program by
    SIGINT without a traceback. Python only turns SIGINT into
    KeyboardInterrupt where it was not ignored on entry, so a program
    started with SIGINT ignored (a background job) keeps ignoring it."""
    try:
        status = main(*args)
    except KeyboardInterrupt:
        end_by_signal(signal.SIGINT)
    sys.exit(status)
