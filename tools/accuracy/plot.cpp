/*
 * Sorts measured errors into columns along an axis of the argument, ready to be drawn. An axis is
 * first fitted to a region from probe draws, then maps each argument to a column and each column
 * back to its edges. Every chunk of samples fills its own set of cells without locking, and the
 * collector adds the sets into one total in sample order, whichever finishes first. The series may
 * be taken only after the last chunk is deposited.
 */
#include "accuracy/plot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace accuracy::plot {

// Floating-point sums depend on the order of addition, so merging in sample order is what makes
// them repeatable.
void Cell::Merge(const Cell& later) {
  max = std::max(max, later.max);
  sum += later.sum;
  finite += later.finite;
  nonfinite += later.nonfinite;
}

Axis Axis::Linear(Coordinate c, double lo, double hi, int columns) {
  Axis a;
  a.coordinate_ = c;
  a.scale_ = Scale::kLinear;
  a.lo_ = lo;
  a.hi_ = hi;
  a.columns_ = std::max(1, columns);
  return a;
}

Axis Axis::Log(Coordinate c, int emin, int emax, bool negative, bool positive, int per_binade) {
  Axis a;
  a.coordinate_ = c;
  a.scale_ = Scale::kLog;
  a.emin_ = emin;
  a.emax_ = std::max(emax, emin + 1);
  // Without a positive side the negative one is forced on, so the axis has at least one side.
  a.negative_ = negative || !positive;
  a.positive_ = positive;
  a.per_binade_ = std::max(1, per_binade);
  a.columns_ = (a.negative_ + a.positive_) * a.SideColumns();
  return a;
}

// The distance from 1 takes the sign of x, not of the difference: 0.75 and 1.25 both give 0.25,
// and -0.75 gives -0.25.
double Axis::Value(const Args& a) const {
  switch (coordinate_) {
    case Coordinate::kX: return a.x;
    case Coordinate::kQuotient: return a.x / a.y;
    // Both differences are exact for x within a factor of two of 1.
    case Coordinate::kFromUnit: return std::copysign(1.0 - std::fabs(a.x), a.x);
    case Coordinate::kAboveOne: return a.x - 1.0;
  }
  return a.x;
}

int Axis::Column(double t) const {
  if (scale_ == Scale::kLinear) {
    if (!(t > lo_)) return 0;  // NaN too
    double c = std::floor((t - lo_) / (hi_ - lo_) * columns_);
    // Compared as a double before the cast, because converting an out-of-range value to int is
    // undefined. An argument equal to hi_ lands in the last column.
    return c >= columns_ ? columns_ - 1 : static_cast<int>(c);
  }
  const int side = SideColumns();
  int index = 0;  // from |t| = 2^emin outwards
  if (t != 0 && !std::isnan(t)) {
    // With emin_ -3 and 4 columns per binade, |t| = 0.25 gives (-2 + 3) * 4 = 4. Magnitudes
    // outside the axis go to the end columns.
    double u = std::floor((std::log2(std::fabs(t)) - emin_) * per_binade_);
    index = u < 0 ? 0 : u >= side ? side - 1 : static_cast<int>(u);
  }
  bool left = !positive_ || (negative_ && t < 0);
  // The negative side is mirrored so that small magnitudes meet in the middle: with 8 columns a
  // side, index 0 is column 7 for negative t and 8 for positive.
  return left ? side - 1 - index : (negative_ ? side : 0) + index;
}

double Axis::Position(double t) const {
  if (scale_ == Scale::kLinear) return std::clamp((t - lo_) / (hi_ - lo_), 0.0, 1.0);
  double u = t == 0 ? 0 : std::clamp((std::log2(std::fabs(t)) - emin_) / (emax_ - emin_), 0.0, 1.0);
  // Both signs of 2^emin_ map to 0.5, while -2^emax_ maps to 0 and 2^emax_ to 1.
  if (negative_ && positive_) return t < 0 ? 0.5 * (1 - u) : 0.5 + 0.5 * u;
  return negative_ ? 1 - u : u;
}

double Axis::Edge(int column, bool right) const {
  if (scale_ == Scale::kLinear) return lo_ + (hi_ - lo_) * (column + right) / columns_;
  const int side = SideColumns();
  bool left_side = negative_ && column < side;
  if (left_side) {
    // Mirrored: the column's left edge is the larger magnitude.
    int index = side - 1 - column;
    // With emin_ 0, 4 columns per binade and 8 a side, column 7 has index 0 and runs from -2^0.25
    // to -1.
    return -std::exp2(emin_ + static_cast<double>(index + !right) / per_binade_);
  }
  int index = column - (negative_ ? side : 0);
  return std::exp2(emin_ + static_cast<double>(index + right) / per_binade_);
}

double Axis::Left(int column) const { return Edge(column, false); }
double Axis::Right(int column) const { return Edge(column, true); }

namespace {

// [lo, hi] widened to multiples of a tenth of the span's decade:
// [3e-7, 999999] -> [0, 1e6], [-99.99, 99.98] -> [-100, 100].
void RoundOutward(double& lo, double& hi) {
  // A single value has no span to take a logarithm of, so 5 becomes [4, 6].
  if (!(hi > lo)) {
    lo -= 1;
    hi += 1;
    return;
  }
  // For [0.123, 0.468] the span 0.345 gives e10 = -2, and the limits become 0.12 and 0.47.
  int e10 = static_cast<int>(std::floor(std::log10(hi - lo))) - 1;
  // Divide by a power of ten rather than multiply by its inexact inverse.
  if (e10 >= 0) {
    double unit = std::pow(10.0, e10);
    lo = std::floor(lo / unit) * unit;
    hi = std::ceil(hi / unit) * unit;
  } else {
    double inverse = std::pow(10.0, -e10);
    lo = std::floor(lo * inverse) / inverse;
    hi = std::ceil(hi * inverse) / inverse;
  }
}

struct NamedStyle {
  const char* region;
  RegionStyle style;
};

// Keyed by the regions' names in rows.cpp. The distance from 1 is the
// coordinate where the region draws 1 -+ 2^-k, since every such x lies in
// one binade of its own.
const NamedStyle kStyles[] = {
    {"row", {"row", Coordinate::kX, Scale::kLinear, true}},
    {"near k*pi/2", {"near-half-pi", Coordinate::kX, Scale::kLog, true}},
    {"large: 2^20..2^62", {"large", Coordinate::kX, Scale::kLog, true}},
    {"near +-1", {"near-unit", Coordinate::kFromUnit, Scale::kLog, true}},
    {"near 1", {"near-one", Coordinate::kAboveOne, Scale::kLog, true}},
    {"small: 2^-60..2^-1", {"small", Coordinate::kX, Scale::kLog, true}},
    {"negative: -1..-2^40", {"negative", Coordinate::kX, Scale::kLog, true}},
    {"x/y 2^50..2^90", {"wide-quotient", Coordinate::kQuotient, Scale::kLog, true}},
};

}  // namespace

RegionStyle StyleOf(const Region& region) {
  for (const NamedStyle& s : kStyles)
    if (!std::strcmp(s.region, region.name)) return s.style;
  return {"region", Coordinate::kX, Scale::kLog, false};
}

// Measure seeds the probe like the region's own generator, so these are the first arguments it
// will measure. Later samples beyond the fitted limits are counted in the end columns.
Axis Axis::ForRegion(const Row& row, int region, Lcg probe) {
  constexpr int kProbe = 4096;
  const RegionStyle style = StyleOf(row.regions[region]);
  const Axis unfitted = Linear(style.coordinate, 0, 1, 1);
  double lo = INFINITY, hi = -INFINITY, amin = INFINITY, amax = 0;
  bool negative = false, positive = false;
  for (int i = 0; i < kProbe; ++i) {
    Args a;
    row.regions[region].draw(probe, a);
    double t = unfitted.Value(a);
    if (!std::isfinite(t)) continue;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
    // Zero widens the linear limits but has neither a logarithm nor a side.
    if (t == 0) continue;
    amin = std::min(amin, std::fabs(t));
    amax = std::max(amax, std::fabs(t));
    (t < 0 ? negative : positive) = true;
  }
  if (style.scale == Scale::kLinear) {
    // No finite draw leaves lo above hi; both become 0 and are then widened to [-1, 1].
    if (!(lo <= hi)) lo = hi = 0;
    RoundOutward(lo, hi);
    return Linear(style.coordinate, lo, hi, kLinearColumns);
  }
  if (!(amax > 0)) amin = amax = 1;
  int emin = static_cast<int>(std::floor(std::log2(amin)));
  int emax = std::max(emin + 1, static_cast<int>(std::ceil(std::log2(amax))));
  int sides = negative && positive ? 2 : 1;
  // Shares the intended columns among the binades of all sides. The upper limit stops a narrow
  // range at 16 per binade; the lower one lets a very wide range exceed kLogColumns.
  int per_binade = std::clamp(kLogColumns / (sides * (emax - emin)), 1, 16);
  return Log(style.coordinate, emin, emax, negative, positive, per_binade);
}

Columns::Columns(int slots, int outputs, int columns, std::size_t first, std::size_t samples)
    : outputs_(outputs),
      columns_(columns),
      first_(first),
      samples_(samples),
      cells_(static_cast<std::size_t>(slots) * outputs * 2 * columns) {}

void Columns::Merge(const Columns& later) {
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i].Merge(later.cells_[i]);
  samples_ += later.samples_;
}

std::vector<Cell> Columns::Of(int slot, int output, bool extended) const {
  auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(Index(slot, output, extended));
  return std::vector<Cell>(begin, begin + columns_);
}

Collector::Collector(Axis axis, int slots, int outputs)
    : axis_(std::make_shared<const Axis>(axis)),
      slots_(slots),
      outputs_(outputs),
      total_(slots, outputs, axis.Columns()) {}

std::unique_ptr<Columns> Collector::NewChunk(std::size_t first, std::size_t samples) const {
  return std::make_unique<Columns>(slots_, outputs_, axis_->Columns(), first, samples);
}

void Collector::Deposit(std::unique_ptr<Columns> chunk) {
  std::lock_guard<std::mutex> lock(mu_);
  std::size_t first = chunk->first();
  pending_.emplace(first, std::move(chunk));
  // A chunk that arrives early waits: with next_ at 0, the chunk at 8192 stays pending until the
  // one at 0 is deposited, then both are merged in turn.
  for (auto it = pending_.begin(); it != pending_.end() && it->first == next_; it = pending_.erase(it)) {
    total_.Merge(*it->second);
    next_ += it->second->samples();
  }
}

// Reads the total without the lock, so no worker may still be depositing; Measure waits for the
// pool first.
std::shared_ptr<const Series> Collector::Take(int slot, int output) const {
  auto s = std::make_shared<Series>();
  s->axis = axis_;
  s->dbl = total_.Of(slot, output, false);
  s->ext = total_.Of(slot, output, true);
  return s;
}

}  // namespace accuracy::plot
