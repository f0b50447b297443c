// The calibration a row takes off after passes: the least or the median of
// every sample of its calibration loop measured for it, whichever of the
// row's calibrations (base, twice the base, hyperbolic or its own) it is.
#include "driver/calibration_estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/rows.h"
#include "driver/samples.h"

namespace {

using driver::Calibration;
using driver::Estimate;

driver::IntervalSamples Of(const std::vector<long double>& seconds) {
  driver::IntervalSamples s;
  for (const long double x : seconds) s.Add({x, 0});
  return s;
}

TEST(CalibrationEstimate, EverySampleOfTheRowsCalibrationLoop) {
  // Rows (0-based) of each kind.
  constexpr std::size_t kLn = 0, kExpo = 5, kFmod = 16, kCosh = 22;
  ASSERT_EQ(driver::Rows[kLn].calibration, Calibration::Base);
  ASSERT_EQ(driver::Rows[kExpo].calibration, Calibration::TwiceBase);
  ASSERT_EQ(driver::Rows[kFmod].calibration, Calibration::Own);
  ASSERT_EQ(driver::Rows[kCosh].calibration, Calibration::Hyperbolic);
  const struct {
    const char* what;
    std::size_t row;
    std::vector<long double> shared, own, before, after;
    long double least, median;
  } cases[] = {
      // clang-format off
      {"base: the quickest is beside the library loop", kLn,
       {0.0012L, 0.0011L, 0.0013L}, {}, {0.0014L, 0.0010L, 0.0012L}, {0.0012L, 0.0013L, 0.0009L}, 0.0009L, 0.0012L},
      {"base: the shared one's least stays the least", kLn,
       {0.0008L, 0.0011L}, {}, {0.0014L, 0.0010L}, {0.0012L, 0.0013L}, 0.0008L, 0.00115L},
      // The two-draw row takes off twice what its loop, the base one, gives.
      {"twice the base", kExpo,
       {0.0012L, 0.0011L}, {}, {0.0010L, 0.0013L}, {0.0011L, 0.0016L}, 0.0010L, 0.00115L},
      // A row's own calibration is the one before its library loop: its
      // samples count once, the row's `before` is not used.
      {"own: its own and those after", kFmod,
       {}, {0.0061L, 0.0052L, 0.0058L}, {9, 9, 9}, {0.0049L, 0.0070L, 0.0055L}, 0.0049L, 0.00565L},
      {"hyperbolic", kCosh,
       {0.0020L, 0.0021L, 0.0019L}, {}, {0.0018L, 0.0025L, 0.0022L}, {0.0030L, 0.0017L, 0.0023L}, 0.0017L, 0.0021L},
      // The first measurement of a plain run: nothing beside it.
      {"shared alone", kCosh, {0.0020L}, {}, {}, {}, 0.0020L, 0.0020L},
      {"own alone", kFmod, {}, {0.0061L}, {}, {}, 0.0061L, 0.0061L},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver::RunSamples m;
    const bool hyperbolic = driver::Rows[c.row].calibration == Calibration::Hyperbolic;
    (hyperbolic ? m.hyperbolic : m.base) = Of(c.shared);
    m.rows[c.row].own = Of(c.own);
    m.rows[c.row].before = Of(c.before);
    m.rows[c.row].after = Of(c.after);
    for (const auto& [estimate, want] : {std::pair{Estimate::Min, c.least}, std::pair{Estimate::Median, c.median}}) {
      m.estimate = estimate;
      EXPECT_EQ(driver::RowCalibrationEstimate(m, c.row), want) << (estimate == Estimate::Min ? "min" : "median");
    }
  }
}

// Groups of samples pooled; none gives 0, as an interval with no sample does.
TEST(CalibrationEstimate, PoolsTheGroups) {
  const driver::IntervalSamples a = Of({3, 1}), b = Of({}), c = Of({2, 5, 4});
  EXPECT_EQ(driver::CalibrationEstimate({&a, &b, &c}, Estimate::Min), 1);
  EXPECT_EQ(driver::CalibrationEstimate({&a, &b, &c}, Estimate::Median), 3);
  EXPECT_EQ(driver::CalibrationEstimate({&a, &c}, Estimate::Median), 3);
  EXPECT_EQ(driver::CalibrationEstimate({&a}, Estimate::Median), 2);
  EXPECT_EQ(driver::CalibrationEstimate({&b}, Estimate::Min), 0);
  EXPECT_EQ(driver::CalibrationEstimate({}, Estimate::Median), 0);
}

}  // namespace
