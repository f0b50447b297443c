// The row catalogue: each row's draws, in double and in extended, are the
// benchmark row's own (whose draws tests/driver/rows_test.cpp holds to the
// golden rules); its generator is the runtime's; its hard regions stay in
// their ranges; the probe's function-paths are its rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/draw.h"
#include "catalogue/generator.h"
#include "catalogue/rows.h"
#include "driver/globals.h"
#include "driver/rows.h"
#include "platform/random.h"
#include "probe/tables.h"

namespace {

using catalogue::kRows;

constexpr std::uint32_t kSeeds[] = {0x2468ACE1u, 0u, 0x7FFFFFFFu, 0xFFFFFFFFu};

TEST(Catalogue, GeneratorIsTheRuntimes) {
  for (const std::uint32_t seed : kSeeds) {
    platform::RandSeed = seed;
    catalogue::Generator extended(seed);
    catalogue::Generator dbl(seed);
    for (int i = 0; i < 1000; ++i) {
      const long double want = platform::Random();
      ASSERT_EQ(extended.NextExtended(), want) << std::hex << "seed " << seed << ", draw " << std::dec << i;
      ASSERT_EQ(dbl.Next(), static_cast<double>(want)) << std::hex << "seed " << seed << ", draw " << std::dec << i;
    }
    EXPECT_EQ(extended.seed(), platform::RandSeed);
  }
}

// The benchmark row draws from RandSeed; the catalogue's draws of its rule,
// from a generator at the same seed, give the same arguments and leave the
// same seed. POLY's coefficients use the extended 0.2 in extended and the
// double's in double arithmetic, which may differ in the last bit.
TEST(Catalogue, EachRowsDrawsAreTheBenchmarksOwn) {
  for (std::size_t i = 0; i < catalogue::kRowCount; ++i) {
    const catalogue::Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::string(driver::Rows[i].label).substr(0, std::string(row.name).size() + 1),
              std::string(row.name) + ":");
    for (const std::uint32_t seed : kSeeds) {
      platform::RandSeed = seed;
      driver::Rows[i].draw();
      catalogue::Generator extended(seed);
      catalogue::Generator dbl(seed);
      const catalogue::Arguments e = catalogue::DrawRuleExtended(*row.rule, extended);
      const catalogue::Arguments d = catalogue::DrawRule(*row.rule, dbl);
      EXPECT_EQ(extended.seed(), platform::RandSeed);
      EXPECT_EQ(dbl.seed(), platform::RandSeed);
      EXPECT_EQ(e.x, driver::X);
      EXPECT_EQ(d.x, driver::X);
      if (row.rule->secondIs == catalogue::Second::kY) {
        EXPECT_EQ(e.y, driver::Y);
        EXPECT_EQ(d.y, driver::Y);
      }
      if (row.rule->secondIs == catalogue::Second::kExponent) {
        EXPECT_EQ(e.e, driver::Exponent);
        EXPECT_EQ(d.e, driver::Exponent);
      }
      if (row.rule->coefficients) {
        for (int k = 0; k <= catalogue::kPolyDegree; ++k) {
          EXPECT_EQ(e.c[k], driver::Coef[k]) << "k=" << k;
          EXPECT_LE(std::fabs(d.c[k] - driver::Coef[k]),
                    std::fabs(std::nextafter(driver::Coef[k], 99.0) - driver::Coef[k]))
              << "k=" << k;
        }
      }
    }
  }
}

// Every draw of a region inside its range, and both signs where the sign is
// drawn.
TEST(Catalogue, HardRegionsStayInTheirRanges) {
  const auto nearHalfPi = [](const catalogue::Arguments& a) {
    const double k = std::nearbyint(std::fabs(a.x) / 1.5707963267948966);
    const double ulp = std::fabs(std::nextafter(a.x, 0.0) - a.x);
    return k >= 1 && k < 0x1p31 && std::fabs(std::fabs(a.x) - k * 1.5707963267948966) <= 4 * ulp;
  };
  const struct {
    const catalogue::Region* region;
    bool (*inside)(const catalogue::Arguments&);
  } cases[] = {
      {&catalogue::kNearHalfPi, +nearHalfPi},
      {&catalogue::kLargeAngle,
       [](const catalogue::Arguments& a) { return 0x1p20 <= std::fabs(a.x) && std::fabs(a.x) < 0x1p62; }},
      {&catalogue::kNearUnit, [](const catalogue::Arguments& a) { return 0.5 < std::fabs(a.x) && std::fabs(a.x) < 1; }},
      {&catalogue::kNearOne, [](const catalogue::Arguments& a) { return 1 < a.x && a.x < 2; }},
      {&catalogue::kSmall,
       [](const catalogue::Arguments& a) { return 0x1p-60 <= std::fabs(a.x) && std::fabs(a.x) < 0.5; }},
      {&catalogue::kNegative, [](const catalogue::Arguments& a) { return -0x1p40 < a.x && a.x <= -1; }},
      {&catalogue::kWideQuotient,
       [](const catalogue::Arguments& a) {
         return 1 <= std::fabs(a.y) && std::fabs(a.y) < 2 && 0x1p50 <= std::fabs(a.x) && std::fabs(a.x) < 0x1p90;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region->name);
    catalogue::Generator r(0x4B53544Cu);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 20000; ++i) {
      const catalogue::Arguments a = catalogue::DrawRegion(*c.region, r);
      ASSERT_TRUE(c.inside(a)) << std::hexfloat << "x=" << a.x << " y=" << a.y;
      (a.x < 0 ? negative : positive) = true;
    }
    EXPECT_EQ(negative, c.region->sign != catalogue::Sign::kPositive);
    EXPECT_EQ(positive, c.region->sign != catalogue::Sign::kNegative);
  }
}

// The probe's function-paths: every catalogue row on both paths, in order,
// each over its points, 48 draws of its rule and 16 of each hard region.
TEST(Catalogue, ProbePathsAreItsRows) {
  const auto& paths = probe::FunctionPaths();
  ASSERT_EQ(paths.size(), 2 * catalogue::kRowCount);
  for (std::size_t i = 0; i < catalogue::kRowCount; ++i) {
    EXPECT_EQ(paths[2 * i].name, std::string(kRows[i].name) + "/80387");
    EXPECT_EQ(paths[2 * i + 1].name, std::string(kRows[i].name) + "/80287");
    const std::size_t drawn = 48 + 16 * kRows[i].HardCount();
    EXPECT_GT(paths[2 * i].count, drawn) << kRows[i].name;  // and its specified points
    EXPECT_LE(paths[2 * i].count, drawn + 8) << kRows[i].name;
  }
}

}  // namespace
