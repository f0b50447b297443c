// Unsigned 128-bit integers from two 64-bit halves, for the exact integer
// arithmetic of the 6-byte reals and of the emulated PC's clock conversion.
// The same code on every target (a 32-bit x86 has no 128-bit integer type),
// so every result is the same bits on all of them: arithmetic modulo 2^128,
// as the built-in unsigned types do it.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace platform {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  constexpr Uint128() = default;
  constexpr Uint128(std::uint64_t v) : low(v) {}  // NOLINT: widens like a built-in type
  constexpr Uint128(std::uint64_t h, std::uint64_t l) : high(h), low(l) {}

  // Compares the high halves first: the members' order is the numeric order.
  friend constexpr auto operator<=>(const Uint128&, const Uint128&) = default;
};

constexpr Uint128 operator+(Uint128 a, Uint128 b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1u : 0u), low};
}

constexpr Uint128 operator-(Uint128 a, Uint128 b) {
  return {a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low};
}

// Shifts by 0 to 127 bits.
constexpr Uint128 operator<<(Uint128 a, int n) {
  if (n == 0) return a;
  if (n >= 64) return {a.low << (n - 64), 0};
  return {a.high << n | a.low >> (64 - n), a.low << n};
}

constexpr Uint128 operator>>(Uint128 a, int n) {
  if (n == 0) return a;
  if (n >= 64) return {0, a.high >> (n - 64)};
  return {a.high >> n, a.low >> n | a.high << (64 - n)};
}

// The number of bits up to the highest set one; 0 for 0.
constexpr int BitWidth(Uint128 a) {
  return a.high != 0 ? 128 - std::countl_zero(a.high) : 64 - std::countl_zero(a.low);
}

// The full product of two 64-bit factors, from four 32 x 32-bit products.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMask = 0xFFFFFFFFu;
  const std::uint64_t a0 = a & kMask, a1 = a >> 32;
  const std::uint64_t b0 = b & kMask, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 * (2^32 - 1), no overflow.
  const std::uint64_t middle = (p00 >> 32) + (p01 & kMask) + (p10 & kMask);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & kMask)};
}

namespace uint128_detail {

// (u1 * 2^64 + u0) / v for u1 < v, so that the quotient fits 64 bits: two
// steps of schoolbook division in base 2^32 on the normalised divisor, each
// estimated digit corrected at most twice (Knuth's algorithm D).
constexpr std::uint64_t DivideNarrow(std::uint64_t u1, std::uint64_t u0, std::uint64_t v) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  constexpr std::uint64_t kMask = kBase - 1;
  const int s = std::countl_zero(v);
  v <<= s;
  const std::uint64_t vn1 = v >> 32, vn0 = v & kMask;
  const std::uint64_t un32 = s == 0 ? u1 : (u1 << s | u0 >> (64 - s));
  const std::uint64_t un10 = u0 << s;
  const std::uint64_t un1 = un10 >> 32, un0 = un10 & kMask;

  std::uint64_t q1 = un32 / vn1;
  std::uint64_t rhat = un32 - q1 * vn1;
  while (q1 >= kBase || q1 * vn0 > (rhat << 32 | un1)) {
    --q1;
    rhat += vn1;
    if (rhat >= kBase) break;
  }
  const std::uint64_t un21 = (un32 << 32 | un1) - q1 * v;  // modulo 2^64: the true value is < v

  std::uint64_t q0 = un21 / vn1;
  rhat = un21 - q0 * vn1;
  while (q0 >= kBase || q0 * vn0 > (rhat << 32 | un0)) {
    --q0;
    rhat += vn1;
    if (rhat >= kBase) break;
  }
  return q1 << 32 | q0;
}

}  // namespace uint128_detail

// The quotient n / d, rounded toward zero; d must not be 0.
constexpr Uint128 Divide(Uint128 n, std::uint64_t d) {
  const std::uint64_t high = n.high / d;
  return {high, uint128_detail::DivideNarrow(n.high - high * d, n.low, d)};
}

}  // namespace platform
