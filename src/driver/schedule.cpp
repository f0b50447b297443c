/*
 * Builds the sequence of timed intervals for one pass and maps an interval back to its place in
 * it. Both uses share one builder, so positions follow any change to the order.
 */
#include "driver/schedule.h"

#include <algorithm>

#include "driver/rows.h"

namespace driver {

namespace {

// Row 15, the first with its own calibration: the hyperbolic calibration is
// measured just before it.
constexpr std::size_t kFirstOwnCalibrationRow = 14;

bool HasOwnCalibration(std::size_t row) { return Rows[row].calibration == Calibration::Own; }

void AddRow(std::vector<Interval>& order, std::size_t row, PassKind kind) {
  const bool repeated = kind == PassKind::Repeated;
  // An own calibration already stands right before the library loop, so it takes the place of
  // CalibrationBefore.
  if (HasOwnCalibration(row)) order.push_back({IntervalKind::OwnCalibration, row});
  else if (repeated) order.push_back({IntervalKind::CalibrationBefore, row});
  order.push_back({IntervalKind::Library, row});
  if (repeated) order.push_back({IntervalKind::CalibrationAfter, row});
  order.push_back({IntervalKind::Reference, row});
}

}  // namespace

std::vector<Interval> PassOrder(PassKind kind) {
  std::vector<Interval> order;
  order.reserve(kIntervalsPerPass);
  order.push_back({IntervalKind::BaseCalibration});
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (row == kFirstOwnCalibrationRow) order.push_back({IntervalKind::HyperbolicCalibration});
    AddRow(order, row, kind);
  }
  return order;
}

std::size_t FixedPosition(const Interval& interval) {
  // Built once, on the first call. Row 0 fills positions 1 to 4 and HyperbolicCalibration lands at
  // 1 + 14 * 4 = 57.
  static const std::vector<Interval> fixed = PassOrder(PassKind::Repeated);
  // An interval not in the order yields the list's size, one past the last position.
  return static_cast<std::size_t>(std::find(fixed.begin(), fixed.end(), interval) - fixed.begin());
}

}  // namespace driver
