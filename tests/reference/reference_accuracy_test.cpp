// A light accuracy check of the reference functions against MPFR over the
// argument ranges the benchmark draws from, where the formula is meant to be
// accurate. Each bound is the maximum error measured on this machine (fixed
// seed, 4000 points per row, in double ulps), given at least a twentieth of
// an ulp of headroom and rounded up to a half; the measured figure follows it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "oracle/oracle.h"
#include "reference/reference.h"

namespace {

using namespace reference;

constexpr std::uint64_t kSeed = 20240517;
constexpr int kPoints = 4000;

// SysLog divides by 2.302585093 rather than ln 10; measure against that.
oracle::Exact LnOverTenDigitDivisor(double x) {
  oracle::Exact want = oracle::Ln(x);
  oracle::Exact divisor;
  mpfr_set_str(divisor.get(), "2.302585093", 10, MPFR_RNDN);
  mpfr_div(want.get(), want.get(), divisor.get(), MPFR_RNDN);
  return want;
}

oracle::Exact Exp2Oracle(double x) { return oracle::Exp2(x); }
oracle::Exact Exp10Oracle(double x) { return oracle::Exp10(x); }

double SinOf(double x) {
  double s, c;
  SysSinCos(x, s, c);
  return s;
}
double CosOf(double x) {
  double s, c;
  SysSinCos(x, s, c);
  return c;
}

struct Row1 {
  const char* name;
  double (*fn)(double);
  oracle::Exact (*exact)(double);
  double lo, hi;
  double bound;  // double ulps
};

// Near 0 the hyperbolic formulas lose everything to cancellation (exp x is
// held as a double before 1/t is taken off), and SysAcosh loses bits of
// x*x - 1 next to 1; those stretches are left out.
const Row1 kRows1[] = {
    {"SysLog", SysLog, LnOverTenDigitDivisor, 1e-3, 1e6, 1.0},  // 0.500
    {"SysTwo2TheX", SysTwo2TheX, Exp2Oracle, -100, 100, 1.0},   // 0.515
    {"SysTen2TheX", SysTen2TheX, Exp10Oracle, -10, 10, 1.0},    // 0.503
    {"SysTan", SysTan, oracle::Tan, -1e6, 1e6, 1.0},            // 0.500
    {"SysSinCos s", SinOf, oracle::Sin, -1e6, 1e6, 1.0},        // 0.500
    {"SysSinCos c", CosOf, oracle::Cos, -1e6, 1e6, 1.0},        // 0.500
    {"SysArcSin", SysArcSin, oracle::Asin, -1, 1, 1.0},         // 0.500
    {"SysArcCos", SysArcCos, oracle::Acos, -1, 1, 1.5},         // 1.148: the ratio is held
    {"SysCosh", SysCosh, oracle::Cosh, -10, 10, 1.5},           // 1.374: exp x is held
    {"SysSinh", SysSinh, oracle::Sinh, 1, 10, 2.0},             // 1.481: exp x is held
    {"SysTanh", SysTanh, oracle::Tanh, 1, 10, 1.0},             // 0.607
    {"SysAcosh", SysAcosh, oracle::Acosh, 1.5, 20, 1.0},        // 0.500
    {"SysAsinh", SysAsinh, oracle::Asinh, -10, 10, 1.0},        // 0.569
    {"SysAtanh", SysAtanh, oracle::Atanh, 0.01, 1, 1.0},        // 0.505
};

TEST(ReferenceAccuracy, OneArgumentRows) {
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  for (const Row1& row : kRows1) {
    std::mt19937_64 gen(kSeed);
    std::uniform_real_distribution<double> draw(row.lo, row.hi);
    double worst = 0, worst_x = 0;
    for (int i = 0; i < kPoints; ++i) {
      const double x = draw(gen);
      const double err = oracle::UlpErrorDouble(row.fn(x), row.exact(x));
      if (err > worst) worst = err, worst_x = x;
    }
    std::printf("%-14s max %.3f ulp at x=%a\n", row.name, worst, worst_x);
    EXPECT_LE(worst, row.bound) << row.name << " x=" << worst_x;
  }
}

struct Row2 {
  const char* name;
  double (*fn)(double, double);
  oracle::Exact (*exact)(double, double);
  double xlo, xhi, ylo, yhi;
  double bound;
};

const Row2 kRows2[] = {
    {"SysPower", SysPower, oracle::Pow, 1e-3, 10, -10, 10, 1.0},                 // 0.509
    {"SysArcTangent", SysArcTangent, oracle::Angle, -100, 100, -100, 100, 1.0},  // 0.945
    {"SysHypot", SysHypot, oracle::Hypot, -100, 100, -100, 100, 1.0},            // 0.500
    // |x / y| < 100: q * y and x - q * y are exact in extended.
    {"SysFmod", SysFmod, oracle::Fmod, -100, 100, 1, 100, 0.0},  // 0
};

TEST(ReferenceAccuracy, TwoArgumentRows) {
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  for (const Row2& row : kRows2) {
    std::mt19937_64 gen(kSeed);
    std::uniform_real_distribution<double> draw_x(row.xlo, row.xhi), draw_y(row.ylo, row.yhi);
    double worst = 0, worst_x = 0, worst_y = 0;
    for (int i = 0; i < kPoints; ++i) {
      const double x = draw_x(gen);
      const double y = draw_y(gen);
      const double err = oracle::UlpErrorDouble(row.fn(x, y), row.exact(x, y));
      if (err > worst) worst = err, worst_x = x, worst_y = y;
    }
    std::printf("%-14s max %.3f ulp at x=%a y=%a\n", row.name, worst, worst_x, worst_y);
    EXPECT_LE(worst, row.bound) << row.name << " x=" << worst_x << " y=" << worst_y;
  }
}

// The decompositions against the exact ones of the C library.
TEST(ReferenceAccuracy, FrexpAndLdexp) {
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 gen(kSeed);
  std::uniform_real_distribution<double> draw(-100, 100);
  std::uniform_int_distribution<int> draw_e(-100, 99);
  double worst_frexp = 0, worst_ldexp = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double x = draw(gen);
    int want_e;
    const double want_m = std::frexp(x, &want_e);
    std::int16_t e;
    const double m = SysFrexp(x, e);
    ASSERT_EQ(e, want_e) << "SysFrexp x=" << x;
    worst_frexp = std::max(worst_frexp, oracle::UlpErrorDouble(m, oracle::Exact(want_m)));
    const int k = draw_e(gen);
    const double got = SysLdexp(x, static_cast<std::int16_t>(k));
    worst_ldexp = std::max(worst_ldexp, oracle::UlpErrorDouble(got, oracle::Exact(std::ldexp(x, k))));
  }
  std::printf("SysFrexp max %.3f ulp, SysLdexp max %.3f ulp\n", worst_frexp, worst_ldexp);
  EXPECT_LE(worst_frexp, 0.5);  // measured 0
  EXPECT_LE(worst_ldexp, 0.5);  // measured 0
}

}  // namespace
