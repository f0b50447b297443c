/*
 * Turns a plain-text report into rows and turns rows into the contents of an SVG bar chart.
 * ParseReport cuts the text into lines and passes the part after the label column to SplitFields,
 * which takes fields off one at a time through FieldAt. RenderSvg works on filled-in reports: it
 * builds one series per report and one bar per row, then hands them to DrawBars. The helpers
 * between them word the tooltips and decide which ratios a logarithmic axis can show. Nothing is
 * shared between calls.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bars.h"

namespace chart {

namespace {

// Columns 0 to 11 hold the label and its colon; the number fields start at column 12.
constexpr std::size_t kLabelWidth = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One field at `s[i]`: "-INF", "INF", "NAN", or -?digits '.' two digits.
// Returns its length, 0 if none starts there.
std::size_t FieldAt(std::string_view s, std::size_t i) {
  for (std::string_view word : {"-INF", "INF", "NAN"})
    if (s.substr(i, word.size()) == word) return word.size();
  std::size_t j = i;
  if (j < s.size() && s[j] == '-') ++j;
  std::size_t digits = j;
  while (j < s.size() && IsDigit(s[j])) ++j;
  // Exactly two decimals end a field, which is what separates numbers that run together:
  // "0.071234.56" gives "0.07", then "1234.56". The length test comes first so that the reads up
  // to j + 2 stay inside the view.
  if (j == digits || j + 3 > s.size() || s[j] != '.' || !IsDigit(s[j + 1]) || !IsDigit(s[j + 2])) return 0;
  return j + 3 - i;
}

// A drawn ratio at its bar's end, with the report's two decimals.
std::string TwoDecimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A per-repetition ratio in a tooltip, non-finite ones as the report writes them.
std::string RatioText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// What a repeated row's tooltip adds: the spread's numbers and what it left out.
std::string SpreadText(const Spread& s, bool passes) {
  std::string text = "; K=" + std::to_string(s.k) + (passes ? " passes" : " repetitions");
  // min, max and median need at least one drawn ratio.
  if (!s.drawn.empty())
    text += ": median " + RatioText(s.median()) + ", min " + RatioText(s.min()) + ", max " + RatioText(s.max());
  if (!s.left_out.empty()) {
    text += s.drawn.empty()
                ? ", none drawable on a logarithmic axis: "
                : "; " + std::to_string(s.left_out.size()) + " left out (not drawable on a logarithmic axis): ";
    // With up to 1000 repetitions the list is cut short.
    constexpr std::size_t kListed = 10;
    // With 1000 ratios left out, ten are listed and the text ends "and 990 more".
    for (std::size_t i = 0; i < s.left_out.size() && i < kListed; ++i)
      text += (i ? ", " : "") + RatioText(s.left_out[i]);
    if (s.left_out.size() > kListed) text += " and " + std::to_string(s.left_out.size() - kListed) + " more";
  }
  return text;
}

// The verdict's words: the spread, and where it stands against the limit.
std::string VerdictText(const Verdict& v, bool passes) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f", v.limit);
  return std::string("; spread ") + RatioText(v.spread) + " (max/min of the per-" + (passes ? "pass" : "repetition") +
         " ratios): " + (v.unstable ? "unstable, above the limit " : "stable, within the limit ") + limit;
}

bool Drawable(double v) { return std::isfinite(v) && v > 0; }

bool Unstable(const Row& row) { return row.verdict && row.verdict->unstable; }

}  // namespace

double Spread::median() const {
  std::size_t n = drawn.size();
  // Relies on drawn being sorted and not empty: {2, 3, 4} gives index 1, so 3; {1, 2} gives 1.5.
  return n % 2 ? drawn[n / 2] : (drawn[n / 2 - 1] + drawn[n / 2]) / 2;
}

Spread SummariseSpread(const std::vector<double>& repetitions) {
  Spread s;
  s.k = repetitions.size();
  // NaN must go to left_out before the sort, since it has no consistent order under operator<.
  for (double r : repetitions) (Drawable(r) ? s.drawn : s.left_out).push_back(r);
  std::sort(s.drawn.begin(), s.drawn.end());
  return s;
}

std::vector<Field> SplitFields(std::string_view tail) {
  std::vector<Field> fields;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t n = FieldAt(tail, i);
    // An empty result also comes from a blank tail; ParseReport rejects both by the field count.
    if (n == 0) return {};  // not a row line's tail
    Field f{std::string(tail.substr(i, n)), std::nullopt};
    // strtod needs a terminated string, so it reads the field's own copy and not the view.
    if (f.text != "INF" && f.text != "-INF" && f.text != "NAN") f.value = std::strtod(f.text.c_str(), nullptr);
    fields.push_back(std::move(f));
    i += n;
  }
  return fields;
}

// Stops at the first bad row line; rows read before it stay in the result, so check error first.
ParseResult ParseReport(std::string_view text, std::string name) {
  ParseResult result;
  result.report.name = std::move(name);
  int line_no = 0;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // Without the npos case, eol + 1 would wrap to 0 and the last line would be read forever.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // Counted before any skip, so messages give the line's true position in the text.
    ++line_no;
    // A carriage return left in place would make SplitFields reject the whole tail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (line.size() <= kLabelWidth || colon == std::string_view::npos || colon >= kLabelWidth) continue;
    std::vector<Field> fields = SplitFields(line.substr(kLabelWidth));
    if (fields.size() != 3) {
      result.error = "line " + std::to_string(line_no) + ": expected three number fields after the label";
      return result;
    }
    result.report.rows.push_back(Row{std::string(line.substr(0, colon)), fields[0], fields[1], fields[2], {}});
  }
  if (result.report.rows.empty()) result.error = "no row lines";
  return result;
}

std::string RenderSvg(const std::vector<Report>& reports) {
  std::vector<Series> series;
  for (const Report& report : reports) {
    Series& s = series.emplace_back(Series{report.name, {}});
    for (const Row& row : report.rows) {
      Bar& bar = s.bars.emplace_back();
      bar.row = row.label;
      bar.text = row.ratio.text;
      bar.tip = report.name + ", " + row.label + ": KESTRAL " + row.lib.text + " s, SYS " + row.sys.text +
                " s, ratio " + row.ratio.text;
      // INF, NAN or a ratio of 0 or below has no place on a log axis.
      if (row.ratio.value && Drawable(*row.ratio.value)) {
        bar.value = *row.ratio.value;
        bar.value_text = TwoDecimals(*row.ratio.value);
      } else bar.tip += " (not drawable on a logarithmic axis)";
      // Independent of the bar: a ratio of -8 with repetitions 2, 1 and -8 draws no bar but a
      // whisker from 1 to 2.
      if (row.repetitions.size() > 1) {
        // The whisker spans the drawable per-repetition ratios.
        Spread spread = SummariseSpread(row.repetitions);
        bar.tip += SpreadText(spread, report.passes);
        if (!spread.drawn.empty()) bar.whisker = {spread.min(), spread.max()};
      }
      if (row.verdict) bar.tip += VerdictText(*row.verdict, report.passes);
      bar.hatched = Unstable(row);
    }
  }
  return DrawBars(series, ChartText{"Reference time / KESTRAL time (higher: the library is faster)",
                                    "ratio (logarithmic)", "hatched: unstable (spread above the run's limit)", ""});
}

}  // namespace chart
