// The run order: the timed intervals of one pass over the run, the base
// calibration, rows 1 to 14, the hyperbolic calibration, rows 15 to 22 each
// after its own calibration, rows 23 to 28. The plain run is one pass in this
// order that writes as it goes; every pass of a repeated run measures in it.
#pragma once

#include <cstddef>
#include <vector>

namespace driver {

enum class IntervalKind : unsigned char { BaseCalibration, HyperbolicCalibration, OwnCalibration, Library, Reference };

struct Interval {
  IntervalKind kind;
  std::size_t row = 0;  // 0-based; the row's own intervals only

  friend bool operator==(const Interval&, const Interval&) = default;
};

// Intervals in a pass: two shared calibrations, eight own ones, and a library
// and a reference loop for each of the 28 rows.
inline constexpr std::size_t kIntervalsPerPass = 66;

// The intervals of a pass, in the order they are measured. The only place
// that order is written.
std::vector<Interval> PassOrder();

// Where the interval stands in the fixed order: 0 to kIntervalsPerPass - 1.
std::size_t FixedPosition(const Interval& interval);

}  // namespace driver
