/*
 * Draws grouped horizontal bars as one SVG string. Bars start at 1 on a logarithmic axis, so
 * values below 1 run left and larger ones right. The row labels and the value range are gathered
 * first, because the picture's height and the scale depend on them; then come the hatches, the
 * legend, the axis and the rows. A series' index sets its colour, its hatch and its slot within
 * every row.
 */
#include "bars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/svg.h"
#include "common/xml_escape.h"

namespace chart {

namespace {

std::string Escape(std::string_view s) { return tools::XmlEscape(s); }

using tools::svg::Num;

// A logarithmic axis has no place for zero, negative, infinite or NaN values; bars with those are
// drawn as a marked box instead.
bool Drawable(double v) { return std::isfinite(v) && v > 0; }

// The fill of series `si`'s hatched bars: its colour in diagonal stripes.
std::string HatchId(std::size_t si) { return "hatch-" + std::to_string(si); }

// The tile is half white and half colour, turned by 45 degrees. User space units keep the stripes
// equally wide whatever the bar's size.
std::string HatchPattern(std::size_t si, const char* colour) {
  return "<pattern id=\"" + HatchId(si) +
         "\" patternUnits=\"userSpaceOnUse\" width=\"4\" height=\"4\" patternTransform=\"rotate(45)\">"
         "<rect width=\"4\" height=\"4\" fill=\"white\"/><rect width=\"2\" height=\"4\" fill=\"" +
         colour + "\"/></pattern>";
}

// A pale bar's fill and its box's stroke are drawn at this opacity.
constexpr const char* kPale = " fill-opacity=\"0.35\"";

}  // namespace

std::string DrawBars(const std::vector<Series>& series, const ChartText& text) {
  // Colours repeat from the seventh series on; hatch ids use the index itself and stay distinct.
  static const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};
  // kBar is the distance from one bar to the next; bars are drawn one unit lower in height, which
  // leaves a gap between them.
  constexpr double kLeft = 120, kRight = 60, kPlotWidth = 720, kTop = 70, kBar = 9, kGap = 6;

  // Rows appear in the order they are first met across the series, so a row that only a later
  // series has comes after those of the earlier ones.
  std::vector<std::string> labels;
  for (const Series& s : series)
    for (const Bar& bar : s.bars)
      if (std::find(labels.begin(), labels.end(), bar.row) == labels.end()) labels.push_back(bar.row);

  // The logarithmic axis holds every drawn value, every whisker and 1, and
  // ends at the 1-2-5 marks next to them.
  double lo = 1, hi = 1;
  auto widen = [&](double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (const Series& s : series)
    for (const Bar& bar : s.bars) {
      if (bar.value && Drawable(*bar.value)) widen(*bar.value);
      // Whisker ends skip the Drawable test, so the code relies on them being positive and finite,
      // with the low end first. They count even where the bar has no drawable value.
      if (bar.whisker) {
        widen(bar.whisker->first);
        widen(bar.whisker->second);
      }
    }
  const tools::svg::LogAxis x_of = tools::svg::LogAxis::Holding(lo, hi, kLeft, kLeft + kPlotWidth);

  // With 3 series a row takes 3 * 9 + 6 = 33 units, so 4 rows give a height of 70 + 132 + 50 =
  // 252.
  double group = series.size() * kBar + kGap;
  double height = kTop + labels.size() * group + 50;
  double width = kLeft + kPlotWidth + kRight;

  std::ostringstream svg;
  svg << tools::svg::Header(width, height) << "<text x=\"" << Num(kLeft)
      << "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" << Escape(text.title) << "</text>\n";

  // The hatches of the series that have a hatched bar.
  std::vector<bool> hatched(series.size());
  bool any_pale = false;
  for (std::size_t i = 0; i < series.size(); ++i) {
    hatched[i] = std::any_of(series[i].bars.begin(), series[i].bars.end(), [](const Bar& b) { return b.hatched; });
    any_pale |= std::any_of(series[i].bars.begin(), series[i].bars.end(), [](const Bar& b) { return b.pale; });
  }
  bool any_hatched = std::find(hatched.begin(), hatched.end(), true) != hatched.end();
  if (any_hatched) {
    svg << "<defs>";
    for (std::size_t i = 0; i < series.size(); ++i)
      if (hatched[i]) svg << HatchPattern(i, kColours[i % std::size(kColours)]);
    svg << "</defs>\n";
  }

  // Legend, and what a hatch and a pale bar mean where one is drawn.
  double lx = kLeft;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const char* colour = kColours[i % std::size(kColours)];
    svg << "<rect class=\"legend\" x=\"" << Num(lx) << "\" y=\"32\" width=\"12\" height=\"12\" fill=\"" << colour
        << "\"/><text x=\"" << Num(lx + 16) << "\" y=\"42\">" << Escape(series[i].name) << "</text>\n";
    // Text width is estimated at 7 units per byte, as nothing here measures fonts: a four-letter
    // name advances by 24 + 28 = 52.
    lx += 24 + 7.0 * series[i].name.size();
  }
  // A hatched or a pale bar in each series' colour that has one: a swatch
  // of each, then the words.
  auto swatches = [&](const char* cls, const std::string& words, auto has, auto fill) {
    // The predicate picks the series that get a swatch, and fill(i) supplies the attributes that
    // make it look like the bars it explains.
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (!std::any_of(series[i].bars.begin(), series[i].bars.end(), has)) continue;
      svg << "<rect class=\"" << cls << "\" x=\"" << Num(lx) << "\" y=\"32\" width=\"12\" height=\"12\" " << fill(i)
          << "/>";
      lx += 14;
    }
    svg << "<text x=\"" << Num(lx + 2) << "\" y=\"42\">" << Escape(words) << "</text>\n";
    // lx is shared with the series legend, so the pale entry follows the hatched one on the same
    // line.
    lx += 34 + 6.0 * words.size();
  };
  if (any_hatched)
    swatches(
        "legend-unstable", text.hatched, [](const Bar& b) { return b.hatched; },
        [&](std::size_t i) {
          return "fill=\"url(#" + HatchId(i) + ")\" stroke=\"" + kColours[i % std::size(kColours)] + "\"";
        });
  if (any_pale)
    swatches(
        "legend-pale", text.pale, [](const Bar& b) { return b.pale; },
        [&](std::size_t i) { return std::string("fill=\"") + kColours[i % std::size(kColours)] + "\"" + kPale; });

  // Axis: its marks, with 1 marked.
  double axis_bottom = kTop + labels.size() * group;
  // The line at 1 is black and thicker because it is the base every bar grows from.
  for (double mark : x_of.Ticks()) {
    double x = x_of(mark);
    bool one = mark == 1;
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(kTop - 6) << "\" x2=\"" << Num(x) << "\" y2=\""
        << Num(axis_bottom) << "\" stroke=\"" << (one ? "black" : "#ccc") << "\" stroke-width=\"" << (one ? 1.5 : 1)
        << "\"/>\n"
        << "<text x=\"" << Num(x) << "\" y=\"" << Num(axis_bottom + 14) << "\" text-anchor=\"middle\">"
        << tools::svg::TickText(mark) << "</text>\n";
  }
  svg << "<text x=\"" << Num(kLeft + kPlotWidth / 2) << "\" y=\"" << Num(axis_bottom + 32)
      << "\" text-anchor=\"middle\">" << Escape(text.axis) << "</text>\n";

  for (std::size_t li = 0; li < labels.size(); ++li) {
    double y0 = kTop + li * group;
    svg << "<text x=\"" << Num(kLeft - 8) << "\" y=\"" << Num(y0 + series.size() * kBar / 2 + 4)
        << "\" text-anchor=\"end\">" << Escape(labels[li]) << "</text>\n";
    for (std::size_t si = 0; si < series.size(); ++si) {
      const char* colour = kColours[si % std::size(kColours)];
      // Only the first bar with this label is drawn; a second one in the same series would still
      // have counted towards the axis range.
      auto it = std::find_if(series[si].bars.begin(), series[si].bars.end(),
                             [&](const Bar& b) { return b.row == labels[li]; });
      // The slot stays empty rather than closing up, so a series keeps the same position in every
      // row.
      if (it == series[si].bars.end()) continue;
      const Bar& bar = *it;
      double y = y0 + si * kBar;
      std::string tip = Escape(bar.tip);
      std::string hatch = "url(#" + HatchId(si) + ")";
      std::string classes = std::string(bar.hatched ? " unstable" : "") + (bar.pale ? " pale" : "");
      const char* pale = bar.pale ? kPale : "";
      if (bar.value && Drawable(*bar.value)) {
        // An SVG width cannot be negative, so the left edge is the smaller of the two ends. The
        // width is at least 1, which keeps a value of exactly 1 visible.
        double x1 = x_of(1), x2 = x_of(*bar.value);
        svg << "<rect class=\"bar" << classes << "\" x=\"" << Num(std::min(x1, x2)) << "\" y=\"" << Num(y)
            << "\" width=\"" << Num(std::max(std::abs(x2 - x1), 1.0)) << "\" height=\"" << Num(kBar - 1) << "\" fill=\""
            << (bar.hatched ? hatch : colour) << "\"" << (bar.hatched ? std::string(" stroke=\"") + colour + "\"" : "")
            << pale << "><title>" << tip << "</title></rect>\n";
        if (!bar.value_text.empty()) {
          // Beyond the bar's far end from 1, and beyond its whisker there.
          const bool right = *bar.value >= 1;
          double end = x2;
          if (bar.whisker)
            end = right ? std::max(end, x_of(bar.whisker->second)) : std::min(end, x_of(bar.whisker->first));
          // Estimated at 6 units per byte for the small font. With five characters and a bar
          // ending at 140, 140 - 3 - 30 = 107 falls short of kLeft = 120, so the text moves inside
          // the bar and turns white.
          const double room = 6.0 * bar.value_text.size();
          const bool inside = !right && end - 3 - room < kLeft;  // no room left of the axis' end
          // Inside, the text starts past the whisker where the whisker reaches into the bar.
          const double start = bar.whisker ? std::max(x2, x_of(bar.whisker->second)) + 2 : x2 + 2;
          svg << "<text class=\"value\" x=\""
              << Num(inside  ? start
                     : right ? end + 3
                             : end - 3)
              << "\" y=\"" << Num(y + kBar - 2) << "\" font-size=\"8\""
              << (right || inside ? "" : " text-anchor=\"end\"") << " fill=\"" << (inside ? "white" : "#333") << "\">"
              << Escape(bar.value_text) << "</text>\n";
        }
      } else {
        // The mark's word goes right of the box, or left where a whisker runs to the right.
        bool left = bar.whisker && bar.whisker->second > 1;
        // Without a drawable value, an 8 unit wide box centred on 1 stands in for the bar and
        // bar.text says why or what; the class "marked" tells it from a real bar.
        svg << "<g class=\"bar marked" << classes << "\"><title>" << tip << "</title>"
            << "<rect x=\"" << Num(x_of(1) - 4) << "\" y=\"" << Num(y) << "\" width=\"8\" height=\"" << Num(kBar - 1)
            << "\" fill=\"" << (bar.hatched ? hatch : "none") << "\" stroke=\"" << colour << "\"" << pale
            << "/><text x=\"" << Num(x_of(1) + (left ? -8 : 8)) << "\" y=\"" << Num(y + kBar - 2)
            << (left ? "\" text-anchor=\"end" : "") << "\" font-size=\"9\" fill=\"" << colour << "\">"
            << Escape(bar.text) << "</text></g>\n";
      }
      // Drawn after the bar or box because later SVG elements paint over earlier ones. The line
      // runs at y + 4, the middle of the 8 unit high bar.
      if (bar.whisker) {
        double xa = x_of(bar.whisker->first), xb = x_of(bar.whisker->second), ym = y + (kBar - 1) / 2;
        svg << "<g class=\"whisker\" stroke=\"#222\" stroke-width=\"1.2\"><title>" << tip << "</title>"
            << "<line class=\"range\" x1=\"" << Num(xa) << "\" y1=\"" << Num(ym) << "\" x2=\"" << Num(xb) << "\" y2=\""
            << Num(ym) << "\"/>";
        // The end caps run from y + 0.5 to y + 7.5, just within the bar's height.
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
