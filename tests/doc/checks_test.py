#!/usr/bin/env python3
"""The document checks find what they are for, on small fixtures."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_accuracy_map  # noqa: E402
import check_build_dirs  # noqa: E402
import check_help_pages  # noqa: E402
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


class HelpPagesTest(unittest.TestCase):
    def test_underscored_flags_are_whole_names(self):
        page = ".SH OPTIONS\n.TP\n.BI \\-\\-benchmark_filter \" regex\"\nText.\n.SH EXIT STATUS\n"
        self.assertEqual(check_help_pages.page_options(page), {"--benchmark_filter"})

    def test_another_programs_options_are_not_its_own(self):
        text = ("usage: velkorin-chart [-o OUT.svg] REPORT\n  a result file of velkorin --json=FILE\n"
                "  a document of velkorin-compare --format=json --alpha 0.1\n  --changes=FILE  draw it\n")
        self.assertEqual(check_help_pages.help_options(text, "velkorin-chart"), {"-o", "--changes"})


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

    def test_documents_are_the_top_pages_doc_and_its_history(self):
        self.write("README.md", "")
        self.write("CONTRIBUTING.md", "")
        self.write("doc/pictures/README.md", "")
        os.makedirs(os.path.join(self.root, "doc", "history"))
        self.write("doc/history/old.md", "")
        self.assertEqual(check_links.documents(self.root),
                         ["README.md", "CONTRIBUTING.md", "doc/page.md", "doc/history/old.md"])


PRESETS = """{"version": 6, "configurePresets": [
  {"name": "ninja", "hidden": true, "generator": "Ninja", "binaryDir": "${sourceDir}/build-${presetName}"},
  {"name": "release", "inherits": ["ninja"]},
  {"name": "asan", "inherits": "ninja", "binaryDir": "${sourceDir}/build-sanitize"}
]}"""

QUICK_START = "# x\n\n    cmake -S . -B build && cmake --build build -j && ./build/bin/velkorin\n"


class BuildDirsTest(unittest.TestCase):
    def faults(self, page, readme=QUICK_START):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "doc"))
            for name, text in (("CMakePresets.json", PRESETS), ("README.md", readme), ("doc/page.md", page)):
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            return check_build_dirs.check(root)

    def test_cases(self):
        cases = [
            # the Quick start's directory, with its generator or another
            ("    cmake --build build --target x && cmake --install build --prefix p", []),
            ("    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release", []),
            ("    cmake -S . -B build -G Ninja", ["doc/page.md:1: build with the generator Ninja, "
                                              "but README.md:3 configures it with CMake's default generator"]),
            ("    cmake -S . -Bbuild -GNinja", ["build with the generator Ninja"]),
            ("    cmake -S . -B ./build/ -G 'Unix Makefiles'", ["build with the generator Unix Makefiles"]),
            ("Prose: `cmake -S . -B build\n-G Ninja` in a span over two lines.", ["doc/page.md:1: build with"]),
            ("Text.\n\n    cmake -S . \\\n        -B build \\\n        -G Ninja\n", ["doc/page.md:3: build with"]),
            ("    taskset -c 3 cmake -B build -G Ninja", ["build with the generator Ninja"]),
            ("    cmake --preset release   # or: cmake -S . -B build -G Ninja", ["build with the generator Ninja"]),
            ("```\nfor d in a b; do cmake -S . -B build -G Ninja; done\n```", ["build with the generator Ninja"]),
            # another directory, its generator said, and the same one twice
            ("    cmake -S . -B build-x -G Ninja && cmake --build build-x\n    cmake -B build-x -G Ninja", []),
            ("    cmake -S . -B build-x -G Ninja\n    cmake -S . -B build-x", ["build-x with CMake's default"]),
            ("    cmake -S old -B build-x -G Ninja\n    cmake -S . -B build-x -G Ninja",
             ["build-x from the source ., but doc/page.md:1 configures it from old"]),
            # the presets own their directories
            ("    cmake --preset release && cmake --build --preset release && cmake --build build-release", []),
            ("    cmake --preset=asan && cmake --build build-sanitize", []),
            ("    cmake -S . -B build-release -G Ninja", ["build-release is the directory of the preset release"]),
            ("    cmake -S . -B build-sanitize", ["`cmake --preset asan`"]),
            ("    cmake --preset relase", ["no configure preset named relase"]),
            ("    cmake --build --preset ninja", ["no configure preset named ninja"]),
            # a directory nothing configures, and what is not followed
            ("    cmake --build build-nowhere", ["nothing in the documents or the presets configures build-nowhere"]),
            ("    for b in one two; do cmake --build $b; done", []),
            ("    cmake -E make_directory x && cmake -P script.cmake", []),
            ("```cmake\nfind_package(kestral CONFIG REQUIRED)\n```\n\nSay `cmake` or 'cmake's' here.", []),
        ]
        for page, expected in cases:
            with self.subTest(page=page):
                faults = self.faults(page)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, part in zip(faults, expected):
                    self.assertIn(part, fault)

    def test_the_quick_start_clashes_with_a_page_whichever_comes_first(self):
        faults = self.faults(QUICK_START.replace("README", "page"), readme="    cmake -S . -B build -G Ninja\n")
        self.assertEqual(faults, ["doc/page.md:3: build with CMake's default generator, "
                                  "but README.md:1 configures it with the generator Ninja"])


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

    TABLE = """| # | function | path | region | max ulp | mean ulp | worst argument | max ulp (ext) | mean ulp (ext) | worst argument (ext) |
|---|---|---|---|---|---|---|---|---|---|
| 8 | SIN | 80387 | row | 0.500 | 0.250 | `0x1.4p+0` | 0.750 | 0.3 | `0x1.4p+0` |
| 8 | SIN | 80387 | large | 7.000 | 1.0 | `0x1.cp+1` | 9.000 | 1.0 | `0x1.cp+1` |
| 8 | sin | runtime | row | 99.000 | 0.250 | `0x1.4p+0` | - | - |  |
"""

    def region_errors(self, table):
        errors = []
        check_accuracy_map.check_regions(table, self.CSV, errors)
        return errors

    def test_one_figure_per_set_of_arguments(self):
        cases = [
            ("as made", lambda t: t, None),
            ("a region above its binade", lambda t: t.replace("| 7.000 | 1.0 |", "| 7.500 | 1.0 |"),
             "the table's max_ulp 7.500 at 0x1.cp+1 exceeds the map's 7.000"),
            ("an extended figure above", lambda t: t.replace("| 0.750 | 0.3 |", "| 0.800 | 0.3 |"),
             "max_ulp_ext 0.800"),
        ]
        for name, edit, want in cases:
            with self.subTest(name):
                errors = self.region_errors(edit(self.TABLE))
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
