// CEIL, FLOOR, FMOD, FREXP, HYPOT, LDEXP, MODF and POLY on both coprocessor
// paths: special values by bit pattern, the control word and the register
// stack after each call, sticky exception flags before a rounding window,
// and accuracy over the benchmark's argument ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kestral/kestral.h"
#include "oracle/oracle.h"
#include "platform/runtime.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

using x87::SameExtended;

using namespace kestral;

// --- Bit patterns ------------------------------------------------------------

long double Extended(std::uint16_t sign_exponent, std::uint64_t significand) {
  long double v = 0;
  std::memcpy(&v, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &sign_exponent, 2);
  return v;
}

double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string Show(long double x, long double want, long double got) {
  char text[160];
  std::snprintf(text, sizeof text, "x=%La want=%La got=%La", x, want, got);
  return text;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kQNaN = std::numeric_limits<double>::quiet_NaN();
const double kSNaN = FromBits(0x7FF0000000000001);
// The coprocessor's response to a masked invalid operation.
const long double kIndefinite = Extended(0xFFFF, 0xC000000000000000);
// kSNaN as loaded: made quiet, its payload kept.
const long double kSNaNQuieted = Extended(0x7FFF, 0xC000000000000800);
const double kTiny = std::numeric_limits<double>::denorm_min();

// --- Fixture: both paths -------------------------------------------------------

class Rounding : public x87::PathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, Rounding, x87::BothPaths(), x87::PathName);

// --- Special values ----------------------------------------------------------

long double Ceil(double x, double) { return CEIL(x); }
long double Floor(double x, double) { return FLOOR(x); }
long double Fmod(double x, double y) { return FMOD(x, y); }
long double Hypot(double x, double y) { return HYPOT(x, y); }
long double Ldexp(double x, double e) { return LDEXP(x, static_cast<std::int16_t>(e)); }

struct TwoArgCase {
  const char* name;
  long double (*f)(double, double);
  double x, y;
  long double want;  // exact, all 80 bits
};

const TwoArgCase kSpecialValues[] = {
    {"CEIL", Ceil, 2.0, 0, 2.0L},
    {"CEIL", Ceil, 2.1, 0, 3.0L},
    {"CEIL", Ceil, -2.9, 0, -2.0L},
    {"CEIL", Ceil, -0.5, 0, -0.0L},
    {"CEIL", Ceil, 0.5, 0, 1.0L},
    {"CEIL", Ceil, -kTiny, 0, -0.0L},
    {"CEIL", Ceil, 0x1p52 - 0.5, 0, 0x1p52L},
    {"CEIL", Ceil, DBL_MAX, 0, DBL_MAX},
    {"CEIL", Ceil, -kInf, 0, -kInf},
    {"CEIL", Ceil, kSNaN, 0, kSNaNQuieted},
    {"FLOOR", Floor, 2.9, 0, 2.0L},
    {"FLOOR", Floor, -2.1, 0, -3.0L},
    {"FLOOR", Floor, -2.0, 0, -2.0L},
    {"FLOOR", Floor, 0.5, 0, 0.0L},
    {"FLOOR", Floor, -0.5, 0, -1.0L},
    {"FLOOR", Floor, -0.0, 0, -0.0L},
    {"FLOOR", Floor, kTiny, 0, 0.0L},
    {"FLOOR", Floor, kInf, 0, kInf},
    {"FLOOR", Floor, kSNaN, 0, kSNaNQuieted},
    {"FMOD", Fmod, 7, 3, 1.0L},
    {"FMOD", Fmod, -7, 3, -1.0L},
    {"FMOD", Fmod, 7, -3, 1.0L},
    {"FMOD", Fmod, 1.5, 2, 1.5L},
    {"FMOD", Fmod, 6, 3, 0.0L},
    {"FMOD", Fmod, -6, 3, -0.0L},
    {"FMOD", Fmod, 5, kInf, 5.0L},
    {"FMOD", Fmod, 5, 0, kIndefinite},
    {"FMOD", Fmod, kInf, 2, kIndefinite},
    {"HYPOT", Hypot, 3, 4, 5.0L},
    {"HYPOT", Hypot, 0, -2, 2.0L},
    {"HYPOT", Hypot, -3, -4, 5.0L},
    {"HYPOT", Hypot, -0.0, -0.0, 0.0L},
    {"HYPOT", Hypot, 1, -kInf, kInf},
    {"HYPOT", Hypot, DBL_MAX, 0, DBL_MAX},  // the square is far inside the extended range
    {"LDEXP", Ldexp, 3, 4, 48.0L},
    {"LDEXP", Ldexp, 1, -1, 0.5L},
    {"LDEXP", Ldexp, -2.75, 0, -2.75L},
    {"LDEXP", Ldexp, kTiny, 1074, 1.0L},
    {"LDEXP", Ldexp, DBL_MAX, 1, 2.0L * DBL_MAX},  // beyond Double, exact in extended
    {"LDEXP", Ldexp, 1, 32767, std::numeric_limits<long double>::infinity()},
    {"LDEXP", Ldexp, -1, 32767, -std::numeric_limits<long double>::infinity()},
    {"LDEXP", Ldexp, 1, -32768, 0.0L},
};

TEST_P(Rounding, SpecialValues) {
  for (const auto& c : kSpecialValues) {
    long double got = c.f(c.x, c.y);
    EXPECT_TRUE(SameExtended(got, c.want)) << c.name << "(" << c.x << ", " << c.y << ") " << Show(c.x, c.want, got);
  }
}

TEST_P(Rounding, HypotHasNoIntermediateOverflow) {
  long double got = HYPOT(1e300, 1e300);
  EXPECT_EQ(static_cast<double>(got), oracle::Hypot(1e300, 1e300).ToDouble()) << Show(1e300, 0, got);
  EXPECT_NEAR(static_cast<double>(got) / 1e300, 1.41421356, 1e-8);
}

// One FPREM step and no loop: with an exponent difference of 64 or more the
// result is a partial remainder, congruent to x modulo y but not yet below y.
TEST_P(Rounding, FmodGivesThePartialRemainderOfOneStep) {
  long double got = FMOD(1e300, 3);
  EXPECT_GT(got, 3.0L);
  EXPECT_LT(got, 1e300L);
  EXPECT_EQ(std::fmod(static_cast<double>(got), 3.0), std::fmod(1e300, 3.0)) << Show(1e300, 0, got);
}

struct FrexpCase {
  double x;
  long double m;
  std::int16_t e;
};

const FrexpCase kFrexpCases[] = {
    {8.0, 0.5L, 4},
    {-3.0, -0.75L, 2},
    {1.0, 0.5L, 1},
    {0.25, 0.5L, -1},
    {-100.0, -0.78125L, 7},
    {0.0, 0.0L, 0},
    {-0.0, 0.0L, 0},  // the zero branch loads +0
    {kTiny, 0.5L, -1073},
    {DBL_MAX, 1.0L - 0x1p-53L, 1024},
    // The zero test reads C3 alone, and FTST sets C3 for unordered operands
    // too: a NaN takes the zero branch.
    {kQNaN, 0.0L, 0},
};

TEST_P(Rounding, FrexpSplitsSignificandAndExponent) {
  for (const auto& c : kFrexpCases) {
    std::int16_t e = 12345;
    long double got = FREXP(c.x, e);
    EXPECT_TRUE(SameExtended(got, c.m)) << Show(c.x, c.m, got);
    EXPECT_EQ(e, c.e) << "x=" << c.x;
  }
}

struct ModfCase {
  double x;
  long double frac;
  double ip;
};

const ModfCase kModfCases[] = {
    {2.75, 0.75L, 2.0},    {-2.75, -0.75L, -2.0}, {-2.0, 0.0L, -2.0},  // -2 - (-2) is +0 under rounding to nearest
    {-0.25, -0.25L, -0.0},                                             // the integer part toward zero keeps the sign
    {0.25, 0.25L, 0.0},    {1e300, 0.0L, 1e300},  {-kInf, kIndefinite, -kInf},  // -inf - (-inf)
};

TEST_P(Rounding, ModfSplitsIntegerAndFraction) {
  for (const auto& c : kModfCases) {
    double ip = 12345;
    long double got = MODF(c.x, ip);
    EXPECT_TRUE(SameExtended(got, c.frac)) << Show(c.x, c.frac, got);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ip), std::bit_cast<std::uint64_t>(c.ip)) << Show(c.x, c.ip, ip);
  }
}

struct PolyCase {
  double x;
  std::int16_t n;
  std::vector<double> c;
  long double want;
};

TEST_P(Rounding, PolyEvaluatesByHorner) {
  const PolyCase cases[] = {
      {2, 2, {1, 0, 3}, 13.0L}, {0.5, 3, {0, 0, 0, 8}, 1.0L},       {-1, 6, {1, 1, 1, 1, 1, 1, 1}, 1.0L},
      {1e300, 0, {5}, 5.0L},                                         // degree 0: c[0] whatever x is
      {7, 0, {-0.0}, 0.0L},                                          // 0 + c[0]: the sum starts from +0
      {3, -1, {4}, 4.0L},                                            // a negative degree counts as 0
      {kInf, 1, {0, 1}, kInf},  {0x1p600, 2, {0, 0, 1}, 0x1p1200L},  // x^2 beyond Double, held in extended
  };
  for (const auto& c : cases) {
    long double got = POLY(c.x, c.n, c.c.data());
    EXPECT_TRUE(SameExtended(got, c.want)) << "n=" << c.n << " " << Show(c.x, c.want, got);
  }
}

// --- Control word ------------------------------------------------------------

struct Call {
  const char* name;
  void (*run)();
};

volatile long double g_sink;
volatile double g_x = 2.75;
std::int16_t g_e;
double g_ip;
const double kCoef[7] = {0.1, 2.1, 4.1, 6.1, 8.1, 10.1, 12.1};

const Call kCalls[] = {
    {"CEIL", [] { g_sink = CEIL(g_x); }},           {"FLOOR", [] { g_sink = FLOOR(g_x); }},
    {"FMOD", [] { g_sink = FMOD(g_x, 0.5); }},      {"FREXP", [] { g_sink = FREXP(g_x, g_e); }},
    {"FREXP(0)", [] { g_sink = FREXP(0.0, g_e); }}, {"HYPOT", [] { g_sink = HYPOT(g_x, 3.0); }},
    {"LDEXP", [] { g_sink = LDEXP(g_x, 7); }},      {"MODF", [] { g_sink = MODF(g_x, g_ip); }},
    {"POLY", [] { g_sink = POLY(g_x, 6, kCoef); }}, {"POLY(n=0)", [] { g_sink = POLY(g_x, 0, kCoef); }},
};

TEST_P(Rounding, ControlWordIsTheCallersAfterEveryCall) {
  // Default; round toward zero; toward minus infinity; 53-bit precision;
  // invalid and zero divide unmasked.
  const std::uint16_t words[] = {x87::kDefaultCW, 0x0F7F, 0x077F, 0x027F, 0x0372};
  for (std::uint16_t cw : words) {
    for (const auto& call : kCalls) {
      x87::SetControlWord(cw);
      call.run();
      std::uint16_t after = x87::ControlWord();
      x87::Init();
      EXPECT_EQ(after, cw) << call.name << " under " << std::hex << cw;
    }
  }
}

// The fixed word, not the caller's, is in force for the rounding step; the
// caller's word is back for MODF's subtraction.
TEST_P(Rounding, RoundingStepIgnoresTheCallersDirection) {
  x87::SetControlWord(0x0F7F);  // toward zero
  long double ceil = CEIL(2.1);
  long double floor = FLOOR(-2.1);
  x87::SetControlWord(0x077F);  // toward minus infinity
  double ip;
  long double frac = MODF(-2.0, ip);
  x87::Init();
  EXPECT_TRUE(SameExtended(ceil, 3.0L)) << Show(2.1, 3, ceil);
  EXPECT_TRUE(SameExtended(floor, -3.0L)) << Show(-2.1, -3, floor);
  EXPECT_TRUE(SameExtended(frac, -0.0L)) << "x - x rounded down is -0: " << Show(-2.0, -0.0L, frac);
  EXPECT_EQ(ip, -2.0);
}

// --- Register stack ----------------------------------------------------------

TEST_P(Rounding, LeavesOnlyTheResult) {
  for (const auto& call : kCalls) {
    call.run();
    EXPECT_EQ(x87::OccupiedRegisters(), 0) << call.name;
  }
}

TEST_P(Rounding, StaysWithinItsRegisterBudget) {
  struct Budget {
    const Call& call;
    int registers;
  };
  const Budget budgets[] = {
      {kCalls[0], 1}, {kCalls[1], 1}, {kCalls[2], 2}, {kCalls[3], 2},
      {kCalls[4], 1}, {kCalls[5], 2}, {kCalls[6], 2}, {kCalls[8], Is387() ? 1 : 2},
      {kCalls[9], 1},
  };
  for (const auto& b : budgets) {
    EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(b.registers, b.call.run) & x87::kStackFault, 0)
        << b.call.name << " with " << b.registers << " free";
    // Every routine needs a register for its result; the tight case worth
    // showing is the second register.
    if (b.registers < 2) continue;
    EXPECT_NE(x87::StatusAfterCallWithFreeRegisters(b.registers - 1, b.call.run) & x87::kStackFault, 0)
        << b.call.name << " with " << b.registers - 1 << " free";
  }
}

// MODF pushes its second register inside its window, where invalid is
// unmasked: with one register free the stack overflow traps.
TEST_P(Rounding, ModfNeedsTwoRegisters) {
  EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(2, kCalls[7].run) & x87::kStackFault, 0);
  EXPECT_EXIT(x87::StatusAfterCallWithFreeRegisters(1, kCalls[7].run), ::testing::KilledBySignal(SIGFPE), "");
}

// --- Sticky flags before a rounding window -------------------------------------

// A flag left by an earlier masked operation must not turn into a pending
// exception when the fixed word unmasks it: no trap, and the same result.
TEST_P(Rounding, StickyFlagsBeforeTheWindowDoNotTrap) {
  for (std::uint16_t flag : {x87::kInvalid, x87::kZeroDivide}) {
    double ip = 0;
    x87::RaiseFlags(flag);
    long double ceil = CEIL(-2.5);
    x87::RaiseFlags(flag);
    long double floor = FLOOR(-2.5);
    x87::RaiseFlags(flag);
    long double frac = MODF(-2.5, ip);
    EXPECT_TRUE(SameExtended(ceil, -2.0L)) << Show(-2.5, -2, ceil);
    EXPECT_TRUE(SameExtended(floor, -3.0L)) << Show(-2.5, -3, floor);
    EXPECT_TRUE(SameExtended(frac, -0.5L)) << Show(-2.5, -0.5, frac);
    EXPECT_EQ(ip, -2.0);
  }
}

// MODF loads its argument inside its window, where invalid is unmasked: a
// signalling NaN traps there, and the runtime reports the invalid operation.
TEST_P(Rounding, ModfOfASignallingNaNEndsInRuntimeError207) {
  EXPECT_EXIT(
      {
        platform::InitRuntime();
        double ip;
        g_sink = MODF(kSNaN, ip);
      },
      ::testing::ExitedWithCode(207), "Runtime error 207");
}

// --- Accuracy over the benchmark's ranges --------------------------------------

constexpr std::uint64_t kSeed = 0x5EED0015;
constexpr int kPoints = 4000;

// A draw from [0, 1) with 53 random bits.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : gen_(seed) {
    std::printf("seed=%#llx\n", static_cast<unsigned long long>(seed));
  }
  double R() { return static_cast<double>(gen_() >> 11) * 0x1p-53; }
  double Symmetric100() { return R() * 200.0 - 100.0; }

 private:
  std::mt19937_64 gen_;
};

// Rounding, remainder, decomposition and scaling are exact: the extended
// result is the exact value, bit for bit.
TEST_P(Rounding, ExactFunctionsAreExactOverTheirRows) {
  Draws draws(kSeed);
  for (int i = 0; i < kPoints; ++i) {
    double x = draws.Symmetric100();
    double y = draws.Symmetric100();
    auto e = static_cast<std::int16_t>(std::trunc(draws.Symmetric100()));

    long double got = CEIL(x);
    ASSERT_TRUE(SameExtended(got, std::ceil(x))) << "CEIL " << Show(x, std::ceil(x), got);
    got = FLOOR(x);
    ASSERT_TRUE(SameExtended(got, std::floor(x))) << "FLOOR " << Show(x, std::floor(x), got);

    got = FMOD(x, y);
    oracle::Exact want = oracle::Fmod(x, y);
    ASSERT_EQ(oracle::UlpErrorExtended(got, want), 0.0) << "FMOD y=" << y << " " << Show(x, want.ToLongDouble(), got);

    std::int16_t k;
    got = FREXP(x, k);
    int want_k;
    double want_m = std::frexp(x, &want_k);
    ASSERT_TRUE(SameExtended(got, want_m) && k == want_k) << "FREXP e=" << k << " " << Show(x, want_m, got);

    got = LDEXP(x, e);
    long double want_l = std::ldexp(static_cast<long double>(x), e);
    ASSERT_TRUE(SameExtended(got, want_l)) << "LDEXP e=" << e << " " << Show(x, want_l, got);

    double ip;
    got = MODF(x, ip);
    double want_ip;
    double want_f = std::modf(x, &want_ip);
    ASSERT_TRUE(SameExtended(got, want_f) && ip == want_ip) << "MODF ip=" << ip << " " << Show(x, want_f, got);
  }
}

// The largest error of a sweep and the case that gave it; `second` names
// what else identifies the case (the other argument, or the trial number).
struct Worst {
  const char* second;
  double ulps = 0;
  double x = 0, other = 0;
  long double want = 0, got = 0;

  void Note(double error, double x_, double other_, long double want_, long double got_) {
    if (error > ulps) *this = {second, error, x_, other_, want_, got_};
  }
  std::string Case() const { return std::string(second) + "=" + std::to_string(other) + " " + Show(x, want, got); }
};

// The squares and their sum carry about 2^-64 relative error and FSQRT
// rounds once. Measured max over the row: 0.5000 double ulps, 1.118
// extended ulps.
TEST_P(Rounding, HypotIsAccurateOverItsRow) {
  Draws draws(kSeed + 1);
  Worst as_double{"y"}, as_extended{"y"};
  for (int i = 0; i < kPoints; ++i) {
    double x = draws.Symmetric100();
    double y = draws.Symmetric100();
    long double got = HYPOT(x, y);
    oracle::Exact want = oracle::Hypot(x, y);
    as_double.Note(oracle::UlpErrorDouble(static_cast<double>(got), want), x, y, want.ToLongDouble(), got);
    as_extended.Note(oracle::UlpErrorExtended(got, want), x, y, want.ToLongDouble(), got);
  }
  std::printf("HYPOT worst: %.4f double ulps, %.4f extended ulps\n", as_double.ulps, as_extended.ulps);
  EXPECT_LE(as_double.ulps, 0.5005) << as_double.Case();
  EXPECT_LE(as_extended.ulps, 1.25) << as_extended.Case();
}

// The row's coefficients: Coef[k] = R * 0.2 + R * 2k, so Coef[k] in [0, 0.2 + 2k).
void DrawCoefficients(Draws& draws, double coef[7]) {
  for (int k = 0; k < 7; ++k) {
    double a = draws.R() * 0.2;
    double c = draws.R() * (2.0 * k);
    coef[k] = a + c;
  }
}

oracle::Exact ExactPoly(double x, int n, const double c[]) {
  oracle::Exact sum, xx(x), ck;
  for (int k = n; k >= 0; --k) {
    mpfr_mul(sum.get(), sum.get(), xx.get(), MPFR_RNDN);
    mpfr_set_d(ck.get(), c[k], MPFR_RNDN);
    mpfr_add(sum.get(), sum.get(), ck.get(), MPFR_RNDN);
  }
  return sum;
}

// Horner's rule in extended precision on non-negative coefficients: for
// x >= 0 every term adds; for x < 0 the terms alternate and partly cancel,
// which costs a few extended bits but, over this row, no double bits.
// Measured max: 0.4999 double ulps, 21.35 extended ulps.
TEST_P(Rounding, PolyIsAccurateOverItsRow) {
  Draws draws(kSeed + 2);
  Worst as_double{"trial"}, as_extended{"trial"};
  for (int i = 0; i < kPoints; ++i) {
    double coef[7];
    DrawCoefficients(draws, coef);
    double x = draws.Symmetric100();
    long double got = POLY(x, 6, coef);
    oracle::Exact want = ExactPoly(x, 6, coef);
    as_double.Note(oracle::UlpErrorDouble(static_cast<double>(got), want), x, i, want.ToLongDouble(), got);
    as_extended.Note(oracle::UlpErrorExtended(got, want), x, i, want.ToLongDouble(), got);
  }
  std::printf("POLY worst: %.4f double ulps, %.4f extended ulps\n", as_double.ulps, as_extended.ulps);
  EXPECT_LE(as_double.ulps, 0.52) << as_double.Case();
  EXPECT_LE(as_extended.ulps, 24) << as_extended.Case();
}

// --- Both paths together -------------------------------------------------------

// The paths run the same operations in the same order; only where x lives
// differs. So the extended results agree to the last bit.
TEST(RoundingPaths, PolyPathsAreBitIdentical) {
  x87::Init();
  Draws draws(kSeed + 3);
  for (int i = 0; i < kPoints; ++i) {
    double coef[7];
    DrawCoefficients(draws, coef);
    double x = draws.Symmetric100();
    auto n = static_cast<std::int16_t>(i % 7);
    long double on387, on287;
    {
      x87::PathScope path(3);
      on387 = POLY(x, n, coef);
    }
    {
      x87::PathScope path(2);
      on287 = POLY(x, n, coef);
    }
    ASSERT_TRUE(SameExtended(on387, on287)) << "n=" << n << " " << Show(x, on387, on287);
  }
}

}  // namespace
