// The runtime's 6-byte real, computed in integers.
//
// A non-zero value is m * 2^(x - 129 - 39) with the 40-bit mantissa
// m = 2^39 + fraction and x the exponent byte (1..255). Every operation forms
// its exact result as an integer times a power of two (a quotient keeps at
// least 87 bits, more than the first dropped bit needs), then rounds it once.
#include "platform/real48.h"

#include <cmath>
#include <cstring>

#include "platform/halt.h"
#include "platform/uint128.h"

namespace platform {
namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHidden = std::uint64_t{1} << kFractionBits;
constexpr std::uint64_t kMantissaLimit = kHidden << 1;  // 2^40

// A value unpacked: (-1)^negative * mantissa * 2^scale; mantissa 0 is zero.
struct Unpacked {
  bool negative = false;
  std::uint64_t mantissa = 0;
  int scale = 0;
};

Unpacked Unpack(Real48 r) {
  Unpacked u;
  if (r.bytes[0] == 0) return u;
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = fraction << 8 | r.bytes[i];
  u.negative = (fraction >> kFractionBits) != 0;
  u.mantissa = kHidden | (fraction & (kHidden - 1));
  u.scale = r.bytes[0] - kBias - kFractionBits;
  return u;
}

// Rounds (-1)^negative * n * 2^scale to the format: to nearest on the first
// dropped bit (which is ties away from zero). An exact magnitude below 2^-128
// is 0; a rounded one of 2^127 or more overflows.
Real48Result Pack(bool negative, Uint128 n, int scale) {
  Real48Result result;
  if (n == 0) return result;
  const int length = BitWidth(n);
  // Exponent of the leading bit: the value lies in [2^top, 2^(top+1)).
  const int top = length - 1 + scale;
  if (top < 1 - kBias) return result;  // below 2^-128
  std::uint64_t mantissa;
  int exponent = top + kBias;
  if (length > kFractionBits + 1) {
    const int shift = length - (kFractionBits + 1);
    mantissa = (n >> shift).low + ((n >> (shift - 1)).low & 1);
    if (mantissa == kMantissaLimit) {
      mantissa >>= 1;
      ++exponent;
    }
  } else {
    mantissa = n.low << (kFractionBits + 1 - length);
  }
  if (exponent > 255) {
    result.error = kErrorFloatingOverflow;
    return result;
  }
  std::uint64_t fraction = mantissa & (kHidden - 1);
  if (negative) fraction |= kHidden;
  result.value.bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) {
    result.value.bytes[i] = static_cast<std::uint8_t>(fraction);
    fraction >>= 8;
  }
  return result;
}

Real48 OrHalt(Real48Result r) {
  if (r.error != 0) RunError(r.error);
  return r.value;
}

}  // namespace

Real48Result TryReal48FromExtended(long double v) {
  // The x87 extended layout: 64-bit significand with an explicit integer
  // bit, then sign and a 15-bit exponent biased by 16383.
  unsigned char raw[10];
  std::memcpy(raw, &v, sizeof raw);
  std::uint64_t significand;
  std::memcpy(&significand, raw, 8);
  const unsigned top = raw[8] | raw[9] << 8;
  const bool negative = (top & 0x8000) != 0;
  const int biased = static_cast<int>(top & 0x7FFF);
  if (biased == 0x7FFF) return {{}, kErrorFloatingOverflow};  // infinities and NaNs
  // A clear integer bit under a non-zero exponent (an unnormal or a
  // pseudo-zero) is an invalid operand to the coprocessor, which makes a NaN
  // of it; the formatter writes it as NAN. It converts as a NaN does.
  if (biased != 0 && (significand >> 63) == 0) return {{}, kErrorFloatingOverflow};
  // Denormals and pseudo-denormals carry the exponent of the smallest normal;
  // they lie far below the format's range and come out as 0.
  const int exponent = biased == 0 ? 1 - 16383 : biased - 16383;
  return Pack(negative, significand, exponent - 63);
}

Real48Result TryReal48Add(Real48 a, Real48 b) {
  Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  if (y.mantissa == 0) return {a, 0};
  if (x.mantissa == 0) return {b, 0};
  if (x.scale < y.scale) std::swap(x, y);
  const int gap = x.scale - y.scale;
  // Beyond a gap of 80 the smaller operand is under a 2^-40 part of the
  // larger one's last place and cannot change the rounded result.
  if (gap > 80) return Pack(x.negative, x.mantissa, x.scale);
  const Uint128 big = Uint128{x.mantissa} << gap;
  const Uint128 small = y.mantissa;
  if (x.negative == y.negative) return Pack(x.negative, big + small, y.scale);
  if (big >= small) return Pack(x.negative, big - small, y.scale);
  return Pack(y.negative, small - big, y.scale);
}

Real48Result TryReal48Mul(Real48 a, Real48 b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (x.mantissa == 0 || y.mantissa == 0) return {};
  return Pack(x.negative != y.negative, Multiply(x.mantissa, y.mantissa), x.scale + y.scale);
}

Real48Result TryReal48Div(Real48 a, Real48 b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (y.mantissa == 0) return {{}, kErrorDivisionByZero};
  if (x.mantissa == 0) return {};
  // 2^127 <= x.mantissa * 2^88 < 2^128 and y.mantissa < 2^40: the quotient has
  // 88 or 89 bits; the dropped remainder never decides the rounding, since
  // the first dropped bit does on its own.
  constexpr int kExtra = 88;
  const Uint128 quotient = Divide(Uint128{x.mantissa} << kExtra, y.mantissa);
  return Pack(x.negative != y.negative, quotient, x.scale - y.scale - kExtra);
}

Real48 Real48FromInt(std::int32_t v) {
  const bool negative = v < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                           : static_cast<std::uint64_t>(v);
  return Pack(negative, magnitude, 0).value;  // 32 bits fit the 40-bit mantissa
}

Real48 Real48FromExtended(long double v) { return OrHalt(TryReal48FromExtended(v)); }

long double Real48ToExtended(Real48 r) {
  const Unpacked u = Unpack(r);
  if (u.mantissa == 0) return 0.0L;
  const long double magnitude = std::ldexp(static_cast<long double>(u.mantissa), u.scale);
  return u.negative ? -magnitude : magnitude;
}

Real48 Real48Add(Real48 a, Real48 b) { return OrHalt(TryReal48Add(a, b)); }
Real48 Real48Mul(Real48 a, Real48 b) { return OrHalt(TryReal48Mul(a, b)); }
Real48 Real48Div(Real48 a, Real48 b) { return OrHalt(TryReal48Div(a, b)); }

}  // namespace platform
