// Reading velkorin's report files and drawing them as an SVG bar chart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

namespace chart {

// One number field of a report line: a value, or one of INF, -INF, NAN.
struct Field {
  std::string text;             // as written, e.g. "0.05", "-INF"
  std::optional<double> value;  // empty for INF, -INF and NAN
};

// How far a repeated row's ratio held still: the max/min of its
// per-repetition ratios (infinite where one of them is not a positive finite
// number), and whether that is above the run's limit.
struct Verdict {
  double spread = 1;
  bool unstable = false;
  double limit = driver::kDefaultUnstableLimit;
};

struct Row {
  std::string label;  // the function's name, without the colon and blanks
  Field lib, sys, ratio;
  // A result file's per-repetition ratios, one per repetition; empty for a
  // report file. More than one draws the bar's spread as a whisker.
  std::vector<double> repetitions;
  // A result file's verdict on a row measured more than once; an unstable
  // row's bar is hatched.
  std::optional<Verdict> verdict{};
};

struct Report {
  std::string name;  // shown in the legend
  std::vector<Row> rows;
  // Whether the K samples of an interval are passes over the whole run
  // (result format 2) rather than repetitions within the row.
  bool passes = false;
};

// Parses a report's text: an empty line, the header, then one line per row
// (a 12-character label and three fixed-point fields of 2 decimals, widened
// without separators where a number needs more than 6 characters). Lines
// that are not row lines are skipped; a row line with other than three
// fields is an error, returned as a message.
struct ParseResult {
  Report report;
  std::string error;  // empty on success
};
ParseResult ParseReport(std::string_view text, std::string name);

// The spread of a row's per-repetition ratios as the chart draws it: only
// positive finite ratios have a place on the logarithmic axis; the others
// are left out of min, max and median and listed apart.
struct Spread {
  std::size_t k = 0;             // repetitions
  std::vector<double> drawn;     // the positive finite ratios, ascending
  std::vector<double> left_out;  // the rest (zero, negative, non-finite), in run order
  double min() const { return drawn.front(); }
  double max() const { return drawn.back(); }
  double median() const;  // of the drawn ratios; the mean of the middle two for an even count
};
Spread SummariseSpread(const std::vector<double>& repetitions);

// Splits the number fields of a row line's tail ("  0.05  0.071234.56").
std::vector<Field> SplitFields(std::string_view tail);

// A self-contained SVG: per row one horizontal bar per report, the ratio on
// a logarithmic axis with 1 marked, a legend, the labels, and the times in a
// tooltip. A ratio that is not a positive finite number is marked, not drawn.
// A row with more than one repetition gets a whisker over the range of its
// drawable per-repetition ratios, the numbers in its tooltip; one with a
// verdict has its spread in the tooltip, and is hatched where unstable.
std::string RenderSvg(const std::vector<Report>& reports);

}  // namespace chart
