// ARCTAN, ArcTangent, ARCSIN and ARCCOS on both coprocessor paths: the
// signed-zero and quadrant tables where the paths differ, the stored
// constants they return, the AtanRatio branch, the stack and control-word
// contract, and accuracy against MPFR.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "kestral/kestral.h"
#include "oracle/oracle.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

using x87::SameExtended;

using kestral::ARCCOS;
using kestral::ARCSIN;
using kestral::ARCTAN;
using kestral::ArcTangent;

constexpr std::uint64_t kSeed = 0x5EED7122;  // printed by every sampled test

// The library's stored Doubles.
constexpr double kPiOver2 = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kThreePiOver2 = 4.71238898038469;
constexpr double kPiOver4 = 0.7853981633974483;

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

class InvTrigTest : public x87::PathTest {};

// Results rounded to double, bit for bit. Where the paths part, the 80387
// follows FPATAN's signed-zero rules and the compatible path the sign bits.
TEST_P(InvTrigTest, ArcTangentQuadrantsAndSignedZeros) {
  struct Case {
    double x, y;
    double want387, want287;
  };
  const Case cases[] = {
      {1.0, 0.0, 0.0, 0.0},
      {1.0, -0.0, -0.0, kTwoPi},
      {-1.0, 0.0, kPi, kPi},
      {-1.0, -0.0, kPi, kPi},
      {0.0, 0.0, 0.0, 0.0},
      {0.0, -0.0, -0.0, 0.0},
      {-0.0, 0.0, kPi, 0.0},
      {-0.0, -0.0, kPi, 0.0},
      {0.0, 1.0, kPiOver2, kPiOver2},
      {-0.0, 2.0, kPiOver2, kPiOver2},
      {0.0, -1.0, kThreePiOver2, kThreePiOver2},
      {1.0, 1.0, kPiOver4, kPiOver4},
      {-1.0, 1.0, 2.356194490192345, 2.356194490192345},
      {-1.0, -1.0, 3.9269908169872414, 3.9269908169872414},
      {1.0, -1.0, 5.497787143782138, 5.497787143782138},
      {1.0, -1e-300, kTwoPi, kTwoPi},  // 2*pi - 1e-300 is 2*pi
  };
  for (const Case& c : cases) {
    const double got = static_cast<double>(ArcTangent(c.x, c.y));
    const double want = Is387() ? c.want387 : c.want287;
    EXPECT_EQ(Bits(got), Bits(want)) << std::hexfloat << "x=" << c.x << " y=" << c.y << " want=" << want
                                     << " got=" << got;
  }
}

TEST_P(InvTrigTest, SingleArgumentSpecialValues) {
  struct Case {
    const char* name;
    long double (*f)(double);
    double x, want;
  };
  const Case cases[] = {
      {"ARCTAN", ARCTAN, 0.0, 0.0},        {"ARCTAN", ARCTAN, -0.0, -0.0},
      {"ARCTAN", ARCTAN, 1.0, kPiOver4},   {"ARCTAN", ARCTAN, -1.0, -kPiOver4},
      {"ARCTAN", ARCTAN, 1e300, kPiOver2}, {"ARCSIN", ARCSIN, 0.0, 0.0},
      {"ARCSIN", ARCSIN, -0.0, -0.0},      {"ARCSIN", ARCSIN, 0.5, 0.5235987755982989},
      {"ARCCOS", ARCCOS, 1.0, 0.0},        {"ARCCOS", ARCCOS, -1.0, kPi},
  };
  for (const Case& c : cases) {
    const double got = static_cast<double>(c.f(c.x));
    EXPECT_EQ(Bits(got), Bits(c.want)) << c.name << std::hexfloat << " x=" << c.x << " want=" << c.want
                                       << " got=" << got;
  }
}

// Where no FPATAN runs the result is the stored Double itself, not a value
// that merely rounds to it.
TEST_P(InvTrigTest, StoredConstantsComeBackUnchanged) {
  struct Case {
    const char* name;
    long double got;
    double want;
  };
  const Case cases[] = {
      {"ARCSIN(1)", ARCSIN(1.0), kPiOver2},
      {"ARCSIN(-1)", ARCSIN(-1.0), -kPiOver2},
      {"ARCCOS(0)", ARCCOS(0.0), kPiOver2},
      {"ARCCOS(-0)", ARCCOS(-0.0), kPiOver2},
      {"ArcTangent(1, -1e-300)", ArcTangent(1.0, -1e-300), kTwoPi},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameExtended(c.got, c.want)) << c.name << std::hexfloat << " want=" << c.want << " got=" << c.got;
  }
  if (!Is387()) {
    EXPECT_TRUE(SameExtended(ArcTangent(0.0, 3.0), kPiOver2));
    EXPECT_TRUE(SameExtended(ArcTangent(-0.0, -3.0), kThreePiOver2));
    EXPECT_TRUE(SameExtended(ARCCOS(-1.0), kPi));  // pi minus an exact 0
  }
}

TEST_P(InvTrigTest, OutsideTheDomainGivesNaN) {
  for (double x : {1.0000000000000002, -1.5, 1e300}) {
    EXPECT_TRUE(std::isnan(ARCSIN(x))) << "ARCSIN x=" << x;
    EXPECT_TRUE(std::isnan(ARCCOS(x))) << "ARCCOS x=" << x;
  }
}

// AtanRatio hands FPATAN the smaller magnitude as numerator and otherwise
// subtracts from the stored pi/2, whose Double rounding (6e-17 below pi/2)
// then shows in the extended result. So the compatible path agrees bit for
// bit with the 80387's direct FPATAN on one side of the branch and carries
// hundreds of extended ulps on the other: ARCSIN takes FPATAN for |x| below
// sqrt(1/2), ARCCOS above it, ARCTAN for |x| <= 1.
TEST_P(InvTrigTest, AtanRatioBranchChangesNearRootHalf) {
  if (Is387()) GTEST_SKIP() << "AtanRatio is the compatible path's";
  const double root_half = 0.7071067811865476;  // just above sqrt(1/2)
  struct Case {
    const char* name;
    long double (*f)(double);
    double x;
    bool direct;  // FPATAN of the ratio itself
  };
  const Case cases[] = {
      {"ARCSIN", ARCSIN, 0.70710678, true}, {"ARCSIN", ARCSIN, root_half, false},  {"ARCSIN", ARCSIN, 0.9, false},
      {"ARCSIN", ARCSIN, 0.3, true},        {"ARCCOS", ARCCOS, 0.70710678, false}, {"ARCCOS", ARCCOS, root_half, true},
      {"ARCCOS", ARCCOS, 0.99, true},       {"ARCTAN", ARCTAN, 0.999, true},       {"ARCTAN", ARCTAN, 1.001, false},
      {"ARCTAN", ARCTAN, 50.0, false},
  };
  for (const Case& c : cases) {
    const long double compat = c.f(c.x);
    long double direct;
    {
      x87::PathScope p387(3);
      direct = c.f(c.x);
    }
    if (c.direct) {
      EXPECT_TRUE(SameExtended(compat, direct))
          << c.name << std::hexfloat << " x=" << c.x << " want=" << direct << " got=" << compat;
    } else {
      EXPECT_GT(std::fabs(compat - direct), 0x1p-60L) << c.name << std::hexfloat << " x=" << c.x;
    }
  }
}

// Rows' ranges: ARCTAN and both ArcTangent coordinates in [-100, 100],
// ARCSIN and ARCCOS in [-1, 1]. Where a stored multiple of pi enters, its
// Double rounding (up to 2.4e-16 for 2*pi) adds to the result's error: about
// 1130 extended ulps, and up to 0.55 double ulps. That is every result of the
// compatible path beyond pi/4, and ArcTangent below the x axis on the 80387
// (2*pi added). Near +-1, 1 - x^2 magnifies the rounding of x^2: ARCSIN's
// extended error reaches 4, ARCCOS's (whose result is then tiny) hundreds.
// The bounds are the measured maxima rounded up a little.
TEST_P(InvTrigTest, AccuracyOverBenchmarkRanges) {
  std::printf("seed=%#llx\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 gen(kSeed);
  std::uniform_real_distribution<double> wide(-100.0, 100.0), unit(-1.0, 1.0);
  struct Measure {
    const char* name;
    double double387, extended387, double287;  // bounds; extended387 < 0: not bounded
    double worst_d = 0, worst_e = 0;
  };
  Measure atan{"ARCTAN", 0.51, 0.6, 0.95}, angle{"ArcTangent", 1.1, 0.6, 1.1}, asin{"ARCSIN", 0.51, 4.5, 1.1},
      acos{"ARCCOS", 0.51, -1, 1.1};
  auto check = [&](Measure& m, double x, double y, long double got, const oracle::Exact& want, bool stored_2pi) {
    const double ed = oracle::UlpErrorDouble(static_cast<double>(got), want);
    const double ee = oracle::UlpErrorExtended(got, want);
    m.worst_d = std::max(m.worst_d, ed);
    if (!stored_2pi) m.worst_e = std::max(m.worst_e, ee);
    ASSERT_LE(ed, Is387() ? m.double387 : m.double287)
        << m.name << std::hexfloat << " x=" << x << " y=" << y << " want=" << want.ToLongDouble() << " got=" << got;
    if (Is387() && m.extended387 >= 0 && !stored_2pi) {
      ASSERT_LE(ee, m.extended387) << m.name << " (extended)" << std::hexfloat << " x=" << x << " y=" << y
                                   << " want=" << want.ToLongDouble() << " got=" << got;
    }
  };
  for (int i = 0; i < 3000; ++i) {
    const double x = wide(gen), y = wide(gen), u = unit(gen);
    check(atan, x, 0, ARCTAN(x), oracle::Atan(x), false);
    check(angle, x, y, ArcTangent(x, y), oracle::Angle(x, y), y < 0);
    check(asin, u, 0, ARCSIN(u), oracle::Asin(u), false);
    check(acos, u, 0, ARCCOS(u), oracle::Acos(u), false);
    if (HasFatalFailure()) return;
  }
  for (const Measure* m : {&atan, &angle, &asin, &acos}) {
    std::printf("%s: max %.3f double ulps, %.3f extended ulps\n", m->name, m->worst_d, m->worst_e);
  }
}

double g_x = 0.6, g_y = -0.3;

TEST_P(InvTrigTest, LeavesOnlyTheResultWithinTwoRegisters) {
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"ARCTAN",
       [] {
         volatile long double r = ARCTAN(g_x);
         (void)r;
       }},
      {"ArcTangent",
       [] {
         volatile long double r = ArcTangent(g_x, g_y);
         (void)r;
       }},
      {"ARCSIN",
       [] {
         volatile long double r = ARCSIN(g_x);
         (void)r;
       }},
      {"ARCCOS",
       [] {
         volatile long double r = ARCCOS(g_x);
         (void)r;
       }},
  };
  const double points[][2] = {{0.6, -0.3}, {-0.9, 0.2}, {0.0, -0.0}, {1.0, 1.0}, {-1.0, 0.0}};
  for (const auto& pt : points) {
    g_x = pt[0];
    g_y = pt[1];
    for (const Case& c : cases) {
      c.call();
      EXPECT_EQ(x87::OccupiedRegisters(), 0) << c.name << " x=" << g_x << " y=" << g_y;
      EXPECT_EQ(x87::StatusAfterCallWithFreeRegisters(2, c.call) & x87::kStackFault, 0)
          << c.name << " x=" << g_x << " y=" << g_y;
    }
  }
  // Every path through FPATAN needs its second register.
  g_x = 0.6;
  g_y = -0.3;
  for (const Case& c : cases) {
    EXPECT_NE(x87::StatusAfterCallWithFreeRegisters(1, c.call) & x87::kStackFault, 0) << c.name;
  }
}

TEST_P(InvTrigTest, LeavesTheControlWordAsFound) {
  for (std::uint16_t cw : {x87::kDefaultCW, std::uint16_t{0x0F7F}, std::uint16_t{0x027F}}) {
    x87::SetControlWord(cw);
    volatile long double r = ARCTAN(3.0) + ArcTangent(-1.0, -2.0) + ARCSIN(0.9) + ARCCOS(-0.2);
    (void)r;
    EXPECT_EQ(x87::ControlWord(), cw);
  }
  x87::Init();
}

INSTANTIATE_TEST_SUITE_P(Paths, InvTrigTest, x87::BothPaths(), x87::PathName);

}  // namespace
