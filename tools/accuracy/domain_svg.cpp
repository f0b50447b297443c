#include "accuracy/domain_svg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "accuracy/map_report.h"

namespace accuracy {

namespace {

constexpr double kW = 960, kH = 400, kLeft = 110, kRight = 20, kTop = 40, kPlotH = 260;
constexpr double kFloorLog = -10, kTopLog = 128;  // log2 ulps drawn; larger errors on the top line

double X(int e) { return kLeft + (e - kMinBinade) * (kW - kLeft - kRight) / (kMaxBinade - kMinBinade); }
double Y(double ulps) {
  double l = ulps <= 0 ? kFloorLog : std::clamp(std::log2(ulps), kFloorLog, kTopLog);
  return kTop + kPlotH * (kTopLog - l) / (kTopLog - kFloorLog);
}

std::string Fmt(const char* f, double a, double b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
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
  std::string s;
  s += Fmt(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" font-family=\"sans-serif\" "
      "font-size=\"11\">\n",
      kW, kH);
  s += Fmt("<rect width=\"%g\" height=\"%g\" fill=\"white\"/>\n", kW, kH);
  std::string title = SeriesName(*t.row, t.slots[0], output);
  s += Fmt("<text x=\"%g\" y=\"%g\" font-size=\"14\">", kLeft, 16);
  s.append(title).append(": largest double-ulp error per binade of |x| (solid: x &gt; 0, dashed: x &lt; 0)</text>\n");
  // Axes and grid.
  for (int l = -10; l <= 128; l += 20) {
    double y = Y(std::exp2(l));
    s += Fmt("<line x1=\"%g\" y1=\"%g\" ", kLeft, y) + Fmt("x2=\"%g\" y2=\"%g\" stroke=\"#ddd\"/>\n", kW - kRight, y);
    s += Fmt("<text x=\"4\" y=\"%g\">2^%g</text>\n", y + 4, l);
  }
  for (int e = -1000; e <= 1000; e += 250) {
    double x = X(e);
    s += Fmt("<line x1=\"%g\" y1=\"%g\" ", x, kTop) + Fmt("x2=\"%g\" y2=\"%g\" stroke=\"#ddd\"/>\n", x, kTop + kPlotH);
    s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">", x, kTop + kPlotH + 14) + std::to_string(e) +
         "</text>\n";
  }
  s += Fmt("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">binade e: 2^e &lt;= |x| &lt; 2^(e+1)</text>\n",
           (kW + kLeft) / 2, kTop + kPlotH + 28);
  s += Fmt(
      "<text x=\"%g\" y=\"%g\">non-finite results marked above; errors of 2^128 ulps and more on the top "
      "line</text>\n",
      kLeft + 4, kTop - 12);

  const char* colours[] = {"#1f60c0", "#d06010"};
  int drawn = 0;
  double band = kTop + kPlotH + 36;
  for (const Series& se : SeriesOf(tallies)) {
    if (se.tally != &t || se.output != output || t.slots[se.slot].impl->kind != ImplKind::kLibrary) continue;
    const char* colour = colours[drawn % 2];
    const auto& keys = t.stats[se.slot][output];
    for (bool negative : {false, true}) {
      std::string points, marks, accurate;
      int run_from = kMaxBinade + 1, run_to = kMinBinade - 1;
      std::vector<std::pair<double, double>> xy;
      auto flush = [&] {
        if (run_from <= run_to)
          accurate += Fmt("<rect x=\"%g\" y=\"%g\" width=\"", X(run_from), band) +
                      Fmt("%g\" height=\"%g\" fill=\"", X(run_to + 1) - X(run_from), 5.0) + colour + "\"/>\n";
        run_from = kMaxBinade + 1;
        run_to = kMinBinade - 1;
      };
      for (int e = kMinBinade; e <= kMaxBinade; ++e) {
        Key k{negative, KeyClass::kBinade, e};
        const KeyStat& st = keys[Ordinal(k)];
        if (!st.count) continue;
        if (st.nonfinite) {
          marks += Fmt("<rect x=\"%g\" y=\"%g\" width=\"1.5\" height=\"6\" ", X(e), kTop - 2 - (negative ? 0 : 8)) +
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
      flush();
      // A flat stretch needs only its two ends.
      for (std::size_t i = 0; i < xy.size(); ++i) {
        const bool inner = i > 0 && i + 1 < xy.size() && xy[i - 1].second == xy[i].second &&
                           xy[i + 1].second == xy[i].second;
        if (!inner) points += Fmt("%.1f,%.1f ", xy[i].first, xy[i].second);
      }
      s += std::string("<polyline fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"1\"" +
           (negative ? " stroke-dasharray=\"3,2\"" : "") + " points=\"" + points + "\"/>\n";
      s += marks + accurate;
      s += Fmt("<text x=\"4\" y=\"%g\">", band + 6) + std::string("accurate ") + PathName(se.path) +
           (negative ? " -" : " +") + "</text>\n";
      band += 12;
    }
    ++drawn;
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
      const std::string name = DomainPictureName(*t.row, k);
      files.push_back({name, RenderDomainSvg(tallies, t, k)});
      index += "- [" + SeriesName(*t.row, t.slots[0], k) + "](" + name + ")\n";
    }
  files.push_back({"README.md", index});
  return files;
}

}  // namespace accuracy
