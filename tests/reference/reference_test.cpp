// The reference functions at the points where their formulas, their
// constants or the coprocessor's comparisons decide the result: exact values
// compared by bit pattern, the rest against MPFR within a measured bound.
#include "reference/reference.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "oracle/oracle.h"
#include "reference/constants.h"

namespace {

using namespace reference;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles nearest pi/2, pi and 3 pi/2: the extended constants rounded once.
constexpr double kHalfPiD = 0x1.921fb54442d18p0;
constexpr double kPiD = 0x1.921fb54442d18p1;
constexpr double kThreeHalvesPiD = 0x1.2d97c7f3321d2p2;

std::string Hex(long double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

std::string Mismatch(const char* name, double x, double want, double got) {
  return std::string(name) + " x=" + Hex(x) + " want=" + Hex(want) + " got=" + Hex(got);
}

// --- Constants ----------------------------------------------------------------

std::uint64_t Significand(long double v) {
  std::uint64_t m;
  std::memcpy(&m, &v, sizeof m);
  return m;
}

std::uint16_t SignExponent(long double v) {
  std::uint16_t se;
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, sizeof se);
  return se;
}

TEST(ReferenceConstants, FrexpLn2IsOneUlpBelowTheNearestExtended) {
  EXPECT_EQ(Significand(constants::kLn2Frexp), 0xB17217F7D1CF79ABull);
  EXPECT_EQ(SignExponent(constants::kLn2Frexp), 0x3FFE);  // [0.5, 1)
  oracle::Exact ln2;
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  EXPECT_EQ(Significand(ln2.ToLongDouble()), 0xB17217F7D1CF79ACull);
}

TEST(ReferenceConstants, AnglesAreTheNearestExtendedValues) {
  struct Angle {
    const char* name;
    long double value;
    double times_pi;
  };
  const Angle angles[] = {
      {"pi/2", constants::kHalfPi, 0.5},        {"pi", constants::kPi, 1.0},
      {"2pi", constants::kTwoPi, 2.0},          {"3pi/2", constants::kThreeHalvesPi, 1.5},
      {"-pi/2", constants::kMinusHalfPi, -0.5},
  };
  for (const Angle& a : angles) {
    oracle::Exact exact;
    mpfr_const_pi(exact.get(), MPFR_RNDN);
    mpfr_mul_d(exact.get(), exact.get(), a.times_pi, MPFR_RNDN);
    const long double want = exact.ToLongDouble();
    EXPECT_TRUE(Significand(a.value) == Significand(want) && SignExponent(a.value) == SignExponent(want))
        << a.name << " want=" << Hex(want) << " got=" << Hex(a.value);
  }
  oracle::Exact ln10;
  mpfr_set_str(ln10.get(), "2.302585093", 10, MPFR_RNDN);
  const long double want = ln10.ToLongDouble();
  EXPECT_EQ(Significand(constants::kLn10TenDigits), Significand(want));
  EXPECT_EQ(SignExponent(constants::kLn10TenDigits), SignExponent(want));
}

// --- Exact results of one-argument functions ---------------------------------

struct Exact1 {
  const char* name;
  double (*fn)(double);
  double x;
  double want;
};

const Exact1 kExact1[] = {
    // Ceiling from trunc; -0.5 truncates to the integer 0, so +0.
    {"SysCeil", SysCeil, 2.0, 2.0},
    {"SysCeil", SysCeil, 2.1, 3.0},
    {"SysCeil", SysCeil, -2.9, -2.0},
    {"SysCeil", SysCeil, 0.0, 0.0},
    {"SysCeil", SysCeil, -0.5, 0.0},
    {"SysCeil", SysCeil, -0.0, 0.0},
    // Floor from round for x < 0: -2.5 rounds to -2 (even), above x, so -3.
    {"SysFloor", SysFloor, -2.5, -3.0},
    {"SysFloor", SysFloor, -3.5, -4.0},
    {"SysFloor", SysFloor, -2.0, -2.0},
    {"SysFloor", SysFloor, -0.5, -1.0},
    {"SysFloor", SysFloor, 2.9, 2.0},
    {"SysFloor", SysFloor, -0.0, 0.0},
    // Whole parts outside the 32-bit range go through -2147483648: ceil(3e9)
    // is that plus one, floor(-3e9) that minus one, and floor(3e9) that.
    {"SysCeil", SysCeil, 3e9, -2147483647.0},
    {"SysCeil", SysCeil, -3e9, -2147483648.0},
    {"SysCeil", SysCeil, 2147483647.5, -2147483648.0},  // the 32-bit addition wraps
    {"SysFloor", SysFloor, -3e9, -2147483649.0},
    {"SysFloor", SysFloor, 3e9, -2147483648.0},
    // Special points of the inverse trigonometric functions. A NaN compares
    // equal to 0 first; beyond |x| = 1 SysArcCos gets a NaN ratio, which its
    // SysArcTangent takes for 0.
    {"SysArcSin", SysArcSin, 0.0, 0.0},
    {"SysArcSin", SysArcSin, 1.0, kHalfPiD},
    {"SysArcSin", SysArcSin, -1.0, -kHalfPiD},
    {"SysArcSin", SysArcSin, kNaN, 0.0},
    {"SysArcCos", SysArcCos, 1.0, 0.0},
    {"SysArcCos", SysArcCos, 0.0, kHalfPiD},
    {"SysArcCos", SysArcCos, -1.0, kPiD},
    {"SysArcCos", SysArcCos, 2.0, kHalfPiD},
    {"SysArcCos", SysArcCos, -3.0, kHalfPiD},
    {"SysArcCos", SysArcCos, kNaN, kHalfPiD},
    // Exponentials at 0 and the hyperbolic zeros.
    {"SysTwo2TheX", SysTwo2TheX, 0.0, 1.0},
    {"SysTen2TheX", SysTen2TheX, 0.0, 1.0},
    {"SysSinh", SysSinh, 0.0, 0.0},
    {"SysCosh", SysCosh, 0.0, 1.0},
    {"SysTanh", SysTanh, 0.0, 0.0},
    {"SysAsinh", SysAsinh, 0.0, 0.0},
    {"SysAcosh", SysAcosh, 1.0, 0.0},
    {"SysAtanh", SysAtanh, 0.0, 0.0},
};

TEST(ReferenceExact, OneArgumentTable) {
  for (const Exact1& c : kExact1) {
    const double got = c.fn(c.x);
    EXPECT_TRUE(Same(got, c.want)) << Mismatch(c.name, c.x, c.want, got);
  }
}

struct Exact2 {
  const char* name;
  double (*fn)(double, double);
  double x;
  double y;
  double want;
};

const Exact2 kExact2[] = {
    // A base that is not above 0 gives 0 whatever the exponent.
    {"SysPower", SysPower, -8.0, 1.0 / 3.0, 0.0},
    {"SysPower", SysPower, 0.0, 2.0, 0.0},
    {"SysPower", SysPower, kNaN, 2.0, 0.0},
    // Truncating quotient; y = 0 makes the quotient -2147483648 and the
    // product a zero, so x comes back.
    {"SysFmod", SysFmod, 7.0, 3.0, 1.0},
    {"SysFmod", SysFmod, -7.0, 3.0, -1.0},
    {"SysFmod", SysFmod, 7.0, -3.0, 1.0},
    {"SysFmod", SysFmod, 5.0, 0.0, 5.0},
    {"SysFmod", SysFmod, -5.0, 0.0, -5.0},
    {"SysFmod", SysFmod, 0.0, 0.0, 0.0},
    // Axes of SysArcTangent(x, y); a zero y with a minus sign is not below 0.
    {"SysArcTangent", SysArcTangent, 0.0, 0.0, 0.0},
    {"SysArcTangent", SysArcTangent, 0.0, 5.0, kHalfPiD},
    {"SysArcTangent", SysArcTangent, 0.0, -5.0, kThreeHalvesPiD},
    {"SysArcTangent", SysArcTangent, -0.0, -5.0, kThreeHalvesPiD},
    {"SysArcTangent", SysArcTangent, -2.0, 0.0, kPiD},
    {"SysArcTangent", SysArcTangent, 2.0, 0.0, 0.0},
    {"SysArcTangent", SysArcTangent, 2.0, -0.0, 0.0},
    {"SysHypot", SysHypot, 3.0, 4.0, 5.0},
    {"SysHypot", SysHypot, -5.0, 12.0, 13.0},
};

TEST(ReferenceExact, TwoArgumentTable) {
  for (const Exact2& c : kExact2) {
    const double got = c.fn(c.x, c.y);
    EXPECT_TRUE(Same(got, c.want)) << Mismatch(c.name, c.x, c.want, got) << " y=" << Hex(c.y);
  }
}

// --- Values near a mathematical one ------------------------------------------

// The divisor 2.302585093 exceeds ln 10 by 5.95e-12, so these fall short of
// 1 and 2 in the twelfth digit.
TEST(ReferenceNear, LogUsesTheTenDigitDivisor) {
  EXPECT_NEAR(SysLog(10.0), 0.99999999999741, 5e-15) << Hex(SysLog(10.0));
  EXPECT_NEAR(SysLog(100.0), 1.99999999999483, 5e-15) << Hex(SysLog(100.0));
  EXPECT_TRUE(Same(SysLog(1.0), 0.0));
}

struct Near2 {
  double x;
  double y;
  double times_pi;
};

// The four quadrants of SysArcTangent and the two SysArcCos angles that go
// through it, within one ulp of the exact angle.
TEST(ReferenceNear, AnglesWithinOneUlp) {
  const Near2 quadrants[] = {{1, 1, 0.25}, {-1, 1, 0.75}, {-1, -1, 1.25}, {1, -1, 1.75}};
  for (const Near2& q : quadrants) {
    const double got = SysArcTangent(q.x, q.y);
    oracle::Exact want;
    mpfr_const_pi(want.get(), MPFR_RNDN);
    mpfr_mul_d(want.get(), want.get(), q.times_pi, MPFR_RNDN);
    EXPECT_LE(oracle::UlpErrorDouble(got, want), 1.0)
        << Mismatch("SysArcTangent", q.x, want.ToDouble(), got) << " y=" << Hex(q.y);
  }
  for (double x : {0.5, -0.5}) {
    const double got = SysArcCos(x);
    const oracle::Exact want = oracle::Acos(x);
    EXPECT_LE(oracle::UlpErrorDouble(got, want), 1.0) << Mismatch("SysArcCos", x, want.ToDouble(), got);
  }
}

// --- Functions with output parameters ------------------------------------------

struct FrexpCase {
  double x;
  double want;  // exact where `exact`, else within one ulp
  std::int16_t e;
  bool exact;
};

// Powers of two are not special-cased. On this machine ln gives the nearest
// extended value at these points, so for |x| below 1 the quotient by the
// short ln 2 comes out just beyond -k, truncates to -k with no 1 added, and
// the significand is exp of a tiny negative number: 1.0 (with x's sign) and
// e = -k. From 1 up the same quotient truncates to k and gets its 1 added,
// giving the usual 0.5 and k + 1.
const FrexpCase kFrexp[] = {
    {0.0, 0.0, 0, true},   {-0.0, 0.0, 0, true},      {kNaN, 0.0, 0, true},         {-3.0, -0.75, 2, false},
    {0.2, 0.8, -2, false}, {5.0, 0.625, 3, false},    {99.5, 0.77734375, 7, false}, {0.5, 1.0, -1, true},
    {0.25, 1.0, -2, true}, {-0.125, -1.0, -3, true},  {0x1p-10, 1.0, -10, true},    {1.0, 0.5, 1, true},
    {2.0, 0.5, 2, true},   {-1024.0, -0.5, 11, true},
};

TEST(ReferenceOutputs, Frexp) {
  for (const FrexpCase& c : kFrexp) {
    std::int16_t e = 12345;
    const double got = SysFrexp(c.x, e);
    EXPECT_EQ(e, c.e) << "SysFrexp x=" << Hex(c.x);
    if (c.exact) {
      EXPECT_TRUE(Same(got, c.want)) << Mismatch("SysFrexp", c.x, c.want, got);
    } else {
      EXPECT_LE(oracle::UlpErrorDouble(got, oracle::Exact(c.want)), 1.0) << Mismatch("SysFrexp", c.x, c.want, got);
    }
  }
}

struct ModfCase {
  double x;
  double fraction;
  double ip;
};

// x - trunc(x); beyond 2^31 the integer part is -2147483648 and the
// "fraction" is x minus that.
const ModfCase kModf[] = {
    {-2.75, -0.75, -2.0}, {2.75, 0.75, 2.0}, {-2.0, 0.0, -2.0}, {0.5, 0.5, 0.0}, {1e10, 12147483648.0, -2147483648.0},
};

TEST(ReferenceOutputs, Modf) {
  for (const ModfCase& c : kModf) {
    double ip = 12345.0;
    const double got = SysModf(c.x, ip);
    EXPECT_TRUE(Same(got, c.fraction)) << Mismatch("SysModf", c.x, c.fraction, got);
    EXPECT_TRUE(Same(ip, c.ip)) << Mismatch("SysModf ip", c.x, c.ip, ip);
  }
}

TEST(ReferenceOutputs, SinCosWritesSineThenCosine) {
  double s = 0, c = 0;
  SysSinCos(0.5, s, c);
  EXPECT_LE(oracle::UlpErrorDouble(s, oracle::Sin(0.5)), 0.5) << "s=" << Hex(s);
  EXPECT_LE(oracle::UlpErrorDouble(c, oracle::Cos(0.5)), 0.5) << "c=" << Hex(c);
}

TEST(ReferenceOutputs, Poly) {
  const double c[] = {1.0, 0.0, 3.0};
  for (double x : {0.0, 2.0, -7.5, 1e300}) {
    EXPECT_TRUE(Same(SysPoly(x, -1, c), 0.0)) << "n=-1 x=" << Hex(x);
    EXPECT_TRUE(Same(SysPoly(x, 0, c), 1.0)) << "n=0 x=" << Hex(x);
  }
  EXPECT_TRUE(Same(SysPoly(2.0, 2, c), 13.0));
  EXPECT_TRUE(Same(SysPoly(-2.0, 2, c), 13.0));
  const double d[] = {0.5, -1.0, 0.25, 2.0};  // 0.5 - x + x^2/4 + 2x^3
  EXPECT_TRUE(Same(SysPoly(3.0, 3, d), 0.5 - 3.0 + 2.25 + 54.0));
}

TEST(ReferenceOutputs, LdexpScalesByPowersOfTwo) {
  EXPECT_TRUE(Same(SysLdexp(3.0, 4), 48.0)) << Hex(SysLdexp(3.0, 4));
  EXPECT_TRUE(Same(SysLdexp(-5.0, 0), -5.0)) << Hex(SysLdexp(-5.0, 0));
  EXPECT_TRUE(Same(SysLdexp(0.0, 99), 0.0));
}

}  // namespace
