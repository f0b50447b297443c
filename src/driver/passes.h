// Repeated measurement as passes over the whole run: each pass measures
// every interval of the run once, so an interval's samples lie a pass apart
// and a slow phase of the machine falls on one of them, not on all.
#pragma once

#include "driver/progress.h"

namespace driver {

// Whether the run is the plain run: one pass, each row written as it goes.
bool PlainRun();

// Measured.repeat passes, each in PassOrder's order, every sample recorded
// in Measured. Between two intervals it looks for a stop signal and updates
// `progress`, the display if there is one; nothing is written to the screen
// or the report.
void RunPasses(Progress* progress);

}  // namespace driver
