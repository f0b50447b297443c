// The 28 rows of the benchmark, in run order, and the calibration loops
// placed among them.
#pragma once

#include <cstddef>
#include <string>

#include "timer/timer.h"

namespace driver {

// Which calibration time a row takes off both of its times.
enum class Calibration : unsigned char {
  Base,       // CalTime
  TwiceBase,  // 2 x CalTime: rows that draw two arguments
  Own,        // RowCalTime, measured with the row's own rule just before it
  Hyp,        // HypCalTime
};

// One timed interval as its loop left it: the timer's seconds (overhead
// off) and the two stamps around the loop.
struct Timed {
  long double seconds = 0;
  timer::TimerValue start = 0;
  timer::TimerValue stop = 0;
};

struct Row {
  const char* label;  // 12 characters, blanks included
  Calibration calibration;
  void (*draw)();             // the argument rule: one trial's draws
  void (*libraryLoop)();      // the library loop alone, untimed
  void (*referenceLoop)();    // the reference loop alone, untimed
  void (*calibrationLoop)();  // the loop that only draws, untimed
  Timed (*timeLibrary)();     // each loop as one timed interval
  Timed (*timeReference)();
  Timed (*timeCalibration)();
  void (*run)(const char* label);  // the plain timed row, output included
};

inline constexpr std::size_t kRowCount = 28;
extern const Row Rows[kRowCount];

// Row `row`'s name: its label up to the colon, "LN" for "LN:         ".
std::string RowName(std::size_t row);

// Index of row 15, the first with its own calibration; HypCalTime is measured
// just before it.
inline constexpr std::size_t kFirstOwnCalibrationRow = 14;

// The plain run: each calibration and row measured once, each row's line
// written as it goes.
void MeasureBaseCalibration();  // CalTime, with X := R * 1000000
void MeasureHypCalibration();   // HypCalTime, with X := R * 20 - 10
void RunRows();                 // rows 1 to 28 with HypCalTime among them

// The shared calibration loops as single timed intervals, for passes.
Timed TimeBaseCalibration();
Timed TimeHypCalibration();

// After the passes: CalTime and HypCalTime from the estimates of their
// samples, then row `row`'s line from its own, both pieces at once, with the
// calibration of RowCalibrationEstimate in place of the time of its kind.
void SetSharedCalibrations();
void ReportRow(std::size_t row);

}  // namespace driver
