/*
 * Walks the run order and records one timed sample for each interval. An interval goes from
 * MeasurePass through MeasureInterval to TimeInterval, which picks the loop by the interval's
 * kind, and the reading is added to the global Samples. Samples.repeat tells a plain run from a
 * repeated one and sets the number of passes, so it must be in place before either is asked for.
 */
#include "driver/passes.h"

#include <vector>

#include "driver/progress.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "driver/stops.h"
#include "platform/console.h"

namespace driver {

namespace {

int completed = 0;  // passes of MeasurePasses measured to their end

// The loop that row `row`'s calibration time comes from, timed once.
IntervalReading TimeRowCalibration(std::size_t row) {
  using Time = IntervalReading (*)();
  // Only passed along here; it is called just when the row's kind maps to the Own loop.
  const Time own = Rows[row].timeCalibration;
  return ForLoop<Time>(KindOf(Rows[row].calibration).loop, &TimeBaseCalibration, &TimeHyperbolicCalibration, own)();
}

IntervalReading TimeInterval(const Interval& interval) {
  switch (interval.kind) {
    case IntervalKind::CalibrationBefore:
    case IntervalKind::CalibrationAfter: return TimeRowCalibration(interval.row);
    case IntervalKind::BaseCalibration: return TimeBaseCalibration();
    case IntervalKind::HyperbolicCalibration: return TimeHyperbolicCalibration();
    case IntervalKind::OwnCalibration: return Rows[interval.row].timeCalibration();
    case IntervalKind::Library: return Rows[interval.row].timeLibrary();
    // Reference leaves the switch for the return below, so the function ends in a return on every
    // path.
    case IntervalKind::Reference: break;
  }
  return Rows[interval.row].timeReference();
}

}  // namespace

bool PlainRun() { return Samples.repeat == 1; }

void MeasureInterval(const Interval& interval) {
  IntervalSamples& samples = SamplesOf(Samples, interval);
  // TimeUnstopped gets the function that times the interval, not a finished reading, so the timing
  // runs under its control.
  Samples.Add(samples, TimeUnstopped(interval, &TimeInterval));
}

void MeasurePass(PassKind kind, const IntervalStep& before, const IntervalStep& after) {
  // Both orders are built on the first call and kept, so later passes reuse them.
  static const std::vector<Interval> plain = PassOrder(PassKind::Plain);
  static const std::vector<Interval> repeated = PassOrder(PassKind::Repeated);
  for (const Interval& interval : kind == PassKind::Plain ? plain : repeated) {
    // Calling an empty std::function throws, so each step is tested first.
    if (before) before(interval);
    MeasureInterval(interval);
    if (after) after(interval);
  }
}

int PassesCompleted() { return completed; }

void MeasurePasses(Progress* progress) {
  const int passes = Samples.repeat;
  completed = 0;
  // The count rises only after MeasurePass returns: if the program ends during the third pass,
  // PassesCompleted gives 2 and the partial pass is not counted.
  for (int pass = 0; pass < passes; ++pass, ++completed) {
    MeasurePass(PassKind::Repeated,
                [&](const Interval& interval) {
                  // With nothing written until the end, a stop is looked for here.
                  platform::CheckBreak();
                  if (progress != nullptr) progress->Before(pass, passes, interval);
                },
                {});
  }
  if (progress != nullptr) progress->Finish();
}

}  // namespace driver
