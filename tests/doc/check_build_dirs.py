#!/usr/bin/env python3
"""The documents' cmake commands keep to build directories that do not clash.

    check_build_dirs.py SOURCE_DIR

Reads every cmake command in the documents that check_links.py reads (code
blocks, code spans and the commands after a `#` in them, `\\` continuations
joined) and the configure presets of SOURCE_DIR/CMakePresets.json, taking
each command as run from the top of the checkout. Fails when

- two commands configure one build directory with different generators
  (CMake refuses the second: "Does not match the generator used
  previously"), a generator not named being CMake's default, or from
  different source trees;
- a command configures a preset's directory by hand instead of with
  `cmake --preset NAME`;
- a command names a preset that CMakePresets.json does not define, or builds
  or installs a directory that no command and no preset configures.

A directory written with a shell variable (`$b`) is not followed.
"""
import json
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402

DEFAULT = None  # the generator of a configure that names none
SEPARATORS = {";", "&", "&&", "|", "||", "(", ")", "#"}


def describe(generator):
    return "CMake's default generator" if generator is DEFAULT else f"the generator {generator}"


class Presets:
    """The configure presets: name -> (binary directory, generator)."""

    def __init__(self, text):
        data = json.loads(text) if text else {}
        self.raw = {p["name"]: p for p in data.get("configurePresets", [])}
        self.table = {}
        for name, preset in self.raw.items():
            if not preset.get("hidden"):
                directory = self._field(name, "binaryDir")
                if directory is not None:
                    directory = directory.replace("${presetName}", name)
                    directory = directory.replace("${sourceDir}/", "").replace("${sourceDir}", ".")
                    directory = os.path.normpath(directory)
                self.table[name] = (directory, self._field(name, "generator"))

    def _field(self, name, field):
        """A preset's field, its own or from the first parent that has it."""
        preset = self.raw.get(name, {})
        if field in preset:
            return preset[field]
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            value = self._field(parent, field)
            if value is not None:
                return value
        return None

    def owner(self, directory):
        for name, (binary, _) in self.table.items():
            if binary == directory:
                return name
        return None


def code_texts(text):
    """(line number, text) of every code line and code span of a Markdown page."""
    lines = text.splitlines()
    prose = dict(check_links.prose_lines(text))
    paragraph, start = [], None
    for number, line in enumerate(lines, 1):
        if number not in prose:
            yield number, line
            continue
        if line.strip():
            if not paragraph:
                start = number
            paragraph.append(line)
            continue
        yield from spans(start, paragraph)
        paragraph = []
    yield from spans(start, paragraph)


def spans(start, paragraph):
    """The code spans of a paragraph, which may run over a line's end."""
    text = "\n".join(paragraph)
    for m in check_links.CODE_SPAN.finditer(text.replace("\n", " ")):
        yield start + text.count("\n", 0, m.start()), m.group(0).strip("`")


def commands(text):
    """(line number, text) of each command: continuation lines joined."""
    pending, first = "", None
    for number, line in code_texts(text):
        if pending and number != first + pending.count("\n"):
            yield first, pending.replace("\n", " ")
            pending = ""
        if not pending:
            first = number
        if line.rstrip().endswith("\\"):
            pending += line.rstrip()[:-1] + "\n"
            continue
        yield first, (pending + line).replace("\n", " ")
        pending = ""
    if pending:
        yield first, pending.replace("\n", " ")


def words(command):
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.commenters = ""
    lexer.whitespace_split = True
    try:
        return list(lexer)
    except ValueError:  # an unbalanced quote: prose that looks like code
        return command.split()


def cmake_calls(command):
    """The argument lists of the cmake calls in one command line."""
    segment = []
    for word in words(command) + [";"]:
        if word in SEPARATORS:
            names = [os.path.basename(w) for w in segment]
            if "cmake" in names:
                yield segment[names.index("cmake") + 1:]
            segment = []
        else:
            segment.append(word)


def option(args, i, short):
    """The value of -S/-B/-G at args[i], attached or following, and the next index."""
    if args[i] == short:
        return (args[i + 1] if i + 1 < len(args) else ""), i + 2
    return args[i][len(short):], i + 1


def parse(args):
    """One cmake call: ("configure", directory, generator, source, preset),
    ("use", directory, preset) or None for anything else (-E, -P, a path)."""
    if not args:
        return None
    if args[0] in ("--build", "--install"):
        if len(args) > 2 and args[1] == "--preset":
            return ("use", None, args[2])
        if len(args) > 1 and args[1].startswith("--preset="):
            return ("use", None, args[1].split("=", 1)[1])
        return ("use", args[1], None) if len(args) > 1 else None
    directory = generator = preset = None
    source = "."
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--preset":
            preset, i = (args[i + 1] if i + 1 < len(args) else ""), i + 2
        elif a.startswith("--preset="):
            preset, i = a.split("=", 1)[1], i + 1
        elif a.startswith("-B"):
            directory, i = option(args, i, "-B")
        elif a.startswith("-S"):
            source, i = option(args, i, "-S")
        elif a.startswith("-G"):
            generator, i = option(args, i, "-G")
        elif a in ("-E", "-P", "--workflow", "--help", "--version"):
            return None
        else:
            i += 1
    if preset is None and directory is None:
        return None
    return ("configure", directory, generator, source, preset)


def clean(directory):
    return None if directory is None or "$" in directory else os.path.normpath(directory)


def check(root):
    """The faults, as messages."""
    presets_path = os.path.join(root, "CMakePresets.json")
    presets = Presets(check_links.read(presets_path) if os.path.isfile(presets_path) else "")
    faults = []
    configured = {}  # directory -> (generator, source, where)
    uses = []
    for name in check_links.documents(root):
        for number, command in commands(check_links.read(os.path.join(root, name))):
            where = f"{name}:{number}"
            for args in cmake_calls(command):
                call = parse(args)
                if call is None:
                    continue
                if call[0] == "use":
                    _, directory, preset = call
                    if preset is not None:
                        if preset not in presets.table:
                            faults.append(f"{where}: no configure preset named {preset}")
                    elif clean(directory):
                        uses.append((clean(directory), where))
                    continue
                _, directory, generator, source, preset = call
                if preset is not None:
                    if preset not in presets.table:
                        faults.append(f"{where}: no configure preset named {preset}")
                        continue
                    directory, generator = presets.table[preset]
                    if directory is None:
                        continue
                else:
                    directory = clean(directory)
                    if directory is None:
                        continue
                    owner = presets.owner(directory)
                    if owner:
                        faults.append(f"{where}: {directory} is the directory of the preset {owner}: "
                                      f"configure it with `cmake --preset {owner}`")
                        continue
                source = os.path.normpath(source)
                if directory not in configured:
                    configured[directory] = (generator, source, where)
                    continue
                first_generator, first_source, first_where = configured[directory]
                if generator != first_generator:
                    faults.append(f"{where}: {directory} with {describe(generator)}, but {first_where} "
                                  f"configures it with {describe(first_generator)}")
                elif source != first_source:
                    faults.append(f"{where}: {directory} from the source {source}, but {first_where} "
                                  f"configures it from {first_source}")
    for directory, where in uses:
        if directory not in configured and presets.owner(directory) is None:
            faults.append(f"{where}: nothing in the documents or the presets configures {directory}")
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("build directories: no clash")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
