#include "driver/samples.h"

#include <algorithm>

namespace driver {

Measurements Measured;

long double IntervalSamples::Least() const {
  if (seconds_.empty()) return 0;
  return *std::min_element(seconds_.begin(), seconds_.end());
}

void PrepareMeasurements(int repeat) {
  Measured.repeat = repeat;
  Measured.base.Reserve(repeat);
  Measured.hyperbolic.Reserve(repeat);
  for (RowMeasurement& row : Measured.rows) {
    row.calibration.Reserve(repeat);
    row.library.Reserve(repeat);
    row.reference.Reserve(repeat);
  }
}

RowMeasurement& BeginRow() {
  RowMeasurement& row = Measured.rows[Measured.current];
  row.calibration.Clear();
  row.library.Clear();
  row.reference.Clear();
  return row;
}

long double TimeRatio(platform::Real48 sysTime, platform::Real48 libTime) {
  return platform::Real48ToExtended(sysTime) / platform::Real48ToExtended(libTime);
}

long double SubtractedSample(const Measurements& m, std::size_t row, std::size_t i) {
  const auto at = [i](const IntervalSamples& s) { return i < s.seconds().size() ? s.seconds()[i] : 0.0L; };
  switch (Rows[row].calibration) {
    case Calibration::Base: return at(m.base);
    case Calibration::TwiceBase: return at(m.base) * 2.0L;
    case Calibration::Own: return at(m.rows[row].calibration);
    case Calibration::Hyp: return at(m.hyperbolic);
  }
  return 0;
}

}  // namespace driver
