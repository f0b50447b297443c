#!/usr/bin/env python3
"""The README's option table, the manual page and `velkorin --help` name the
same options.

    check_options.py README.md doc/velkorin.1 path/to/velkorin

Only the option names are compared (`--repeat`, not `--repeat=K`; a short
option such as `-h` by itself), so that a new option needs one line in each
of the three and nothing here. Fails naming
every option that one of them lacks.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*|(?<![\w-])-[a-zA-Z](?![\w-])")


def table_cells(line):
    """The cells of a Markdown table row; `\\|` is a pipe inside a cell."""
    cells = re.split(r"(?<!\\)\|", line.strip())
    return [c.strip() for c in cells[1:-1]]


def readme_options(text):
    """Options in the first column of the table under the "Command line" heading."""
    options = set()
    in_section = False
    for line in text.splitlines():
        if line.startswith("#"):
            in_section = re.match(r"#+\s+Command line\s*$", line) is not None
            continue
        if in_section and line.lstrip().startswith("|"):
            cells = table_cells(line)
            if cells:
                options.update(OPTION.findall(cells[0]))
    return options


def manual_options(text):
    """Options that head a tagged paragraph (.TP) of the OPTIONS section."""
    options = set()
    in_section = False
    tagged = False
    for line in text.splitlines():
        if line.startswith(".SH"):
            in_section = line.split(None, 1)[1:] in (["OPTIONS"], ['"OPTIONS"'])
            tagged = False
            continue
        if not in_section:
            continue
        if line.startswith(".TP"):
            tagged = True
            continue
        if tagged and not line.startswith(".\\\""):
            options.update(OPTION.findall(line.replace("\\-", "-")))
            tagged = False
    return options


def help_options(text):
    """Every option that the usage text names."""
    return set(OPTION.findall(text))


def missing(sources):
    """For each source, the options the others name and it lacks."""
    every = set().union(*sources.values())
    return {name: sorted(every - found) for name, found in sources.items() if every - found}


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    readme, manual, program = argv[1:]
    with open(readme, encoding="utf-8") as f:
        from_readme = readme_options(f.read())
    with open(manual, encoding="utf-8") as f:
        from_manual = manual_options(f.read())
    run = subprocess.run([program, "--help"], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(f"{program} --help exited with {run.returncode}: {run.stderr.strip()}")
        return 1
    sources = {
        "the README's option table": from_readme,
        "the manual page's OPTIONS": from_manual,
        "velkorin --help": help_options(run.stdout),
    }
    for name, found in sources.items():
        if not found:
            print(f"no options found in {name}: has its layout changed?")
            return 1
    gaps = missing(sources)
    for name, options in gaps.items():
        print(f"{name} lacks {', '.join(options)}")
    if gaps:
        return 1
    print(f"options named alike: {', '.join(sorted(from_readme))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
