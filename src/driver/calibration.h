// The calibrations a row can take off its two times, and what each is made
// of: which calibration loop's time, and how many times over.
#pragma once

#include <cstddef>

namespace driver {

// Which calibration time a row takes off both of its times.
enum class Calibration : unsigned char {
  Base,        // CalTime
  TwiceBase,   // 2 x CalTime: rows that draw two arguments
  Own,         // RowCalTime, measured with the row's own rule just before it
  Hyperbolic,  // HypCalTime
};

// The calibration loop whose time a kind takes off.
enum class CalibrationLoop : unsigned char { Base, Hyperbolic, Own };

struct CalibrationKind {
  const char* name;      // as the result file names the kind
  CalibrationLoop loop;  // whose time
  int factor;            // how many times over
};

// Indexed by Calibration.
inline constexpr CalibrationKind kCalibrationKinds[] = {
    {"base", CalibrationLoop::Base, 1},
    {"twice_base", CalibrationLoop::Base, 2},
    {"own", CalibrationLoop::Own, 1},
    {"hyperbolic", CalibrationLoop::Hyperbolic, 1},
};

constexpr const CalibrationKind& KindOf(Calibration c) { return kCalibrationKinds[static_cast<std::size_t>(c)]; }

// The one of three values that a calibration loop stands for.
template <typename T>
constexpr const T& ForLoop(CalibrationLoop loop, const T& base, const T& hyperbolic, const T& own) {
  switch (loop) {
    case CalibrationLoop::Base: return base;
    case CalibrationLoop::Hyperbolic: return hyperbolic;
    case CalibrationLoop::Own: break;
  }
  return own;
}

}  // namespace driver
