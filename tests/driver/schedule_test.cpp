// The order of a pass: the run's own order, each row's own calibration just
// before its library and reference loops, and in a repeated run's pass the
// row's calibration loop once more on each side of its library loop (just
// before it only where the row has no calibration of its own there).
#include "driver/schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/rows.h"

namespace {

using driver::Interval;
using driver::IntervalKind;

bool HasOwn(std::size_t row) { return row >= 14 && row < 22; }

TEST(PassOrder, IsTheRunsOrder) {
  std::vector<Interval> want{{IntervalKind::BaseCalibration}};
  std::vector<Interval> plain{{IntervalKind::BaseCalibration}};
  for (std::size_t r = 0; r < 28; ++r) {
    if (r == 14) want.push_back({IntervalKind::HyperbolicCalibration});
    if (r == 14) plain.push_back({IntervalKind::HyperbolicCalibration});
    want.push_back({HasOwn(r) ? IntervalKind::OwnCalibration : IntervalKind::CalibrationBefore, r});
    if (HasOwn(r)) plain.push_back({IntervalKind::OwnCalibration, r});
    want.push_back({IntervalKind::Library, r});
    plain.push_back({IntervalKind::Library, r});
    want.push_back({IntervalKind::CalibrationAfter, r});
    want.push_back({IntervalKind::Reference, r});
    plain.push_back({IntervalKind::Reference, r});
  }
  ASSERT_EQ(want.size(), driver::kIntervalsPerPass);
  EXPECT_EQ(driver::PassOrder(), want);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(driver::FixedPosition(want[i]), i);
  // The plain run's pass: the run as it always was, nothing beside a library loop.
  ASSERT_EQ(plain.size(), 66u);
  EXPECT_EQ(driver::PassOrder(driver::PassKind::Plain), plain);
}

}  // namespace
