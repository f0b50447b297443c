#include "driver/passes.h"

#include "driver/rows.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "platform/console.h"

namespace driver {

namespace {

// The loop that row `row`'s calibration time comes from, timed once.
Timed TimeRowCalibration(std::size_t row) {
  switch (Rows[row].calibration) {
    case Calibration::Base:
    case Calibration::TwiceBase: return TimeBaseCalibration();
    case Calibration::Hyp: return TimeHypCalibration();
    case Calibration::Own: break;
  }
  return Rows[row].timeCalibration();
}

void Measure(const Interval& interval) {
  switch (interval.kind) {
    case IntervalKind::BaseCalibration: Measured.Record(Measured.base, TimeBaseCalibration()); return;
    case IntervalKind::HypCalibration: Measured.Record(Measured.hyperbolic, TimeHypCalibration()); return;
    case IntervalKind::OwnCalibration: {
      RowMeasurement& row = Measured.rows[interval.row];
      Measured.Record(row.calibration, Rows[interval.row].timeCalibration());
      return;
    }
    case IntervalKind::Library:
      Measured.Record(Measured.rows[interval.row].library, Rows[interval.row].timeLibrary());
      return;
    case IntervalKind::Reference:
      Measured.Record(Measured.rows[interval.row].reference, Rows[interval.row].timeReference());
      return;
    case IntervalKind::CalibrationBefore:
      Measured.Record(Measured.rows[interval.row].before, TimeRowCalibration(interval.row));
      return;
    case IntervalKind::CalibrationAfter:
      Measured.Record(Measured.rows[interval.row].after, TimeRowCalibration(interval.row));
      return;
  }
}

}  // namespace

bool PlainRun() { return Measured.repeat == 1; }

void RunPasses(Progress* progress) {
  const int passes = Measured.repeat;
  const std::vector<Interval> order = PassOrder();
  for (int pass = 0; pass < passes; ++pass) {
    for (const Interval& interval : order) {
      // With nothing written until the end, a stop is looked for here.
      platform::CheckBreak();
      if (progress != nullptr) progress->Before(pass, passes, interval);
      Measure(interval);
    }
  }
  if (progress != nullptr) progress->Finish();
}

}  // namespace driver
