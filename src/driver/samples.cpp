#include "driver/samples.h"

#include <algorithm>

#include "platform/pc.h"

namespace driver {

Measurements Measured;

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
  std::vector<long double> seconds;
  seconds.reserve(samples_.size());
  for (const Sample& s : samples_) seconds.push_back(s.seconds);
  return EstimateOf(seconds, estimate);
}

void PrepareMeasurements(int repeat, Estimate estimate) {
  Measured.repeat = repeat;
  Measured.estimate = estimate;
  Measured.clock.Reset();
  for (IntervalSamples* s : {&Measured.base, &Measured.hyperbolic}) {
    s->Clear();
    s->Reserve(repeat);
  }
  for (RowMeasurement& row : Measured.rows) {
    for (IntervalSamples* s : {&row.calibration, &row.library, &row.reference, &row.before, &row.after}) {
      s->Clear();
      s->Reserve(repeat);
    }
  }
}

RowMeasurement& BeginRow() {
  RowMeasurement& row = Measured.rows[Measured.current];
  row.calibration.Clear();
  row.library.Clear();
  row.reference.Clear();
  row.before.Clear();
  row.after.Clear();
  return row;
}

long double TimeRatio(platform::Real48 sysTime, platform::Real48 libTime) {
  return platform::Real48ToExtended(sysTime) / platform::Real48ToExtended(libTime);
}

Sample SubtractedSample(const Measurements& m, std::size_t row, std::size_t i) {
  const auto at = [i](const IntervalSamples& s) { return i < s.size() ? s.samples()[i] : Sample{}; };
  switch (Rows[row].calibration) {
    case Calibration::Base: return at(m.base);
    case Calibration::TwiceBase: {
      const Sample base = at(m.base);
      return {base.seconds * 2.0L, base.at};
    }
    case Calibration::Own: return at(m.rows[row].calibration);
    case Calibration::Hyp: return at(m.hyperbolic);
  }
  return {};
}

const IntervalSamples& SamplesBefore(const Measurements& m, std::size_t row) {
  return Rows[row].calibration == Calibration::Own ? m.rows[row].calibration : m.rows[row].before;
}

}  // namespace driver
