/*
 * Renders scored series as SVG pictures and lists them in a Markdown index, all as strings in
 * memory that the caller writes out. Each key becomes one cell, placed by its major and minor part
 * and filled by Colour from its statistics. Axis labels and a legend built from the same bands go
 * below the grid.
 */
#include "accuracy/twoarg_svg.h"

#include <cmath>
#include <cstdio>

#include "common/xml_escape.h"

namespace accuracy {

namespace {

// The plot is 960 - 120 - 20 = 820 wide; kLeft holds the major labels, and kTop the two heading
// lines at y 18 and 36.
constexpr double kW = 960, kLeft = 120, kRight = 20, kTop = 48, kLegend = 70;

// Formats with double conversions only; surplus arguments are ignored and text past 255 characters
// is cut. Names of unknown length are therefore appended outside it.
std::string Fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

// The colour scale: figures at most 1/2, 1, 2, then every factor of 16 up
// to 2^64 and beyond; non-finite black, no arguments grey.
struct Band {
  // Inclusive limit; Colour takes the first band that fits, so the bands must stay in ascending
  // order.
  double upto;
  const char* colour;
  const char* label;
};
// The labels go into the SVG unescaped, so they already carry entities such as &lt; themselves.
constexpr Band kBands[] = {
    {0.5, "#e8f4e8", "&lt;= 1/2"},     {1, "#9fd49f", "&lt;= 1"},
    {2, "#ffe680", "&lt;= 2"},         {16, "#ffbf40", "&lt;= 16"},
    {0x1p16, "#ff8020", "&lt;= 2^16"}, {0x1p32, "#e04010", "&lt;= 2^32"},
    {0x1p64, "#a01010", "&lt;= 2^64"}, {INFINITY, "#600060", "more, or infinite"},
};

// The order of the tests matters: a key without arguments still has max -1, which would otherwise
// fit the palest band. Infinity fits the last band, so only a NaN passes the loop.
const char* Colour(const TwoArgStat& st) {
  if (!st.count) return "#cccccc";
  if (st.nonfinite) return "#000000";
  for (const Band& b : kBands)
    if (st.max <= b.upto) return b.colour;
  return kBands[std::size(kBands) - 1].colour;
}

}  // namespace

std::string TwoArgPictureName(const TwoArgSeries& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02d-%s-%s.svg", s.row->number, s.row->name, PathName(s.path));
  return buf;
}

std::string RenderTwoArgSvg(const TwoArgSeries& s) {
  const TwoArgLayout& l = *s.layout;
  // Many majors share about 320 units within 6 to 24 each: 4 majors get 24, 20 get 16, 64 get 6.
  const double cell_h = l.majors > 1 ? std::max(6.0, std::min(24.0, 320.0 / l.majors)) : 40;
  const double plot_w = kW - kLeft - kRight, cell_w = plot_w / l.minors;
  const double plot_h = cell_h * l.majors;
  const double h = kTop + plot_h + 40 + kLegend;
  std::string out = Fmt(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" font-family=\"sans-serif\" "
      "font-size=\"11\">\n",
      kW, h);
  out += Fmt("<rect width=\"%g\" height=\"%g\" fill=\"white\"/>\n", kW, h);
  const std::string what = s.row->number == 22 ? "largest error over Higham's bound for Horner's rule"
                                               : "largest double-ulp error";
  out += Fmt("<text x=\"%g\" y=\"18\" font-size=\"14\">", kLeft) + tools::XmlEscape(s.name) + " (" + PathName(s.path) +
         "): " + what + " per key</text>\n";
  out += Fmt("<text x=\"%g\" y=\"36\">across: ", kLeft) + tools::XmlEscape(l.minor_title) +
         (l.majors > 1 ? "; down: " + tools::XmlEscape(l.major_title) : std::string()) + "</text>\n";
  for (int major = 0; major < l.majors; ++major) {
    const double y = kTop + major * cell_h;
    // Beyond eight majors only every fourth is named, since cells can be lower than a line of
    // text.
    if (l.majors > 1 && (l.majors <= 8 || major % 4 == 0))
      out += Fmt("<text x=\"4\" y=\"%g\">", y + std::min(cell_h, 12.0) - 1) + tools::XmlEscape(MajorName(l, major)) +
             "</text>\n";
    for (int minor = 0; minor < l.minors; ++minor) {
      const TwoArgStat& st = s.keys[static_cast<std::size_t>(major * l.minors + minor)];
      // The extra 0.05 of width overlaps the next cell, so no hairline shows between neighbours.
      out += Fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"", kLeft + minor * cell_w, y,
                 cell_w + 0.05, cell_h) +
             Colour(st) + "\"/>\n";
    }
  }
  // Labels across: the first and last key and about ten between.
  const int step = std::max(1, l.minors / 10);
  std::vector<int> labelled;
  // A mark too close to the last key is dropped to keep the labels apart: with 52 minors the step
  // is 5, and 50 lies 1 from the last key, under 5 / 2 = 2, so 51 is labelled instead.
  for (int minor = 0; minor < l.minors; minor += step)
    if (l.minors - 1 - minor >= step / 2 || minor == l.minors - 1) labelled.push_back(minor);
  if (labelled.back() != l.minors - 1) labelled.push_back(l.minors - 1);
  for (int minor : labelled) {
    const double x = kLeft + (minor + 0.5) * cell_w;
    out += Fmt("<line x1=\"%.2f\" y1=\"%g\" x2=\"%.2f\" y2=\"%g\" stroke=\"#444\"/>\n", x, kTop + plot_h, x,
               kTop + plot_h + 4);
    // With over 20 minors the last cell is narrow, so its label ends at the cell's centre and
    // stays clear of the right edge.
    const char* anchor = minor == l.minors - 1 && l.minors > 20 ? "end" : "middle";
    out += Fmt("<text x=\"%.2f\" y=\"%g\" text-anchor=\"", x, kTop + plot_h + 16) + anchor + "\">" +
           tools::XmlEscape(MinorName(l, minor)) + "</text>\n";
  }
  // The legend.
  double x = kLeft, y = kTop + plot_h + 40;
  out += Fmt("<text x=\"4\" y=\"%g\">", y + 10) + (s.row->number == 22 ? "ratio" : "ulps") + "</text>\n";
  for (const Band& b : kBands) {
    out += Fmt("<rect x=\"%g\" y=\"%g\" width=\"14\" height=\"12\" fill=\"", x, y) + b.colour + "\"/>\n";
    out += Fmt("<text x=\"%g\" y=\"%g\">", x + 18, y + 10) + b.label + "</text>\n";
    // Eight bands at 92 each take 736 of the 820 units; the two special colours go on a second
    // row.
    x += 92;
  }
  out += Fmt("<rect x=\"%g\" y=\"%g\" width=\"14\" height=\"12\" fill=\"#000000\"/>", kLeft, y + 20) +
         Fmt("<text x=\"%g\" y=\"%g\">non-finite result</text>\n", kLeft + 18, y + 30);
  out += Fmt("<rect x=\"%g\" y=\"%g\" width=\"14\" height=\"12\" fill=\"#cccccc\"/>", kLeft + 184, y + 20) +
         Fmt("<text x=\"%g\" y=\"%g\">no argument</text>\n", kLeft + 202, y + 30);
  out += "</svg>\n";
  return out;
}

std::vector<OutputFile> TwoArgPictureFiles(const TwoArgOptions& opt, const std::vector<TwoArgSeries>& series) {
  char head[256];
  std::snprintf(head, sizeof head,
                "# The two-argument maps' pictures\n\nMade by `kestral-accuracy --two-argument` (seed 0x%08X, "
                "%ld draws per key). ",
                opt.seed, opt.draws);
  std::string index = std::string(head) +
                      "Per library function and path, the largest error of each key, coloured on a logarithmic "
                      "scale (POLY: as a fraction of Higham's bound). See [../../accuracy.md](../../accuracy.md).\n\n";
  std::vector<OutputFile> files;
  for (const TwoArgSeries& s : series) {
    // A series that is not extended gets neither a picture nor an index line.
    if (!s.extended) continue;
    files.push_back({TwoArgPictureName(s), RenderTwoArgSvg(s)});
    index += "- [" + s.name + " (" + PathName(s.path) + ")](" + files.back().name + ")\n";
  }
  // Added last, when the index holds a line for each picture.
  files.push_back({"README.md", index});
  return files;
}

}  // namespace accuracy
