#!/usr/bin/env python3
"""Every relative link and image in the project's documents resolves, and no
document carries a path of one particular machine.

    check_links.py SOURCE_DIR

Checks README.md, CONTRIBUTING.md, doc/*.md and doc/history/*.md under
SOURCE_DIR (the other directories under doc/ hold data): a relative
link must name a file or directory inside the tree; its #anchor, on a
Markdown page, must be one of that page's headings. Links with a scheme
(https:, mailto:) are not followed. Code blocks and code spans hold commands,
not links, but they are searched for machine paths all the same.
"""
import os
import re
import sys
import unicodedata

DOCUMENTS = ["README.md", "CONTRIBUTING.md"]

# Directories that exist on one machine only: a temporary directory, a home,
# a workspace. A document says paths relative to the checkout, or to a
# worktree beside it (../name).
MACHINE_PATH = re.compile(r"(?<![\w.~-])/(?:tmp|work|root|home|Users|mnt|scratch)/")

INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEF = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def documents(root):
    found = [d for d in DOCUMENTS if os.path.isfile(os.path.join(root, d))]
    for directory in ("doc", "doc/history"):
        path = os.path.join(root, directory)
        if os.path.isdir(path):
            found += sorted(f"{directory}/{n}" for n in os.listdir(path) if n.endswith(".md"))
    return found


def prose_lines(text):
    """(line number, line) outside fenced and indented code blocks."""
    fence = None
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.lstrip()
        marker = re.match(r"(`{3,}|~{3,})", stripped)
        if fence:
            if marker and stripped.startswith(fence):
                fence = None
            continue
        if marker:
            fence = marker.group(1)
            continue
        blank = not stripped
        if line.startswith(("    ", "\t")) and (previous_blank or in_indented):
            in_indented = True
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, line


def slug(heading):
    """The anchor that a Markdown renderer gives a heading, GitHub's way."""
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    kept = []
    for ch in text:
        if ch in " -_" or unicodedata.category(ch)[0] in "LN":
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


def anchors(text):
    """The anchors of a page's headings, with -1, -2 for repeated ones."""
    seen = {}
    result = set()
    for _, line in prose_lines(text):
        m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        base = slug(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result


def links(text):
    """(line number, target) of every link and image in the prose."""
    for number, line in prose_lines(text):
        bare = CODE_SPAN.sub("", line)
        for m in INLINE_LINK.finditer(bare):
            yield number, m.group(1)
        m = REFERENCE_DEF.match(bare)
        if m:
            yield number, m.group(1)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_document(root, name):
    """The faults of one document, as messages."""
    path = os.path.join(root, name)
    text = read(path)
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        for m in MACHINE_PATH.finditer(line):
            faults.append(f"{name}:{number}: a path of one machine ({line[m.start():].split()[0]})")
    real_root = os.path.realpath(root)
    for number, target in links(text):
        if not target or SCHEME.match(target):
            continue
        file_part, _, anchor = target.partition("#")
        if file_part.startswith("/"):
            faults.append(f"{name}:{number}: absolute link {target}")
            continue
        resolved = os.path.realpath(os.path.join(os.path.dirname(path), file_part)) if file_part else os.path.realpath(path)
        if os.path.commonpath([real_root, resolved]) != real_root:
            faults.append(f"{name}:{number}: {target} leads out of the tree")
            continue
        if not os.path.exists(resolved):
            faults.append(f"{name}:{number}: {target}: no such file")
            continue
        if anchor and resolved.endswith(".md") and os.path.isfile(resolved):
            if anchor not in anchors(read(resolved)):
                faults.append(f"{name}:{number}: {target}: no heading with the anchor #{anchor}")
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    names = documents(root)
    faults = [f for name in names for f in check_document(root, name)]
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"links and paths: {len(names)} documents clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
