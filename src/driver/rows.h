// The 28 rows of the benchmark in their order, each with its loops, and the
// two shared calibration loops. A row's name and argument rule are the row
// catalogue's (catalogue/rows.h). Where the calibrations stand among the rows
// is the run order's (schedule.h).
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/rows.h"
#include "driver/calibration.h"
#include "timer/timer.h"

namespace driver {

// One timed interval as its loop left it: the timer's seconds (overhead
// off) and the two stamps around the loop.
struct IntervalReading {
  long double seconds = 0;
  timer::TimerValue start = 0;
  timer::TimerValue stop = 0;
};

struct Row {
  char label[13];  // 12 characters, blanks included: the catalogue's name, a colon, blanks
  Calibration calibration;
  void (*draw)();                    // the argument rule: one trial's draws
  void (*libraryLoop)();             // the library loop alone, untimed
  void (*referenceLoop)();           // the reference loop alone, untimed
  void (*calibrationLoop)();         // the loop that only draws, untimed
  IntervalReading (*timeLibrary)();  // each loop as one timed interval
  IntervalReading (*timeReference)();
  IntervalReading (*timeCalibration)();
};

inline constexpr std::size_t kRowCount = catalogue::kRowCount;
extern const Row Rows[kRowCount];

// Row `row`'s name: its label up to the colon, "LN" for "LN:         ".
std::string RowName(std::size_t row);

// The shared calibration loops as single timed intervals.
IntervalReading TimeBaseCalibration();        // CalTime's loop: X := R * 1000000
IntervalReading TimeHyperbolicCalibration();  // HypCalTime's loop: X := R * 20 - 10

}  // namespace driver
