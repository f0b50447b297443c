// A row's figures as the report gives them: its library and reference times
// with the calibration taken off, as 6-byte reals, and their ratio. One pure
// function works them out of the row's samples and the estimate; the screen
// and the report file, the result file and the globals of the report (LibTime,
// SysTime, RowCalTime) all take them from there.
#pragma once

#include <cstddef>

#include "driver/calibration.h"
#include "driver/options.h"
#include "driver/rows.h"
#include "platform/real48.h"

namespace driver {

class IntervalSamples;
struct RowSamples;
struct RunSamples;

// The shared calibrations' times: CalTime and HypCalTime.
struct SharedCalibrations {
  platform::Real48 base;
  platform::Real48 hyperbolic;
};

struct RowFigures {
  platform::Real48 own;          // RowCalTime: the row's own calibration; 0 for the other kinds
  platform::Real48 calibration;  // C, the time taken off the reference time
  platform::Real48 library;      // LibTime
  platform::Real48 reference;    // SysTime
  long double ratio = 0;         // reference / library at extended precision; written, never stored
};

struct RunFigures {
  SharedCalibrations shared;
  RowFigures rows[kRowCount];
};

// A calibration loop's time: the estimate of its samples, as a 6-byte real.
platform::Real48 CalibrationTime(const IntervalSamples& samples, Estimate estimate);

// CalTime and HypCalTime from the estimates of their samples.
SharedCalibrations SharedCalibrationsOf(const RunSamples& m);

// The figures of a row of calibration `kind` from the estimates of its
// library and reference samples, `unit` the time of the loop its calibration
// comes from (CalTime, HypCalTime or RowCalTime). C is `unit` times the
// kind's factor; the library time takes it off at extended precision, the
// reference time as a 6-byte real (the two agree but for twice the base).
// Each time is rounded to a 6-byte real once it is formed.
RowFigures FiguresOf(Calibration kind, platform::Real48 unit, const RowSamples& row, Estimate estimate);

// Row `row`'s figures from the samples of `m`, its unit the estimate of its
// calibration loop's samples (calibration_estimate.h).
RowFigures FiguresOf(const RunSamples& m, std::size_t row);

// Every row's figures, and the shared calibrations' times.
RunFigures FiguresOf(const RunSamples& m);

// The ratio the report writes: reference / library, at extended precision.
long double Ratio(platform::Real48 reference, platform::Real48 library);

// Row `row`'s ratio in pass `i` from that pass's samples alone, unrounded:
// (reference_i - c_i) / (library_i - c_i), c_i the calibration sample of the
// pass that the row subtracts.
long double PassRatio(const RunSamples& m, std::size_t row, std::size_t i);

}  // namespace driver
