// The portable 128-bit integers: tables of the hard cases (carries across
// the halves and the 32-bit columns, the largest values, shifts at 0, 63, 64
// and 127, quotients whose estimated digits need correcting), written as
// exact values computed apart with Python's integers, which every build
// checks; and, where the compiler has unsigned __int128 (x86-64), many
// random operands against it, the fixed seed printed with any failure.
#include "platform/uint128.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>

namespace platform {
namespace {

std::string Hex(Uint128 v) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%016" PRIX64 "_%016" PRIX64, v.high, v.low);
  return text;
}

constexpr std::uint64_t kMax64 = ~std::uint64_t{0};
constexpr Uint128 kMax{kMax64, kMax64};

TEST(Uint128, MultipliesIntoAllBits) {
  struct Case {
    std::uint64_t a, b;
    Uint128 want;
  };
  const Case cases[] = {
      {kMax64, kMax64, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}},              // the largest product
      {0x00000000FFFFFFFF, 0x0000000100000001, {0x0, 0xFFFFFFFFFFFFFFFF}},     // fills the low half exactly
      {kMax64, 0x0000000100000001, {0x0000000100000000, 0xFFFFFFFEFFFFFFFF}},  // carries out of the middle column
      {0x8000000000000000, 0x2, {0x1, 0x0}},                                   // the top bit into the high half
      {0x0, kMax64, {0x0, 0x0}},
      {0xFFFFFFFF00000000, 0xFFFFFFFF00000000, {0xFFFFFFFE00000001, 0x0}},  // high 32-bit digits only
      {0x00000000FFFFFFFF, 0xFFFFFFFF00000000, {0x00000000FFFFFFFE, 0x0000000100000000}},
      {0x000000FFFFFFFFFF, 0x000000FFFFFFFFFF, {0x000000000000FFFF, 0xFFFFFE0000000001}},  // two 40-bit mantissas
      {0x0000008000000000, 0x0000008000000001, {0x0000000000004000, 0x0000008000000000}},
      {0x0132F4579C980000, 0x00000000471E81E3, {0x0000000000554658, 0xAC01516872C80000}},  // 1000 days in ns, PIT mHz
      {0x123456789ABCDEF0, 0x0FEDCBA987654321, {0x0121FA00AD77D742, 0x2236D88FE5618CF0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Multiply(c.a, c.b)), Hex(c.want)) << std::hex << "a=0x" << c.a << " b=0x" << c.b;
    EXPECT_EQ(Hex(Multiply(c.b, c.a)), Hex(c.want)) << std::hex << "a=0x" << c.b << " b=0x" << c.a;
  }
}

// a + b = sum modulo 2^128, and sum - b = a back: the carry and the borrow
// across the halves, and the wrap at 2^128.
TEST(Uint128, AddsAndSubtractsWithCarries) {
  struct Case {
    Uint128 a, b, sum;
  };
  const Case cases[] = {
      {{0x0, kMax64}, {0x0, 0x1}, {0x1, 0x0}},  // carry into the high half
      {kMax, {0x0, 0x1}, {0x0, 0x0}},           // wraps to 0
      {kMax, kMax, {kMax64, 0xFFFFFFFFFFFFFFFE}},
      {{0x1, kMax64}, {0x0, kMax64}, {0x2, 0xFFFFFFFFFFFFFFFE}},
      {{0x8000000000000000, 0x0}, {0x8000000000000000, 0x0}, {0x0, 0x0}},  // carry out of the top, dropped
      {{0x0123456789ABCDEF, 0xFEDCBA9876543210}, {0x0FEDCBA987654321, 0x0123456789ABCDF0}, {0x1111111111111111, 0x0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a=" + Hex(c.a) + " b=" + Hex(c.b));
    EXPECT_EQ(Hex(c.a + c.b), Hex(c.sum));
    EXPECT_EQ(Hex(c.b + c.a), Hex(c.sum));
    EXPECT_EQ(Hex(c.sum - c.b), Hex(c.a));  // borrows where the addition carried
    EXPECT_EQ(Hex(c.sum - c.a), Hex(c.b));
  }
}

TEST(Uint128, ShiftsAcrossTheHalves) {
  struct Case {
    Uint128 a;
    int n;
    Uint128 left, right;
  };
  const Case cases[] = {
      {kMax, 0, kMax, kMax},
      {kMax, 1, {kMax64, 0xFFFFFFFFFFFFFFFE}, {0x7FFFFFFFFFFFFFFF, kMax64}},
      {kMax, 63, {kMax64, 0x8000000000000000}, {0x1, kMax64}},
      {kMax, 64, {kMax64, 0x0}, {0x0, kMax64}},
      {kMax, 65, {0xFFFFFFFFFFFFFFFE, 0x0}, {0x0, 0x7FFFFFFFFFFFFFFF}},
      {kMax, 127, {0x8000000000000000, 0x0}, {0x0, 0x1}},
      {{0x0, 0x1}, 127, {0x8000000000000000, 0x0}, {0x0, 0x0}},
      {{0x8000000000000000, 0x0}, 127, {0x0, 0x0}, {0x0, 0x1}},
      {{0x0123456789ABCDEF, 0xFEDCBA9876543210},
       4,
       {0x123456789ABCDEFF, 0xEDCBA98765432100},
       {0x00123456789ABCDE, 0xFFEDCBA987654321}},
      {{0x0123456789ABCDEF, 0xFEDCBA9876543210}, 60, {0xFFEDCBA987654321, 0x0}, {0x0, 0x123456789ABCDEFF}},
      {{0x0123456789ABCDEF, 0xFEDCBA9876543210}, 68, {0xEDCBA98765432100, 0x0}, {0x0, 0x00123456789ABCDE}},
      {{0x0, 0x000000FFFFFFFFFF}, 88, {0xFFFFFFFFFF000000, 0x0}, {0x0, 0x0}},  // a mantissa as the quotient's dividend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a=" + Hex(c.a) + " n=" + std::to_string(c.n));
    EXPECT_EQ(Hex(c.a << c.n), Hex(c.left));
    EXPECT_EQ(Hex(c.a >> c.n), Hex(c.right));
  }
}

TEST(Uint128, DividesTowardZero) {
  struct Case {
    Uint128 n;
    std::uint64_t d;
    Uint128 quotient;
  };
  const Case cases[] = {
      {kMax, 0x1, kMax},
      {kMax, kMax64, {0x1, 0x1}},
      {kMax, 0x2, {0x7FFFFFFFFFFFFFFF, kMax64}},
      {{0x7FFFFFFFFFFFFFFF, kMax64}, 0x8000000000000000, {0x0, kMax64}},  // the largest 64-bit quotient
      // Divisors whose low digit makes the first estimate too large:
      {{kMax64, 0x0}, 0x8000000000000001, {0x1, 0xFFFFFFFFFFFFFFFA}},
      {{0x7FFFFFFFFFFFFFFF, kMax64}, 0x8000000000000001, {0x0, 0xFFFFFFFFFFFFFFFE}},
      {{0xFFFFFFFE00000000, 0x0}, 0xFFFFFFFF00000001, {0x0, 0xFFFFFFFEFFFFFFFD}},
      {{0x8000000000000000, 0x1}, 0x8000000000000001, {0x0, 0xFFFFFFFFFFFFFFFE}},
      {{0x7FFF800000000000, 0x0}, 0x800000000000FFFF, {0x0, 0xFFFEFFFFFFFE0003}},
      // Estimated digits that are two too large, corrected twice:
      {{0x2F0C9003A914D6A4, 0xD1260DA56EC48E2F}, 0x419027237E5ED98C, {0x0, 0xB7B5A08AB19741DB}},  // both digits
      {{0x001C85D52904ACEC, 0x819D7CA7B46108CC}, 0x00242C83257E8454, {0x0, 0xC9DA8F8DCAA9C3DE}},  // the high one
      {{0x0271544FFCD26DAD, 0x2B999F07B3F0B94C}, 0x05F500E5EFFE76E0, {0x0, 0x68F91BA5F38ABEBE}},  // the low one
      // Short divisors, normalised by a large shift:
      {{0x00000000FFFFFFFE, 0x0}, 0x00000000FFFFFFFF, {0x0, 0xFFFFFFFEFFFFFFFE}},
      {{0x0000000080000000, 0x00000000FFFFFFFF}, 0x0000000080000001, {0x0, 0xFFFFFFFE00000005}},
      {{0x1, 0x0}, 0x0000000100000000, {0x0, 0x0000000100000000}},
      // The 6-byte real's quotients: a 40-bit mantissa times 2^88 by another.
      {{0xFFFFFFFFFF000000, 0x0}, 0x0000008000000001, {0x0000000001FFFFFF, 0xFFFA000000000BFF}},
      {{0x8000000000000000, 0x0}, 0x000000FFFFFFFFFF, {0x0000000000800000, 0x0000800000000080}},
      // The clock conversion: ns times the PIT's mHz by 10^12.
      {{0x00000000000015D4, 0x91947B37A80D0000}, 1000000000000, {0x0, 0x0000001800B23C9C}},
      {{0x0000000011C7A078, 0xC000000000000000}, 1000000000000, {0x0, 0x00138C910F3A9A07}},
      {{0x0, 12345}, 67890, {0x0, 0x0}},
      {{0x0, 0x0}, 7, {0x0, 0x0}},
      {{0x0, 5}, 5, {0x0, 0x1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Divide(c.n, c.d)), Hex(c.quotient)) << "n=" << Hex(c.n) << std::hex << " d=0x" << c.d;
  }
}

TEST(Uint128, BitWidthAndOrder) {
  struct Case {
    Uint128 a;
    int width;
  };
  const Case cases[] = {
      {{0x0, 0x0}, 0},     {{0x0, 0x1}, 1},  {{0x0, 0x3}, 2},  {{0x0, 0x8000000000000000}, 64},
      {{0x0, kMax64}, 64}, {{0x1, 0x0}, 65}, {{0x1, 0x1}, 65}, {{0x8000000000000000, 0x0}, 128},
      {kMax, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(BitWidth(c.a), c.width) << Hex(c.a);

  // The high half decides before the low half.
  EXPECT_LT((Uint128{0x0, kMax64}), (Uint128{0x1, 0x0}));
  EXPECT_GT((Uint128{0x1, 0x0}), (Uint128{0x0, kMax64}));
  EXPECT_LT((Uint128{0x1, 0x1}), (Uint128{0x1, 0x2}));
  EXPECT_EQ((Uint128{0x1, 0x2}), (Uint128{0x1, 0x2}));
  EXPECT_EQ(Uint128{0}, (Uint128{0x0, 0x0}));
}

#ifdef __SIZEOF_INT128__

using Native = unsigned __int128;

Native ToNative(Uint128 v) { return Native{v.high} << 64 | v.low; }
Uint128 FromNative(Native v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }

// Random operands of every bit length (so that short divisors and operands
// with empty halves come up as often as full ones) against the built-in
// type, for every operation.
TEST(Uint128, AgreesWithTheBuiltInType) {
  constexpr std::uint64_t kSeed = 20261225;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937_64 random(kSeed);
  auto operand = [&](int bits) {
    if (bits == 0) return std::uint64_t{0};
    return random() >> (64 - bits);
  };
  auto wide = [&] {
    return Uint128{operand(static_cast<int>(random() % 65)), operand(static_cast<int>(random() % 65))};
  };
  for (int i = 0; i < 200000; ++i) {
    const Uint128 a = wide(), b = wide();
    const std::uint64_t x = operand(static_cast<int>(random() % 65));
    const std::uint64_t y = operand(static_cast<int>(random() % 65));
    const std::uint64_t d = std::max<std::uint64_t>(operand(1 + static_cast<int>(random() % 64)), 1);
    const int n = static_cast<int>(random() % 128);
    const std::string where = "a=" + Hex(a) + " b=" + Hex(b) + " x=" + Hex(x) + " y=" + Hex(y) + " d=" + Hex(d) +
                              " n=" + std::to_string(n);
    ASSERT_EQ(Hex(a + b), Hex(FromNative(ToNative(a) + ToNative(b)))) << where;
    ASSERT_EQ(Hex(a - b), Hex(FromNative(ToNative(a) - ToNative(b)))) << where;
    ASSERT_EQ(Hex(a << n), Hex(FromNative(ToNative(a) << n))) << where;
    ASSERT_EQ(Hex(a >> n), Hex(FromNative(ToNative(a) >> n))) << where;
    ASSERT_EQ(Hex(Multiply(x, y)), Hex(FromNative(Native{x} * y))) << where;
    ASSERT_EQ(Hex(Divide(a, d)), Hex(FromNative(ToNative(a) / d))) << where;
    ASSERT_EQ(a < b, ToNative(a) < ToNative(b)) << where;
  }
}

#else

TEST(Uint128, AgreesWithTheBuiltInType) {
  GTEST_SKIP() << "this compiler has no unsigned __int128 to compare with; the tables above hold";
}

#endif

}  // namespace
}  // namespace platform
