// The runtime's elementary operations that the reference functions rely on
// exactly: the two conversions to a 32-bit integer and the square root.
#include "platform/elementary.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "oracle/oracle.h"
#include "support/x87_state.h"

namespace {

// The same value twice: kMinInt where -2^31 is the true result, kIndefinite
// where the operand is out of range.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIndefinite = kMinInt;
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

std::string Hex(long double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

struct ConversionCase {
  long double x;
  std::int32_t trunc;
  std::int32_t round;
};

// Ties go to the even neighbour; anything that rounds (or truncates) outside
// [-2^31, 2^31 - 1] is the integer indefinite, which is also -2^31 itself.
const ConversionCase kConversions[] = {
    {0.0L, 0, 0},
    {-0.0L, 0, 0},
    {0.5L, 0, 0},
    {1.5L, 1, 2},
    {2.5L, 2, 2},
    {-0.5L, 0, 0},
    {-1.5L, -1, -2},
    {-2.5L, -2, -2},
    {2.7L, 2, 3},
    {-2.7L, -2, -3},
    {2147483647.0L, 2147483647, 2147483647},
    {2147483647.4L, 2147483647, 2147483647},
    {2147483647.5L, 2147483647, kIndefinite},  // rounds to 2^31
    {2147483647.9L, 2147483647, kIndefinite},
    {-2147483647.5L, -2147483647, kMinInt},  // tie to the even -2^31
    {-2147483647.9L, -2147483647, kMinInt},
    {-2147483648.0L, kMinInt, kMinInt},
    {-2147483648.5L, kMinInt, kMinInt},  // tie to the even -2^31
    {-2147483648.9L, kMinInt, kIndefinite},
    {2147483648.0L, kIndefinite, kIndefinite},
    {-2147483649.0L, kIndefinite, kIndefinite},
    {1e10L, kIndefinite, kIndefinite},
    {0x1p63L, kIndefinite, kIndefinite},
    {kInf, kIndefinite, kIndefinite},
    {-kInf, kIndefinite, kIndefinite},
    {kNaN, kIndefinite, kIndefinite},
};

TEST(ElementaryConversions, TruncAndRoundTable) {
  for (const ConversionCase& c : kConversions) {
    EXPECT_EQ(platform::Trunc(c.x), c.trunc) << "Trunc x=" << Hex(c.x);
    EXPECT_EQ(platform::Round(c.x), c.round) << "Round x=" << Hex(c.x);
  }
}

// The conversions load their own rounding field whatever the caller has
// loaded, and give the caller's control word back unchanged.
TEST(ElementaryConversions, IndependentOfTheCallersRoundingAndRestoreIt) {
  const std::uint16_t words[] = {0x037F, 0x077F, 0x0B7F, 0x0F7F, 0x027F};  // nearest, down, up, chop; 53-bit
  const std::uint16_t saved = x87::ControlWord();
  for (std::uint16_t cw : words) {
    x87::SetControlWord(cw);
    const std::int32_t t_pos = platform::Trunc(2.7L);
    const std::int32_t t_neg = platform::Trunc(-2.7L);
    const std::uint16_t after_trunc = x87::ControlWord();
    const std::int32_t r_tie = platform::Round(2.5L);
    const std::int32_t r_neg = platform::Round(-2.7L);
    const std::uint16_t after_round = x87::ControlWord();
    x87::SetControlWord(saved);
    EXPECT_EQ(t_pos, 2) << "cw=" << std::hex << cw;
    EXPECT_EQ(t_neg, -2) << "cw=" << std::hex << cw;
    EXPECT_EQ(r_tie, 2) << "cw=" << std::hex << cw;
    EXPECT_EQ(r_neg, -3) << "cw=" << std::hex << cw;
    EXPECT_EQ(after_trunc, cw);
    EXPECT_EQ(after_round, cw);
  }
}

std::uint64_t Significand(long double v) {
  std::uint64_t m;
  static_assert(sizeof(long double) >= 10);
  __builtin_memcpy(&m, &v, sizeof m);
  return m;
}

std::uint16_t SignExponent(long double v) {
  std::uint16_t se;
  __builtin_memcpy(&se, reinterpret_cast<const char*>(&v) + 8, sizeof se);
  return se;
}

bool SameExtended(long double a, long double b) {
  return Significand(a) == Significand(b) && SignExponent(a) == SignExponent(b);
}

// FSQRT is correctly rounded: the extended value nearest the exact root.
TEST(ElementarySqrt, CorrectlyRoundedToExtended) {
  const long double xs[] = {2.0L,
                            3.0L,
                            0.5L,
                            10.0L,
                            1e300L,
                            0x1.fffffffffffffffep-1L,
                            0x1.0000000000000002p0L,
                            0x1p-16440L,
                            12345.678901234L};
  for (long double x : xs) {
    oracle::Exact exact(x);
    mpfr_sqrt(exact.get(), exact.get(), MPFR_RNDN);
    const long double want = exact.ToLongDouble();
    const long double got = platform::Sqrt(x);
    EXPECT_TRUE(SameExtended(got, want)) << "x=" << Hex(x) << " want=" << Hex(want) << " got=" << Hex(got);
  }
}

TEST(ElementarySqrt, SpecialOperands) {
  EXPECT_TRUE(std::isnan(platform::Sqrt(-1.0L)));
  EXPECT_TRUE(std::isnan(platform::Sqrt(-kInf)));
  EXPECT_TRUE(SameExtended(platform::Sqrt(-0.0L), -0.0L));
  EXPECT_TRUE(SameExtended(platform::Sqrt(0.0L), 0.0L));
  EXPECT_TRUE(SameExtended(platform::Sqrt(kInf), kInf));
}

}  // namespace
