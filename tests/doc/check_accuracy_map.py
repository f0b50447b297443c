#!/usr/bin/env python3
"""The accuracy page's map sections say what the committed CSVs say.

    check_accuracy_map.py PAGE DOMAIN_CSV FLOAT_CSV [TOOL]

PAGE (doc/accuracy.md) holds the sections that kestral-accuracy prints for a
map: after a line "<!-- map: MODE ... -->", per function a heading and a table
whose lines each cover a run of keys of one sign (zero, binades, infinity,
NaN) with their figures. Every line is recomputed from the CSV of its mode
(domain: DOMAIN_CSV, exhaustive=float: FLOAT_CSV): the arguments scored, the
largest errors, the non-finite count and the worst argument must be the
CSV's, a line that says "accurate" must hold for every key it covers, and a
function's lines must cover every key of the CSV once. Both CSVs must have
the map's exact columns, and the domain CSV every key of every series. One figure
per set of arguments: where a line of the page's results table (a
one-argument function, a path, a region) has its worst argument in a binade
of the map, the map's figure for that binade is at least the line's, for
the double and for the extended error. With TOOL, the page's table of
specified points must be the one `TOOL --points` prints.
"""
import csv
import re
import subprocess
import sys

HEADER = ["function", "path", "sign", "binade", "count", "max_ulp", "max_ulp_ext", "nonfinite", "worst_argument"]
EXTRA = ["max_kind", "allowance_ulp", "allowance_ulp_ext"]
MIN_BINADE, MAX_BINADE = -1074, 1023
# Keys of one sign in order of magnitude, as the tool walks them.
INNER = ["zero"] + [str(e) for e in range(MIN_BINADE, MAX_BINADE + 1)] + ["inf", "nan"]
ACCURATE_ULPS = 1.0


def format_ulps(v):
    """kestral-accuracy's FormatUlps."""
    if v == float("inf"):
        return "inf"
    if v != v:
        return "nan"
    return "%.3f" % v if v < 100 else "%.3g" % v


def read_csv(path, errors):
    rows = {}
    with open(path, newline="") as f:
        reader = csv.reader(f)
        header = next(reader, None)
        if header != HEADER + EXTRA:
            errors.append("%s: columns %s, want %s" % (path, header, HEADER + EXTRA))
            return rows
        for line in reader:
            rec = dict(zip(HEADER, line))
            rows.setdefault((rec["function"], rec["path"]), {})[(rec["sign"], rec["binade"])] = rec
    return rows


def keys_of_label(label):
    """'zero, -1074 to 0' -> ['zero', '-1074', ..., '0']."""
    out = []
    for part in label.split(", "):
        m = re.fullmatch(r"(-?\d+) to (-?\d+)", part)
        if m:
            out += [str(e) for e in range(int(m.group(1)), int(m.group(2)) + 1)]
        elif re.fullmatch(r"-?\d+|zero|inf|nan", part):
            out.append(part)
        else:
            raise ValueError("bad binades '%s'" % label)
    return out


def sections(page):
    """(mode, function, table line) for every map table line of the page."""
    mode = function = None
    for n, line in enumerate(page.splitlines(), 1):
        m = re.match(r"<!-- map: (\S+)", line)
        if m:
            mode, function = m.group(1), None
            continue
        if line.startswith("<!-- end of map"):
            mode = None
            continue
        if not mode:
            continue
        m = re.match(r"#+ (.+)$", line)
        if m:
            function = m.group(1).strip()
            continue
        if function and line.startswith("| ") and not line.startswith("| path") and not line.startswith("|---"):
            yield n, mode, function, line


def check_line(n, function, line, series, errors):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) != 9:
        errors.append("line %d: %d cells, want 9" % (n, len(cells)))
        return []
    path, sign, label, count, max_ulp, max_ext, nonfinite, worst, gives = cells
    rows = series.get((function, path))
    if rows is None:
        errors.append("line %d: %s on %s is not in the CSV" % (n, function, path))
        return []
    try:
        keys = keys_of_label(label)
    except ValueError as e:
        errors.append("line %d: %s" % (n, e))
        return []
    recs = []
    for k in keys:
        rec = rows.get((sign, k))
        if rec is None:
            errors.append("line %d: %s %s %s binade %s is not in the CSV" % (n, function, path, sign, k))
            return []
        recs.append(rec)
    want_count = sum(int(r["count"]) for r in recs)
    top = max(float(r["max_ulp"]) for r in recs)
    first = next(r for r in recs if float(r["max_ulp"]) == top)
    ext = [r["max_ulp_ext"] for r in recs]
    want_ext = "-" if ext[0] == "-" else format_ulps(max(float(v) for v in ext))
    want_worst = "-" if top <= 0 else "`%s`" % first["worst_argument"]
    want = [str(want_count), format_ulps(top), want_ext, str(sum(int(r["nonfinite"]) for r in recs)), want_worst]
    got = [count, max_ulp, max_ext, nonfinite, worst]
    names = ["arguments", "max ulp", "max ulp (ext)", "non-finite", "worst argument"]
    for name, g, w in zip(names, got, want):
        if g != w:
            errors.append("line %d: %s %s %s %s: %s is %s on the page, %s in the CSV" %
                          (n, function, path, sign, label, name, g, w))
    if gives == "accurate":
        for r in recs:
            if float(r["max_ulp"]) > ACCURATE_ULPS or int(r["nonfinite"]):
                errors.append("line %d: %s %s %s binade %s is called accurate but has %s ulp, %s non-finite" %
                              (n, function, path, sign, r["binade"], r["max_ulp"], r["nonfinite"]))
    return [(path, sign, k) for k in keys]


def check(page_text, csvs, errors):
    """csvs: mode -> {(function, path): {(sign, binade): record}}."""
    covered = {}
    for n, mode, function, line in sections(page_text):
        if mode not in csvs:
            errors.append("line %d: no CSV for the map mode %s" % (n, mode))
            continue
        for path, sign, k in check_line(n, function, line, csvs[mode], errors):
            key = (mode, function, path)
            seen = covered.setdefault(key, set())
            if (sign, k) in seen:
                errors.append("line %d: %s %s %s binade %s covered twice" % (n, function, path, sign, k))
            seen.add((sign, k))
    for mode, series in csvs.items():
        for (function, path), rows in series.items():
            if path in ("reference", "runtime"):
                continue  # the page's tables are the library's
            missing = set(rows) - covered.get((mode, function, path), set())
            if missing:
                errors.append("%s map: %s on %s: %d keys of the CSV not on the page (%s ...)" %
                              (mode, function, path, len(missing), sorted(missing)[0]))


def check_complete(series, path, errors):
    for (function, p), rows in series.items():
        for sign in "+-":
            missing = [k for k in INNER if (sign, k) not in rows]
            if missing:
                errors.append("%s: %s on %s lacks %d keys of sign %s (%s ...)" % (path, function, p, len(missing), sign,
                                                                                   missing[0]))


def figure(text):
    """A figure of the page's tables: '2.62e+05', '0.500', 'inf (201617 non-finite)', '-'."""
    text = text.split(" ")[0]
    return None if text in ("-", "") else float(text)


def key_of(x):
    """(sign, binade) of a double."""
    import math
    sign = "-" if math.copysign(1, x) < 0 else "+"
    if x == 0:
        return sign, "zero"
    if math.isinf(x):
        return sign, "inf"
    if x != x:
        return sign, "nan"
    return sign, str(math.frexp(abs(x))[1] - 1)


def results_lines(page_text):
    """(line number, cells) of the page's results table: # function path region max mean worst ext mean worst."""
    for n, line in enumerate(page_text.splitlines(), 1):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 10 and cells[0].isdigit() and cells[2] in ("both", "80387", "80287"):
            yield n, cells


def check_regions(page_text, series, errors):
    """Every results-table line's figure is at most the map's for its worst argument's binade."""
    for n, cells in results_lines(page_text):
        function, path, region = cells[1], cells[2], cells[3]
        paths = ["both", "80387", "80287"] if path == "both" else [path, "both"]
        mine = [(p, series[(function, p)]) for p in paths if (function, p) in series]
        if not mine:
            continue  # not a one-argument function of the map
        for figure_cell, worst_cell, column in ((4, 6, "max_ulp"), (7, 9, "max_ulp_ext")):
            want = figure(cells[figure_cell])
            m = re.fullmatch(r"`(-?0x[0-9a-fA-F.p+-]+|-?inf)`", cells[worst_cell])
            if want is None or not m:
                continue
            key = key_of(float.fromhex(m.group(1)) if "x" in m.group(1) else float(m.group(1)))
            for p, rows in mine:
                rec = rows.get(key)
                if rec is None or rec[column] == "-":
                    continue
                got = float(format_ulps(float(rec[column])))
                if got < want:
                    errors.append("line %d: %s %s %s: the table's %s %s at %s exceeds the map's %s for %s on %s, "
                                  "sign %s binade %s" % (n, function, path, region, column, cells[figure_cell],
                                                         m.group(1), format_ulps(float(rec[column])), function, p,
                                                         key[0], key[1]))


def check_points(page_text, tool, errors):
    out = subprocess.run([tool, "--points"], check=True, capture_output=True, text=True).stdout
    want = [l for l in out.splitlines() if l.startswith("|")]
    lines = page_text.splitlines()
    try:
        start = lines.index(want[0])
    except ValueError:
        errors.append("the table of specified points is not on the page")
        return
    got = lines[start:start + len(want)]
    for g, w in zip(got, want):
        if g != w:
            errors.append("specified points: the page has\n  %s\nwhere --points prints\n  %s" % (g, w))
            return


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    page, domain_csv, float_csv = argv[1:4]
    errors = []
    csvs = {"domain": read_csv(domain_csv, errors), "exhaustive=float": read_csv(float_csv, errors)}
    check_complete(csvs["domain"], domain_csv, errors)
    with open(page) as f:
        text = f.read()
    check(text, csvs, errors)
    check_regions(text, csvs["domain"], errors)
    if len(argv) == 5:
        check_points(text, argv[4], errors)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
