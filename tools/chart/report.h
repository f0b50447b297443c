// Reading velkorin's report files and drawing them as an SVG bar chart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chart {

// One number field of a report line: a value, or one of INF, -INF, NAN.
struct Field {
  std::string text;              // as written, e.g. "0.05", "-INF"
  std::optional<double> value;   // empty for INF, -INF and NAN
};

struct Row {
  std::string label;  // the function's name, without the colon and blanks
  Field lib, sys, ratio;
};

struct Report {
  std::string name;  // shown in the legend
  std::vector<Row> rows;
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

// Splits the number fields of a row line's tail ("  0.05  0.071234.56").
std::vector<Field> SplitFields(std::string_view tail);

// A self-contained SVG: per row one horizontal bar per report, the ratio on
// a logarithmic axis with 1 marked, a legend, the labels, and the times in a
// tooltip. A ratio that is not a positive finite number is marked, not drawn.
std::string RenderSvg(const std::vector<Report>& reports);

}  // namespace chart
