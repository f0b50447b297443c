#include "driver/stops.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "driver/calibration.h"
#include "driver/progress.h"
#include "driver/schedule.h"
#include "platform/console.h"
#include "platform/continues.h"
#include "platform/random.h"

namespace driver {

namespace {

bool retimeStops = true;
std::string lineShown;

// The note at the start of a line of standard error. At a terminal the
// line it stands on is erased first: it may hold the progress line, or the
// row's first piece when nothing was written below it.
void WriteNote(const std::string& note) {
  const std::string text = (isatty(2) == 1 ? "\r\x1b[K" : "") + note;
  (void)platform::WriteThrough(2, text.data(), text.size());
  ProgressLineLost();
}

// The row's first piece again, at the start of the line the cursor is on.
void Redraw() {
  if (lineShown.empty() || !platform::StdoutIsTerminal()) return;
  const std::string text = "\r" + lineShown;
  (void)platform::WriteThrough(1, text.data(), text.size());
}

}  // namespace

void RetimeStoppedIntervals(bool retime) { retimeStops = retime; }

void SetLineShown(std::string_view text) { lineShown = text; }

std::string IntervalName(const Interval& interval) {
  const std::string row = "row " + std::to_string(interval.row + 1) + " " + RowName(interval.row) + "'s ";
  switch (interval.kind) {
    case IntervalKind::BaseCalibration: return std::string("the ") + KindOf(Calibration::Base).name + " calibration";
    case IntervalKind::HyperbolicCalibration:
      return std::string("the ") + KindOf(Calibration::Hyperbolic).name + " calibration";
    case IntervalKind::OwnCalibration: return row + "own calibration";
    case IntervalKind::Library: return row + "library loop";
    case IntervalKind::Reference: return row + "reference loop";
    case IntervalKind::CalibrationBefore: return row + "calibration before its library loop";
    case IntervalKind::CalibrationAfter: return row + "calibration after its library loop";
  }
  return row;
}

std::string StopNote(const Interval& interval, bool retimed) {
  return "velkorin: stopped during " + IntervalName(interval) +
         (retimed ? "; timed again\n" : "; kept, since the CPU clock does not run while the program is stopped\n");
}

IntervalReading TimeUnstopped(const Interval& interval, IntervalReading (*time)(const Interval&)) {
  for (;;) {
    const std::uint32_t seed = platform::RandSeed;
    const unsigned long continues = platform::Continues();
    const IntervalReading reading = time(interval);
    if (platform::Continues() == continues) return reading;
    WriteNote(StopNote(interval, retimeStops));
    Redraw();
    if (!retimeStops) return reading;
    // The same draws as the interval that was stopped: the run goes on as
    // it would have gone without the stop.
    platform::RandSeed = seed;
  }
}

}  // namespace driver
