/*
 * Pools the samples of a row's calibration loop from each place where it was timed for that row
 * and reduces them to one number; RowCalibrationEstimate picks the groups, CalibrationEstimate
 * flattens and estimates them.
 */
#include "driver/calibration_estimate.h"

#include "driver/calibration.h"
#include "driver/rows.h"
#include "driver/samples.h"

namespace driver {

long double CalibrationEstimate(const std::vector<const IntervalSamples*>& groups, Estimate estimate) {
  std::vector<long double> seconds;
  for (const IntervalSamples* g : groups)
    for (const Sample& s : g->samples()) seconds.push_back(s.seconds);
  return EstimateOf(seconds, estimate);
}

long double RowCalibrationEstimate(const RunSamples& m, std::size_t row) {
  const RowSamples& r = m.rows[row];
  const CalibrationLoop loop = KindOf(Rows[row].calibration).loop;
  // A row's own calibration is the one before its library loop.
  if (loop == CalibrationLoop::Own) return CalibrationEstimate({&r.own, &r.after}, m.estimate);
  // Own has already returned above, so r.own only fills ForLoop's third argument here.
  return CalibrationEstimate({&ForLoop(loop, m.base, m.hyperbolic, r.own), &r.before, &r.after}, m.estimate);
}

}  // namespace driver
