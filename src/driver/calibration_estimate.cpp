#include "driver/calibration_estimate.h"

#include "driver/rows.h"

namespace driver {

long double CalibrationEstimate(const std::vector<const IntervalSamples*>& groups, Estimate estimate) {
  std::vector<long double> seconds;
  for (const IntervalSamples* g : groups)
    for (const Sample& s : g->samples()) seconds.push_back(s.seconds);
  return EstimateOf(seconds, estimate);
}

long double RowCalibrationEstimate(const Measurements& m, std::size_t row) {
  const RowMeasurement& r = m.rows[row];
  switch (Rows[row].calibration) {
    case Calibration::Base:
    case Calibration::TwiceBase: return CalibrationEstimate({&m.base, &r.before, &r.after}, m.estimate);
    case Calibration::Hyp: return CalibrationEstimate({&m.hyperbolic, &r.before, &r.after}, m.estimate);
    case Calibration::Own: break;
  }
  return CalibrationEstimate({&r.calibration, &r.after}, m.estimate);
}

}  // namespace driver
