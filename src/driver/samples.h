// The times of a run as they were measured, and what the report made of
// them. Every repetition of every interval is kept, in seconds as the timer
// gave it (its overhead off, no calibration subtracted); the report takes the
// least of each interval's repetitions, since a busy machine only ever adds
// time to a loop. The report file, the screen and the result file all read
// their figures from here.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/rows.h"
#include "platform/real48.h"

namespace driver {

// One interval's repetitions, in the order they ran.
class IntervalSamples {
 public:
  void Reserve(int repeat) { seconds_.reserve(static_cast<std::size_t>(repeat)); }
  void Clear() { seconds_.clear(); }
  void Add(long double seconds) { seconds_.push_back(seconds); }
  const std::vector<long double>& seconds() const { return seconds_; }
  // The least repetition; 0 when none was measured.
  long double Least() const;

 private:
  std::vector<long double> seconds_;
};

// One row: its intervals and the figures of its report line.
struct RowMeasurement {
  IntervalSamples calibration;  // the row's own calibration (Calibration::Own only)
  IntervalSamples library;
  IntervalSamples reference;
  platform::Real48 libTime;     // LibTime and SysTime as reported
  platform::Real48 sysTime;
  platform::Real48 subtracted;  // the calibration time C taken off both
};

struct Measurements {
  int repeat = 1;  // repetitions of every interval
  IntervalSamples base;        // CalTime's pass
  IntervalSamples hyperbolic;  // HypCalTime's pass
  RowMeasurement rows[kRowCount];
  std::size_t current = 0;     // the row being run
};

extern Measurements Measured;  // the run's

// Sets the number of repetitions and makes room for all of them, so nothing
// is allocated while the run is timing.
void PrepareMeasurements(int repeat);

// The row being run, its samples emptied.
RowMeasurement& BeginRow();

// The ratio the report writes: SysTime / LibTime, at extended precision.
long double TimeRatio(platform::Real48 sysTime, platform::Real48 libTime);

// What repetition `i` of row `row` subtracts: that repetition of the base or
// hyperbolic pass (twice the base pass for the two-draw rows), or of the
// row's own calibration.
long double SubtractedSample(const Measurements& m, std::size_t row, std::size_t i);

}  // namespace driver
