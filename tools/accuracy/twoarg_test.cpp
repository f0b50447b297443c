// The two-argument maps: the keys arguments fall in, the draws that land
// in their own key, and POLY's figure against Higham's bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "accuracy/horner_bound.h"
#include "accuracy/twoarg_keys.h"
#include "accuracy/twoarg_map.h"
#include "kestral/kestral.h"
#include "reference/reference.h"

namespace {

using accuracy::Args;

Args XY(double x, double y) {
  Args a;
  a.x = x;
  a.y = y;
  return a;
}
Args XE(double x, int e) {
  Args a;
  a.x = x;
  a.e = static_cast<std::int16_t>(e);
  return a;
}

TEST(TwoArgKeys, ArgumentsFallInTheirKey) {
  struct Case {
    int row;
    Args a;
    const char* major;
    const char* minor;
  };
  const Case cases[] = {
      {12, XY(1, 0.75), "x+ y+", "-1"},
      {12, XY(-1, 0.75), "x- y+", "-1"},
      {12, XY(-3, -6), "x- y-", "1"},
      {12, XY(1, -0.0), "x+ y-", "zero"},
      {12, XY(0.0, -2), "x+ y-", "inf"},
      {12, XY(1, 0x1p-70), "x+ y+", "below -64"},
      {12, XY(0x1p-1074, 0x1p1000), "x+ y+", "64 up"},
      {19, XY(3, 4), "0..63", "-1"},
      {19, XY(-4, 4), "0..63", "0"},
      {19, XY(0x1p-1074, 0), "-1074..-1025", "zero"},
      {19, XY(1e300, 1e-300), "960..1023", "below -35"},
      {17, XY(0x1p64, 1.5), "all", "64"},  // x/y is 2^63.4: the exponents differ by 64
      {17, XY(1.5, 3), "all", "below 0"},
      {17, XY(0x1p1000, 0x1p-1000), "all", "1920..2047"},
      {20, XE(1, 0), "all", "0"},
      {20, XE(1, -65), "all", "-128..-65"},
      {20, XE(1, 100), "all", "65..128"},
      {20, XE(1, 3000), "all", "above 2176"},
      {20, XE(1, -30000), "all", "below -2176"},
  };
  for (const Case& c : cases) {
    const accuracy::TwoArgLayout* l = accuracy::TwoArgLayoutOf(c.row);
    ASSERT_NE(l, nullptr);
    int major = -1, minor = -1;
    ASSERT_TRUE(accuracy::TwoArgKeyOf(*l, c.a, major, minor)) << c.row;
    EXPECT_EQ(accuracy::MajorName(*l, major), c.major) << c.row << " " << c.a.x << " " << c.a.y;
    EXPECT_EQ(accuracy::MinorName(*l, minor), c.minor) << c.row << " " << c.a.x << " " << c.a.y << " " << c.a.e;
  }
  // The special points lie in no key.
  const accuracy::TwoArgLayout* atan = accuracy::TwoArgLayoutOf(12);
  int major = 0, minor = 0;
  EXPECT_FALSE(accuracy::TwoArgKeyOf(*atan, XY(0, -0.0), major, minor));
  EXPECT_FALSE(accuracy::TwoArgKeyOf(*atan, XY(NAN, 1), major, minor));
  EXPECT_FALSE(accuracy::TwoArgKeyOf(*accuracy::TwoArgLayoutOf(17), XY(1, 0), major, minor));
}

TEST(TwoArgKeys, DrawsLandInTheKeyTheyAreFor) {
  // Only rounding at a binade's edge may move a draw; most stay.
  int count = 0;
  const accuracy::TwoArgLayout* layouts = accuracy::TwoArgLayouts(count);
  for (int li = 0; li < count; ++li) {
    const accuracy::TwoArgLayout& l = layouts[li];
    if (l.row == 22) continue;  // POLY's key is its rule
    for (int major = 0; major < l.majors; ++major)
      for (int minor = 0; minor < l.minors; ++minor) {
        // HYPOT's smallest larger arguments have no room for the smallest
        // ratios: 2^(e+1) * 2^-r must still be a subnormal at least.
        if (l.row == 19 && minor < l.minors - 1 && -1088 + 64 * (major + 1) - std::min(minor, 36) < -1074) continue;
        std::uint64_t stream = static_cast<std::uint64_t>(major * 1000 + minor);
        int home = 0;
        for (int i = 0; i < 16; ++i) {
          Args a;
          accuracy::DrawTwoArg(l, major, minor, stream, a);
          int ma = -1, mi = -1;
          if (accuracy::TwoArgKeyOf(l, a, ma, mi) && ma == major && mi == minor) ++home;
        }
        EXPECT_GE(home, 12) << l.row << " " << accuracy::MajorName(l, major) << " " << accuracy::MinorName(l, minor);
      }
  }
}

// POLY and the reference's Horner loop, each within Higham's bound in its
// own precision, at polynomials' roots and away from them.
TEST(HornerBound, PolynomialsStayWithinIt) {
  struct Case {
    std::array<double, accuracy::kPolyDegree + 1> c;
    double x;
  };
  const std::vector<Case> cases = {
      {{0.1, 0.3}, -1.0 / 3},                               // a simple root
      {{0.1, 0.3, 0.3, 0.1}, -1 + 0x1p-20},                 // near 0.1 (1 + x)^3's triple root
      {{0.1, 0.3, 0.3, 0.1}, -1},                           //   and at it
      {{-2, 0, 1}, 1.4142135623730951},                     // the double nearest sqrt 2
      {{1, -6, 15, -20, 15, -6, 1}, 1 + 0x1p-8},            // (x - 1)^6
      {{0.15, 2.1, 4.05, 6.2, 8.01, 10.3, 12.17}, -99.75},  // the row's rule
      {{0.15, 2.1, 4.05, 6.2, 8.01, 10.3, 12.17}, 0x1p-30},
  };
  const std::int16_t saved = kestral::CoprocessorType;
  for (const Case& t : cases) {
    Args a;
    a.c = t.c;
    a.x = t.x;
    std::array<oracle::Exact, 2> exact;
    accuracy::Rows()[21].exact(a, exact);
    for (std::int16_t path : {std::int16_t{3}, std::int16_t{2}}) {
      kestral::CoprocessorType = path;
      const long double v = kestral::POLY(a.x, accuracy::kPolyDegree, a.c.data());
      EXPECT_LE(accuracy::HornerRatio(v, a, 64, exact[0]), 1.0) << path << " at " << t.x;
      EXPECT_LE(accuracy::HornerRatio(static_cast<double>(v), a, 53, exact[0]), 1.0) << path << " at " << t.x;
    }
    kestral::CoprocessorType = saved;
    const double r = reference::SysPoly(a.x, accuracy::kPolyDegree, a.c.data());
    EXPECT_LE(accuracy::HornerRatio(r, a, 53, exact[0]), 1.0) << "reference at " << t.x;
  }
}

TEST(HornerBound, ResultsBeyondItScoreAboveOne) {
  // 0.1 + 0.3x at the double nearest -1/3: the bound is gamma_2n times
  // 0.1 + 0.3/3; a result off by twice that scores 2, an exact one 0.
  Args a;
  a.c[0] = 0.1;
  a.c[1] = 0.3;
  a.x = -1.0 / 3;
  std::array<oracle::Exact, 2> exact;
  accuracy::Rows()[21].exact(a, exact);
  const long double bound = accuracy::HornerGamma(2 * accuracy::kPolyDegree, 64) * (0.1L + 0.3L * std::fabs(a.x));
  const long double p = exact[0].ToLongDouble();
  EXPECT_NEAR(accuracy::HornerRatio(p + 2 * bound, a, 64, exact[0]), 2.0, 1e-3);
  EXPECT_LT(accuracy::HornerRatio(p, a, 64, exact[0]), 1e-3);
  EXPECT_TRUE(std::isinf(accuracy::HornerRatio(INFINITY, a, 64, exact[0])));
}

}  // namespace
