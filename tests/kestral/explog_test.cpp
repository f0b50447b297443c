// LN, LOG, Two2TheX, EXP, Ten2TheX and Expo on both coprocessor paths:
// special values by bit pattern, the x87 state each call leaves, the register
// budget, sticky flags before the compatible path's rounding window, and the
// accuracy over each benchmark row's argument range against MPFR.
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

using Fn = long double (*)(double x, double y);
using OracleFn = oracle::Exact (*)(double x, double y);

// The functions under a common two-argument shape; y is Expo's exponent.
long double Ln(double x, double) { return kestral::LN(x); }
long double Log(double x, double) { return kestral::LOG(x); }
long double Exp2(double x, double) { return kestral::Two2TheX(x); }
long double Exp(double x, double) { return kestral::EXP(x); }
long double Exp10(double x, double) { return kestral::Ten2TheX(x); }
long double Expo(double x, double y) { return kestral::Expo(x, y); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string Line(double x, double y, long double want, long double got) {
  char line[160];
  std::snprintf(line, sizeof line, "x=%La y=%La want=%La got=%La", static_cast<long double>(x),
                static_cast<long double>(y), want, got);
  return line;
}

class ExpLogTest : public x87::PathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, ExpLogTest, x87::BothPaths(), x87::PathName);

// ---------------------------------------------------------------- special values

enum class Kind {
  kExtended,  // the 80-bit result is exactly `want`
  kDouble,    // the result rounded to double is exactly `want`
  kNaN,
};

struct Special {
  const char* name;
  Fn fn;
  double x, y;
  long double want;
  Kind kind;
};

const Special kSpecials[] = {
    {"LN", Ln, 1.0, 0, 0.0L, Kind::kExtended},
    {"LOG", Log, 1.0, 0, 0.0L, Kind::kExtended},
    {"LOG", Log, 1000.0, 0, 3.0L, Kind::kDouble},
    {"LN", Ln, 0.0, 0, -kInf, Kind::kExtended},
    {"LOG", Log, 0.0, 0, -kInf, Kind::kExtended},
    {"LN", Ln, -1.0, 0, 0, Kind::kNaN},
    {"LN", Ln, kNaN, 0, 0, Kind::kNaN},
    {"Two2TheX", Exp2, 0.0, 0, 1.0L, Kind::kExtended},
    {"Two2TheX", Exp2, -0.0, 0, 1.0L, Kind::kExtended},
    {"EXP", Exp, 0.0, 0, 1.0L, Kind::kExtended},
    {"Ten2TheX", Exp10, 0.0, 0, 1.0L, Kind::kExtended},
    // Integral x leaves a zero fraction: 2^k exactly, to the ends of the
    // extended exponent range.
    {"Two2TheX", Exp2, 1.0, 0, 2.0L, Kind::kExtended},
    {"Two2TheX", Exp2, -1.0, 0, 0.5L, Kind::kExtended},
    {"Two2TheX", Exp2, 99.0, 0, 0x1p99L, Kind::kExtended},
    {"Two2TheX", Exp2, -100.0, 0, 0x1p-100L, Kind::kExtended},
    {"Two2TheX", Exp2, 1023.0, 0, 0x1p1023L, Kind::kExtended},
    {"Two2TheX", Exp2, 16383.0, 0, 0x1p16383L, Kind::kExtended},
    {"Two2TheX", Exp2, -16382.0, 0, 0x1p-16382L, Kind::kExtended},
    // -0.5: the 80387 path rounds to 0 and takes F2XM1(-0.5); the compatible
    // path takes floor -1, F2XM1(0.25) and squares. Both give 1/sqrt 2.
    {"Two2TheX", Exp2, -0.5, 0, 0x1.6a09e667f3bcdp-1L, Kind::kDouble},
    {"Two2TheX", Exp2, 0.5, 0, 0x1.6a09e667f3bcdp+0L, Kind::kDouble},
    {"Two2TheX", Exp2, 20000.0, 0, kInf, Kind::kExtended},   // FSCALE overflows
    {"Two2TheX", Exp2, -20000.0, 0, 0.0L, Kind::kExtended},  // and underflows
    {"EXP", Exp, 1.0, 0, 0x1.5bf0a8b145769p+1L, Kind::kDouble},
    {"Ten2TheX", Exp10, 2.0, 0, 100.0L, Kind::kDouble},
    {"Ten2TheX", Exp10, -1.0, 0, 0.1L, Kind::kDouble},
    // Expo: base first. A zero base gives 1 for a zero exponent, else +0.
    {"Expo", Expo, 0.0, 0.0, 1.0L, Kind::kExtended},
    {"Expo", Expo, 0.0, 3.0, 0.0L, Kind::kExtended},
    {"Expo", Expo, 0.0, -3.0, 0.0L, Kind::kExtended},
    {"Expo", Expo, -0.0, 2.0, 0.0L, Kind::kExtended},
    {"Expo", Expo, 2.0, 0.0, 1.0L, Kind::kExtended},
    {"Expo", Expo, 0.1, 0.0, 1.0L, Kind::kExtended},
    {"Expo", Expo, 1e300, 0.0, 1.0L, Kind::kExtended},
    {"Expo", Expo, 2.0, 3.0, 8.0L, Kind::kExtended},
    {"Expo", Expo, 10.0, -1.0, 0.1L, Kind::kDouble},
    {"Expo", Expo, 1.0, 5.0, 1.0L, Kind::kExtended},
    // FTST reports an unordered base through C3 as well: a NaN base is taken
    // for a zero base.
    {"Expo", Expo, kNaN, 3.0, 0.0L, Kind::kExtended},
    {"Expo", Expo, kNaN, 0.0, 1.0L, Kind::kExtended},
    // A negative base makes FYL2X invalid. On the compatible path its flag is
    // still sticky when the rounding window opens.
    {"Expo", Expo, -2.0, 3.0, 0, Kind::kNaN},
};

TEST_P(ExpLogTest, SpecialValues) {
  for (const Special& c : kSpecials) {
    long double got = c.fn(c.x, c.y);
    bool ok = false;
    switch (c.kind) {
      case Kind::kExtended: ok = SameExtended(got, c.want); break;
      case Kind::kDouble:
        ok = std::bit_cast<std::uint64_t>(static_cast<double>(got)) ==
             std::bit_cast<std::uint64_t>(static_cast<double>(c.want));
        break;
      case Kind::kNaN: ok = std::isnan(got); break;
    }
    EXPECT_TRUE(ok) << c.name << ": " << Line(c.x, c.y, c.want, got);
  }
}

// ---------------------------------------------------------------- x87 state

struct Call {
  const char* name;
  Fn fn;
  double x, y;
  // The kernel's window clears the flags, a stack fault's among them; on the
  // compatible path an overflow before the window is not seen afterwards.
  bool fault_seen_on_287;
};

const Call kCalls[] = {
    {"LN", Ln, 2.0, 0, true},
    {"LOG", Log, 2.0, 0, true},
    {"Two2TheX", Exp2, -2.75, 0, false},
    {"EXP", Exp, 3.5, 0, false},
    {"Ten2TheX", Exp10, -1.25, 0, false},
    {"Expo", Expo, 2.5, -1.5, true},  // the logarithmic route
    {"Expo", Expo, 0.0, 3.0, true},   // the zero-base route
};

// StatusAfterCallWithFreeRegisters takes a plain function: it runs the call
// named here and stores the result, as the benchmark does.
const Call* g_call = nullptr;
void StoreResultOfCall() {
  volatile long double r = g_call->fn(g_call->x, g_call->y);
  (void)r;
}

TEST_P(ExpLogTest, CallerControlWordSurvives) {
  for (std::uint16_t cw : {x87::kDefaultCW, std::uint16_t{0x0F7F}, std::uint16_t{0x077F}}) {
    for (const Call& c : kCalls) {
      x87::SetControlWord(cw);
      volatile long double r = c.fn(c.x, c.y);
      (void)r;
      EXPECT_EQ(x87::ControlWord(), cw) << c.name << " x=" << c.x << " y=" << c.y;
    }
  }
}

TEST_P(ExpLogTest, LeavesOnlyTheResultOnTheStack) {
  for (const Call& c : kCalls) {
    volatile long double r = c.fn(c.x, c.y);
    (void)r;
    EXPECT_EQ(x87::OccupiedRegisters(), 0) << c.name << " x=" << c.x << " y=" << c.y;
  }
}

TEST_P(ExpLogTest, UsesTwoRegisters) {
  for (const Call& c : kCalls) {
    g_call = &c;
    EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(2, StoreResultOfCall) & x87::kStackFault, 0)
        << c.name << " x=" << c.x << " y=" << c.y;
    if (GetParam() == 3 || c.fault_seen_on_287) {
      EXPECT_NE(x87::StatusAfterCallWithFreeRegisters(1, StoreResultOfCall) & x87::kStackFault, 0)
          << c.name << " x=" << c.x << " y=" << c.y;
    }
  }
  g_call = nullptr;
}

// A flag left by an earlier masked operation (LN(0), say) must not turn into
// a trap when the compatible path loads RoundDownCW, which unmasks invalid,
// zero divide and overflow; the result is the one without the flag.
TEST_P(ExpLogTest, StickyFlagsBeforeTheCallDoNotTrap) {
  for (const Call& c : kCalls) {
    for (std::uint16_t flags : {x87::kInvalid, x87::kZeroDivide, std::uint16_t(x87::kInvalid | x87::kZeroDivide)}) {
      x87::ClearExceptions();
      long double clean = c.fn(c.x, c.y);
      x87::RaiseFlags(flags);
      long double flagged = c.fn(c.x, c.y);
      EXPECT_TRUE(SameExtended(clean, flagged)) << c.name << " flags=" << flags;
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
  double x_scale, x_offset;  // x = R * scale + offset, the row's rule
  double y_scale, y_offset;  // Expo's exponent; 0, 0 for one argument
  double double_ulps;        // bound of the result rounded to double
  double extended_ulps;      // bound of the extended result
};

// Bounds: the measured maxima over both paths, rounded up a little. The
// extended error of the exponentials is that of y = x * constant, rounded to
// 64 bits before the kernel: it grows with |y| (to about 2^-57 relative at
// |y| = 144 for EXP) and fades in the rounding to double. A log2 e or log2 10
// rounded to double would cost tens of double ulps.
const Accuracy kAccuracy[] = {
    {"LN", Ln, [](double x, double) { return oracle::Ln(x); }, 1e6, 0, 0, 0, 0.501, 1.0},
    {"LOG", Log, [](double x, double) { return oracle::Log10(x); }, 1e6, 0, 0, 0, 0.501, 1.5},
    {"Two2TheX", Exp2, [](double x, double) { return oracle::Exp2(x); }, 200, -100, 0, 0, 0.505, 2.5},
    {"EXP", Exp, [](double x, double) { return oracle::Exp(x); }, 200, -100, 0, 0, 0.56, 125},
    {"Ten2TheX", Exp10, [](double x, double) { return oracle::Exp10(x); }, 20, -10, 0, 0, 0.51, 32},
    {"Expo", Expo, [](double x, double y) { return oracle::Pow(x, y); }, 10, 0, 20, -10, 0.51, 30},
};

TEST_P(ExpLogTest, AccuracyOverTheRowRange) {
  std::printf("seed=%#llx points=%d\n", static_cast<unsigned long long>(kSeed), kPoints);
  for (const Accuracy& c : kAccuracy) {
    Draws draws(kSeed);
    double worst_double = 0, worst_extended = 0;
    int failures = 0;
    for (int i = 0; i < kPoints; ++i) {
      double x = draws.Next() * c.x_scale + c.x_offset;
      double y = c.y_scale != 0 ? draws.Next() * c.y_scale + c.y_offset : 0;
      long double got = c.fn(x, y);
      oracle::Exact want = c.exact(x, y);
      double ed = oracle::UlpErrorDouble(static_cast<double>(got), want);
      double ee = oracle::UlpErrorExtended(got, want);
      worst_double = std::fmax(worst_double, ed);
      worst_extended = std::fmax(worst_extended, ee);
      if ((ed > c.double_ulps || ee > c.extended_ulps) && ++failures <= 5) {
        ADD_FAILURE() << c.name << ": " << Line(x, y, want.ToLongDouble(), got) << " (" << ed << " double ulps, " << ee
                      << " extended)";
      }
    }
    std::printf("%-9s worst %.3f double ulps, %.1f extended ulps\n", c.name, worst_double, worst_extended);
  }
}

// Arguments at the ends of the kernel's fraction range: halves, where the
// nearest integer ties, and the neighbours of integers, where the floor of
// the compatible path changes.
TEST_P(ExpLogTest, Two2TheXAtTheEdgesOfTheFraction) {
  const double edges[] = {-99.5,
                          -2.5,
                          -1.5,
                          -0.5,
                          0.5,
                          1.5,
                          2.5,
                          99.5,
                          std::nextafter(1.0, 0.0),
                          std::nextafter(1.0, 2.0),
                          std::nextafter(-1.0, 0.0),
                          std::nextafter(-1.0, -2.0),
                          std::nextafter(0.0, -1.0),
                          0x1p-60,
                          -0x1p-60,
                          std::nextafter(-50.0, 0.0),
                          std::nextafter(50.0, 0.0)};
  for (double x : edges) {
    long double got = kestral::Two2TheX(x);
    oracle::Exact want = oracle::Exp2(x);
    double ee = oracle::UlpErrorExtended(got, want);
    std::string line = Line(x, 0, want.ToLongDouble(), got);
    EXPECT_LE(oracle::UlpErrorDouble(static_cast<double>(got), want), 0.501) << line;
    EXPECT_LE(ee, 2.5) << line;
  }
}

}  // namespace
