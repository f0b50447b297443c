#include "accuracy/refine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using accuracy::Key;
using accuracy::KeyClass;

// Fake functions with one spike in a binade: the error grows as the argument
// nears x0 (as it does near a zero of a function that loses its bits there)
// and is largest at x0 alone.
struct Spike {
  double x0;
  long calls = 0;
  double operator()(double x) {
    ++calls;
    const double d = std::fabs(static_cast<double>(std::bit_cast<std::int64_t>(x) - std::bit_cast<std::int64_t>(x0)));
    return 1 / (1 + d);
  }
};

TEST(Refine, ClimbsToAPlantedSpike) {
  struct Case {
    Key key;
    double x0, start;
  } cases[] = {
      {{false, KeyClass::kBinade, 0}, 0x1.3456789abcdefp+0, 0x1.fedcba9876543p+0},
      {{false, KeyClass::kBinade, 0}, 0x1.0000000000001p+0, 0x1.8p+0},               // next to the binade's end
      {{true, KeyClass::kBinade, -1}, -0x1.ffffffff0016p-1, -0x1.0000000000007p-1},  // negative key
      {{false, KeyClass::kBinade, 700}, 0x1.fbd53f5b96799p+700, 0x1.2p+700},
  };
  for (const Case& c : cases) {
    Spike f{c.x0};
    const accuracy::Climb got = accuracy::Refine(c.key, {c.start}, std::ref(f));
    EXPECT_EQ(got.x, c.x0) << std::hexfloat << c.x0;
    EXPECT_EQ(got.err, 1.0);
    EXPECT_EQ(got.evaluations, f.calls);
    EXPECT_LT(got.evaluations, 400);  // a climb, not a scan
  }
}

TEST(Refine, RestartsKeepTheBestAndStayInTheKey) {
  // The spike lies far from the first start in a flat region (no slope to
  // follow), near the second; a start outside the key is skipped.
  const Key key{false, KeyClass::kBinade, 3};
  const double x0 = 0x1.5555555555555p+3;
  auto f = [&](double x) {
    EXPECT_EQ(accuracy::KeyOf(x), key) << std::hexfloat << x;
    const double d = std::fabs(x - x0);
    return d < 0x1p-20 ? 1 / (1 + d * 0x1p52) : 0.0;
  };
  const accuracy::Climb got = accuracy::Refine(key, {0x1.fp+3, 0.5, 0x1.5555555p+3}, f);
  EXPECT_EQ(got.x, x0);
  EXPECT_EQ(got.err, 1.0);
}

}  // namespace
