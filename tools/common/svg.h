// What the tools' SVG pictures share: the document's opening and a
// logarithmic axis. velkorin-chart's bars and changes and kestral-accuracy's
// pictures are drawn through them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tools::svg {

// A coordinate with one decimal, as every picture writes them.
inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The XML declaration, the svg element of the given size (its viewBox the
// same) with the font every picture uses, and a white background.
inline std::string Header(double width, double height, int font_size = 11) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) +
         "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + ' ' + Num(height) +
         "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(font_size) +
         "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

// The marks 1, 2 and 5 times a power of ten: the least at or above v, and
// the largest at or below it (v > 0 and finite). A value within a part in
// 10^9 of a mark is that mark.
inline double MarkAtOrAbove(double v) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (v <= m * decade * (1 + 1e-9)) return m * decade;
  return 10 * decade;
}

inline double MarkAtOrBelow(double v) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {10.0, 5.0, 2.0, 1.0})
    if (v >= m * decade * (1 - 1e-9)) return m * decade;
  return decade;
}

// A logarithmic axis from `lo` to `hi` (0 < lo < hi) drawn from pixel `from`
// to pixel `to` (either way round), in powers of `base`.
class LogAxis {
 public:
  LogAxis(double lo, double hi, double from, double to, double base = 10)
      : lo_(lo), hi_(hi), from_(from), to_(to), base_(base) {}

  // The base 10 axis over every value in [least, most] and 1: from the
  // 1-2-5 mark at or below the smaller end to the one at or above the larger.
  static LogAxis Holding(double least, double most, double from, double to) {
    double lo = MarkAtOrBelow(std::min(least, 1.0)), hi = MarkAtOrAbove(std::max(most, 1.0));
    if (hi <= lo) hi = MarkAtOrAbove(lo * 1.5);
    return LogAxis(lo, hi, from, to);
  }

  double lo() const { return lo_; }
  double hi() const { return hi_; }
  double base() const { return base_; }

  // The pixel of v > 0.
  double operator()(double v) const {
    const double t = (std::log(v) - std::log(lo_)) / (std::log(hi_) - std::log(lo_));
    return from_ + t * (to_ - from_);
  }

  // The labelled marks of a base 10 axis: every 1-2-5 mark where the axis
  // spans two decades or less, else every power of ten; both ends always.
  std::vector<double> Ticks() const {
    std::vector<double> out{lo_};
    const bool fine = hi_ / lo_ <= 100 * (1 + 1e-9);
    for (double d = std::pow(10.0, std::floor(std::log10(lo_))); d <= hi_ * (1 + 1e-9); d *= 10)
      for (double m : fine ? std::vector<double>{1, 2, 5} : std::vector<double>{1}) {
        const double v = m * d;
        if (v > lo_ * (1 + 1e-9) && v < hi_ * (1 - 1e-9)) out.push_back(v);
      }
    out.push_back(hi_);
    return out;
  }

  // The exponents of a power axis's marks: every `step`-th power of the
  // base from lo to hi, the ends included.
  std::vector<int> PowerTicks(int step) const {
    const int a = static_cast<int>(std::lround(std::log(lo_) / std::log(base_)));
    const int b = static_cast<int>(std::lround(std::log(hi_) / std::log(base_)));
    std::vector<int> out;
    for (int e = a; e < b; e += step) out.push_back(e);
    out.push_back(b);
    return out;
  }

 private:
  double lo_, hi_, from_, to_, base_;
};

// A mark's text: "%g" of it.
inline std::string TickText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace tools::svg
