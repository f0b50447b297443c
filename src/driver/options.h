// The choices and limits of a run that the command line sets, apart from the
// modules that act on them.
#pragma once

namespace driver {

// The clock the interval timer reads: the wall clock, or the thread's CPU time.
enum class ClockKind : unsigned char { Wall, Cpu };

// Which of an interval's samples the report uses: the least, or the median.
enum class Estimate : unsigned char { Min, Median };

// The most passes a run makes.
inline constexpr int kMaxRepeat = 1000;

// The largest spread of a stable row unless --unstable gives another.
inline constexpr double kDefaultUnstableLimit = 1.10;

}  // namespace driver
