// The order of a pass: the run's own order, and the shuffled orders that a
// seed gives, with the shared calibrations first and each row's own
// calibration, library and reference loop together.
#include "driver/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "driver/rows.h"

namespace {

using driver::Interval;
using driver::IntervalKind;

bool HasOwn(std::size_t row) { return row >= 14 && row < 22; }

TEST(PassOrder, FixedOrderIsTheRunsOrderInEveryPass) {
  std::vector<Interval> want{{IntervalKind::BaseCalibration}};
  for (std::size_t r = 0; r < 28; ++r) {
    if (r == 14) want.push_back({IntervalKind::HypCalibration});
    if (HasOwn(r)) want.push_back({IntervalKind::OwnCalibration, r});
    want.push_back({IntervalKind::Library, r});
    want.push_back({IntervalKind::Reference, r});
  }
  ASSERT_EQ(want.size(), driver::kIntervalsPerPass);
  for (const int pass : {0, 1, 999}) EXPECT_EQ(driver::PassOrder(std::nullopt, pass), want) << "pass " << pass;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(driver::FixedPosition(want[i]), i);
}

// Whatever the seed and the pass: both shared calibrations first, then every
// row once, each as its own calibration (rows 15 to 22), library, reference.
TEST(PassOrder, ShuffledPassKeepsEachRowTogether) {
  for (const std::uint32_t seed : {0u, 1u, 20261225u, 4294967295u}) {
    for (const int pass : {0, 1, 2, 999}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " pass " + std::to_string(pass));
      const std::vector<Interval> order = driver::PassOrder(seed, pass);
      ASSERT_EQ(order.size(), driver::kIntervalsPerPass);
      EXPECT_EQ(order[0].kind, IntervalKind::BaseCalibration);
      EXPECT_EQ(order[1].kind, IntervalKind::HypCalibration);
      std::vector<std::size_t> rows;
      for (std::size_t i = 2; i < order.size();) {
        const std::size_t r = order[i].row;
        rows.push_back(r);
        if (HasOwn(r)) {
          ASSERT_EQ(order[i], (Interval{IntervalKind::OwnCalibration, r}));
          ++i;
        }
        ASSERT_EQ(order[i], (Interval{IntervalKind::Library, r}));
        ASSERT_EQ(order[i + 1], (Interval{IntervalKind::Reference, r}));
        i += 2;
      }
      EXPECT_EQ(rows, driver::ShuffledRows(seed, pass));
      std::sort(rows.begin(), rows.end());
      for (std::size_t r = 0; r < 28; ++r) EXPECT_EQ(rows[r], r);
    }
  }
}

// A seed names the same orders on every machine and build: the generator
// and the shuffle are our own, not the standard library's unspecified ones.
// The orders were computed by a separate implementation of the same steps
// (SplitMix64 keyed by seed * 2^32 + pass; Fisher-Yates from the last place
// down, the place drawn by rejection below 2^64 mod n).
TEST(PassOrder, SeedGivesTheSameOrdersEverywhere) {
  const struct {
    std::uint32_t seed;
    int pass;
    std::vector<std::size_t> rows;
  } cases[] = {
      {1, 0, {25, 16, 21, 24, 14, 9, 11, 8, 6, 4, 2, 5, 17, 18, 10, 0, 12, 22, 19, 13, 3, 27, 15, 7, 26, 23, 1, 20}},
      {1, 1, {22, 15, 17, 21, 7, 2, 1, 4, 18, 13, 3, 0, 24, 8, 14, 16, 27, 20, 26, 6, 23, 25, 11, 5, 10, 12, 9, 19}},
      {20261225, 0, {6,  21, 5,  3,  0,  18, 27, 9,  8, 15, 20, 13, 22, 17,
                     26, 2,  25, 11, 19, 4,  23, 16, 7, 1,  14, 12, 10, 24}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(driver::ShuffledRows(c.seed, c.pass), c.rows) << "seed " << c.seed << " pass " << c.pass;
    EXPECT_EQ(driver::ShuffledRows(c.seed, c.pass), driver::ShuffledRows(c.seed, c.pass));
  }
}

// Every row reaches every place: over many seeds and passes each row stands
// first, and last, about equally often (an off-by-one in the shuffle would
// leave a row out of a place, or keep it there too often).
TEST(PassOrder, ShuffleReachesEveryPlaceEvenly) {
  constexpr int kSeeds = 2000, kPasses = 14;  // 28000 orders: 1000 per row and place
  std::vector<int> first(28), last(28);
  std::set<std::vector<std::size_t>> distinct;
  for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
    for (int pass = 0; pass < kPasses; ++pass) {
      const std::vector<std::size_t> rows = driver::ShuffledRows(seed, pass);
      ++first[rows.front()];
      ++last[rows.back()];
      if (seed < 10) distinct.insert(rows);
    }
  }
  for (std::size_t r = 0; r < 28; ++r) {
    EXPECT_GT(first[r], 850) << "row " << r + 1 << " first";
    EXPECT_LT(first[r], 1150) << "row " << r + 1 << " first";
    EXPECT_GT(last[r], 850) << "row " << r + 1 << " last";
    EXPECT_LT(last[r], 1150) << "row " << r + 1 << " last";
  }
  EXPECT_EQ(distinct.size(), 10u * kPasses) << "orders repeat across seeds or passes";
}

}  // namespace
