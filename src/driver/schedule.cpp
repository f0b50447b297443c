#include "driver/schedule.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <utility>

#include "driver/rows.h"

namespace driver {

namespace {

// SplitMix64 (Steele, Lea and Flood): a 64-bit counter through a bijective
// mix, so every key starts a stream of its own.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t key) : state_(key) {}
  std::uint64_t Next() {
    std::uint64_t z = state_ += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n >= 1: draws below 2^64 mod n are redrawn, so
  // every residue is taken by the same number of draws.
  std::uint64_t Below(std::uint64_t n) {
    const std::uint64_t reject = (0 - n) % n;
    for (;;) {
      const std::uint64_t x = Next();
      if (x >= reject) return x % n;
    }
  }

 private:
  std::uint64_t state_;
};

bool HasOwnCalibration(std::size_t row) { return Rows[row].calibration == Calibration::Own; }

void AddRow(std::vector<Interval>& order, std::size_t row) {
  if (HasOwnCalibration(row)) order.push_back({IntervalKind::OwnCalibration, row});
  order.push_back({IntervalKind::Library, row});
  order.push_back({IntervalKind::Reference, row});
}

}  // namespace

std::vector<std::size_t> ShuffledRows(std::uint32_t seed, int pass) {
  std::vector<std::size_t> rows(kRowCount);
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  SplitMix64 random(static_cast<std::uint64_t>(seed) << 32 | static_cast<std::uint32_t>(pass));
  for (std::size_t i = rows.size() - 1; i > 0; --i) std::swap(rows[i], rows[random.Below(i + 1)]);
  return rows;
}

std::vector<Interval> PassOrder(std::optional<std::uint32_t> shuffleSeed, int pass) {
  std::vector<Interval> order;
  order.reserve(kIntervalsPerPass);
  order.push_back({IntervalKind::BaseCalibration});
  if (shuffleSeed) {
    order.push_back({IntervalKind::HypCalibration});
    for (const std::size_t row : ShuffledRows(*shuffleSeed, pass)) AddRow(order, row);
    return order;
  }
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (row == kFirstOwnCalibrationRow) order.push_back({IntervalKind::HypCalibration});
    AddRow(order, row);
  }
  return order;
}

std::size_t FixedPosition(const Interval& interval) {
  static const std::vector<Interval> fixed = PassOrder(std::nullopt, 0);
  return static_cast<std::size_t>(std::find(fixed.begin(), fixed.end(), interval) - fixed.begin());
}

std::uint32_t SeedFromClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const std::uint64_t ns = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
  return static_cast<std::uint32_t>(SplitMix64(ns).Next() >> 32);
}

}  // namespace driver
