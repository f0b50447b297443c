// The oracle's ulp error against an exact value: the spacing of the
// format at the exact value, subnormal spacing included, and the special
// values; the same figure whether the result is a number or held exactly.
#include "oracle/oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The exact value 2^e * m.
oracle::Exact Scaled(long double m, long e) {
  oracle::Exact v(m);
  mpfr_mul_2si(v.get(), v.get(), e, MPFR_RNDN);
  return v;
}

TEST(Oracle, DoubleUlpErrorIsTheSpacingAtTheExactValue) {
  const struct {
    const char* what;
    double got;
    oracle::Exact want;
    double ulps;
  } cases[] = {
      {"one ulp above 1", 1 + 0x1p-52, oracle::Exact(1.0L), 1},
      {"the double below 2", 2 - 0x1p-52, oracle::Exact(2.0L), 0.5},  // in the spacing at 2, not below it
      {"a quarter ulp", 1.0, Scaled(1 + 0x1p-54L, 0), 0.25},
      {"subnormal, one spacing", 0x4p-1074, Scaled(3, -1074), 1},
      {"least normal's spacing below it", 0x1p-1022, Scaled(0x1p-1022L - 0x1p-1074L, 0), 1},
      {"zero against zero", 0.0, oracle::Exact(0.0L), 0},
      {"non-zero against zero", 0x1p-1074, oracle::Exact(0.0L), kInf},
      {"infinity against a number", kInf, oracle::Exact(1.0L), kInf},
      {"infinity of the other sign", -kInf, oracle::Exact(static_cast<long double>(kInf)), kInf},
      {"the same infinity", kInf, oracle::Exact(static_cast<long double>(kInf)), 0},
      {"NaN against NaN", std::nan(""), oracle::Exact(std::nanl("")), 0},
      {"a number against NaN", 1.0, oracle::Exact(std::nanl("")), kInf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oracle::UlpErrorDouble(c.got, c.want), c.ulps) << c.what;
    EXPECT_EQ(oracle::UlpErrorDouble(oracle::Exact(c.got), c.want), c.ulps) << c.what << ", held exactly";
  }
}

TEST(Oracle, ExtendedUlpErrorIsTheSpacingAtTheExactValue) {
  const struct {
    const char* what;
    long double got;
    oracle::Exact want;
    double ulps;
  } cases[] = {
      {"one ulp above 1", 1 + 0x1p-63L, oracle::Exact(1.0L), 1},
      {"a double's ulp is 2048 of them", 1 + 0x1p-52L, oracle::Exact(1.0L), 2048},
      {"subnormal, one spacing", 0x4p-16445L, Scaled(3, -16445), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oracle::UlpErrorExtended(c.got, c.want), c.ulps) << c.what;
    EXPECT_EQ(oracle::UlpErrorExtended(oracle::Exact(c.got), c.want), c.ulps) << c.what << ", held exactly";
  }
}

}  // namespace
