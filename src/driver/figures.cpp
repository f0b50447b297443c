/*
 * Turns samples into the report's figures. The FiguresOf overloads build on each other, from the
 * whole run to one row to the arithmetic itself, where the calibration is scaled by its kind's
 * factor and taken off both estimates. PassRatio stands apart: it uses the samples of a single
 * pass and rounds nothing to 6 bytes.
 */
#include "driver/figures.h"

#include "driver/calibration_estimate.h"
#include "driver/samples.h"

namespace driver {

using platform::Real48;
using platform::Real48FromExtended;
using platform::Real48ToExtended;

Real48 CalibrationTime(const IntervalSamples& samples, Estimate estimate) {
  return Real48FromExtended(samples.Estimated(estimate));
}

SharedCalibrations SharedCalibrationsOf(const RunSamples& m) {
  return {CalibrationTime(m.base, m.estimate), CalibrationTime(m.hyperbolic, m.estimate)};
}

RowFigures FiguresOf(Calibration kind, Real48 unit, const RowSamples& row, Estimate estimate) {
  const CalibrationKind& k = KindOf(kind);
  RowFigures f;
  if (kind == Calibration::Own) f.own = unit;
  // Twice the base: the library part takes off 2 x CalTime unrounded, the
  // reference part the 6-byte real nearest it.
  const long double c = k.factor == 1 ? Real48ToExtended(unit) : Real48ToExtended(unit) * k.factor;
  f.calibration = k.factor == 1 ? unit : Real48FromExtended(c);
  // For a two-draw row with a unit of 1.5, a library estimate of 5 and a reference estimate of 9,
  // c is 3, so the times are 2 and 6 and the ratio is 3.
  f.library = Real48FromExtended(row.library.Estimated(estimate) - c);
  f.reference = Real48FromExtended(row.reference.Estimated(estimate) - Real48ToExtended(f.calibration));
  // Formed from the two rounded times, not from the raw estimates, so it agrees with the times
  // stored beside it.
  f.ratio = Ratio(f.reference, f.library);
  return f;
}

RowFigures FiguresOf(const RunSamples& m, std::size_t row) {
  const Real48 unit = Real48FromExtended(RowCalibrationEstimate(m, row));
  return FiguresOf(Rows[row].calibration, unit, m.rows[row], m.estimate);
}

RunFigures FiguresOf(const RunSamples& m) {
  RunFigures figures;
  figures.shared = SharedCalibrationsOf(m);
  for (std::size_t r = 0; r < kRowCount; ++r) figures.rows[r] = FiguresOf(m, r);
  return figures;
}

long double Ratio(Real48 reference, Real48 library) { return Real48ToExtended(reference) / Real48ToExtended(library); }

long double PassRatio(const RunSamples& m, std::size_t row, std::size_t i) {
  const RowSamples& r = m.rows[row];
  const long double c = CalibrationSample(m, row, i).seconds;
  return (r.reference.Seconds(i) - c) / (r.library.Seconds(i) - c);
}

}  // namespace driver
