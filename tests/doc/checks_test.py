#!/usr/bin/env python3
"""The document checks find what they are for, on small fixtures."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402
import check_options  # noqa: E402

README = """# x

## Command line

| Option | What it does |
|---|---|
| `--coprocessor=none\\|8087` | detect |
| `--repeat=K` | repeat |
| `-h`, `--help` | help |

    velkorin --trials=5   # an example, not the table

## Next

| `--not-an-option` | a table of another section |
"""

MANUAL = r""".SH SYNOPSIS
.B velkorin
.RB [ \-\-ignored ]
.SH OPTIONS
.TP
.BI \-\-coprocessor= type
Text that mentions
.B \-\-repeat
in passing.
.TP
.BR \-\-clock=wall | cpu
The clock.
.TP
.BR \-h ", " \-\-help
The usage, not the x87 or the -INF of a row.
.SH FILES
.TP
.B \-\-not\-here
"""


class OptionsTest(unittest.TestCase):
    def test_readme_table_of_its_section_only(self):
        self.assertEqual(check_options.readme_options(README), {"--coprocessor", "--repeat", "-h", "--help"})

    def test_manual_tags_of_options_only(self):
        self.assertEqual(check_options.manual_options(MANUAL), {"--coprocessor", "--clock", "-h", "--help"})

    def test_help_names_short_and_long_options(self):
        text = "usage: velkorin [--repeat=K]\n       velkorin -h | --help\n  -h, --help  x87, 80287, -INF\n"
        self.assertEqual(check_options.help_options(text), {"--repeat", "-h", "--help"})

    def test_missing_names_the_source_and_the_option(self):
        cases = [
            ({"a": {"--x", "--y"}, "b": {"--x", "--y"}}, {}),
            ({"a": {"--x", "--y"}, "b": {"--x"}}, {"b": ["--y"]}),
            ({"a": {"--x"}, "b": {"--y"}, "c": {"--x", "--y"}}, {"a": ["--y"], "b": ["--x"]}),
        ]
        for sources, expected in cases:
            with self.subTest(sources=sources):
                self.assertEqual(check_options.missing(sources), expected)


class LinksTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "doc", "pictures"))
        self.write("doc/page.md", "# A page\n\n## Two words: `code`\n\n## Two words: `code`\n")
        self.write("doc/pictures/a.svg", "<svg/>")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def faults(self, readme):
        self.write("README.md", readme)
        return check_links.check_document(self.root, "README.md")

    def test_cases(self):
        cases = [
            ("[p](doc/page.md) ![i](doc/pictures/a.svg) [d](doc/pictures/)", []),
            ("[p](doc/page.md#two-words-code) [q](doc/page.md#two-words-code-1)", []),
            ("[self](#top)\n\n# Top\n", []),
            ("[web](https://example.org/x) [mail](mailto:a@b)", []),
            ("[gone](doc/nothing.md)", ["doc/nothing.md: no such file"]),
            ("![gone](doc/pictures/b.svg)", ["doc/pictures/b.svg: no such file"]),
            ("[a](doc/page.md#no-such-heading)", ["no heading with the anchor #no-such-heading"]),
            ("[out](../elsewhere.md)", ["leads out of the tree"]),
            ("[abs](/etc/passwd)", ["absolute link"]),
            ("[ref]: doc/missing.md", ["doc/missing.md: no such file"]),
            ("`[not a link](doc/nothing.md)`", []),
            ("```\n[not a link](doc/nothing.md)\n```", []),
            ("    cd /tmp/old && make", ["a path of one machine (/tmp/old"]),
            ("built in /work/main/build", ["a path of one machine (/work/main/build)"]),
            ("`/root/x` and ~/home/x", ["a path of one machine (/root/x`)"]),
            ("install into /opt/velkorin or ../velkorin-old; read /proc/stat", []),
        ]
        for readme, expected in cases:
            with self.subTest(readme=readme):
                faults = self.faults(readme)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, part in zip(faults, expected):
                    self.assertIn(part, fault)

    def test_documents_are_the_top_pages_and_doc(self):
        self.write("README.md", "")
        self.write("CONTRIBUTING.md", "")
        self.write("doc/pictures/README.md", "")
        self.assertEqual(check_links.documents(self.root), ["README.md", "CONTRIBUTING.md", "doc/page.md"])


if __name__ == "__main__":
    unittest.main()
