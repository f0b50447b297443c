#include "accuracy/tail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using accuracy::kTailKept;
using accuracy::Tail;
using accuracy::TailEstimate;

TEST(Tail, KeepsTheTopWhateverTheOrderAndTheMerges) {
  std::mt19937_64 gen(7);
  std::vector<double> errs(1000);
  for (double& e : errs) e = static_cast<double>(gen() % 300) / 7;  // with ties
  std::vector<double> sorted = errs;
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  // One tail, and the same errors in pieces merged in two orders.
  for (std::size_t pieces : {1u, 3u, 17u}) {
    std::vector<Tail> part(pieces);
    for (std::size_t i = 0; i < errs.size(); ++i) part[i % pieces].Add(errs[i]);
    Tail forward, backward;
    for (std::size_t i = 0; i < pieces; ++i) {
      forward.Merge(part[i]);
      backward.Merge(part[pieces - 1 - i]);
    }
    for (const Tail* t : {&forward, &backward}) {
      ASSERT_EQ(t->drawn, errs.size());
      ASSERT_EQ(t->size, kTailKept + 1);
      for (int i = 0; i <= kTailKept; ++i)
        EXPECT_EQ(t->top[static_cast<std::size_t>(i)], sorted[static_cast<std::size_t>(i)]);
      EXPECT_EQ(t->Floor(), sorted[kTailKept]);
    }
  }
}

TEST(Tail, TooFewDrawsSayNothingAndEqualErrorsStay) {
  Tail few;
  for (int i = 0; i < kTailKept; ++i) few.Add(i);
  EXPECT_LT(TailEstimate(few, 0x1p52), 0);
  Tail same;
  for (int i = 0; i < 4096; ++i) same.Add(0.25);
  EXPECT_EQ(TailEstimate(same, 0x1p52), 0.25);
}

// The estimate against what samples of the key's errors show: a sample ten
// times the draws (the self-check's) never exceeds it, and for a law with
// a known end (errors made of roundings) it lies beyond the end: the price
// of assuming no more than an exponential tail is up to three times the
// end, for three roundings.
TEST(Tail, EstimateHoldsAgainstTenTimesTheDraws) {
  struct Law {
    const char* name;
    std::function<double(std::mt19937_64&)> draw;
    double end;  // the law's largest value, infinite if none
  };
  auto u = [](std::mt19937_64& g) { return std::uniform_real_distribution<double>(0, 1)(g); };
  const Law laws[] = {
      {"one rounding", [&](std::mt19937_64& g) { return 0.5 * u(g); }, 0.5},
      {"three roundings", [&](std::mt19937_64& g) { return std::fabs(u(g) + u(g) + u(g) - 1.5); }, 1.5},
      {"a large error, bounded", [&](std::mt19937_64& g) { return 3e9 * (1 + 0.1 * (u(g) + u(g) + u(g) + u(g))); },
       3e9 * 1.4},
      {"exponential", [&](std::mt19937_64& g) { return std::exponential_distribution<double>(1)(g); }, INFINITY},
      {"a few values", [&](std::mt19937_64& g) { return std::floor(4 * u(g)) / 8; }, 0.375},
  };
  constexpr int kDraws = 4096;
  for (const Law& law : laws) {
    std::mt19937_64 gen(0x5EED);
    for (int trial = 0; trial < 20; ++trial) {
      Tail t;
      for (int i = 0; i < kDraws; ++i) t.Add(law.draw(gen));
      const double est = TailEstimate(t, 0x1p52);
      double larger = 0;
      for (int i = 0; i < 10 * kDraws; ++i) larger = std::max(larger, law.draw(gen));
      EXPECT_GE(est, larger) << law.name << ", trial " << trial;
      if (std::isfinite(law.end)) {
        EXPECT_GE(est, law.end) << law.name;
        EXPECT_LE(est, 3 * law.end) << law.name;
      } else {
        // The exponential law's largest of 2^52 is about 52 ln 2 = 36.
        EXPECT_NEAR(est, 52 * std::log(2.0), 15) << law.name;
      }
    }
  }
}

}  // namespace
