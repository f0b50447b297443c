// The run order: the timed intervals of one pass over the run, the base
// calibration, rows 1 to 14, the hyperbolic calibration, rows 15 to 22 each
// after its own calibration, rows 23 to 28. The plain run is one pass in this
// order that writes as it goes. A pass of a repeated run measures in the
// same order, with each row's calibration loop measured once more on each
// side of its library loop: a calibration taken moments from the loop it is
// taken off.
#pragma once

#include <cstddef>
#include <vector>

namespace driver {

// CalibrationBefore and CalibrationAfter are the loop a row's calibration
// time comes from (the base, the hyperbolic or the row's own), just before
// and just after its library loop, in a repeated run's passes only. A row
// with its own calibration has that one just before already: it gets no
// CalibrationBefore.
enum class IntervalKind : unsigned char {
  BaseCalibration,
  HyperbolicCalibration,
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

// The plain run's one pass, or a pass of a repeated run.
enum class PassKind : unsigned char { Plain, Repeated };

// Intervals in a pass of a repeated run: two shared calibrations, eight own
// ones, a library and a reference loop for each of the 28 rows, 20
// calibrations before a library loop and 28 after one. The plain run's pass
// has 66: all but those beside a library loop.
inline constexpr std::size_t kIntervalsPerPass = 114;

// The intervals of a pass, in the order they are measured. The only place
// that order is written.
std::vector<Interval> PassOrder(PassKind kind = PassKind::Repeated);

// Where the interval stands in a repeated run's pass: 0 to
// kIntervalsPerPass - 1.
std::size_t FixedPosition(const Interval& interval);

}  // namespace driver
