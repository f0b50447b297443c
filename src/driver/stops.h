// A stop costs no time: an interval that the program was stopped in (Ctrl-Z,
// SIGSTOP) is timed again once it continues.
//
// On the wall clock a stop lands whole in the interval it falls into: a row
// stopped for five seconds would report five seconds more. The timer cannot
// tell, but every continue is counted (platform/continues.h); an interval
// during which the count moved is measured again, with the same draws, until
// one runs through unstopped, and one line on standard error names it. The
// CPU clock does not run while the program stands still, so under
// --clock=cpu the interval is kept and the line says so. The count is read
// outside the timed loops, which stay as they are.
//
// At a terminal the shell writes its lines (the job stopped, `fg`) below
// the row being measured; a row whose first piece was already on the screen
// is written again, whole, on the line below them.
#pragma once

#include <string>
#include <string_view>

#include "driver/rows.h"

namespace driver {

struct Interval;

// Whether an interval with a stop in it is timed again (the wall clock) or
// only noted (the CPU clock). Timed again unless told otherwise.
void RetimeStoppedIntervals(bool retime);

// Times `interval` by `time`, again while a stop falls into it (see above).
IntervalReading TimeUnstopped(const Interval& interval, IntervalReading (*time)(const Interval&));

// The text on the screen's current line, which a stop has the program write
// again at a terminal; empty for none.
void SetLineShown(std::string_view text);

// The line for a stop in `interval`: "velkorin: stopped during row 1 LN's
// reference loop; timed again" and a line end.
std::string StopNote(const Interval& interval, bool retimed);

// What the interval is, in words: "the base calibration", "row 1 LN's
// reference loop", "row 15 CEIL's own calibration", ...
std::string IntervalName(const Interval& interval);

}  // namespace driver
