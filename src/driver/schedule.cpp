#include "driver/schedule.h"

#include <algorithm>

#include "driver/rows.h"

namespace driver {

namespace {

bool HasOwnCalibration(std::size_t row) { return Rows[row].calibration == Calibration::Own; }

void AddRow(std::vector<Interval>& order, std::size_t row) {
  order.push_back({HasOwnCalibration(row) ? IntervalKind::OwnCalibration : IntervalKind::CalibrationBefore, row});
  order.push_back({IntervalKind::Library, row});
  order.push_back({IntervalKind::CalibrationAfter, row});
  order.push_back({IntervalKind::Reference, row});
}

}  // namespace

std::vector<Interval> PassOrder() {
  std::vector<Interval> order;
  order.reserve(kIntervalsPerPass);
  order.push_back({IntervalKind::BaseCalibration});
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (row == kFirstOwnCalibrationRow) order.push_back({IntervalKind::HypCalibration});
    AddRow(order, row);
  }
  return order;
}

std::size_t FixedPosition(const Interval& interval) {
  static const std::vector<Interval> fixed = PassOrder();
  return static_cast<std::size_t>(std::find(fixed.begin(), fixed.end(), interval) - fixed.begin());
}

}  // namespace driver
