#!/usr/bin/env python3
"""Every option that a program's --help names appears in its manual page's
OPTIONS, and every option that the page's OPTIONS name appears in --help.

    check_help_pages.py PAGE COMMAND... [-- PAGE COMMAND...]...

COMMAND is the program and any arguments before --help (an interpreter and
its script). Only option names are compared (`--repeat`, not `--repeat=K`;
a short option such as `-h` by itself). Every program is checked and every
gap named before the test fails.
"""
import re
import subprocess
import sys

# As check_options.OPTION, with the underscores of Google Benchmark's flags.
OPTION = re.compile(r"--[a-z][a-z0-9_-]*|(?<![\w-])-[a-zA-Z](?![\w-])")


def page_options(text):
    """The options that head the tagged paragraphs of the page's OPTIONS."""
    # As check_options.manual_options, with this pattern, so that
    # --benchmark_filter is one name.
    tags = []
    in_section = tagged = False
    for line in text.splitlines():
        if line.startswith(".SH"):
            in_section = line.split(None, 1)[1:] in (["OPTIONS"], ['"OPTIONS"'])
            tagged = False
        elif in_section and line.startswith(".TP"):
            tagged = True
        elif in_section and tagged and not line.startswith('.\\"'):
            tags.append(line)
            tagged = False
    found = set()
    for tag in tags:
        found.update(OPTION.findall(tag.replace("\\-", "-").replace("\\_", "_")))
    return found


PROGRAMS = ("velkorin", "velkorin-chart", "velkorin-compare", "kestral-probe", "kestral-accuracy", "kestral-bench")


def help_options(text, name):
    """The options that `name --help` names as its own: an option written
    after another program's name ("a result file of velkorin --json=FILE")
    is that program's."""
    for other in PROGRAMS:
        if other != name:
            text = re.sub(r"(?<![\w-])" + re.escape(other) + r"(?![\w-])\s+(--?[\w-]+=?\S*\s*)+", " ", text)
    return set(OPTION.findall(text))


def groups(args):
    group = []
    for a in args:
        if a == "--":
            if group:
                yield group
            group = []
        else:
            group.append(a)
    if group:
        yield group


def check(page, command):
    """The gaps between `page` and `command --help`, as lines to print."""
    name = command[-1].rsplit("/", 1)[-1]
    if name.endswith(".py"):
        name = name[:-3].replace("_", "-")
    with open(page, encoding="utf-8") as f:
        in_page = page_options(f.read())
    run = subprocess.run(command + ["--help"], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        return [f"{name} --help exited with {run.returncode}: {run.stderr.strip()}"]
    in_help = help_options(run.stdout, name)
    if not in_page or not in_help:
        return [f"{name}: no options found in {'its page' if not in_page else '--help'}: has its layout changed?"]
    gaps = []
    if in_help - in_page:
        gaps.append(f"{page}: OPTIONS lacks {', '.join(sorted(in_help - in_page))} (in {name} --help)")
    if in_page - in_help:
        gaps.append(f"{name} --help lacks {', '.join(sorted(in_page - in_help))} (in {page})")
    return gaps


def main(argv):
    pairs = list(groups(argv[1:]))
    if not pairs or any(len(p) < 2 for p in pairs):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for page, *command in pairs:
        gaps = check(page, command)
        for gap in gaps:
            print(gap)
        failed |= bool(gaps)
        if not gaps:
            print(f"{page}: the options of --help")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
