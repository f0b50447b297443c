/*
 * Draws scored results as SVG pictures and lists them in a Markdown index, all as strings in
 * memory. PictureFiles runs the whole path: Pictures pairs each library result that has columns
 * with the row's other function, a sort brings related pictures together, then RenderSvg and
 * RenderIndex turn them into text. RenderSvg settles a Frame from the curves first, because the
 * tick, path and marker code takes its coordinates from it. Pictures and curves only point into
 * the results, which must stay in place until the text is made.
 */
#include "accuracy/svg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "accuracy/report.h"
#include "common/svg.h"
#include "common/xml_escape.h"

namespace accuracy {
namespace {

using plot::Axis;
using plot::Cell;
using plot::Coordinate;
using plot::Scale;

// Titles, labels and notes pass through here once. ColumnTip escapes its own result, so RenderSvg
// inserts that as it stands; a second pass would show the entities as text.
std::string Escape(std::string_view s) { return tools::XmlEscape(s); }

// The format must take exactly one double. Output beyond 47 characters is cut off, not overrun.
std::string Format(const char* format, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
// Padded to eight hex digits: seed 42 gives 0x0000002A.
std::string Seed(std::uint32_t seed) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", seed);
  return buf;
}
// Tenths of a unit, for drawing coordinates; Short keeps three significant digits for tooltips, so
// 0.49951 reads 0.5 and 1234.5 reads 1.23e+03.
std::string Num(double v) { return Format("%.1f", v); }
std::string Short(double v) { return Format("%.3g", v); }

// kBoth counts as library: it labels one result that stands for both coprocessor paths.
bool IsLibrary(PathLabel p) { return p == PathLabel::k387 || p == PathLabel::k287 || p == PathLabel::kBoth; }

// The long wording for picture titles. File names and the index use the short words of PathName.
std::string PathTitle(PathLabel p) {
  switch (p) {
    case PathLabel::k387: return "80387 path";
    case PathLabel::k287: return "80287-compatible path";
    case PathLabel::kBoth: return "both paths (bit-identical)";
    case PathLabel::kReference: return "reference";
    case PathLabel::kRuntime: return "runtime";
  }
  return "?";
}

// Finds the region by name. A name that matches none, which "row" may be, gives 0, and FileName
// indexes the regions with the answer, so a row needs at least one.
int RegionIndex(const Result& r) {
  for (std::size_t g = 0; g < r.row->regions.size(); ++g)
    if (r.region == r.row->regions[g].name) return static_cast<int>(g);
  return 0;
}

// Short ASCII names for tooltips; AxisTitle words the same coordinates at length.
std::string CoordinateName(Coordinate c) {
  switch (c) {
    case Coordinate::kX: return "x";
    case Coordinate::kQuotient: return "x/y";
    case Coordinate::kFromUnit: return "1-|x|";
    case Coordinate::kAboveOne: return "x-1";
  }
  return "x";
}

// The suffix stays empty on a linear scale. On a log scale it tells the reader which signs of the
// coordinate are drawn and on which side.
std::string AxisTitle(const Axis& a) {
  std::string sides;
  if (a.scale() == Scale::kLog)
    sides = a.negative() && a.positive() ? ", log scale by binade; negative on the left"
            : a.negative()               ? ", log scale of the magnitude"
                                         : ", log scale";
  switch (a.coordinate()) {
    case Coordinate::kX: return "x" + sides;
    case Coordinate::kQuotient: return "x / y" + sides;
    case Coordinate::kFromUnit:
      // The shared suffix would mislead here: the two halves are not negative and positive
      // distances but x near -1 and x near +1, so this coordinate words its own.
      return "1 \u2212 |x| with the sign of x" +
             std::string(a.negative() && a.positive() ? ", log scale; x near \u22121 on the left, near +1 on the right"
                                                      : ", log scale");
    case Coordinate::kAboveOne: return "x \u2212 1" + sides;
  }
  return "x";
}

// What the one axis stands for where a row has more than one argument.
std::string Projection(const Row& row, const Axis& a) {
  const std::string along = (a.coordinate() == Coordinate::kQuotient ? "x/y" : "x") + std::string(" along the axis");
  switch (row.kind) {
    case ArgKind::kX: return "";
    case ArgKind::kXY:
      return "Two arguments: " + along + "; each column holds the largest error over the y drawn with its x.";
    case ArgKind::kXE:
      return "Two arguments: " + along + "; each column holds the largest error over the exponents e drawn with it.";
    case ArgKind::kPoly:
      return "Seven coefficients and x: " + along + "; each column holds the largest error over the coefficients.";
  }
  return "";
}

// One line of the picture with its legend entry. The cells belong to a Result and are only
// borrowed. The first curve in a list is the library's stored double, from which the sample counts
// of the columns are read.
struct Curve {
  std::string label;  // legend
  std::string tip;    // tooltips
  const std::vector<Cell>* cells;
  const char* colour;
  bool extended;  // dashed
  bool under;     // the other implementation: wide and pale, beneath the library's lines
};

// A max of -1 means that no cell brought a larger value; errors are never negative, so it cannot
// be mistaken for an exact result, whose error is 0.
struct Summary {
  double max = -1;
  long nonfinite = 0;
};

Summary Summarise(const std::vector<Cell>& cells) {
  Summary s;
  for (const Cell& c : cells) {
    s.max = std::max(s.max, c.max);
    s.nonfinite += c.nonfinite;
  }
  return s;
}

// The clamp turns the -1 of a series without finite errors into 0 before it is printed; the
// non-finite count, added only when there is one, then tells the rest.
std::string LegendLabel(const std::string& what, const std::vector<Cell>& cells) {
  Summary s = Summarise(cells);
  std::string label = what + ", max " + FormatUlps(std::max(s.max, 0.0));
  if (s.nonfinite) label += " (" + std::to_string(s.nonfinite) + " non-finite)";
  return label;
}

// Gives one to four curves: the library's double, its extended result if it has one, then the same
// for the other function. The library result must have columns, which Pictures checks; another
// function without columns is left out. Both precisions share one axis although their units
// differ: for the same value, one ulp of 53 bits is 2^11 = 2048 ulps of 64 bits.
std::vector<Curve> CurvesOf(const Picture& p) {
  std::vector<Curve> curves;
  const Result& lib = *p.library;
  const plot::Series& ls = *lib.columns;
  curves.push_back({LegendLabel(lib.function + ": stored double, ulps of 53 bits", ls.dbl), lib.function + " double",
                    &ls.dbl, "#1f4e9c", false, false});
  if (lib.has_extended)
    curves.push_back({LegendLabel(lib.function + ": extended result, ulps of 64 bits", ls.ext),
                      lib.function + " extended", &ls.ext, "#e07b00", true, false});
  if (p.other && p.other->columns) {
    const Result& o = *p.other;
    const plot::Series& os = *o.columns;
    std::string who = o.function + " (" + PathName(o.path) + ")";
    curves.push_back({LegendLabel(who + ": double, ulps of 53 bits", os.dbl), o.function + " double", &os.dbl,
                      "#2ca02c", false, true});
    if (o.has_extended)
      curves.push_back({LegendLabel(who + ": extended, ulps of 64 bits", os.ext), o.function + " extended", &os.ext,
                        "#a05dbb", true, true});
  }
  return curves;
}

// Plot area and the scales of both axes.
struct Frame {
  // In SVG units, with y growing downwards, so bottom is the larger number: 580 - 84 = 496. The
  // top depends on the legend and is set by RenderSvg.
  static constexpr double kWidth = 960, kHeight = 580, kLeft = 82, kRight = 64, kBottom = 84;
  double top = 0, bottom = kHeight - kBottom;
  double ylo = 0, yhi = 0;  // decades
  const Axis* axis = nullptr;

  double Right() const { return kWidth - kRight; }
  // Maps an axis position from 0 to 1 onto the plot's width, 82 to 896; the middle, 0.5, falls on
  // 489.
  double X(double position) const { return kLeft + position * (Right() - kLeft); }
  // The left edge of column c. Passing c + 1 gives its right edge, so c may equal Columns(). The
  // axis must be set first.
  double ColumnX(int c) const { return X(static_cast<double>(c) / axis->Columns()); }
  // An exact result has error 0, which has no logarithm; raising it to kFloorUlps puts it on the
  // line marked exact.
  double Y(double ulps) const { return tools::svg::LogAxis(ylo, yhi, bottom, top)(std::max(ulps, kFloorUlps)); }
};

// The step is 1, 2 or 5 times a power of ten and at least an eighth of the span. A span of 3 gives
// raw 0.375 and mag 0.1, so 0.5 is taken. The axis needs hi above lo, or the logarithm has no
// finite value.
void LinearTicks(std::ostringstream& svg, const Frame& f) {
  const Axis& a = *f.axis;
  double span = a.hi() - a.lo();
  double raw = span / 8;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  // Stands when even 5 * mag is too small: a span of 6 gives raw 0.75, and 0.5 falls short, so the
  // step is 1.
  double step = 10 * mag;
  for (double m : {1.0, 2.0, 5.0})
    if (m * mag >= raw) {
      step = m * mag;
      break;
    }
  // Counting in whole steps keeps rounding errors from adding up along the axis. The slack of 1e-9
  // saves ticks at both ends: a quotient of 3.0000000001 would otherwise round up to 4 and lose
  // the first one.
  for (long k = static_cast<long>(std::ceil(a.lo() / step - 1e-9)); k * step <= a.hi() + step * 1e-9; ++k) {
    double v = k * step;
    double x = f.X(a.Position(v));
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(f.top) << "\" x2=\"" << Num(x) << "\" y2=\""
        << Num(f.bottom + 4) << "\" stroke=\"#e4e4e4\"/>\n"
        << "<text x=\"" << Num(x) << "\" y=\"" << Num(f.bottom + 17) << "\" text-anchor=\"middle\">"
        << Format("%.7g", k == 0 ? 0.0 : v) << "</text>\n";
  }
}

// "2^e" with a raised exponent, "1" for 2^0, after a sign.
std::string PowerOfTwo(const char* sign, int e) {
  // Returns markup, so it must not go through Escape. The tspan's shift is not undone, so nothing
  // may follow it in the same text element.
  if (e == 0) return std::string(sign) + "1";
  return std::string(sign) + "2<tspan dy=\"-5\" font-size=\"9\">" + std::to_string(e) + "</tspan>";
}

// Powers of two, every `stride` binades, on each side present; where both
// signs are drawn, their common innermost power is labelled once, in the
// middle.
void LogTicks(std::ostringstream& svg, const Frame& f) {
  const Axis& a = *f.axis;
  int binades = a.emax() - a.emin();
  // The width for one sign: 407 units when both are drawn, else 814.
  double side = (f.Right() - Frame::kLeft) / (a.negative() && a.positive() ? 2 : 1);
  // The loop takes the first stride that puts labels at least 46 units apart, and 50 if none does.
  // With 407 units for 30 binades, 2 gives 27 and 4 gives 54, so every fourth power is labelled.
  int stride = 50;
  for (int s : {1, 2, 4, 5, 10, 20})
    if (s * side / binades >= 46) {
      stride = s;
      break;
    }
  for (int sign : {-1, 1}) {
    if ((sign < 0 && !a.negative()) || (sign > 0 && !a.positive())) continue;
    for (int e = a.emin(); e <= a.emax(); ++e) {
      double x = f.X(a.Position(sign * std::ldexp(1.0, e)));
      // Labels fall on multiples of the stride, not on steps from emin: with stride 4 they are at
      // -8, -4, 0 and so on. Labelled powers get a line through the whole plot, the others a short
      // tick below it.
      bool labelled = ((e % stride) + stride) % stride == 0;
      svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(labelled ? f.top : f.bottom) << "\" x2=\"" << Num(x)
          << "\" y2=\"" << Num(f.bottom + 4) << "\" stroke=\"" << (labelled ? "#e4e4e4" : "#999") << "\"/>\n";
      // The label in the middle is the only one near it.
      if (!labelled || (a.negative() && a.positive() && std::fabs(x - f.X(0.5)) < 40)) continue;
      svg << "<text x=\"" << Num(x) << "\" y=\"" << Num(f.bottom + 17) << "\" text-anchor=\"middle\">"
          << PowerOfTwo(sign < 0 ? "\u2212" : "", e) << "</text>\n";
    }
  }
  // Both halves meet at the smallest magnitude, 2^emin, so the middle line stands for plus and
  // minus that value, not for zero.
  if (a.negative() && a.positive())
    svg << "<line x1=\"" << Num(f.X(0.5)) << "\" y1=\"" << Num(f.top) << "\" x2=\"" << Num(f.X(0.5)) << "\" y2=\""
        << Num(f.bottom + 4) << "\" stroke=\"#888\"/>\n"
        << "<text x=\"" << Num(f.X(0.5)) << "\" y=\"" << Num(f.bottom + 17) << "\" text-anchor=\"middle\">"
        << PowerOfTwo("\u00b1", a.emin()) << "</text>\n";
}

// "0.01" to "1000", then "1e4", "1e5", ...
std::string Decade(int d) {
  static const char* const kPlain[] = {"0.01", "0.1", "1", "10", "100", "1000"};
  if (d >= -2 && d <= 3) return kPlain[d + 2];
  return "1e" + std::to_string(d);
}

void YAxis(std::ostringstream& svg, const Frame& f) {
  // Starts at 0.01 because the next decade down, 0.001, nearly coincides with the floor of 2^-10
  // ulp, which has its own label. RenderSvg makes yhi a whole number, so the cast loses nothing.
  int first = -2, last = static_cast<int>(f.yhi);
  double per_decade = (f.bottom - f.top) / (f.yhi - f.ylo);
  int stride = 1;
  // Keeps labels at least 16 units apart. At 7.7 units per decade, 2 gives 15.4 and is refused, so
  // every third decade is labelled.
  for (int s : {1, 2, 3, 5, 10, 20})
    if (s * per_decade >= 16) {
      stride = s;
      break;
    }
  for (int d = first; d <= last; ++d) {
    if (((d % stride) + stride) % stride != 0) continue;
    double y = f.Y(std::pow(10.0, d));
    svg << "<line x1=\"" << Num(Frame::kLeft - 4) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(f.Right()) << "\" y2=\""
        << Num(y) << "\" stroke=\"#e4e4e4\"/>\n"
        << "<text x=\"" << Num(Frame::kLeft - 7) << "\" y=\"" << Num(y + 4) << "\" text-anchor=\"end\">" << Decade(d)
        << "</text>\n";
  }
  // The floor, and half an ulp: what a correctly rounded result stays within.
  double floor_y = f.Y(kFloorUlps), half_y = f.Y(0.5);
  svg << "<line class=\"floor\" x1=\"" << Num(Frame::kLeft) << "\" y1=\"" << Num(floor_y) << "\" x2=\""
      << Num(f.Right()) << "\" y2=\"" << Num(floor_y) << "\" stroke=\"#777\" stroke-dasharray=\"2 3\"/>\n"
      << "<text x=\"" << Num(Frame::kLeft - 7) << "\" y=\"" << Num(floor_y + 4)
      << "\" text-anchor=\"end\" fill=\"#555\">exact</text>\n"
      << "<line x1=\"" << Num(Frame::kLeft) << "\" y1=\"" << Num(half_y) << "\" x2=\"" << Num(f.Right()) << "\" y2=\""
      << Num(half_y) << "\" stroke=\"#777\" stroke-dasharray=\"6 3\"/>\n"
      << "<text x=\"" << Num(f.Right() + 5) << "\" y=\"" << Num(half_y + 4) << "\" fill=\"#555\">0.5 ulp</text>\n";
}

// The largest error of each column as a step line, broken where a column
// has no finite error.
std::string StepPath(const Frame& f, const std::vector<Cell>& cells) {
  // Two neighbouring columns with edges 82, 90 and 98 and heights 300 and 280 give "M82.0
  // 300.0H90.0V280.0H98.0".
  std::string d;
  bool open = false;
  for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
    // Without a finite error there is no height to draw. Closing the line makes the next finite
    // column start with a new M, which leaves the gap; if no column is finite the path is empty
    // and RenderSvg skips it.
    if (cells[c].finite == 0) {
      open = false;
      continue;
    }
    if (open) d.append("V");
    else d.append("M").append(Num(f.ColumnX(c))).append(" ");
    d.append(Num(f.Y(cells[c].max))).append("H").append(Num(f.ColumnX(c + 1)));
    open = true;
  }
  return d;
}

// Reads the same column index in each curve, so the series of one picture must share their
// columns. The count comes from the first curve alone.
std::string ColumnTip(const Axis& a, int c, const std::vector<Curve>& curves) {
  long count = (*curves[0].cells)[c].Count();
  std::string tip = CoordinateName(a.coordinate()) + " in [" + Format("%.4g", a.Left(c)) + ", " +
                    Format("%.4g", a.Right(c)) + "): " + std::to_string(count) + " samples";
  for (const Curve& cv : curves) {
    const Cell& cell = (*cv.cells)[c];
    // A negative max marks a column without a finite error and prints as "-", apart from the 0 of
    // an exact one.
    tip += "\n" + cv.tip + ": max " + (cell.max < 0 ? std::string("-") : Short(cell.max)) + ", mean " +
           Short(cell.Mean());
    if (cell.nonfinite) tip += ", " + std::to_string(cell.nonfinite) + " non-finite";
  }
  return Escape(tip);
}

}  // namespace

// Makes one picture for each library result that has columns. The other function must match in
// row, region and output; where several match, the last one wins.
std::vector<Picture> Pictures(const std::vector<Result>& results) {
  std::vector<Picture> out;
  for (const Result& r : results) {
    if (!IsLibrary(r.path) || !r.columns) continue;
    Picture p{&r, nullptr};
    for (const Result& o : results)
      if (!IsLibrary(o.path) && o.row == r.row && o.region == r.region && o.output == r.output) p.other = &o;
    // Covers the other function's curves too, so that they also fit under the common top.
    for (const Curve& c : CurvesOf(p)) p.top = std::max(p.top, Summarise(*c.cells).max);
    out.push_back(p);
  }
  // A second pass, since it needs the tops of all pictures: those of one row, output and region,
  // such as the two coprocessor paths, get the same height and can be compared by eye. Tops of 3
  // and 40 both become 40. Updating in place is harmless, as it never raises a group's largest
  // value.
  for (Picture& p : out)
    for (const Picture& q : out)
      if (q.library->row == p.library->row && q.library->output == p.library->output &&
          q.library->region == p.library->region)
        p.top = std::max(p.top, q.top);
  return out;
}

// Builds row number, function, path and region slug. Runs of other characters become one hyphen,
// with none at the ends: "f(x)" in row 7 on the 80387 path gives "07-f-x-80387-" and the slug.
// RenderIndex calls this again for its links, so the name must depend on the picture alone.
std::string FileName(const Picture& p) {
  const Result& r = *p.library;
  std::string name;
  for (char c : r.function) {
    // The cast is needed because isalnum is undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  int g = RegionIndex(r);
  plot::RegionStyle style = plot::StyleOf(r.row->regions[g]);
  // A region without a known style gets its index added, so that two such regions of one row do
  // not end in the same slug.
  std::string slug = style.known ? style.slug : std::string(style.slug) + std::to_string(g);
  char number[8];
  std::snprintf(number, sizeof number, "%02d", r.row->number);
  return std::string(number) + "-" + name + "-" + PathName(r.path) + "-" + slug + ".svg";
}

// SVG paints in document order, so the order here is the stacking: grid, wide pale curves, library
// curves, markers, and the tooltip strips on top.
std::string RenderSvg(const Picture& p, const Options& opt) {
  const Result& lib = *p.library;
  const Axis& axis = *lib.columns->axis;
  std::vector<Curve> curves = CurvesOf(p);
  bool any_nonfinite = false;
  // Starts from the height shared with related pictures, then makes sure that this picture's own
  // curves fit.
  double top = p.top;
  for (const Curve& c : curves) {
    Summary s = Summarise(*c.cells);
    any_nonfinite = any_nonfinite || s.nonfinite > 0;
    top = std::max(top, s.max);
  }

  std::string region = lib.region == "row" ? std::string("the row's own arguments") : "region " + lib.region;
  std::string title = lib.function + ", " + PathTitle(lib.path) + ": " + region;
  std::string subtitle = "Largest error in each of " + std::to_string(axis.Columns()) + " columns, " +
                         std::to_string(lib.count) + " samples (seed " + Seed(opt.seed) + "), against MPFR at " +
                         std::to_string(static_cast<int>(oracle::kPrecision)) + " bits.";
  std::string note = Projection(*lib.row, axis);

  Frame f;
  f.axis = &axis;
  // The projection note takes a text line of its own and pushes the legend down by 16.
  const double legend_top = note.empty() ? 64 : 80;
  const int legend_items = static_cast<int>(curves.size()) + (any_nonfinite ? 1 : 0);
  const int legend_rows = (legend_items + 1) / 2;
  // Room between legend and plot: a row of 7 units per curve if there are markers. Two curves with
  // markers make three legend items in two rows and a strip of 22, so without a note the top is 64
  // + 34 + 22 = 120.
  const double strip = any_nonfinite ? 8 + 7.0 * curves.size() : 6;  // the non-finite markers
  f.top = legend_top + legend_rows * 17 + strip;
  // The extra 0.3 of a decade lifts the line marked exact clear of the plot's lower border.
  f.ylo = std::log10(kFloorUlps) - 0.3;
  // Rounds up to a whole decade, at least 10 ulps: a top of 37 gives 2, that is 100. The slack
  // keeps an exact power of ten from gaining an empty decade through rounding in log10; the next
  // line adds one if the top would then stick out.
  f.yhi = std::max(1.0, std::ceil(std::log10(std::max(top, 1.0)) - 1e-9));
  if (top > 0 && std::pow(10.0, f.yhi) < top) f.yhi += 1;

  std::ostringstream svg;
  svg << tools::svg::Header(Frame::kWidth, Frame::kHeight, Escape(title)) << "<text class=\"title\" x=\""
      << Num(Frame::kLeft) << "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">" << Escape(title) << "</text>\n"
      << "<text x=\"" << Num(Frame::kLeft) << "\" y=\"42\" fill=\"#444\">" << Escape(subtitle) << "</text>\n";
  if (!note.empty())
    svg << "<text class=\"projection\" x=\"" << Num(Frame::kLeft) << "\" y=\"58\" fill=\"#444\">" << Escape(note)
        << "</text>\n";

  // Legend: two columns.
  for (int i = 0; i < legend_items; ++i) {
    // Items fill the rows from left to right: item 3 stands in the second column of the second
    // row. Past the last curve comes the entry that explains the markers.
    double x = Frame::kLeft + (i % 2) * 430, y = legend_top + (i / 2) * 17;
    if (i < static_cast<int>(curves.size())) {
      const Curve& c = curves[i];
      svg << "<g class=\"legend\"><line x1=\"" << Num(x) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(x + 26)
          << "\" y2=\"" << Num(y) << "\" stroke=\"" << c.colour << "\" stroke-width=\"" << (c.under ? 5 : 1.6) << "\""
          << (c.under ? " stroke-opacity=\"0.45\"" : "") << (c.extended ? " stroke-dasharray=\"5 3\"" : "")
          << "/><text x=\"" << Num(x + 32) << "\" y=\"" << Num(y + 4) << "\">" << Escape(c.label) << "</text></g>\n";
    } else {
      svg << "<g class=\"legend\"><path d=\"M" << Num(x + 9) << ' ' << Num(y - 3) << "h8l-4 6z\" fill=\"#555\"/>"
          << "<text x=\"" << Num(x + 32) << "\" y=\"" << Num(y + 4)
          << "\">non-finite results in the column (marked above the plot)</text></g>\n";
    }
  }

  // Frame, axes and ticks.
  svg << "<rect x=\"" << Num(Frame::kLeft) << "\" y=\"" << Num(f.top) << "\" width=\"" << Num(f.Right() - Frame::kLeft)
      << "\" height=\"" << Num(f.bottom - f.top) << "\" fill=\"none\" stroke=\"#999\"/>\n";
  // The tick lines come before the curves, so the grid lies beneath them.
  YAxis(svg, f);
  if (axis.scale() == Scale::kLinear) LinearTicks(svg, f);
  else LogTicks(svg, f);
  svg << "<text x=\"" << Num((Frame::kLeft + f.Right()) / 2) << "\" y=\"" << Num(f.bottom + 38)
      << "\" text-anchor=\"middle\">" << Escape(AxisTitle(axis)) << "</text>\n"
      << "<text x=\"16\" y=\"" << Num((f.top + f.bottom) / 2) << "\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
      << Num((f.top + f.bottom) / 2) << ")\">largest error in the column, ulps (log scale)</text>\n"
      << "<text x=\"" << Num(Frame::kLeft) << "\" y=\"" << Num(Frame::kHeight - 14) << "\" fill=\"#444\">"
      << "Errors below 2^-10 ulp, exact results included, are drawn on the line marked exact; "
         "empty columns leave a gap. Hover a column for its counts.</text>\n";

  // The other implementation first, wide and pale, so that where it equals
  // the library its band shows around the library's line.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Curve& c : curves) {
      if (c.under != (pass == 0)) continue;
      std::string d = StepPath(f, *c.cells);
      if (d.empty()) continue;
      svg << "<path class=\"series\" d=\"" << d << "\" fill=\"none\" stroke=\"" << c.colour << "\" stroke-width=\""
          << (c.under ? 5 : 1.6) << "\"" << (c.under ? " stroke-opacity=\"0.45\"" : "")
          << (c.extended ? " stroke-dasharray=\"5 3\"" : "") << " stroke-linejoin=\"round\"><title>" << Escape(c.label)
          << "</title></path>\n";
    }
  }

  // Non-finite errors have no place on the axis: a marker per column, one
  // line of markers per series, above the plot.
  for (std::size_t i = 0; i < curves.size(); ++i) {
    std::string d;
    // With two curves the strip is 22, so the rows start 18 and 11 units above the plot; a marker
    // is 5 high, and the lower row ends 6 above the frame.
    double y = f.top - strip + 4 + 7.0 * i;
    for (int c = 0; c < axis.Columns(); ++c)
      if ((*curves[i].cells)[c].nonfinite)
        d.append("M")
            .append(Num((f.ColumnX(c) + f.ColumnX(c + 1)) / 2 - 3))
            .append(" ")
            .append(Num(y))
            .append("h6l-3 5z");
    if (!d.empty())
      svg << "<path class=\"nonfinite\" d=\"" << d << "\" fill=\"" << curves[i].colour << "\"><title>"
          << Escape(curves[i].tip) << ": non-finite results</title></path>\n";
  }

  // Tooltips: a transparent strip over each column that has samples.
  svg << "<g fill=\"#000\" fill-opacity=\"0\">\n";
  // The strips are filled but fully transparent: with no fill at all the pointer would not hit
  // them and no tooltip would show. Drawn last, they lie above the curves.
  for (int c = 0; c < axis.Columns(); ++c) {
    if ((*curves[0].cells)[c].Count() == 0) continue;
    svg << "<rect x=\"" << Num(f.ColumnX(c)) << "\" y=\"" << Num(f.top) << "\" width=\""
        << Num(f.ColumnX(c + 1) - f.ColumnX(c)) << "\" height=\"" << Num(f.bottom - f.top) << "\"><title>"
        << ColumnTip(axis, c, curves) << "</title></rect>\n";
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

// Makes one table line for each run of neighbouring pictures with the same row, function and path,
// with a link for each region. The caller must sort them first, or a function is spread over
// several lines. The links are bare file names, so the index belongs in the pictures' directory.
std::string RenderIndex(const std::vector<Picture>& pictures, const Options& opt) {
  std::string out = "# Accuracy pictures\n\nWritten by `kestral-accuracy --svg`, " + std::to_string(opt.count) +
                    " samples per row and region, seed " + Seed(opt.seed) +
                    ".\nEach picture is one library function on one path (`both` where the two paths agree bit\n"
                    "for bit) over one region: the largest error in each column of arguments, with the row's\n"
                    "reference or runtime function beside it. tools/accuracy/RESULTS.md in the source tree\n"
                    "describes the measurement and the regions.\n\n"
                    "| # | function | path | pictures |\n|---|---|---|---|\n";
  // Has no step of its own: the inner loop moves i on. The first picture of a run always matches
  // itself, so each round uses up at least one.
  for (std::size_t i = 0; i < pictures.size();) {
    const Result& r = *pictures[i].library;
    std::string line = "| " + std::to_string(r.row->number) + " | " + r.function + " | " + PathName(r.path) + " | ";
    bool first = true;
    for (; i < pictures.size() && pictures[i].library->row == r.row && pictures[i].library->function == r.function &&
           pictures[i].library->path == r.path;
         ++i) {
      line += (first ? "" : " · ") + std::string("[") + pictures[i].library->region + "](" + FileName(pictures[i]) +
              ")";
      first = false;
    }
    out += line + " |\n";
  }
  return out;
}

std::vector<OutputFile> PictureFiles(const Options& opt, const std::vector<Result>& results) {
  std::vector<Picture> pictures = Pictures(results);
  // Pictures of one function and path next to each other in the index.
  std::stable_sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    // The region is not compared, and the stable sort then keeps a function's regions in the order
    // of the results.
    const Result &x = *a.library, &y = *b.library;
    if (x.row->number != y.row->number) return x.row->number < y.row->number;
    if (x.output != y.output) return x.output < y.output;
    return x.path < y.path;
  });
  std::vector<OutputFile> files;
  for (const Picture& p : pictures) files.push_back({FileName(p), RenderSvg(p, opt)});
  // Added even when there are no pictures; the index is then a table with a heading only.
  files.push_back({"README.md", RenderIndex(pictures, opt)});
  return files;
}

}  // namespace accuracy
