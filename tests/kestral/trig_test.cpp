// TAN, SIN, COS and SINCOS on both coprocessor paths: special values, the
// octant reduction, the stack and control-word contract, and accuracy
// against MPFR.
//
// Accuracy is measured against two references. The plain one is the exact
// function of the Double argument. The coprocessor's one reduces by the pi
// the chip actually holds: the compatible path divides by FLDPI's 64-bit pi,
// FSIN and its kin by a 66-bit pi, so both compute f(x * pi / pi_chip) to
// within a few ulps, while their distance from f(x) grows with |x|.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "kestral/kestral.h"
#include "oracle/oracle.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

using x87::SameExtended;

using kestral::COS;
using kestral::SIN;
using kestral::SINCOS;
using kestral::TAN;

constexpr std::uint64_t kSeed = 0x5EED7121;  // printed by every sampled test

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// pi as FLDPI loads it (64-bit significand, rounded to nearest) and the
// 66-bit pi that the 80387's own reduction uses.
const long double kPi64 = 0xC.90FDAA22168C235p-2L;

void ChipPi(mpfr_ptr out, int bits) {
  mpfr_t exact;
  mpfr_init2(exact, oracle::kPrecision);
  mpfr_const_pi(exact, MPFR_RNDN);
  mpfr_set_prec(out, bits);
  mpfr_set(out, exact, MPFR_RNDN);
  mpfr_clear(exact);
}

using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// f(x * pi / pi_chip), pi_chip being pi rounded to `pi_bits` bits. The
// scaled argument is carried at `bits`: its angle modulo 2*pi needs about
// log2|x| bits beyond the result's.
oracle::Exact WithChipPi(MpfrFn f, double x, int pi_bits, mpfr_prec_t bits = oracle::kPrecision) {
  mpfr_t arg, pi, chip;
  mpfr_inits2(bits, arg, pi, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(chip, pi_bits);
  mpfr_set_d(arg, x, MPFR_RNDN);
  mpfr_const_pi(pi, MPFR_RNDN);
  ChipPi(chip, pi_bits);
  mpfr_mul(arg, arg, pi, MPFR_RNDN);
  mpfr_div(arg, arg, chip, MPFR_RNDN);
  oracle::Exact out;
  f(out.get(), arg, MPFR_RNDN);
  mpfr_clears(arg, pi, chip, static_cast<mpfr_ptr>(nullptr));
  return out;
}

class TrigTest : public x87::PathTest {
 protected:
  int ChipPiBits() const { return Is387() ? 66 : 64; }
};

struct Function {
  const char* name;
  long double (*lib)(double);
  MpfrFn exact;
};

const Function kFunctions[] = {
    {"SIN", SIN, mpfr_sin},
    {"COS", COS, mpfr_cos},
    {"TAN", TAN, mpfr_tan},
};

// Zeros: the compatible path answers from the exact pairs of its zero
// remainder, which carry no sign; FSIN and FPTAN keep the sign of -0.
TEST_P(TrigTest, ZerosGiveExactValues) {
  struct Case {
    const char* name;
    long double (*f)(double);
    double x;
    double want387, want287;
  };
  const Case cases[] = {
      {"SIN", SIN, 0.0, 0.0, 0.0},  {"SIN", SIN, -0.0, -0.0, 0.0}, {"COS", COS, 0.0, 1.0, 1.0},
      {"COS", COS, -0.0, 1.0, 1.0}, {"TAN", TAN, 0.0, 0.0, 0.0},   {"TAN", TAN, -0.0, -0.0, 0.0},
  };
  for (const Case& c : cases) {
    const double got = static_cast<double>(c.f(c.x));
    const double want = Is387() ? c.want387 : c.want287;
    EXPECT_EQ(Bits(got), Bits(want)) << c.name << ": x=" << std::hexfloat << c.x << " want=" << want << " got=" << got;
  }
}

// The Double nearest pi/2 lies just below pi64/2: quotient 1 by pi64/4
// (octant 1), r just below pi64/4 and theta = pi64/2 - x, about 6.1e-17.
// COS gives sin theta, TAN 1/tan theta, SIN cos theta = 1.
TEST_P(TrigTest, NearestPiOver2FallsInOctantOne) {
  if (Is387()) GTEST_SKIP() << "the octant reduction is the compatible path's";
  const double x = 0x1.921fb54442d18p0;
  const long double theta = kPi64 / 2 - x;  // exact: both lie in [1, 2)
  const long double cos_got = COS(x), tan_got = TAN(x), sin_got = SIN(x);
  EXPECT_LE(std::fabs(cos_got - theta), 0x1p-64L * theta) << std::hexfloat << "want=" << theta << " got=" << cos_got;
  EXPECT_LE(std::fabs(tan_got - 1 / theta), 0x1p-62L / theta)
      << std::hexfloat << "want=" << 1 / theta << " got=" << tan_got;
  EXPECT_EQ(sin_got, 1.0L);
  // The true cos x differs by (pi64 - pi) / 2, about 2.5e-20: theta is
  // 4e-4 too large, the cost of the 64-bit pi.
  EXPECT_GT(oracle::UlpErrorDouble(static_cast<double>(cos_got), oracle::Cos(x)), 100.0);
}

// The Double nearest pi/4 lies below pi64/4: octant 0, theta = x.
TEST_P(TrigTest, NearestPiOver4StaysInOctantZero) {
  const double x = 0x1.921fb54442d18p-1;
  EXPECT_EQ(static_cast<double>(TAN(x)), 0x1.fffffffffffffp-1);
  EXPECT_LE(oracle::UlpErrorDouble(static_cast<double>(SIN(x)), oracle::Sin(x)), 0.5);
  EXPECT_LE(oracle::UlpErrorDouble(static_cast<double>(COS(x)), oracle::Cos(x)), 0.5);
}

// Only the magnitude is reduced on the compatible path, so the symmetries
// hold to the last bit of the extended result.
TEST_P(TrigTest, CompatiblePathIsExactlySymmetric) {
  if (Is387()) GTEST_SKIP() << "a property of the compatible path";
  std::printf("seed=%#llx\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 gen(kSeed);
  std::uniform_real_distribution<double> dist(0.0, 1e6);
  for (int i = 0; i < 2000; ++i) {
    const double x = dist(gen);
    const long double s = SIN(x), ms = SIN(-x), t = TAN(x), mt = TAN(-x), c = COS(x), mc = COS(-x);
    ASSERT_TRUE(SameExtended(ms, -s)) << std::hexfloat << "x=" << x << " want=" << -s << " got=" << ms;
    ASSERT_TRUE(SameExtended(mt, -t)) << std::hexfloat << "x=" << x << " want=" << -t << " got=" << mt;
    ASSERT_TRUE(SameExtended(mc, c)) << std::hexfloat << "x=" << x << " want=" << c << " got=" << mc;
  }
}

// 1e30 takes several FPREM passes (64 exponent bits per pass); the reduction
// is exact, so the result still follows the 64-bit-pi reference closely.
TEST_P(TrigTest, HugeArgumentIsReducedByRepeatedRemainders) {
  if (Is387()) GTEST_SKIP() << "beyond 2^63 FSIN does not reduce: outside the 80387 path's domain";
  for (double x : {1e30, -1e30, 0x1p63, 1e300}) {
    for (const Function& f : kFunctions) {
      const long double got = f.lib(x);
      if (f.lib != TAN) {
        EXPECT_LE(std::fabs(got), 1.0L) << f.name << std::hexfloat << " x=" << x << " got=" << got;
      }
      const oracle::Exact want = WithChipPi(f.exact, x, 64, 2400);
      EXPECT_LE(oracle::UlpErrorDouble(static_cast<double>(got), want), 1.0)
          << f.name << std::hexfloat << " x=" << x << " want=" << want.ToLongDouble() << " got=" << got;
    }
  }
}

// Row range: x uniform in [-1e6, 1e6].
TEST_P(TrigTest, AccuracyOverBenchmarkRange) {
  std::printf("seed=%#llx\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 gen(kSeed);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  std::vector<double> xs(3000);
  for (double& x : xs) x = dist(gen);
  // Measured maxima against the chip-pi reference: 0.500 double ulps on both
  // paths; 0.60 extended ulps on the 80387, 2.26 on the compatible path (its
  // FPTAN, squares and root each round). Against the plain reference the
  // absolute error of SIN and COS stays below |x| * 2^-64 on the compatible
  // path (pi64 is about 2^-66 relative off), far less on the 80387.
  const double extended_bound = Is387() ? 0.75 : 2.5;
  for (const Function& f : kFunctions) {
    double worst_d = 0, worst_e = 0;
    for (double x : xs) {
      const long double got = f.lib(x);
      const oracle::Exact want = WithChipPi(f.exact, x, ChipPiBits());
      const double ed = oracle::UlpErrorDouble(static_cast<double>(got), want);
      const double ee = oracle::UlpErrorExtended(got, want);
      worst_d = std::max(worst_d, ed);
      worst_e = std::max(worst_e, ee);
      ASSERT_LE(ed, 0.51) << f.name << std::hexfloat << " x=" << x << " want=" << want.ToLongDouble() << " got=" << got;
      ASSERT_LE(ee, extended_bound) << f.name << std::hexfloat << " x=" << x << " want=" << want.ToLongDouble()
                                    << " got=" << got;
      if (f.lib != TAN) {
        oracle::Exact plain, arg(x);
        f.exact(plain.get(), arg.get(), MPFR_RNDN);
        const long double exact = plain.ToLongDouble();
        ASSERT_LE(std::fabs(got - exact), std::fabs(x) * 0x1p-64L + 0x1p-63L)
            << f.name << std::hexfloat << " x=" << x << " want=" << exact << " got=" << got;
      }
    }
    std::printf("%s: max %.3f double ulps, %.3f extended ulps\n", f.name, worst_d, worst_e);
  }
}

// Doubles nearest k*pi/2: the results are tiny (or huge for TAN) and carry
// the chip's pi error in full, but follow the chip-pi reference.
TEST_P(TrigTest, AccuracyNearMultiplesOfPiOver2) {
  std::vector<double> xs;
  mpfr_t v;
  mpfr_init2(v, oracle::kPrecision);
  for (long k : {1L, 2L, 3L, 4L, 5L, 7L, 8L, 16L, 100L, 1001L, 65536L, 636619L}) {
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul_si(v, v, k, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    const double x = mpfr_get_d(v, MPFR_RNDN);
    for (double y : {std::nextafter(x, 0.0), x, std::nextafter(x, 1e7)}) {
      xs.push_back(y);
      xs.push_back(-y);
    }
  }
  mpfr_clear(v);
  // Measured: at most 0.50 double ulps on both paths.
  for (const Function& f : kFunctions) {
    for (double x : xs) {
      const long double got = f.lib(x);
      const oracle::Exact want = WithChipPi(f.exact, x, ChipPiBits());
      EXPECT_LE(oracle::UlpErrorDouble(static_cast<double>(got), want), 0.51)
          << f.name << std::hexfloat << " x=" << x << " want=" << want.ToLongDouble() << " got=" << got;
    }
  }
}

// The compatible SINCOS runs the same kernels as SIN and COS.
TEST_P(TrigTest, SinCosStoresTheSingleFunctionValues) {
  if (Is387()) GTEST_SKIP() << "FSINCOS need not agree with FSIN and FCOS bit for bit";
  std::printf("seed=%#llx\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 gen(kSeed);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  for (int i = 0; i < 1000; ++i) {
    const double x = dist(gen);
    double s = 0, c = 0;
    SINCOS(x, s, c);
    const double want_s = static_cast<double>(SIN(x)), want_c = static_cast<double>(COS(x));
    ASSERT_EQ(Bits(s), Bits(want_s)) << std::hexfloat << "x=" << x << " want=" << want_s << " got=" << s;
    ASSERT_EQ(Bits(c), Bits(want_c)) << std::hexfloat << "x=" << x << " want=" << want_c << " got=" << c;
  }
}

TEST_P(TrigTest, SinCosAccuracyAndOrderOfStores) {
  for (double x : {0.0, 0.5, -2.0, 1e6, 123456.789}) {
    double s = 7, c = 7;
    SINCOS(x, s, c);
    EXPECT_LE(oracle::UlpErrorDouble(s, WithChipPi(mpfr_sin, x, ChipPiBits())), 0.51) << "x=" << x << " got=" << s;
    EXPECT_LE(oracle::UlpErrorDouble(c, WithChipPi(mpfr_cos, x, ChipPiBits())), 0.51) << "x=" << x << " got=" << c;
    // One variable for both: the sine, stored last, is what remains.
    double both = 7;
    SINCOS(x, both, both);
    EXPECT_EQ(Bits(both), Bits(s)) << std::hexfloat << "x=" << x << " want=" << s << " got=" << both;
  }
}

// The stack: TAN, SIN and COS leave exactly their result, SINCOS nothing; and
// each stays within its register budget.
double g_arg = 0.7;
double g_sine, g_cosine;

TEST_P(TrigTest, LeavesOnlyTheResult) {
  for (double x : {0.0, 0.7, -3.0, 1e6}) {
    for (const Function& f : kFunctions) {
      volatile long double r = f.lib(x);
      (void)r;
      EXPECT_EQ(x87::OccupiedRegisters(), 0) << f.name << " x=" << x;
    }
    SINCOS(x, g_sine, g_cosine);
    EXPECT_EQ(x87::OccupiedRegisters(), 0) << "SINCOS x=" << x;
  }
}

TEST_P(TrigTest, StaysWithinRegisterBudget) {
  struct Case {
    const char* name;
    void (*call)();
    int budget387, budget287;
  };
  const Case cases[] = {
      {"TAN",
       [] {
         volatile long double r = TAN(g_arg);
         (void)r;
       },
       2, 2},
      {"SIN",
       [] {
         volatile long double r = SIN(g_arg);
         (void)r;
       },
       1, 3},
      {"COS",
       [] {
         volatile long double r = COS(g_arg);
         (void)r;
       },
       1, 3},
      {"SINCOS", [] { SINCOS(g_arg, g_sine, g_cosine); }, 2, 4},
  };
  for (double x : {0.7, 2.0, -5.5, 0.0}) {
    g_arg = x;
    for (const Case& c : cases) {
      const int budget = Is387() ? c.budget387 : c.budget287;
      EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(budget, c.call) & x87::kStackFault, 0)
          << c.name << " x=" << x << " with " << budget << " free";
      EXPECT_NE(x87::StatusAfterCallWithFreeRegisters(budget - 1, c.call) & x87::kStackFault, 0)
          << c.name << " x=" << x << " with " << budget - 1 << " free";
    }
  }
}

// The functions run under the caller's control word and leave it as found.
TEST_P(TrigTest, LeavesTheControlWordAsFound) {
  for (std::uint16_t cw : {x87::kDefaultCW, std::uint16_t{0x0F7F}, std::uint16_t{0x027F}}) {
    x87::SetControlWord(cw);
    for (const Function& f : kFunctions) {
      volatile long double r = f.lib(2.5);
      (void)r;
      EXPECT_EQ(x87::ControlWord(), cw) << f.name;
    }
    SINCOS(2.5, g_sine, g_cosine);
    EXPECT_EQ(x87::ControlWord(), cw) << "SINCOS";
  }
  x87::Init();
}

INSTANTIATE_TEST_SUITE_P(Paths, TrigTest, x87::BothPaths(), x87::PathName);

}  // namespace
