/*
 * Keeps the timed samples of a run in the global Samples and reduces them to single figures.
 * PrepareSamples empties the lists before measuring, SamplesOf maps an interval to its list, and
 * KeepPasses cuts every list to the completed passes. RunClock turns the timer's stamps into
 * seconds since the first interval began.
 */
#include "driver/samples.h"

#include <algorithm>

#include "platform/pc.h"

namespace driver {

RunSamples Samples;

// Reorders `values` when taking a median, so callers pass a list they can spare. An empty list
// gives 0. For 4, 1, 3, 2 the median path finds upper 3 and lower 2, and returns 2.5.
long double EstimateOf(std::vector<long double>& values, Estimate estimate) {
  if (values.empty()) return 0;
  if (estimate == Estimate::Min) return *std::min_element(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const long double upper = values[half];
  if (values.size() % 2 != 0) return upper;
  // The lower middle is the largest of the half below.
  const long double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

long double RunClock::At(timer::TimerValue start, timer::TimerValue stop) {
  if (!started_) {
    started_ = true;
    last_ = start;
    clocks_ = 0;
  }
  // The gap since the last stop is taken as signed, so a start slightly before that stop moves the
  // count back instead of far ahead. It must stay below 2^31 counts. A wrap is harmless: from
  // 0xFFFFFFF0 to 0x10 is 32 counts.
  clocks_ += static_cast<std::int32_t>(start - last_);
  const std::int64_t began = clocks_;
  clocks_ += static_cast<std::uint32_t>(stop - start);
  last_ = stop;
  return static_cast<long double>(began) / static_cast<long double>(platform::kPitHz);
}

long double IntervalSamples::Estimated(Estimate estimate) const {
  // The plain run's single sample needs no copy: its line is written
  // between two timed loops.
  if (samples_.size() == 1) return samples_.front().seconds;
  // Copied because EstimateOf may reorder its input, while samples_ must stay in pass order.
  std::vector<long double> seconds;
  seconds.reserve(samples_.size());
  for (const Sample& s : samples_) seconds.push_back(s.seconds);
  return EstimateOf(seconds, estimate);
}

void PrepareSamples(int repeat, Estimate estimate) {
  Samples.repeat = repeat;
  Samples.estimate = estimate;
  Samples.clock.Reset();
  for (IntervalSamples* s : {&Samples.base, &Samples.hyperbolic}) {
    s->Clear();
    s->Reserve(repeat);
  }
  for (RowSamples& row : Samples.rows) {
    for (IntervalSamples* s : {&row.own, &row.library, &row.reference, &row.before, &row.after}) {
      s->Clear();
      s->Reserve(repeat);
    }
  }
}

// Updates `repeat` along with the lists, so the count agrees with the samples left after an
// unfinished pass is dropped.
void KeepPasses(RunSamples& m, int passes) {
  const auto count = static_cast<std::size_t>(passes);
  m.repeat = passes;
  m.base.Truncate(count);
  m.hyperbolic.Truncate(count);
  for (RowSamples& row : m.rows) {
    for (IntervalSamples* s : {&row.own, &row.library, &row.reference, &row.before, &row.after}) s->Truncate(count);
  }
}

const IntervalSamples& SamplesOf(const RunSamples& m, const Interval& interval) {
  switch (interval.kind) {
    case IntervalKind::BaseCalibration: return m.base;
    case IntervalKind::HyperbolicCalibration: return m.hyperbolic;
    case IntervalKind::OwnCalibration: return m.rows[interval.row].own;
    case IntervalKind::Library: return m.rows[interval.row].library;
    case IntervalKind::CalibrationBefore: return m.rows[interval.row].before;
    case IntervalKind::CalibrationAfter: return m.rows[interval.row].after;
    case IntervalKind::Reference: break;
  }
  return m.rows[interval.row].reference;
}

IntervalSamples& SamplesOf(RunSamples& m, const Interval& interval) {
  // Casting const away is sound here because `m` itself came in as non-const.
  return const_cast<IntervalSamples&>(SamplesOf(static_cast<const RunSamples&>(m), interval));
}

const IntervalSamples& SamplesBefore(const RunSamples& m, std::size_t row) {
  return Rows[row].calibration == Calibration::Own ? m.rows[row].own : m.rows[row].before;
}

// Scales only the seconds: with factor 2, a 1.5 s sample becomes 3 s and keeps its `at`. An index
// past the end gives a default Sample.
Sample CalibrationSample(const RunSamples& m, std::size_t row, std::size_t i) {
  const CalibrationKind& kind = KindOf(Rows[row].calibration);
  const IntervalSamples& s = ForLoop(kind.loop, m.base, m.hyperbolic, m.rows[row].own);
  if (i >= s.size()) return {};
  const Sample sample = s.samples()[i];
  return kind.factor == 1 ? sample : Sample{sample.seconds * kind.factor, sample.at};
}

}  // namespace driver
