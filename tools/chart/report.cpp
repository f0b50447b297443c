/*
 * Turns velkorin's fixed-width text report into rows and draws a set of reports as one SVG.
 * ParseReport cuts the text into lines and hands the tail of a likely row to SplitFields, which
 * relies on FieldAt to find where a field ends even without blanks. RenderSvg first goes over the
 * rows to fix the label order and the axis range, then places bars, marks and whiskers on that
 * scale. Drawable is the shared test for what may go on the logarithmic axis; the range, the bars
 * and SummariseSpread must agree on it.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/xml_escape.h"

namespace chart {

namespace {

// Fields are read from this column on, and a row's colon has to come before it.
constexpr std::size_t kLabelWidth = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One field at `s[i]`: "-INF", "INF", "NAN", or -?digits '.' two digits.
// Returns its length, 0 if none starts there.
std::size_t FieldAt(std::string_view s, std::size_t i) {
  // The words go first because "-INF" starts like a negative number and would fail the digit test
  // below.
  for (std::string_view word : {"-INF", "INF", "NAN"})
    if (s.substr(i, word.size()) == word) return word.size();
  std::size_t j = i;
  if (j < s.size() && s[j] == '-') ++j;
  std::size_t digits = j;
  while (j < s.size() && IsDigit(s[j])) ++j;
  // The length test comes before the two decimals are read, so a tail that ends early is not read
  // past its end. Exactly two decimals end a field, which is what separates widened ones: in
  // "0.051234.56" the point is at index 1, the length is 4, and the next field starts at
  // "1234.56".
  if (j == digits || j + 3 > s.size() || s[j] != '.' || !IsDigit(s[j + 1]) || !IsDigit(s[j + 2])) return 0;
  return j + 3 - i;
}

std::string Escape(std::string_view s) { return tools::XmlEscape(s); }

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The %g format keeps decade labels short: 0.01 and 100 print as they are, a million as 1e+06.
std::string Tick(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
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
  // K counts all repetitions, including those left out of the median, min and max that follow.
  std::string text = "; K=" + std::to_string(s.k) + (passes ? " passes" : " repetitions");
  // With nothing drawn, min, max and median would read outside an empty vector.
  if (!s.drawn.empty())
    text += ": median " + RatioText(s.median()) + ", min " + RatioText(s.min()) + ", max " + RatioText(s.max());
  if (!s.left_out.empty()) {
    text += s.drawn.empty()
                ? ", none drawable on a logarithmic axis: "
                : "; " + std::to_string(s.left_out.size()) + " left out (not drawable on a logarithmic axis): ";
    // With up to 1000 repetitions the list is cut short.
    constexpr std::size_t kListed = 10;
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

// The logarithm of zero is minus infinity and that of a negative number is NaN, so neither has an
// x position.
bool Drawable(double v) { return std::isfinite(v) && v > 0; }

// A row without a verdict counts as not unstable and keeps its solid fill.
bool Unstable(const Row& row) { return row.verdict && row.verdict->unstable; }

// The fill of report `ri`'s unstable bars: its colour in diagonal stripes.
std::string HatchId(std::size_t ri) { return "hatch-" + std::to_string(ri); }

// The tile is 4 units wide with its left half coloured, and the rotation turns the stripes
// diagonal. Its id must come from HatchId, since the bars refer to it by that name.
std::string HatchPattern(std::size_t ri, const char* colour) {
  return "<pattern id=\"" + HatchId(ri) +
         "\" patternUnits=\"userSpaceOnUse\" width=\"4\" height=\"4\" patternTransform=\"rotate(45)\">"
         "<rect width=\"4\" height=\"4\" fill=\"white\"/><rect width=\"2\" height=\"4\" fill=\"" +
         colour + "\"/></pattern>";
}

}  // namespace

// Needs a sorted, non-empty list. Four values give the mean of indexes 1 and 2; three give index
// 1.
double Spread::median() const {
  std::size_t n = drawn.size();
  return n % 2 ? drawn[n / 2] : (drawn[n / 2 - 1] + drawn[n / 2]) / 2;
}

Spread SummariseSpread(const std::vector<double>& repetitions) {
  Spread s;
  s.k = repetitions.size();
  // The conditional yields a reference to one of the two vectors, so the value is appended to the
  // member itself. Left-out values keep their run order.
  for (double r : repetitions) (Drawable(r) ? s.drawn : s.left_out).push_back(r);
  // min, max and median rely on this order. NaN has already been left out, which matters because
  // std::sort needs a consistent ordering.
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
    // One bad character discards the fields found so far, so the caller sees a count of zero. Past
    // this point n is positive, so the loop always advances.
    if (n == 0) return {};  // not a row line's tail
    Field f{std::string(tail.substr(i, n)), std::nullopt};
    // strtod also accepts INF and NAN, so the words are excluded by hand to keep their value
    // empty.
    if (f.text != "INF" && f.text != "-INF" && f.text != "NAN") f.value = std::strtod(f.text.c_str(), nullptr);
    fields.push_back(std::move(f));
    i += n;
  }
  return fields;
}

// On an error the rows read so far stay in the report, so a caller must look at the error first.
ParseResult ParseReport(std::string_view text, std::string name) {
  ParseResult result;
  result.report.name = std::move(name);
  int line_no = 0;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // Skipped lines are counted too, so the number in a message matches the line in the file.
    ++line_no;
    // A carriage return left in the tail is neither a blank nor part of a field, and would make
    // SplitFields reject the row.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    // These tests decide between skipping and failing: a line that passes them is taken for a row
    // and must then hold three fields.
    if (line.size() <= kLabelWidth || colon == std::string_view::npos || colon >= kLabelWidth) continue;
    std::vector<Field> fields = SplitFields(line.substr(kLabelWidth));
    if (fields.size() != 3) {
      result.error = "line " + std::to_string(line_no) + ": expected three number fields after the label";
      return result;
    }
    // Repetitions and verdict stay empty, so bars from a text report get neither whisker nor
    // hatch.
    result.report.rows.push_back(Row{std::string(line.substr(0, colon)), fields[0], fields[1], fields[2], {}});
  }
  if (result.report.rows.empty()) result.error = "no row lines";
  return result;
}

std::string RenderSvg(const std::vector<Report>& reports) {
  static const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};
  constexpr double kLeft = 120, kRight = 60, kPlotWidth = 720, kTop = 70, kBar = 9, kGap = 6;

  // Rows in the order of the first report, then any labels only later ones have.
  std::vector<std::string> labels;
  // A label is listed once however many reports hold it. The search is linear, which keeps the
  // order of first appearance.
  for (const Report& r : reports)
    for (const Row& row : r.rows)
      if (std::find(labels.begin(), labels.end(), row.label) == labels.end()) labels.push_back(row.label);

  // Logarithmic axis over whole decades that hold every drawable ratio,
  // every whisker and 1.
  double lo = 1, hi = 1;
  // Both ends start at 1, so the range holds 1 even if no ratio can be drawn.
  auto widen = [&](double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (const Report& r : reports)
    for (const Row& row : r.rows) {
      if (row.ratio.value && Drawable(*row.ratio.value)) widen(*row.ratio.value);
      if (row.repetitions.size() > 1)
        for (double v : row.repetitions)
          if (Drawable(v)) widen(v);
    }
  // Ratios from 0.3 to 24 give exponents -1 and 2, an axis from 0.1 to 100.
  int dlo = static_cast<int>(std::floor(std::log10(lo)));
  int dhi = static_cast<int>(std::ceil(std::log10(hi)));
  // If nothing differs from 1, both exponents are 0, and x_of would divide by zero.
  if (dhi == dlo) ++dhi;
  // Maps dlo to x 120 and dhi to 840. With exponents -1 to 2, the ratio 1 lands at 120 + 720 / 3 =
  // 360.
  auto x_of = [&](double v) { return kLeft + (std::log10(v) - dlo) / (dhi - dlo) * kPlotWidth; };

  // Two reports give bands of 2 * 9 + 6 = 24 units per label.
  double group = reports.size() * kBar + kGap;
  double height = kTop + labels.size() * group + 50;
  double width = kLeft + kPlotWidth + kRight;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(width) << "\" height=\"" << Num(height)
      << "\" viewBox=\"0 0 " << Num(width) << ' ' << Num(height) << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << Num(kLeft) << "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">"
      << "Reference time / KESTRAL time (higher: the library is faster)</text>\n";

  // The hatches of the reports that have an unstable row.
  std::vector<bool> hatched(reports.size());
  for (std::size_t i = 0; i < reports.size(); ++i)
    hatched[i] = std::any_of(reports[i].rows.begin(), reports[i].rows.end(), Unstable);
  bool any_hatched = std::find(hatched.begin(), hatched.end(), true) != hatched.end();
  if (any_hatched) {
    svg << "<defs>";
    for (std::size_t i = 0; i < reports.size(); ++i)
      if (hatched[i]) svg << HatchPattern(i, kColours[i % std::size(kColours)]);
    svg << "</defs>\n";
  }

  // Legend, and what a hatch means where one is drawn.
  double lx = kLeft;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const char* colour = kColours[i % std::size(kColours)];
    svg << "<rect class=\"legend\" x=\"" << Num(lx) << "\" y=\"32\" width=\"12\" height=\"12\" fill=\"" << colour
        << "\"/><text x=\"" << Num(lx + 16) << "\" y=\"42\">" << Escape(reports[i].name) << "</text>\n";
    // Text width is estimated at 7 units per byte of the unescaped name, so an ampersand counts
    // once and not as its entity.
    lx += 24 + 7.0 * reports[i].name.size();
  }
  if (any_hatched) {
    // The find succeeds because any_hatched is true. The first hatched report's pattern serves as
    // the sample for all of them.
    std::size_t first = static_cast<std::size_t>(std::find(hatched.begin(), hatched.end(), true) - hatched.begin());
    svg << "<rect class=\"legend-unstable\" x=\"" << Num(lx) << "\" y=\"32\" width=\"12\" height=\"12\" fill=\"url(#"
        << HatchId(first) << ")\" stroke=\"" << kColours[first % std::size(kColours)] << "\"/><text x=\""
        << Num(lx + 16) << "\" y=\"42\">hatched: unstable (spread above the run's limit)</text>\n";
  }

  // Axis: decades, with 1 marked.
  double axis_bottom = kTop + labels.size() * group;
  for (int d = dlo; d <= dhi; ++d) {
    double x = x_of(std::pow(10.0, d));
    bool one = d == 0;
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(kTop - 6) << "\" x2=\"" << Num(x) << "\" y2=\""
        << Num(axis_bottom) << "\" stroke=\"" << (one ? "black" : "#ccc") << "\" stroke-width=\"" << (one ? 1.5 : 1)
        << "\"/>\n"
        << "<text x=\"" << Num(x) << "\" y=\"" << Num(axis_bottom + 14) << "\" text-anchor=\"middle\">"
        << Tick(std::pow(10.0, d)) << "</text>\n";
  }
  svg << "<text x=\"" << Num(kLeft + kPlotWidth / 2) << "\" y=\"" << Num(axis_bottom + 32)
      << "\" text-anchor=\"middle\">ratio (logarithmic)</text>\n";

  for (std::size_t li = 0; li < labels.size(); ++li) {
    double y0 = kTop + li * group;
    svg << "<text x=\"" << Num(kLeft - 8) << "\" y=\"" << Num(y0 + reports.size() * kBar / 2 + 4)
        << "\" text-anchor=\"end\">" << Escape(labels[li]) << "</text>\n";
    for (std::size_t ri = 0; ri < reports.size(); ++ri) {
      const char* colour = kColours[ri % std::size(kColours)];
      auto it = std::find_if(reports[ri].rows.begin(), reports[ri].rows.end(),
                             [&](const Row& r) { return r.label == labels[li]; });
      // The slot of a report that lacks this label stays empty, so a bar's place in the band still
      // tells which report it belongs to.
      if (it == reports[ri].rows.end()) continue;
      const Row& row = *it;
      double y = y0 + ri * kBar;
      std::string tip = reports[ri].name + ", " + row.label + ": KESTRAL " + row.lib.text + " s, SYS " + row.sys.text +
                        " s, ratio " + row.ratio.text;
      bool drawable = row.ratio.value && Drawable(*row.ratio.value);
      // INF, NAN or a ratio of 0 or below has no place on a log axis.
      if (!drawable) tip += " (not drawable on a logarithmic axis)";
      // Stays empty for a row with fewer than two repetitions, so a non-empty drawn list below
      // also means that a whisker is due.
      Spread spread;
      if (row.repetitions.size() > 1) {
        spread = SummariseSpread(row.repetitions);
        tip += SpreadText(spread, reports[ri].passes);
      }
      if (row.verdict) tip += VerdictText(*row.verdict, reports[ri].passes);
      // Escaped once, after the last part is added, because names and labels come from the input
      // and the text goes into both the bar's and the whisker's title.
      tip = Escape(tip);
      bool unstable = Unstable(row);
      std::string hatch = "url(#" + HatchId(ri) + ")";
      if (drawable) {
        double x1 = x_of(1), x2 = x_of(*row.ratio.value);
        // A bar runs from 1 to its ratio, leftwards below 1, hence the min and abs. The width is
        // at least 1 so that a ratio of exactly 1 stays visible.
        svg << "<rect class=\"bar" << (unstable ? " unstable" : "") << "\" x=\"" << Num(std::min(x1, x2)) << "\" y=\""
            << Num(y) << "\" width=\"" << Num(std::max(std::abs(x2 - x1), 1.0)) << "\" height=\"" << Num(kBar - 1)
            << "\" fill=\"" << (unstable ? hatch : colour) << "\""
            << (unstable ? std::string(" stroke=\"") + colour + "\"" : "") << "><title>" << tip << "</title></rect>\n";
      } else {
        // The mark's word goes right of the box, or left where a whisker runs to the right.
        bool left = !spread.drawn.empty() && spread.max() > 1;
        // An undrawable overall ratio can still have drawable repetitions, so a whisker may cross
        // this box. For the left position the inserted text closes the y attribute and opens
        // text-anchor, whose closing quote comes from the next string.
        svg << "<g class=\"bar marked" << (unstable ? " unstable" : "") << "\"><title>" << tip << "</title>"
            << "<rect x=\"" << Num(x_of(1) - 4) << "\" y=\"" << Num(y) << "\" width=\"8\" height=\"" << Num(kBar - 1)
            << "\" fill=\"" << (unstable ? hatch : "none") << "\" stroke=\"" << colour << "\"/><text x=\""
            << Num(x_of(1) + (left ? -8 : 8)) << "\" y=\"" << Num(y + kBar - 2) << (left ? "\" text-anchor=\"end" : "")
            << "\" font-size=\"9\" fill=\"" << colour << "\">" << Escape(row.ratio.text) << "</text></g>\n";
      }
      if (!spread.drawn.empty()) {
        // The range of the repetitions: a line through the bar's middle with
        // an end cap at either extreme.
        double xa = x_of(spread.min()), xb = x_of(spread.max()), ym = y + (kBar - 1) / 2;
        // Written after the bar, so it is painted on top; it repeats the tooltip because it covers
        // part of the bar. With a single drawn repetition both ends coincide.
        svg << "<g class=\"whisker\" stroke=\"#222\" stroke-width=\"1.2\"><title>" << tip << "</title>"
            << "<line class=\"range\" x1=\"" << Num(xa) << "\" y1=\"" << Num(ym) << "\" x2=\"" << Num(xb) << "\" y2=\""
            << Num(ym) << "\"/>";
        for (double x : {xa, xb})
          svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(y + 0.5) << "\" x2=\"" << Num(x) << "\" y2=\""
              << Num(y + kBar - 1.5) << "\"/>";
        svg << "</g>\n";
      }
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace chart
