// A row's figures: the pure function from its samples and the estimate, and
// a report line after the passes, made of the estimate of each interval's
// samples and written with the globals it sets.
#include "driver/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/passes.h"
#include "driver/rows.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "driver/traced_run.h"
#include "platform/real48.h"

namespace {

using driver::Calibration;
using driver::Estimate;
using driver::Interval;
using driver::IntervalKind;
using driver::Rows;
using platform::Real48;
using platform::Real48FromExtended;
using platform::Real48ToExtended;
using namespace tracing_support;

// A row's figures from its samples: each kind's calibration taken off, the
// estimate of several samples, the 6-byte rounding of each time, and the
// ratio of the rounded times, negative, infinite or undefined as they come.
TEST(Figures, FromSamplesAndTheEstimate) {
  // Rows (0-based) of each kind.
  constexpr std::size_t kLn = 0, kExpo = 5, kFmod = 16, kCosh = 22;
  ASSERT_EQ(Rows[kLn].calibration, Calibration::Base);
  ASSERT_EQ(Rows[kExpo].calibration, Calibration::TwiceBase);
  ASSERT_EQ(Rows[kFmod].calibration, Calibration::Own);
  ASSERT_EQ(Rows[kCosh].calibration, Calibration::Hyperbolic);
  const long double third = Real48ToExtended(Real48FromExtended(1.0L / 3));
  const struct {
    const char* what;
    std::size_t row;
    Estimate estimate;
    std::vector<long double> base, hyperbolic, own, library, reference;
    long double wantCalibration, wantLibrary, wantReference, wantRatio;
  } cases[] = {
      // clang-format off
      {"base", kLn, Estimate::Min, {0.5L}, {9}, {}, {2.5L}, {4.5L}, 0.5L, 2, 4, 2},
      {"twice the base", kExpo, Estimate::Min, {0.25L}, {9}, {}, {1.5L}, {2.5L}, 0.5L, 1, 2, 2},
      {"own, least of two", kFmod, Estimate::Min, {9}, {9}, {0.75L, 0.5L}, {3, 2.5L}, {1, 1.5L}, 0.5L, 2, 0.5L, 0.25L},
      {"hyperbolic, negative ratio", kCosh, Estimate::Min, {9}, {1}, {}, {0.5L}, {3}, 1, -0.5L, 2, -4},
      {"library 0: infinite ratio", kLn, Estimate::Min, {1}, {9}, {}, {1}, {2}, 1, 0, 1, INFINITY},
      {"negative reference over 0", kLn, Estimate::Min, {1}, {9}, {}, {1}, {0.5L}, 1, 0, -0.5L, -INFINITY},
      {"0 over 0", kLn, Estimate::Min, {1}, {9}, {}, {1}, {1}, 1, 0, 0, NAN},
      {"median of four", kLn, Estimate::Median, {1, 3, 0.5L}, {9}, {}, {8, 1, 4, 2}, {5, 9, 1}, 1, 2, 4, 2},
      {"rounded to 6 bytes", kLn, Estimate::Min, {0}, {9}, {}, {1.0L / 3}, {2.0L / 3}, 0, third, 2 * third, 2},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver::RunSamples m;
    m.estimate = c.estimate;
    const auto fill = [](driver::IntervalSamples& s, const std::vector<long double>& seconds) {
      for (const long double x : seconds) s.Add({x, 0});
    };
    fill(m.base, c.base);
    fill(m.hyperbolic, c.hyperbolic);
    fill(m.rows[c.row].own, c.own);
    fill(m.rows[c.row].library, c.library);
    fill(m.rows[c.row].reference, c.reference);
    const driver::RowFigures f = driver::FiguresOf(m, c.row);
    EXPECT_EQ(Real48ToExtended(f.calibration), c.wantCalibration);
    EXPECT_EQ(Real48ToExtended(f.own), Rows[c.row].calibration == Calibration::Own ? c.wantCalibration : 0);
    EXPECT_EQ(Real48ToExtended(f.library), c.wantLibrary);
    EXPECT_EQ(Real48ToExtended(f.reference), c.wantReference);
    if (std::isnan(c.wantRatio)) EXPECT_TRUE(std::isnan(f.ratio)) << f.ratio;
    else EXPECT_EQ(f.ratio, c.wantRatio);
  }
}

// A report line after the passes is made of the estimate of each interval's
// samples (the least, or the median: the middle one, or the mean of the two
// middle ones) in the same subtractions and 6-byte reals as a plain row. The
// calibration a row takes off is the estimate of all of its calibration
// loop's samples: those of the shared or own calibration and those beside
// its library loop.
TEST_F(TracedRun, ReportUsesTheLeastOrTheMedianOfThePasses) {
  const std::vector<Interval> order = RunOrder();
  // Clocks of each pass's loop of an interval: a base that depends on the
  // interval, times a factor per pass. The calibrations beside a library
  // loop are quicker than the shared or own one, the one after the quickest,
  // so the least and the median of all of them differ from theirs.
  const std::vector<std::uint64_t> factors = {5, 3, 4, 9};
  const auto clocksOf = [&](const Interval& iv, int pass) {
    const std::uint64_t offsets[] = {300, 400, 500, 1500, 1600, 80, 50};
    return (std::uint64_t{1000} + offsets[static_cast<int>(iv.kind)] + 7 * iv.row) *
           factors[static_cast<std::size_t>(pass)];
  };
  const struct {
    Estimate estimate;
    int passes;
  } cases[] = {{Estimate::Min, 3}, {Estimate::Median, 3}, {Estimate::Min, 4}, {Estimate::Median, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.estimate == Estimate::Min ? "min" : "median") + " of " + std::to_string(c.passes));
    driver::PrepareSamples(c.passes, c.estimate);
    clock_.step = [&](int loop) {
      const auto n = static_cast<int>(order.size());
      return clocksOf(order[static_cast<std::size_t>(loop % n)], loop / n);
    };
    clock_.Reset();
    driver::MeasurePasses(nullptr);
    const driver::RunFigures figures = driver::FiguresOf(driver::Samples);

    // The estimate, in seconds, of the intervals' clocks over the passes.
    const auto estimateOf = [&](const std::vector<Interval>& intervals) {
      std::vector<long double> s;
      for (const Interval& iv : intervals)
        for (int p = 0; p < c.passes; ++p) s.push_back(Seconds(clocksOf(iv, p)));
      std::sort(s.begin(), s.end());
      if (c.estimate == Estimate::Min) return s.front();
      const std::size_t h = s.size() / 2;
      return s.size() % 2 != 0 ? s[h] : (s[h - 1] + s[h]) / 2;
    };
    const auto estimate = [&](const Interval& iv) { return estimateOf({iv}); };
    EXPECT_EQ(figures.shared.base, Real48FromExtended(estimate({IntervalKind::BaseCalibration})));
    EXPECT_EQ(figures.shared.hyperbolic, Real48FromExtended(estimate({IntervalKind::HyperbolicCalibration})));
    for (const std::size_t r : {0u, 11u, 16u, 26u}) {
      SCOPED_TRACE(Rows[r].label);
      clock_.Reset();
      driver::WriteRow(r, figures.rows[r]);
      EXPECT_EQ(Events(), "FSFS");
      const Interval before{IntervalKind::CalibrationBefore, r}, after{IntervalKind::CalibrationAfter, r};
      long double cLib = 0, cSys = 0;
      switch (Rows[r].calibration) {
        case Calibration::Base:
          cLib = cSys =
              Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::BaseCalibration}, before, after})));
          break;
        case Calibration::TwiceBase:
          cLib = Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::BaseCalibration}, before, after}))) *
                 2.0L;
          cSys = Real48ToExtended(Real48FromExtended(cLib));
          break;
        case Calibration::Own: {
          const Real48 own = Real48FromExtended(estimateOf({{IntervalKind::OwnCalibration, r}, after}));
          EXPECT_EQ(driver::RowCalTime, own);
          cLib = cSys = Real48ToExtended(own);
          break;
        }
        case Calibration::Hyperbolic:
          cLib = cSys =
              Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::HyperbolicCalibration}, before, after})));
          break;
      }
      EXPECT_EQ(driver::LibTime, Real48FromExtended(estimate({IntervalKind::Library, r}) - cLib));
      EXPECT_EQ(driver::SysTime, Real48FromExtended(estimate({IntervalKind::Reference, r}) - cSys));
      EXPECT_EQ(figures.rows[r].library, driver::LibTime);
      EXPECT_EQ(figures.rows[r].reference, driver::SysTime);
      EXPECT_EQ(Real48ToExtended(figures.rows[r].calibration), cSys);
    }
  }
}

}  // namespace
