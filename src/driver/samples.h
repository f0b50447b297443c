// The times of a run as they were measured. Every sample of every interval
// is kept, in seconds as the timer gave it (its overhead off, no calibration
// subtracted), with the moment its interval began. The report takes one
// estimate of each interval's samples: the least (a busy machine only ever
// adds time to a loop) or the median (figures.h works the report's figures
// out of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/options.h"
#include "driver/rows.h"
#include "driver/schedule.h"
#include "timer/timer.h"

namespace driver {

// One measurement of an interval.
struct Sample {
  long double seconds = 0;  // the timer's interval, its overhead off
  long double at = 0;       // when the interval began: seconds on the run's clock
};

// The least of `values`, or their median: the middle one, or for an even
// count the mean of the two middle ones. 0 for none. `values` is reordered.
long double EstimateOf(std::vector<long double>& values, Estimate estimate);

// Seconds since the start of the run's first interval, on the clock the timer
// reads, from the timer values of the intervals in the order they ran. A
// timer value wraps after 2^32 input clocks (an hour), so the clock adds up
// the differences: an interval's own length as the timer takes it
// (unsigned), and the short gap before it signed, in case a read lands a
// clock earlier than the last.
class RunClock {
 public:
  void Reset() { started_ = false; }
  // The start of an interval that ran from `start` to `stop`, in seconds.
  long double At(timer::TimerValue start, timer::TimerValue stop);

 private:
  bool started_ = false;
  timer::TimerValue last_ = 0;
  std::int64_t clocks_ = 0;  // input clocks from the first start to last_
};

// One interval's samples, in the order they ran.
class IntervalSamples {
 public:
  void Reserve(int repeat) { samples_.reserve(static_cast<std::size_t>(repeat)); }
  void Clear() { samples_.clear(); }
  // Keeps the first `count` samples.
  void Truncate(std::size_t count) {
    if (samples_.size() > count) samples_.resize(count);
  }
  void Add(Sample s) { samples_.push_back(s); }
  const std::vector<Sample>& samples() const { return samples_; }
  std::size_t size() const { return samples_.size(); }
  long double Seconds(std::size_t i) const { return samples_[i].seconds; }
  // The estimate of the seconds; 0 when none was measured.
  long double Estimated(Estimate estimate) const;

 private:
  std::vector<Sample> samples_;
};

// One row's intervals.
struct RowSamples {
  IntervalSamples own;  // the row's own calibration (Calibration::Own only)
  IntervalSamples library;
  IntervalSamples reference;
  // Passes only: the loop the row's calibration comes from, measured again
  // just before its library loop (rows without their own calibration, whose
  // `own` is that) and just after it (every row). Seconds of the loop
  // itself: a two-draw row takes off twice them.
  IntervalSamples before;
  IntervalSamples after;
};

struct RunSamples {
  int repeat = 1;                     // samples of every interval: passes over the run
  Estimate estimate = Estimate::Min;  // what the report takes of them
  IntervalSamples base;               // CalTime's samples
  IntervalSamples hyperbolic;         // HypCalTime's samples
  RowSamples rows[kRowCount];
  RunClock clock;

  // Adds the interval's sample to `samples`, its start on the run's clock.
  void Add(IntervalSamples& samples, const IntervalReading& t) { samples.Add({t.seconds, clock.At(t.start, t.stop)}); }
};

extern RunSamples Samples;  // the run's

// Sets the number of samples of every interval and the estimate, empties
// every interval and makes room for all samples, so nothing is allocated
// while the run is timing.
void PrepareSamples(int repeat, Estimate estimate = Estimate::Min);

// The samples of the first `passes` passes alone, as if the run had asked
// for that many: every interval cut to `passes` samples, `repeat` set to it.
// What a run that was stopped during its passes keeps.
void KeepPasses(RunSamples& m, int passes);

// Where the samples of `interval` are kept.
IntervalSamples& SamplesOf(RunSamples& m, const Interval& interval);
const IntervalSamples& SamplesOf(const RunSamples& m, const Interval& interval);

// The samples of the row's calibration loop just before its library loop:
// its own calibration's, or those measured for it in `before`.
const IntervalSamples& SamplesBefore(const RunSamples& m, std::size_t row);

// What sample `i` of row `row` subtracts: that pass's sample of the
// calibration loop the row's kind names, times its factor, at that sample's
// moment (none: a zero sample).
Sample CalibrationSample(const RunSamples& m, std::size_t row, std::size_t i);

}  // namespace driver
