// The calibration a row takes off. In a pass of a repeated run the row's
// calibration loop runs where the plain run has it (the shared calibration
// at its place in the run, or the row's own just before the library loop)
// and again on each side of the library loop, so a run of K passes has 3K
// samples of it (2K for a row with its own, which is the one before). The
// loop only draws arguments; it is short, and a short loop's time moves from
// one moment to the next by more than the library loop's does. The estimate
// of all of those samples is taken off, in the same subtractions and 6-byte
// reals as CalTime, HypCalTime or RowCalTime: for a row whose library time
// is no larger than its calibration, the least of 3K samples moved less from
// run to run than the least of K did, or than the library samples paired
// with the calibrations of their own pass. The plain run has the one sample
// of the shared or own calibration, and that is its estimate.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/options.h"

namespace driver {

class IntervalSamples;
struct RunSamples;

// The estimate (the least, or the median) of every sample in `groups`, in
// seconds of the calibration loop itself; 0 for none.
long double CalibrationEstimate(const std::vector<const IntervalSamples*>& groups, Estimate estimate);

// Row `row`'s calibration: the estimate of the samples of the loop its
// calibration comes from that were measured for it, the shared
// calibration's (base or hyperbolic) or its own, and those just before and
// after its library loop. For a two-draw row it is the base loop's time,
// which the row takes off twice.
long double RowCalibrationEstimate(const RunSamples& m, std::size_t row);

}  // namespace driver
