// The 28 rows of the benchmark, in run order, and the calibration passes
// placed among them.
#pragma once

#include <cstddef>

namespace driver {

// Which calibration time a row takes off both of its times.
enum class Calibration : unsigned char {
  Base,       // CalTime
  TwiceBase,  // 2 x CalTime: rows that draw two arguments
  Own,        // RowCalTime, measured with the row's own rule just before it
  Hyp,        // HypCalTime
};

struct Row {
  const char* label;  // 12 characters, blanks included
  Calibration calibration;
  void (*draw)();            // the argument rule: one trial's draws
  void (*libraryLoop)();     // the library loop alone, untimed
  void (*referenceLoop)();   // the reference loop alone, untimed
  void (*calibrationLoop)(); // the loop that only draws, untimed
  void (*run)(const char* label);  // the timed row, output included
};

inline constexpr std::size_t kRowCount = 28;
extern const Row Rows[kRowCount];

// Index of row 15, the first with its own calibration; HypCalTime is measured
// just before it.
inline constexpr std::size_t kFirstOwnCalibrationRow = 14;

void MeasureBaseCalibration();  // CalTime, with X := R * 1000000
void MeasureHypCalibration();   // HypCalTime, with X := R * 20 - 10
void RunRows();                 // rows 1 to 28 with HypCalTime among them

}  // namespace driver
