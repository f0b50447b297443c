// The order of the timed intervals in one pass over the run. The fixed order
// is the run's own: the base calibration, rows 1 to 14, the hyperbolic
// calibration, rows 15 to 22 each after its own calibration, rows 23 to 28.
// Every pass measures them in that order, with the row's calibration loop
// measured once more on each side of its library loop: a calibration taken
// moments from the loop it is taken off.
#pragma once

#include <cstddef>
#include <vector>

namespace driver {

// CalibrationBefore and CalibrationAfter are the loop a row's calibration
// time comes from (the base, the hyperbolic or the row's own), just before
// and just after its library loop. A row with its own calibration has that
// one just before already: it gets no CalibrationBefore.
enum class IntervalKind : unsigned char {
  BaseCalibration,
  HypCalibration,
  OwnCalibration,
  Library,
  Reference,
  CalibrationBefore,
  CalibrationAfter,
};

struct Interval {
  IntervalKind kind;
  std::size_t row = 0;  // 0-based; the row's own intervals only

  friend bool operator==(const Interval&, const Interval&) = default;
};

// Intervals in a pass: two shared calibrations, eight own ones, a library
// and a reference loop for each of the 28 rows, 20 calibrations before a
// library loop and 28 after one.
inline constexpr std::size_t kIntervalsPerPass = 114;

// The intervals of a pass, in the order they are measured.
std::vector<Interval> PassOrder();

// Where the interval stands in the fixed order: 0 to kIntervalsPerPass - 1.
std::size_t FixedPosition(const Interval& interval);

}  // namespace driver
