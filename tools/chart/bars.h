// The chart itself: horizontal bars on a logarithmic axis with 1 marked, one
// colour per series, as a self-contained SVG. Reports (report.h) and
// velkorin-compare's changes (changes.h) are drawn through it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

struct Bar {
  std::string row;              // the row's label, drawn left of its group
  std::optional<double> value;  // drawn from 1 where positive and finite
  std::string text;             // the mark's word where the value is not drawn
  std::string value_text;       // written at the drawn bar's end (and its whisker's)
  // A range over the bar (both ends positive and finite): a line through
  // the bar's middle with a cap at either end.
  std::optional<std::pair<double, double>> whisker;
  bool hatched = false;  // filled with the series' colour in stripes
  bool pale = false;     // drawn faint
  std::string tip;       // the tooltip, as plain text
};

struct Series {
  std::string name;  // shown in the legend
  std::vector<Bar> bars;
};

struct ChartText {
  std::string title;    // above the legend
  std::string axis;     // under the axis
  std::string hatched;  // the legend's words for a hatched bar, where one is drawn
  std::string pale;     // the legend's words for a pale bar, where one is drawn
};

// Rows in the order of the first series, then any labels only later ones
// have; in each row one bar per series that has it. The axis holds 1, every
// drawn value and every whisker, and ends at the 1-2-5 marks next to them
// (common/svg.h). A drawn bar has its value_text beyond its end; a value
// that is not drawn is a small box at 1 with its word beside it.
std::string DrawBars(const std::vector<Series>& series, const ChartText& text);

}  // namespace chart
