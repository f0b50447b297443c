// Measuring in the run order: one pass measures every interval of the run
// once. The plain run is one pass that writes as it goes; a repeated run
// makes Samples.repeat passes and writes after the last, so an interval's
// samples lie a pass apart and a slow phase of the machine falls on one of
// them, not on all.
#pragma once

#include <functional>

namespace driver {

class Progress;
struct Interval;
enum class PassKind : unsigned char;

// Whether the run is the plain run: one pass, each row written as it goes.
bool PlainRun();

// Times `interval`'s loop once and adds the sample to Samples.
void MeasureInterval(const Interval& interval);

// What a pass does around each interval it measures.
using IntervalStep = std::function<void(const Interval&)>;

// One pass of `kind` in the run order: each interval measured between
// `before` and `after` (an empty step does nothing).
void MeasurePass(PassKind kind, const IntervalStep& before, const IntervalStep& after);

// Samples.repeat passes, every sample recorded in Samples. Between two
// intervals it looks for a stop signal and updates `progress`, the display
// if there is one; nothing is written to the screen or the report.
void MeasurePasses(Progress* progress);

// The passes of MeasurePasses measured to their end so far.
int PassesCompleted();

}  // namespace driver
