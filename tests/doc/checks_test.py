#!/usr/bin/env python3
"""The document checks find what they are for, on small fixtures."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_accuracy_map  # noqa: E402
import check_links  # noqa: E402
import check_options  # noqa: E402

README = """# x

## Command line

| Option | What it does |
|---|---|
| `--coprocessor=none\\|8087` | detect |
| `--repeat=K` | repeat |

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
.SH FILES
.TP
.B \-\-not\-here
"""


class OptionsTest(unittest.TestCase):
    def test_readme_table_of_its_section_only(self):
        self.assertEqual(check_options.readme_options(README), {"--coprocessor", "--repeat"})

    def test_manual_tags_of_options_only(self):
        self.assertEqual(check_options.manual_options(MANUAL), {"--coprocessor", "--clock"})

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


class AccuracyMapTest(unittest.TestCase):
    """A two-key map (both signs' zero and binade 0 of one function) and a page
    about it; each fault the check is for, in one edited copy."""

    CSV = {("SIN", "80387"): {
        ("+", "zero"): {"count": "1", "max_ulp": "0", "max_ulp_ext": "0", "nonfinite": "0", "worst_argument": "-"},
        ("+", "0"): {"count": "10", "max_ulp": "0.5", "max_ulp_ext": "0.75", "nonfinite": "0",
                     "worst_argument": "0x1.8p+0", "binade": "0"},
        ("+", "1"): {"count": "10", "max_ulp": "7", "max_ulp_ext": "9", "nonfinite": "0",
                     "worst_argument": "0x1.8p+1", "binade": "1"},
    }}
    PAGE = """<!-- map: domain x -->

### SIN

| path | sign | binades | arguments | max ulp | max ulp (ext) | non-finite | worst argument | what it gives |
|---|---|---|---|---|---|---|---|---|
| 80387 | + | zero, 0 | 11 | 0.500 | 0.750 | 0 | `0x1.8p+0` | accurate |
| 80387 | + | 1 | 10 | 7.000 | 9.000 | 0 | `0x1.8p+1` | larger errors |

<!-- end of map -->
"""

    def errors(self, page):
        errors = []
        check_accuracy_map.check(page, {"domain": self.CSV}, errors)
        return errors

    def test_faults(self):
        cases = [
            ("as made", lambda p: p, None),
            ("a stale figure", lambda p: p.replace("| 7.000 |", "| 6.000 |"), "max ulp is 6.000"),
            ("a stale count", lambda p: p.replace("| 11 |", "| 12 |"), "arguments is 12"),
            ("another worst argument", lambda p: p.replace("`0x1.8p+1`", "`0x1p+1`"), "worst argument"),
            ("accurate where it is not", lambda p: p.replace("larger errors", "accurate"), "called accurate"),
            ("a key left out", lambda p: p.replace("| zero, 0 | 11 |", "| 0 | 10 |"), "not on the page"),
            ("a key twice", lambda p: p.replace("| 1 | 10 |", "| 0 to 1 | 20 |"), "covered twice"),
            ("a key not in the map", lambda p: p.replace("| 1 | 10 |", "| 1 to 2 | 10 |"), "not in the CSV"),
        ]
        for name, edit, want in cases:
            with self.subTest(name):
                errors = self.errors(edit(self.PAGE))
                if want is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(want in e for e in errors), errors)

    def test_labels(self):
        self.assertEqual(check_accuracy_map.keys_of_label("zero, -2 to 0"), ["zero", "-2", "-1", "0"])
        self.assertEqual(check_accuracy_map.keys_of_label("1023, inf, nan"), ["1023", "inf", "nan"])
        self.assertRaises(ValueError, check_accuracy_map.keys_of_label, "1 - 3")

    def test_format_of_figures(self):
        for v, want in [(0.0, "0.000"), (0.5004, "0.500"), (99.9999, "100.000"), (123456.0, "1.23e+05"),
                        (float("inf"), "inf")]:
            self.assertEqual(check_accuracy_map.format_ulps(v), want)


if __name__ == "__main__":
    unittest.main()
