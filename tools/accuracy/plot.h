// Errors per argument for the accuracy pictures. Each region's arguments are
// mapped to one coordinate (x, x/y, or the distance of x from 1) and the
// coordinate to one of a fixed number of columns: linear for the rows' own
// uniform rules, by sign and fraction of a binade for the hard regions,
// which draw log-uniformly. A column keeps the largest and the mean error of
// every measured series, so the memory stays bounded whatever the count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accuracy/rows.h"

namespace accuracy::plot {

// Largest and mean error of the samples that fell into one column.
// Non-finite errors are counted apart and kept out of both.
struct Cell {
  double max = -1;  // -1: no finite error yet
  double sum = 0;
  long finite = 0;
  long nonfinite = 0;

  void Add(double err) {
    if (!std::isfinite(err)) {
      ++nonfinite;
      return;
    }
    max = std::max(max, err);
    sum += err;
    ++finite;
  }
  void Merge(const Cell& later);
  long Count() const { return finite + nonfinite; }
  double Mean() const { return finite ? sum / static_cast<double>(finite) : 0.0; }
};

enum class Coordinate {
  kX,         // the first argument
  kQuotient,  // x / y
  kFromUnit,  // 1 - |x|, with the sign of x
  kAboveOne,  // x - 1
};

enum class Scale { kLinear, kLog };

class Axis {
 public:
  static constexpr int kLinearColumns = 200;
  static constexpr int kLogColumns = 240;  // at most, over both signs

  // Linear over [lo, hi] in `columns` equal parts.
  static Axis Linear(Coordinate c, double lo, double hi, int columns);
  // Logarithmic in |t| from 2^emin to 2^emax, `per_binade` columns to a
  // binade, on the negative side (drawn on the left, mirrored), the
  // positive side, or both.
  static Axis Log(Coordinate c, int emin, int emax, bool negative, bool positive, int per_binade);
  // The axis of a region, fitted to its first draws from `probe` (the
  // region's own stream, so the fit does not depend on the sample count):
  // the rows' rules linear over rounded bounds, the hard regions by binade.
  static Axis ForRegion(const Row& row, int region, Lcg probe);

  Coordinate coordinate() const { return coordinate_; }
  Scale scale() const { return scale_; }
  int Columns() const { return columns_; }
  double Value(const Args& a) const;
  // The column of a coordinate; values beyond the ends go to the end
  // columns, zero and NaN to the innermost column of the positive side.
  int Column(double t) const;
  int Column(const Args& a) const { return Column(Value(a)); }
  // Where a coordinate lies along the axis, from 0 (left) to 1 (right);
  // the column c covers [c, c + 1) / Columns().
  double Position(double t) const;
  // The coordinate at the left and right edge of a column.
  double Left(int column) const;
  double Right(int column) const;

  // Linear axes.
  double lo() const { return lo_; }
  double hi() const { return hi_; }
  // Log axes.
  int emin() const { return emin_; }
  int emax() const { return emax_; }
  bool negative() const { return negative_; }
  bool positive() const { return positive_; }

 private:
  double Edge(int column, bool right) const;
  int SideColumns() const { return (emax_ - emin_) * per_binade_; }

  Coordinate coordinate_ = Coordinate::kX;
  Scale scale_ = Scale::kLinear;
  int columns_ = 1;
  double lo_ = 0, hi_ = 1;
  int emin_ = 0, emax_ = 1, per_binade_ = 1;
  bool negative_ = false, positive_ = true;
};

// How a region is named in file names and which coordinate it is drawn
// against; regions not listed are drawn against x by binade.
struct RegionStyle {
  const char* slug;  // "row", "small", "near-half-pi", ...
  Coordinate coordinate;
  Scale scale;
  bool known;
};
RegionStyle StyleOf(const Region& region);

// The columns of one series: a measured implementation's double or
// extended error.
struct Series {
  std::shared_ptr<const Axis> axis;
  std::vector<Cell> dbl, ext;
};

// The columns of every series of one region: [slot][output][double,
// extended][column].
class Columns {
 public:
  Columns(int slots, int outputs, int columns, std::size_t first = 0, std::size_t samples = 0);
  void Add(int column, int slot, int output, double dbl_err, double ext_err) {
    cells_[Index(slot, output, 0) + column].Add(dbl_err);
    cells_[Index(slot, output, 1) + column].Add(ext_err);
  }
  void Merge(const Columns& later);
  std::size_t first() const { return first_; }
  std::size_t samples() const { return samples_; }
  std::vector<Cell> Of(int slot, int output, bool extended) const;

 private:
  std::size_t Index(int slot, int output, int kind) const {
    return ((static_cast<std::size_t>(slot) * outputs_ + output) * 2 + kind) * columns_;
  }
  int outputs_, columns_;
  std::size_t first_, samples_;
  std::vector<Cell> cells_;
};

// Gathers the columns of one region from the workers. Chunks are merged in
// sample order whatever order they finish in, so the means, like the
// tables', do not depend on the scheduling.
class Collector {
 public:
  Collector(Axis axis, int slots, int outputs);
  const Axis& axis() const { return *axis_; }
  std::unique_ptr<Columns> NewChunk(std::size_t first, std::size_t samples) const;
  void Deposit(std::unique_ptr<Columns> chunk);  // any thread
  // After the last deposit.
  std::shared_ptr<const Series> Take(int slot, int output) const;

 private:
  std::shared_ptr<const Axis> axis_;
  int slots_, outputs_;
  std::mutex mu_;
  std::map<std::size_t, std::unique_ptr<Columns>> pending_;
  std::size_t next_ = 0;
  Columns total_;
};

}  // namespace accuracy::plot
