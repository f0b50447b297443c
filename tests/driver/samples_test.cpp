// The estimates of an interval's samples, and the run's clock that gives each
// sample the moment its interval began.
#include "driver/samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace {

using driver::Estimate;

TEST(Estimate, LeastAndMedian) {
  const struct {
    std::vector<long double> values;
    long double least, median;
  } cases[] = {
      // clang-format off
      {{}, 0, 0},
      {{0.25L}, 0.25L, 0.25L},
      {{0.5L, 0.25L}, 0.25L, 0.375L},
      {{5, 3, 4}, 3, 4},
      {{5, 3, 4, 9}, 3, 4.5L},
      {{9, 4, 3, 5}, 3, 4.5L},
      {{2, 2, 7, 2}, 2, 2},
      {{1, 8, 8, 1, 5}, 1, 5},
      {{-0.5L, 0.5L, 1.5L}, -0.5L, 0.5L},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::vector<long double> v = c.values;
    EXPECT_EQ(driver::EstimateOf(v, Estimate::Min), c.least) << c.values.size() << " values";
    v = c.values;
    EXPECT_EQ(driver::EstimateOf(v, Estimate::Median), c.median) << c.values.size() << " values";
    // The interval's own estimate is the same one.
    driver::IntervalSamples samples;
    for (const long double x : c.values) samples.Add({x, 0});
    EXPECT_EQ(samples.Estimated(Estimate::Min), c.least);
    EXPECT_EQ(samples.Estimated(Estimate::Median), c.median);
  }
}

long double Seconds(std::int64_t clocks) { return static_cast<long double>(clocks) / platform::kPitHz; }

// Each interval's start, from the first one's, across the timer value's wrap
// and past an hour; an interval is measured as the timer measures it.
TEST(RunClock, MomentsFromTheFirstStart) {
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> intervals;  // start, stop
    std::vector<std::int64_t> at;                                    // in input clocks
  } cases[] = {
      {"in a row", {{1000, 1500}, {1600, 1700}, {1700, 4000}}, {0, 600, 700}},
      {"across the wrap", {{0xFFFFFF00u, 0x00000100u}, {0x00000180u, 0x00000200u}}, {0, 0x280}},
      {"a read a clock before the last", {{100, 200}, {199, 300}}, {0, 99}},
      {"an interval of over half the range", {{0, 0xF0000000u}, {0xF0000010u, 0xF0000020u}}, {0, 0xF0000010ll}},
      {"past an hour",
       {{0, 0xC0000000u}, {0xC0000000u, 0x80000000u}, {0x80000000u, 0x80000001u}},
       {0, 0xC0000000ll, 0x180000000ll}},
  };
  for (const auto& c : cases) {
    driver::RunClock clock;
    for (std::size_t i = 0; i < c.intervals.size(); ++i)
      EXPECT_EQ(clock.At(c.intervals[i].first, c.intervals[i].second), Seconds(c.at[i])) << c.name << " " << i;
  }
  driver::RunClock clock;
  (void)clock.At(5000, 6000);
  clock.Reset();
  EXPECT_EQ(clock.At(9000, 9100), 0) << "a reset starts again at 0";
}

}  // namespace
