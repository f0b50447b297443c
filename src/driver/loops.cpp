/*
 * Converts the timer's milliseconds between StartTime and StopTime to seconds at extended
 * precision.
 */
#include "driver/loops.h"

#include "platform/real48.h"
#include "timer/timer.h"

namespace driver {

long double ElapsedSeconds() { return platform::Real48ToExtended(timer::ElapsedMs(StartTime, StopTime)) / 1000.0L; }

}  // namespace driver
