#include "accuracy/reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using accuracy::MultipleQuery;
using accuracy::NearMultiple;

std::string Show(const std::vector<NearMultiple>& v) {
  std::string s;
  char buf[96];
  for (const NearMultiple& n : v) {
    std::snprintf(buf, sizeof buf, "  m=%llu %s %.6Lg\n", static_cast<unsigned long long>(n.m), n.odd ? "odd" : "even",
                  n.distance);
    s += buf;
  }
  return s;
}

// Binades small enough to scan: both searches return exactly the numbers
// the scan finds within the bound (about 128 of them), in the same order.
TEST(NearMultiples, BothSearchesEqualTheScan) {
  struct Case {
    int p, e, j;
  } cases[] = {
      {24, 0, 1},   {24, 1, 1},   {24, 2, 2},   {24, 23, 1},  {24, 24, 1},   {24, 63, 1}, {24, 64, 2},
      {24, 127, 1}, {20, 300, 1}, {20, 661, 2}, {16, 849, 1}, {16, 1023, 1}, {12, 40, 2}, {10, 3, 1},
  };
  for (const Case& c : cases) {
    MultipleQuery q;
    q.p = c.p;
    q.e = c.e;
    q.j = c.j;
    q.bound = std::ldexp(64.0L, -(c.p - 1));
    const std::vector<NearMultiple> scan = accuracy::NearMultiplesByScan(q);
    ASSERT_GT(scan.size(), 8u) << c.p << " " << c.e;
    EXPECT_EQ(accuracy::NearMultiplesByFraction(q), scan)
        << "p=" << c.p << " e=" << c.e << " j=" << c.j << "\nfraction:\n"
        << Show(accuracy::NearMultiplesByFraction(q)) << "scan:\n"
        << Show(scan);
    EXPECT_EQ(accuracy::NearMultiplesByLattice(q), scan) << "p=" << c.p << " e=" << c.e << " j=" << c.j;
  }
}

// The scan itself, against numbers known otherwise: the float and the double
// nearest pi/2 and pi are the nearest of their binades.
TEST(NearMultiples, ScanFindsTheRoundedMultiples) {
  struct Case {
    int p, e;
    double x;
    bool odd;
  } cases[] = {
      {24, 0, static_cast<double>(static_cast<float>(M_PI_2)), true},
      {24, 1, static_cast<double>(static_cast<float>(M_PI)), false},
      {53, 0, M_PI_2, true},
      {53, 1, M_PI, false},
  };
  for (const Case& c : cases) {
    MultipleQuery q;
    q.p = c.p;
    q.e = c.e;
    q.bound = std::ldexp(4.0L, -(c.p - 1));
    const std::vector<NearMultiple> got = c.p <= 30 ? accuracy::NearMultiplesByScan(q)
                                                    : accuracy::NearMultiplesByFraction(q);
    std::vector<NearMultiple> mine;
    for (const NearMultiple& n : got)
      if (n.odd == c.odd) mine.push_back(n);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(std::ldexp(static_cast<double>(mine[0].m), c.e - c.p + 1), c.x) << c.p << " " << c.e;
  }
}

// Doubles: the two searches agree in every binade, for pi/2 and pi/4, at a
// bound that holds some of them (about 24 where the points m * alpha mod 1
// spread evenly; some binades have none that near, as 2^660).
TEST(NearMultiples, FractionAndLatticeAgreeInEveryBinade) {
  for (int j : {1, 2})
    for (int e = 0; e <= 1023; ++e) {
      MultipleQuery q;
      q.e = e;
      q.j = j;
      q.bound = 12.0L / 0x1p52L;
      std::vector<NearMultiple> f;
      while ((f = accuracy::NearMultiplesByFraction(q)).empty()) {
        ASSERT_EQ(accuracy::NearMultiplesByLattice(q), f) << "e=" << e << " j=" << j;
        q.bound *= 2;
      }
      ASSERT_EQ(f, accuracy::NearMultiplesByLattice(q)) << "e=" << e << " j=" << j << "\n" << Show(f);
    }
}

// Over the whole range, 6381956970095103 * 2^797 is the double nearest a
// multiple of pi/2.
TEST(NearMultiples, KnownNearestDoubles) {
  long double least = 1;
  int where = -1;
  double at = 0;
  for (int e = 0; e <= 1023; ++e) {
    const accuracy::NearestInBinade n = accuracy::NearestHalfPiMultiples(e);
    for (int odd = 0; odd < 2; ++odd)
      if (n.distance[odd] < least) {
        least = n.distance[odd];
        where = e;
        at = n.x[odd];
      }
  }
  EXPECT_EQ(where, 849);
  EXPECT_EQ(at, std::ldexp(6381956970095103.0, 797));

  // In the binade of 2^661 the nearest even multiple is 1.06 * 2^-46 away,
  // at 0x1.fe4ceef76b58p+661; the argument is among those scored.
  const accuracy::NearestInBinade b = accuracy::NearestHalfPiMultiples(661);
  EXPECT_EQ(b.x[0], 0x1.fe4ceef76b58p+661);
  EXPECT_NEAR(static_cast<double>(b.distance[0] * M_PI_2 * 0x1p46L), 1.056, 0.005);
  const std::vector<double> scored = accuracy::ReductionArguments(661);
  EXPECT_NE(std::find(scored.begin(), scored.end(), 0x1.fbd53f5b96799p+661), scored.end());
  // [1, 2) holds no even multiple of pi/2; pi/2 rounded is its nearest odd.
  const accuracy::NearestInBinade one = accuracy::NearestHalfPiMultiples(0);
  EXPECT_TRUE(std::isinf(one.distance[0]));
  EXPECT_EQ(one.x[1], M_PI_2);
}

}  // namespace
