// The trial loop shared by every timed and calibration loop, and the seconds
// of the interval that a timed loop leaves between StartTime and StopTime.
#pragma once

#include <cstdint>

#include "driver/globals.h"

namespace driver {

// for TrialIndex := 0 to TrialCount do Steps...
// The bound is read once; a negative bound runs no pass; the counter is
// compared before it is incremented, so INT32_MAX ends without overflow.
// The steps are template arguments, so each pass makes direct calls only.
template <void (*... Steps)()>
inline void TrialLoop() {
  const std::int32_t last = TrialCount;
  if (last < 0) return;
  TrialIndex = 0;
  for (;;) {
    (Steps(), ...);
    if (TrialIndex == last) break;
    ++TrialIndex;
  }
}

// Seconds from StartTime to StopTime, the timer's overhead already taken off.
// Out of line (loops.cpp): a timed loop calls it once StopTime is read.
long double ElapsedSeconds();

}  // namespace driver
