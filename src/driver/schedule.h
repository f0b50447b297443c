// The order of the timed intervals in one pass over the run. The fixed order
// is the run's own: the base calibration, rows 1 to 14, the hyperbolic
// calibration, rows 15 to 22 each after its own calibration, rows 23 to 28.
// A shuffled pass measures both shared calibrations first and then the 28
// rows in an order drawn from the seed and the pass number, each row's own
// calibration still just before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace driver {

enum class IntervalKind : unsigned char { BaseCalibration, HypCalibration, OwnCalibration, Library, Reference };

struct Interval {
  IntervalKind kind;
  std::size_t row = 0;  // 0-based; the row's own intervals only

  friend bool operator==(const Interval&, const Interval&) = default;
};

// Intervals in a pass: two shared calibrations, eight own ones, and a library
// and a reference loop for each of the 28 rows.
inline constexpr std::size_t kIntervalsPerPass = 66;

// The intervals of pass `pass` (0-based), in the order they are measured.
std::vector<Interval> PassOrder(std::optional<std::uint32_t> shuffleSeed, int pass);

// Where the interval stands in the fixed order: 0 to kIntervalsPerPass - 1.
std::size_t FixedPosition(const Interval& interval);

// The order of the 28 rows in a shuffled pass: a Fisher-Yates shuffle on a
// SplitMix64 stream keyed by the seed and the pass, so a seed gives the same
// orders on every machine and build.
std::vector<std::size_t> ShuffledRows(std::uint32_t seed, int pass);

// A seed for --shuffle given without one: from the real-time clock.
std::uint32_t SeedFromClock();

}  // namespace driver
