// SINH, COSH, TANH, ASINH, ACOSH and ATANH, run with CoprocessorType 3 and
// 2 (they have one path, so both must agree): special and out-of-domain
// values, the x87 state each call leaves, the three-register budget, sticky
// flags before Pow2Compat's rounding window, and the accuracy over the
// benchmark rows' ranges against MPFR, with the cancellation losses bounded
// absolutely where they occur.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "kestral/kestral.h"
#include "oracle/oracle.h"
#include "support/draws.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

using sweep::Draws;
using x87::SameExtended;

using Fn = long double (*)(double);
using OracleFn = oracle::Exact (*)(double);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

std::string Line(double x, long double want, long double got) {
  char line[128];
  std::snprintf(line, sizeof line, "x=%La want=%La got=%La", static_cast<long double>(x), want, got);
  return line;
}

class HyperbolicTest : public x87::PathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, HyperbolicTest, x87::BothPaths(), x87::PathName);

// ---------------------------------------------------------------- special values

struct Special {
  const char* name;
  Fn fn;
  double x;
  long double want;  // the exact 80-bit result; a NaN stands for any NaN
};

const Special kSpecials[] = {
    {"SINH", kestral::SINH, 0.0, 0.0L},
    {"COSH", kestral::COSH, 0.0, 1.0L},
    {"TANH", kestral::TANH, 0.0, 0.0L},
    {"ASINH", kestral::ASINH, 0.0, 0.0L},
    {"ACOSH", kestral::ACOSH, 1.0, 0.0L},
    {"ATANH", kestral::ATANH, 0.0, 0.0L},
    // u - 1/u of u = 1 is +0: the sign of a negative zero does not survive.
    {"SINH", kestral::SINH, -0.0, 0.0L},
    // e^|x| beyond the extended range: an infinity of x's sign (1/u of an
    // underflowed u divides by zero).
    {"SINH", kestral::SINH, 12000.0, kInf},
    {"SINH", kestral::SINH, -12000.0, -kInf},
    {"COSH", kestral::COSH, -12000.0, kInf},
    // u = e^(2x) underflows to 0 for large negative x: (0 - 1) / (0 + 1).
    {"TANH", kestral::TANH, -12000.0, -1.0L},
    // u overflows for large positive x: inf / inf, not 1.
    {"TANH", kestral::TANH, 12000.0, kNaN},
    // Once x^2 + 1 rounds to x^2 the sum x + sqrt(x^2 + 1) is exactly 0.
    {"ASINH", kestral::ASINH, -1e10, -kInf},
    {"ASINH", kestral::ASINH, -0x1p40, -kInf},
    {"ACOSH", kestral::ACOSH, 0.5, kNaN},
    {"ACOSH", kestral::ACOSH, -2.0, kNaN},
    // 1 + x rounds to 1 in extended: the quotient is exactly 1.
    {"ATANH", kestral::ATANH, 0x1p-70, 0.0L},
    {"ATANH", kestral::ATANH, 1.0, kInf},
    {"ATANH", kestral::ATANH, -1.0, -kInf},
    {"ATANH", kestral::ATANH, 1.5, kNaN},
    {"ATANH", kestral::ATANH, -3.0, kNaN},
};

TEST_P(HyperbolicTest, SpecialValues) {
  for (const Special& c : kSpecials) {
    long double got = c.fn(c.x);
    bool ok = std::isnan(c.want) ? std::isnan(got) : SameExtended(got, c.want);
    EXPECT_TRUE(ok) << c.name << ": " << Line(c.x, c.want, got);
  }
}

// ACOSH takes the non-negative branch, down to the smallest x above 1.
TEST_P(HyperbolicTest, AcoshIsNeverNegative) {
  for (double x : {1.0, std::nextafter(1.0, 2.0), 1.0 + 0x1p-30, 1.5, 20.0, 1e300}) {
    long double got = kestral::ACOSH(x);
    EXPECT_FALSE(std::signbit(got)) << Line(x, 0, got);
  }
}

// ---------------------------------------------------------------- x87 state

struct Call {
  const char* name;
  Fn fn;
  double x;
};

const Call kCalls[] = {
    {"SINH", kestral::SINH, 1.5},    {"COSH", kestral::COSH, -2.25}, {"TANH", kestral::TANH, 0.75},
    {"ASINH", kestral::ASINH, -2.5}, {"ACOSH", kestral::ACOSH, 3.0}, {"ATANH", kestral::ATANH, 0.3},
};

// The call StatusAfterCallWithFreeRegisters makes, result stored.
const Call* g_call = nullptr;
void StoreResultOfCall() {
  volatile long double r = g_call->fn(g_call->x);
  (void)r;
}

TEST_P(HyperbolicTest, CallerControlWordSurvives) {
  for (std::uint16_t cw : {x87::kDefaultCW, std::uint16_t{0x0F7F}, std::uint16_t{0x0B7F}}) {
    for (const Call& c : kCalls) {
      x87::SetControlWord(cw);
      volatile long double r = c.fn(c.x);
      (void)r;
      EXPECT_EQ(x87::ControlWord(), cw) << c.name << " x=" << c.x;
    }
  }
}

TEST_P(HyperbolicTest, LeavesOnlyTheResultOnTheStack) {
  for (const Call& c : kCalls) {
    volatile long double r = c.fn(c.x);
    (void)r;
    EXPECT_EQ(x87::OccupiedRegisters(), 0) << c.name << " x=" << c.x;
  }
}

TEST_P(HyperbolicTest, UsesThreeRegisters) {
  for (const Call& c : kCalls) {
    g_call = &c;
    EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(3, StoreResultOfCall) & x87::kStackFault, 0)
        << c.name << " x=" << c.x;
    EXPECT_NE(x87::StatusAfterCallWithFreeRegisters(2, StoreResultOfCall) & x87::kStackFault, 0)
        << c.name << " x=" << c.x;
  }
  g_call = nullptr;
}

// Pow2Compat loads RoundDownCW, which unmasks invalid, zero divide and
// overflow: a flag an earlier masked operation left must not become a trap.
TEST_P(HyperbolicTest, StickyFlagsBeforeTheCallDoNotTrap) {
  for (const Call& c : kCalls) {
    for (std::uint16_t flags : {x87::kInvalid, x87::kZeroDivide, std::uint16_t(x87::kInvalid | x87::kZeroDivide)}) {
      x87::ClearExceptions();
      long double clean = c.fn(c.x);
      x87::RaiseFlags(flags);
      long double flagged = c.fn(c.x);
      EXPECT_TRUE(SameExtended(clean, flagged)) << c.name << " flags=" << flags << " " << Line(c.x, clean, flagged);
    }
  }
}

// ---------------------------------------------------------------- accuracy

constexpr std::uint64_t kSeed = 0x5EEDC0DE12345678;
constexpr int kPoints = 4000;

struct Accuracy {
  const char* name;
  Fn fn;
  OracleFn exact;
  double scale, offset;     // x = R * scale + offset, the row's rule
  double double_ulps;       // bound of the result rounded to double
  double extended_ulps;     // bound of the extended result
  double loss_lo, loss_hi;  // where a cancellation costs relative accuracy,
  double loss_abs;          // the absolute error bound that holds there
};

// Bounds: the measured maxima over both paths, rounded up a little.
//  - COSH, SINH: y = x log2 e is rounded to 64 bits before Pow2Compat, about
//    16 extended ulps at |x| = 10. Near 0 u - 1/u cancels: the absolute error
//    stays within two extended ulps of 1 however small x gets.
//  - TANH: u - 1 cancels near 0 in the same way.
//  - ASINH: for negative x the sum x + sqrt(x^2 + 1) cancels (an ulp of |x|
//    against a sum near 1/(2|x|)), and near 0 the logarithm of 1 + x loses
//    what the rounding of 1 + x lost: bounded absolutely for x < 0.5.
//  - ACOSH: x^2 - 1 near x = 1 carries the rounding of x^2 (24 extended ulps
//    at the smallest x of the draw), invisible once rounded to double.
//  - ATANH: 1 + x is rounded before the quotient, absolute near 0.
const Accuracy kAccuracy[] = {
    {"COSH", kestral::COSH, oracle::Cosh, 20, -10, 0.51, 11, 0, 0, 0},
    {"SINH", kestral::SINH, oracle::Sinh, 20, -10, 0.51, 11, -0.5, 0.5, 0x1p-62},
    {"TANH", kestral::TANH, oracle::Tanh, 20, -10, 0.51, 2, -0.5, 0.5, 0x1p-63},
    {"ACOSH", kestral::ACOSH, oracle::Acosh, 19, 1, 0.51, 25, 0, 0, 0},
    {"ASINH", kestral::ASINH, oracle::Asinh, 20, -10, 0.51, 2, -10, 0.5, 0x1p-56},
    {"ATANH", kestral::ATANH, oracle::Atanh, 1, 0, 0.51, 1.5, 0, 0.5, 0x1p-63},
};

TEST_P(HyperbolicTest, AccuracyOverTheRowRange) {
  std::printf("seed=%#llx points=%d\n", static_cast<unsigned long long>(kSeed), kPoints);
  for (const Accuracy& c : kAccuracy) {
    Draws draws(kSeed);
    double worst_double = 0, worst_extended = 0, worst_abs = 0;
    int failures = 0;
    for (int i = 0; i < kPoints; ++i) {
      double x = draws.Next() * c.scale + c.offset;
      long double got = c.fn(x);
      oracle::Exact want = c.exact(x);
      bool ok;
      if (x >= c.loss_lo && x < c.loss_hi) {
        double abs = static_cast<double>(std::fabs(got - want.ToLongDouble()));
        worst_abs = std::fmax(worst_abs, abs);
        ok = abs <= c.loss_abs;
      } else {
        double ed = oracle::UlpErrorDouble(static_cast<double>(got), want);
        double ee = oracle::UlpErrorExtended(got, want);
        worst_double = std::fmax(worst_double, ed);
        worst_extended = std::fmax(worst_extended, ee);
        ok = ed <= c.double_ulps && ee <= c.extended_ulps;
      }
      if (!ok && ++failures <= 5) ADD_FAILURE() << c.name << ": " << Line(x, want.ToLongDouble(), got);
    }
    std::printf("%-6s worst %.3f double ulps, %.1f extended ulps; %a absolute where cancelling\n", c.name, worst_double,
                worst_extended, worst_abs);
  }
}

// The losses close to 0 and for more negative x than the row draws: the
// absolute error keeps its bound while the relative one grows without end.
TEST_P(HyperbolicTest, CancellationStaysAbsolutelySmall) {
  struct Point {
    const char* name;
    Fn fn;
    OracleFn exact;
    double x;
    double abs;
  };
  const Point points[] = {
      {"SINH", kestral::SINH, oracle::Sinh, 1e-3, 0x1p-62},
      {"SINH", kestral::SINH, oracle::Sinh, -1e-9, 0x1p-62},
      {"SINH", kestral::SINH, oracle::Sinh, 0x1p-40, 0x1p-62},
      {"TANH", kestral::TANH, oracle::Tanh, 1e-3, 0x1p-63},
      {"TANH", kestral::TANH, oracle::Tanh, -1e-12, 0x1p-63},
      {"ASINH", kestral::ASINH, oracle::Asinh, 1e-9, 0x1p-63},
      // An ulp of sqrt(x^2 + 1), 2^-47 at |x| = 1e5, over a sum of 5e-6.
      {"ASINH", kestral::ASINH, oracle::Asinh, -1e5, 0x1p-28},
      {"ATANH", kestral::ATANH, oracle::Atanh, 1e-9, 0x1p-64},
  };
  for (const Point& p : points) {
    long double got = p.fn(p.x);
    oracle::Exact want = p.exact(p.x);
    EXPECT_LE(static_cast<double>(std::fabs(got - want.ToLongDouble())), p.abs)
        << p.name << ": " << Line(p.x, want.ToLongDouble(), got);
  }
}

// No hyperbolic function looks at the coprocessor type: the 80387 setting
// gives the same bits as the compatible one.
TEST(HyperbolicPaths, SameBitsWhateverTheCoprocessorType) {
  x87::Init();
  for (const Accuracy& c : kAccuracy) {
    Draws draws(kSeed);
    for (int i = 0; i < 200; ++i) {
      double x = draws.Next() * c.scale + c.offset;
      long double on387, on287;
      {
        x87::PathScope path(3);
        on387 = c.fn(x);
      }
      {
        x87::PathScope path(2);
        on287 = c.fn(x);
      }
      EXPECT_TRUE(SameExtended(on387, on287)) << c.name << ": " << Line(x, on287, on387);
    }
  }
}

}  // namespace
