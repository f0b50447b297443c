// What the tools' SVG pictures share: the document's opening and a
// logarithmic axis. velkorin-chart's bars and changes and kestral-accuracy's
// pictures are drawn through them.
#pragma once

#include <algorithm>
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
// same) with the font every picture uses, the document's title where it has
// one (`title` already escaped), and a white background.
inline std::string Header(double width, double height, const std::string& title = "", int font_size = 11) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) +
         "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + ' ' + Num(height) +
         "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(font_size) + "\">\n" +
         (title.empty() ? "" : "<title>" + title + "</title>\n") +
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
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

// A logarithmic axis from base^lo_exp to base^hi_exp (lo_exp < hi_exp)
// drawn from pixel `from` to pixel `to` (either way round): a value's pixel
// is from + (log_base(v) - lo_exp) / (hi_exp - lo_exp) * (to - from).
class LogAxis {
 public:
  LogAxis(double lo_exp, double hi_exp, double from, double to, double base = 10)
      : lo_exp_(lo_exp), hi_exp_(hi_exp), from_(from), to_(to), base_(base) {}

  // The base 10 axis over every value in [least, most] and 1 (both > 0):
  // from the 1-2-5 mark at or below the smaller end to the one at or above
  // the larger.
  static LogAxis Holding(double least, double most, double from, double to) {
    double lo = MarkAtOrBelow(std::min(least, 1.0)), hi = MarkAtOrAbove(std::max(most, 1.0));
    if (hi <= lo) hi = MarkAtOrAbove(lo * 1.5);
    return LogAxis(std::log10(lo), std::log10(hi), from, to);
  }

  double lo() const { return std::pow(base_, lo_exp_); }
  double hi() const { return std::pow(base_, hi_exp_); }

  // The pixel of v > 0.
  double operator()(double v) const {
    const double e = base_ == 10 ? std::log10(v) : base_ == 2 ? std::log2(v) : std::log(v) / std::log(base_);
    return from_ + (e - lo_exp_) / (hi_exp_ - lo_exp_) * (to_ - from_);
  }

  // The labelled marks of a base 10 axis: every 1-2-5 mark where the axis
  // spans two decades or less, else every power of ten; both ends always.
  std::vector<double> Ticks() const {
    const double lo = MarkAtOrBelow(this->lo()), hi = MarkAtOrAbove(this->hi());
    std::vector<double> out{lo};
    const bool fine = hi / lo <= 100 * (1 + 1e-9);
    for (double d = std::pow(10.0, std::floor(std::log10(lo))); d <= hi * (1 + 1e-9); d *= 10)
      for (double m : fine ? std::vector<double>{1, 2, 5} : std::vector<double>{1}) {
        const double v = m * d;
        if (v > lo * (1 + 1e-9) && v < hi * (1 - 1e-9)) out.push_back(v);
      }
    out.push_back(hi);
    return out;
  }

  // The exponents of a power axis's marks: every multiple of `step` from
  // lo_exp to hi_exp.
  std::vector<int> PowerTicks(int step) const {
    std::vector<int> out;
    for (int e = static_cast<int>(std::ceil(lo_exp_)); e <= hi_exp_; ++e)
      if (e % step == 0) out.push_back(e);
    return out;
  }

 private:
  double lo_exp_, hi_exp_, from_, to_, base_;
};

// A mark's text: "%g" of it.
inline std::string TickText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace tools::svg
