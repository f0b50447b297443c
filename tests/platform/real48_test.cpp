// The 6-byte real: layout, exact conversions, rounding to nearest with ties
// away from zero, underflow to 0, and the runtime errors 200 and 205. The
// arithmetic is checked against MPFR, which rounds the exact result to 40
// bits independently of the integer code under test.
#include "platform/real48.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace platform {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

Real48 Make(Bytes b) { return Real48{b}; }

std::string Hex(Real48 r) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", r.bytes[0], r.bytes[1], r.bytes[2], r.bytes[3],
                r.bytes[4], r.bytes[5]);
  return text;
}

std::string Failure(long double x, long double want, long double got) {
  char text[160];
  std::snprintf(text, sizeof text, "x=%La want=%La got=%La", x, want, got);
  return text;
}

// Exact encodings: the exponent byte is biased by 129, fraction bytes are
// least significant first, the sign is bit 7 of byte 5.
struct Encoding {
  long double value;
  Bytes bytes;
};
const Encoding kEncodings[] = {
    {0.0L, {0, 0, 0, 0, 0, 0}},
    {1.0L, {0x81, 0, 0, 0, 0, 0}},
    {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
    {0.5L, {0x80, 0, 0, 0, 0, 0}},
    {1000.0L, {0x8A, 0, 0, 0, 0, 0x7A}},                          // 1.953125 * 2^9
    {4294967296.0L, {0xA1, 0, 0, 0, 0, 0}},                       // 2^32
    {0x1p-128L, {0x01, 0, 0, 0, 0, 0}},                           // least magnitude
    {0x1.fffffffffep126L, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},  // greatest
    {-0x1.0000000002p0L, {0x81, 0x01, 0, 0, 0, 0x80}},            // 1 + 2^-39, negated
};

TEST(Real48Layout, EncodesAndDecodesExactly) {
  for (const Encoding& e : kEncodings) {
    const Real48 r = Real48FromExtended(e.value);
    EXPECT_EQ(Hex(r), Hex(Make(e.bytes))) << "x=" << static_cast<double>(e.value);
    const long double back = Real48ToExtended(Make(e.bytes));
    EXPECT_EQ(back, e.value) << Failure(e.value, e.value, back);
  }
}

TEST(Real48Layout, ExponentByteZeroIsZeroWhateverTheOtherBytes) {
  EXPECT_EQ(Real48ToExtended(Make({0, 0x12, 0x34, 0x56, 0x78, 0x9A})), 0.0L);
  // Negative zero has no encoding of its own.
  EXPECT_EQ(Hex(Real48FromExtended(-0.0L)), Hex(Real48{}));
}

// Every time stamp difference D the timer converts: D as a signed 32-bit
// integer, plus 2^32 when negative, is exact and reads back as D unsigned.
TEST(Real48FromInt, EveryTimerDifferenceIsExact) {
  const Real48 two32 = Real48FromExtended(4294967296.0L);
  auto check = [&](std::uint32_t d) {
    const auto s = static_cast<std::int32_t>(d);
    Real48 r = Real48FromInt(s);
    ASSERT_EQ(Real48ToExtended(r), static_cast<long double>(s)) << "d=" << d;
    if (s < 0) r = Real48Add(r, two32);
    ASSERT_EQ(Real48ToExtended(r), static_cast<long double>(d)) << "d=" << d;
  };
  for (const std::uint32_t d : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
    check(d);
  }
  for (int bit = 0; bit < 32; ++bit) {
    const std::uint32_t p = 1u << bit;
    check(p);
    check(p - 1);
    check(p + 1);
    check(~p);
  }
  for (std::uint64_t d = 0; d <= 0xFFFFFFFFu; d += 65521) check(static_cast<std::uint32_t>(d));
}

// Conversion from extended: to nearest on the first dropped bit. The ulp of
// 1 is 2^-39, so 1 + 2^-40 is an exact tie between two mantissas, the lower
// one even: ties-to-even would keep 1.
struct Rounding {
  long double x;
  long double want;
};
const Rounding kFromExtended[] = {
    {0x1.0000000001p0L, 0x1.0000000002p0L},    // 1 + 2^-40: tie, away from zero
    {-0x1.0000000001p0L, -0x1.0000000002p0L},  // the same, negative
    {0x1.0000000000fffffep0L, 1.0L},           // just below the tie
    {0x1.0000000003p0L, 0x1.0000000004p0L},    // tie above an odd mantissa
    {0x1.ffffffffffp0L, 2.0L},                 // carry into the exponent
    {0x1.0000000000fffffep5L, 0x1p5L},         // only bits below the first dropped one
    {1193181.667L, 0x1.234ddaac08p20L},        // the timer's divisor
};

TEST(Real48FromExtended, RoundsToNearestTiesAwayFromZero) {
  for (const Rounding& c : kFromExtended) {
    const Real48Result r = TryReal48FromExtended(c.x);
    ASSERT_EQ(r.error, 0) << Failure(c.x, c.want, 0);
    const long double got = Real48ToExtended(r.value);
    EXPECT_EQ(got, c.want) << Failure(c.x, c.want, got);
  }
}

TEST(Real48FromExtended, DivisorIsNearestToTheClockFrequency) {
  // 625570829828 / 2^19 = 1193181.66699981689453125
  EXPECT_EQ(Real48ToExtended(Real48FromExtended(1193181.667L)), 625570829828.0L / 524288.0L);
}

TEST(Real48FromExtended, MagnitudesBelowTheRangeBecomeZero) {
  const long double below[] = {0x1p-129L, 0x1.fffffffffffffffep-129L, -0x1p-200L,
                               std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::min()};
  for (const long double x : below) {
    const Real48Result r = TryReal48FromExtended(x);
    EXPECT_EQ(r.error, 0) << Failure(x, 0, 0);
    EXPECT_EQ(Hex(r.value), Hex(Real48{})) << Failure(x, 0, Real48ToExtended(r.value));
  }
  EXPECT_EQ(Real48ToExtended(Real48FromExtended(0x1p-128L)), 0x1p-128L);
}

TEST(Real48FromExtended, TooLargeInfiniteAndNanAreOverflow) {
  const long double bad[] = {0x1p127L,
                             -0x1p127L,
                             0x1.ffffffffffp126L,  // rounds up to 2^127
                             std::numeric_limits<long double>::max(),
                             std::numeric_limits<long double>::infinity(),
                             -std::numeric_limits<long double>::infinity(),
                             std::numeric_limits<long double>::quiet_NaN()};
  for (const long double x : bad) {
    const Real48Result r = TryReal48FromExtended(x);
    EXPECT_EQ(r.error, kErrorFloatingOverflow) << Failure(x, 0, Real48ToExtended(r.value));
    EXPECT_EQ(Hex(r.value), Hex(Real48{}));
  }
}

// Non-canonical extended encodings, by their bits (significand, sign and
// exponent): what the coprocessor takes as invalid (a clear integer bit under
// a non-zero exponent) converts like a NaN; a pseudo-denormal is its tiny
// value. The fuzzer found the unnormal 0x0a0a:5d30ffffffffffff converted to 0.
TEST(Real48FromExtended, NonCanonicalEncodingsConvertAsTheCoprocessorReadsThem) {
  const struct {
    std::uint64_t significand;
    std::uint16_t top;
    int error;
  } cases[] = {
      {0x5d30ffffffffffffULL, 0x0a0a, kErrorFloatingOverflow},  // unnormal, far below range
      {0x4000000000000000ULL, 0x3fff, kErrorFloatingOverflow},  // unnormal "1.0"
      {0x0000000000000000ULL, 0x3fff, kErrorFloatingOverflow},  // pseudo-zero
      {0x0000000000000000ULL, 0x7fff, kErrorFloatingOverflow},  // pseudo-infinity
      {0x8000000000000000ULL, 0x0000, 0},                       // pseudo-denormal 2^-16382
      {0xc000000000000000ULL, 0x8000, 0},                       // negative pseudo-denormal
  };
  for (const auto& c : cases) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &c.significand, 8);
    std::memcpy(raw + 8, &c.top, 2);
    long double x;
    std::memcpy(&x, raw, sizeof x);
    const Real48Result r = TryReal48FromExtended(x);
    EXPECT_EQ(r.error, c.error) << std::hex << c.top << ':' << c.significand;
    EXPECT_EQ(Hex(r.value), Hex(Real48{})) << std::hex << c.top << ':' << c.significand;
  }
}

// Hand-made ties and edges of the three operations.
enum class Op { Add, Mul, Div };
struct Arithmetic {
  Op op;
  long double a, b;
  long double want;  // exact
  int error;
};
const Arithmetic kArithmetic[] = {
    {Op::Add, 1.0L, 0x1p-40L, 0x1.0000000002p0L, 0},     // tie, away
    {Op::Add, -1.0L, -0x1p-40L, -0x1.0000000002p0L, 0},  // tie, away
    {Op::Add, 1.0L, -0x1p-41L, 1.0L, 0},                 // a tie just below 1: away is 1
    {Op::Add, 5.0L, 0.0L, 5.0L, 0},
    {Op::Add, 0x1.0000000002p0L, -0x1.0000000002p0L, 0.0L, 0},  // exact cancellation
    {Op::Add, 0x1p100L, 1.0L, 0x1p100L, 0},                     // far apart
    {Op::Add, 0x1p100L, -1.0L, 0x1p100L, 0},                    // far apart, below a power of 2
    {Op::Add, 0x1.fffffffffep126L, 0x1p87L, 0.0L, kErrorFloatingOverflow},
    {Op::Mul, 0x1.00001p0L, 0x1.00001p0L, 0x1.0000200002p0L, 0},  // 1 + 2^-19 + 2^-40: tie
    {Op::Mul, 0x1p-64L, 0x1p-65L, 0.0L, 0},                       // underflow to 0
    {Op::Mul, 0x1p64L, 0x1p63L, 0.0L, kErrorFloatingOverflow},
    {Op::Mul, -3.0L, 0.0L, 0.0L, 0},
    {Op::Div, 1.0L, 3.0L, 0x1.5555555556p-2L, 0},  // ...010|1: up
    {Op::Div, 2.0L, 3.0L, 0x1.5555555556p-1L, 0},
    {Op::Div, -1.0L, 3.0L, -0x1.5555555556p-2L, 0},
    {Op::Div, 1.0L, 0x1.fffffffffep0L, 0x1.0000000002p-1L, 0},  // 1 / (2 - 2^-39): up
    {Op::Div, 0x1p-100L, 0x1p40L, 0.0L, 0},                     // underflow to 0
    {Op::Div, 0x1p100L, 0x1p-30L, 0.0L, kErrorFloatingOverflow},
    {Op::Div, 1.0L, 0.0L, 0.0L, kErrorDivisionByZero},
    {Op::Div, 0.0L, 0.0L, 0.0L, kErrorDivisionByZero},
    {Op::Div, 0.0L, 5.0L, 0.0L, 0},
};

Real48Result Apply(Op op, Real48 a, Real48 b) {
  switch (op) {
    case Op::Add: return TryReal48Add(a, b);
    case Op::Mul: return TryReal48Mul(a, b);
    case Op::Div: return TryReal48Div(a, b);
  }
  return {};
}

TEST(Real48Arithmetic, TiesEdgesAndErrors) {
  for (const Arithmetic& c : kArithmetic) {
    const Real48 a = Real48FromExtended(c.a);
    const Real48 b = Real48FromExtended(c.b);
    const Real48Result r = Apply(c.op, a, b);
    const long double got = Real48ToExtended(r.value);
    EXPECT_EQ(r.error, c.error) << "op=" << static_cast<int>(c.op) << " a=" << Failure(c.a, c.want, got)
                                << " b=" << static_cast<double>(c.b);
    EXPECT_EQ(got, c.want) << "op=" << static_cast<int>(c.op) << " a=" << Failure(c.a, c.want, got)
                           << " b=" << static_cast<double>(c.b);
  }
}

// The exact result, rounded by MPFR to 40 bits on the first dropped bit:
// truncate to 41 bits, then to 40, and step away from zero when they differ.
Real48Result Oracle(Op op, Real48 a, Real48 b) {
  const long double x = Real48ToExtended(a);
  const long double y = Real48ToExtended(b);
  if (op == Op::Div && y == 0.0L) return {{}, kErrorDivisionByZero};
  mpfr_t ma, mb, exact, r41, r40, limit;
  mpfr_inits2(256, ma, mb, exact, limit, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(r41, 41);
  mpfr_init2(r40, 40);
  mpfr_set_ld(ma, x, MPFR_RNDN);
  mpfr_set_ld(mb, y, MPFR_RNDN);
  switch (op) {
    case Op::Add: mpfr_add(exact, ma, mb, MPFR_RNDN); break;
    case Op::Mul: mpfr_mul(exact, ma, mb, MPFR_RNDN); break;
    case Op::Div: mpfr_div(exact, ma, mb, MPFR_RNDN); break;
  }
  Real48Result want;
  mpfr_set_ui_2exp(limit, 1, -128, MPFR_RNDN);
  if (!mpfr_zero_p(exact) && mpfr_cmpabs(exact, limit) >= 0) {
    mpfr_set(r41, exact, MPFR_RNDZ);
    mpfr_set(r40, r41, MPFR_RNDZ);
    if (!mpfr_equal_p(r40, r41)) {
      if (mpfr_sgn(r40) > 0) {
        mpfr_nextabove(r40);
      } else {
        mpfr_nextbelow(r40);
      }
    }
    mpfr_set_ui_2exp(limit, 1, 127, MPFR_RNDN);
    if (mpfr_cmpabs(r40, limit) >= 0) {
      want.error = kErrorFloatingOverflow;
    } else {
      want.value = Real48FromExtended(mpfr_get_ld(r40, MPFR_RNDN));
    }
  }
  mpfr_clears(ma, mb, exact, r41, r40, limit, static_cast<mpfr_ptr>(nullptr));
  return want;
}

Real48 RandomReal48(std::mt19937_64& rng) {
  Real48 r;
  const std::uint64_t bits = rng();
  // Exponents mostly near 1 so that sums cancel and carry, sometimes anywhere
  // so that products and quotients overflow and underflow.
  const int choice = static_cast<int>(bits % 8);
  if (choice == 0) return r;  // zero
  const int exponent = choice < 5 ? 129 + static_cast<int>((bits >> 8) % 9) - 4
                                  : 1 + static_cast<int>((bits >> 8) % 255);
  r.bytes[0] = static_cast<std::uint8_t>(exponent);
  std::uint64_t fraction = rng();
  // Short fractions make exact ties likely.
  if ((bits >> 20) % 3 == 0) fraction &= ~std::uint64_t{0} << (bits >> 24) % 39;
  for (int i = 1; i <= 5; ++i) {
    r.bytes[i] = static_cast<std::uint8_t>(fraction);
    fraction >>= 8;
  }
  return r;
}

TEST(Real48Arithmetic, AgreesWithMpfrOnRandomOperands) {
  constexpr std::uint64_t kSeed = 0x5EED48;
  std::printf("seed=%#" PRIx64 "\n", kSeed);
  std::mt19937_64 rng(kSeed);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 10; ++i) {
    const Op op = static_cast<Op>(i % 3);
    Real48 a = RandomReal48(rng);
    Real48 b = RandomReal48(rng);
    // Same exponents half of the time for additions: cancellation.
    if (op == Op::Add && i % 2 == 0) {
      b.bytes[0] = a.bytes[0];
      b.bytes[5] ^= 0x80;
    }
    const Real48Result want = Oracle(op, a, b);
    const Real48Result got = Apply(op, a, b);
    if (got.error != want.error || !(got.value == want.value)) {
      ++failures;
      ADD_FAILURE() << "op=" << static_cast<int>(op) << " a=" << Hex(a) << " b=" << Hex(b)
                    << " want=" << Hex(want.value) << " (error " << want.error << ")"
                    << " got=" << Hex(got.value) << " (error " << got.error << ")";
    }
  }
}

// The raising forms end the program with the runtime error.
TEST(Real48DeathTest, RaisingFormsEndTheProgramWithTheRuntimeError) {
  const Real48 big = Real48FromExtended(0x1p100L);
  EXPECT_EXIT(Real48Mul(big, big), testing::ExitedWithCode(205), "Runtime error 205 at ");
  EXPECT_EXIT(Real48Div(big, Real48{}), testing::ExitedWithCode(200), "Runtime error 200 at ");
  EXPECT_EXIT(Real48Add(Real48FromExtended(0x1.fffffffffep126L), Real48FromExtended(0x1p87L)),
              testing::ExitedWithCode(205), "Runtime error 205 at ");
  EXPECT_EXIT(Real48FromExtended(std::numeric_limits<long double>::infinity()), testing::ExitedWithCode(205),
              "Runtime error 205 at ");
}

}  // namespace
}  // namespace platform
