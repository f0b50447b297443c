/*
 * Turns the per-binade tallies of library functions into SVG plots and a Markdown index that links
 * to them. DomainPictureFiles walks the rows and their outputs, and RenderDomainSvg draws one
 * picture for each pair. The renderer first collects the matching series and their largest finite
 * error, because the vertical scale must be settled before a point can be placed. It then appends
 * legend, axes and curves to one string in painting order. Nothing is written to disk here: names
 * and texts go back to the caller.
 */
#include "accuracy/domain_svg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "accuracy/map_report.h"
#include "common/svg.h"
#include "common/xml_escape.h"

namespace accuracy {

namespace {

// The page: title, note and legend above the plot; under it the binade axis
// and one strip per path and sign marking the binades where the function is
// accurate.
constexpr double kW = 960, kLeft = 120, kRight = 24, kTop = 88, kPlotH = 240, kStrip = 13;
constexpr double kFloorLog = -10, kTopLog = 128;  // log2 ulps drawn; larger errors on the top line

// Linear in the exponent: kMinBinade falls on the left edge of the frame and kMaxBinade on the
// right edge.
double X(int e) { return kLeft + (e - kMinBinade) * (kW - kLeft - kRight) / (kMaxBinade - kMinBinade); }

// The parameters are double, so integer arguments are converted before they reach %g. A format
// with one conversion ignores b. Output beyond 255 characters is cut, so text of unknown length is
// appended outside this function.
std::string Fmt(const char* f, double a, double b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// "2^e" with a raised exponent.
std::string PowerOfTwo(int e) { return "2<tspan dy=\"-5\" font-size=\"9\">" + std::to_string(e) + "</tspan>"; }

// The error axis of one function: from the floor to the largest finite
// error drawn (at least 2 ulps), ended at the next labelled power of two,
// with at most about eight labels.
struct ErrorAxis {
  int hi = 1, step = 1;
};

// Tries the steps in turn until the span above the floor holds at most eight of them, then rounds
// the top up to a multiple of the step. An error of 1000 gives raw 10: 20 / 1 and 20 / 2 exceed 8,
// 20 / 5 does not, so step is 5 and hi 10.
ErrorAxis ErrorAxisFor(double largest) {
  ErrorAxis a;
  // The 1e-9 keeps an exact power of two on its own exponent should log2 come out slightly high.
  // With no positive finite error the top starts from 2^1.
  const int raw = largest > 0 && std::isfinite(largest)
                      ? std::clamp(static_cast<int>(std::ceil(std::log2(largest) - 1e-9)), 1, static_cast<int>(kTopLog))
                      : 1;
  for (int s : {1, 2, 5, 10, 20}) {
    a.step = s;
    if ((raw - kFloorLog) / s <= 8) break;
  }
  // The cap matters for the largest errors: raw 128 takes step 20, which would round up to 140.
  a.hi = std::min(static_cast<int>(kTopLog), (raw + a.step - 1) / a.step * a.step);
  return a;
}

}  // namespace

std::string DomainPictureName(const Row& row, int output) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02d-%s", row.number, row.name);
  std::string n = buf;
  if (row.output_names[output][0]) {
    std::string o = row.output_names[output];
    for (char& c : o)
      if (c == ' ') c = '-';
    n += "-" + o;
  }
  return n + ".svg";
}

std::string RenderDomainSvg(const Tallies& tallies, const RowTally& t, int output) {
  const char* colours[] = {"#1f60c0", "#d06010"};
  // These pointers refer to elements of `all`, which must therefore outlive them and stay
  // unmodified.
  std::vector<const Series*> drawn;
  const std::vector<Series> all = SeriesOf(tallies);
  double largest = 0;
  for (const Series& se : all) {
    // The tally is matched by address, so `t` must be the element inside `tallies`, not a copy of
    // it.
    if (se.tally != &t || se.output != output || t.slots[se.slot].impl->kind != ImplKind::kLibrary) continue;
    drawn.push_back(&se);
    // Infinite maxima are left out of the scale; Y puts them on the top line instead.
    for (const KeyStat& st : t.stats[se.slot][output])
      if (st.count && std::isfinite(st.max)) largest = std::max(largest, st.max);
  }
  const ErrorAxis ea = ErrorAxisFor(largest);
  const double bottom = kTop + kPlotH;
  const tools::svg::LogAxis y_axis(kFloorLog, ea.hi, bottom, kTop, 2);
  // Zero has no logarithm and goes to the bottom edge. Other values are clamped to the axis, so an
  // infinite error lands on the top line and one below 2^-10 on the floor.
  auto Y = [&](double ulps) {
    return ulps <= 0 ? bottom : y_axis(std::clamp(ulps, std::exp2(kFloorLog), std::exp2(ea.hi)));
  };
  const double strips_top = bottom + 56;
  // Each drawn series takes two strips, one per sign, so the page grows with the number of series.
  const double height = strips_top + kStrip * 2 * drawn.size() + 16;

  const std::string title = SeriesName(*t.row, t.slots[0], output);
  std::string s = tools::svg::Header(kW, height);
  s += Fmt("<text class=\"title\" x=\"%g\" y=\"%g\" font-size=\"14\" font-weight=\"bold\">", kLeft, 24);
  s.append(tools::XmlEscape(title)).append(": largest double-ulp error per binade of |x|</text>\n");
  s += Fmt("<text x=\"%g\" y=\"%g\" fill=\"#444\">", kLeft, 42) + "solid: x &gt; 0, dashed: x &lt; 0; " +
       "ticks above the plot: a non-finite result in that binade; errors of 2^" + std::to_string(ea.hi) +
       " ulps and more on the top line</text>\n";
  // The legend: each path's colour, and what the two strokes mean.
  double lx = kLeft;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const std::string path = PathName(drawn[i]->path);
    const std::string name = path == "both" ? "both paths (bit-identical)" : path + " path";
    s += Fmt("<g class=\"legend\"><line x1=\"%g\" y1=\"%g\" ", lx, 58) +
         Fmt("x2=\"%g\" y2=\"%g\" stroke=\"", lx + 24, 58) + colours[i % 2] + "\" stroke-width=\"2\"/>" +
         Fmt("<text x=\"%g\" y=\"%g\">", lx + 30, 62) + tools::XmlEscape(name) + "</text></g>\n";
    // The text is not measured: 7 units per character is an estimate that spaces the entries.
    lx += 50 + 7.0 * name.size();
  }
  for (bool negative : {false, true}) {
    s += Fmt("<g class=\"legend\"><line x1=\"%g\" y1=\"%g\" ", lx, 58) +
         Fmt("x2=\"%g\" y2=\"%g\" stroke=\"#555\"", lx + 24, 58) + (negative ? " stroke-dasharray=\"3,2\"" : "") +
         "/>" + Fmt("<text x=\"%g\" y=\"%g\">", lx + 30, 62) + (negative ? "x &lt; 0" : "x &gt; 0") + "</text></g>\n";
    lx += 90;
  }

  // The frame, the error axis of this function and the binade axis.
  s += Fmt("<rect x=\"%g\" y=\"%g\" ", kLeft, kTop) + Fmt("width=\"%g\" height=\"%g\" ", kW - kRight - kLeft, kPlotH) +
       "fill=\"none\" stroke=\"#999\"/>\n";
  // Both ends of the axis get a label even where the regular ticks miss them, as with a top of 128
  // and a step of 20. Inserting the floor first also guarantees that back() has an element.
  std::vector<int> marks = y_axis.PowerTicks(ea.step);
  if (marks.empty() || marks.front() != static_cast<int>(kFloorLog))
    marks.insert(marks.begin(), static_cast<int>(kFloorLog));
  if (marks.back() != ea.hi) marks.push_back(ea.hi);
  for (int l : marks) {
    double y = y_axis(std::exp2(l));
    s += Fmt("<line x1=\"%g\" y1=\"%g\" ", kLeft - 4, y) +
         Fmt("x2=\"%g\" y2=\"%g\" stroke=\"#ddd\"/>\n", kW - kRight, y);
    s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"end\">", kLeft - 7, y + 4) + PowerOfTwo(l) + "</text>\n";
  }
  s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" ", 16, kTop + kPlotH / 2) +
       Fmt("transform=\"rotate(-90 %g %g)\">largest error, double ulps</text>\n", 16, kTop + kPlotH / 2);
  for (int e = -1000; e <= 1000; e += 250) {
    double x = X(e);
    s += Fmt("<line x1=\"%g\" y1=\"%g\" ", x, kTop) + Fmt("x2=\"%g\" y2=\"%g\" stroke=\"#ddd\"/>\n", x, bottom + 4);
    s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">", x, bottom + 17) + std::to_string(e) + "</text>\n";
  }
  s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">binade e: 2^e &lt;= |x| &lt; 2^(e+1)</text>\n",
           (kW - kRight + kLeft) / 2, bottom + 33);
  s += Fmt("<text x=\"%g\" y=\"%g\" fill=\"#444\">", kLeft, strips_top - 6) +
       "binades in which every result is within one ulp and finite:</text>\n";

  // Top edge of the current strip; it moves down by kStrip after each sign of each series.
  double band = strips_top;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Series& se = *drawn[i];
    const char* colour = colours[i % 2];
    const auto& keys = t.stats[se.slot][output];
    for (bool negative : {false, true}) {
      std::string points, marks_above, accurate;
      // An empty run is stored as from > to, which flush tests before drawing and restores
      // afterwards.
      int run_from = kMaxBinade + 1, run_to = kMinBinade - 1;
      std::vector<std::pair<double, double>> xy;
      auto flush = [&] {
        // The bar reaches to the start of the binade after the last one, so a run of a single
        // binade still has a width.
        if (run_from <= run_to)
          accurate += Fmt("<rect x=\"%g\" y=\"%g\" width=\"", X(run_from), band) +
                      Fmt("%g\" height=\"%g\" fill=\"", X(run_to + 1) - X(run_from), kStrip - 5) + colour + "\"/>\n";
        run_from = kMaxBinade + 1;
        run_to = kMinBinade - 1;
      };
      for (int e = kMinBinade; e <= kMaxBinade; ++e) {
        Key k{negative, KeyClass::kBinade, e};
        const KeyStat& st = keys[Ordinal(k)];
        // Binades without scored arguments add no point, so the curve joins its neighbours
        // directly.
        if (!st.count) continue;
        // Each sign has its own row of ticks, positive above negative, so that they do not cover
        // each other.
        if (st.nonfinite) {
          marks_above += Fmt("<rect x=\"%g\" y=\"%g\" width=\"1.5\" height=\"6\" ", X(e),
                             kTop - 2 - (negative ? 6 : 14)) +
                         "fill=\"" + colour + "\"/>\n";
        }
        xy.emplace_back(X(e), Y(st.max));
        // Consecutive accurate binades make one bar.
        if (Behaviour(st) == "accurate") {
          if (run_from > e) run_from = e;
          run_to = e;
        } else {
          flush();
        }
      }
      // Closes a run that is still open when the last binade has been handled.
      flush();
      // A flat stretch needs only its two ends.
      for (std::size_t j = 0; j < xy.size(); ++j) {
        // Drops a point only if both neighbours have exactly its height. Of the heights 5, 5, 5, 7
        // only the second goes, so the drawn line is unchanged.
        const bool inner = j > 0 && j + 1 < xy.size() && xy[j - 1].second == xy[j].second &&
                           xy[j + 1].second == xy[j].second;
        if (!inner) points += Fmt("%.1f,%.1f ", xy[j].first, xy[j].second);
      }
      s += std::string("<polyline fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"1.2\"" +
           (negative ? " stroke-dasharray=\"3,2\"" : "") + " points=\"" + points + "\"/>\n";
      s += marks_above + accurate;
      s += Fmt("<text class=\"strip\" x=\"%g\" y=\"%g\" text-anchor=\"end\">", kLeft - 7, band + kStrip - 5) +
           std::string(PathName(se.path)) + (negative ? ", x &lt; 0" : ", x &gt; 0") + "</text>\n";
      band += kStrip;
    }
  }
  s += "</svg>\n";
  return s;
}

std::vector<OutputFile> DomainPictureFiles(const RunId& id, const Tallies& tallies) {
  std::vector<OutputFile> files;
  std::string index = "# The domain map's pictures\n\nMade by `kestral-accuracy " + id.mode + "` (seed ";
  char seed[16];
  std::snprintf(seed, sizeof seed, "0x%08X", id.seed);
  index += std::string(seed) + ", " + std::to_string(id.draws) +
           " draws per binade). Per function, the largest double-ulp error in each binade of the argument, "
           "both signs and both paths; the bars under the plot mark the binades where every result was "
           "within one ulp and finite. See [../../accuracy.md](../../accuracy.md).\n\n";
  for (const auto& [number, t] : tallies)
    for (int k = 0; k < t.row->outputs; ++k) {
      // The same name serves the file and its link in the index, which keeps the two in step.
      const std::string name = DomainPictureName(*t.row, k);
      files.push_back({name, RenderDomainSvg(tallies, t, k)});
      index += "- [" + SeriesName(*t.row, t.slots[0], k) + "](" + name + ")\n";
    }
  files.push_back({"README.md", index});
  return files;
}

}  // namespace accuracy
