// The runtime's 6-byte real.
//
// Byte 0 is the exponent biased by 129 (0 means the value zero); bytes 1 to 5
// hold 39 fraction bits below an implicit leading 1, least significant byte
// first, with the sign in bit 7 of byte 5:
//   value = (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129).
// Every operation rounds its exact result to nearest on the first dropped bit,
// ties away from zero; a magnitude below 2^-128 becomes 0 and one of 2^127 or
// more is an overflow.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runerror.h"  // the 6-byte arithmetic's errors 200 and 205

namespace platform {

struct Real48 {
  std::array<std::uint8_t, 6> bytes{};  // all zero: the value 0
  friend bool operator==(const Real48&, const Real48&) = default;
};

// The checked core: error is 0, or 200/205 with value left zero.
struct Real48Result {
  Real48 value;
  int error = 0;
};

Real48Result TryReal48FromExtended(long double v);  // 205 for >= 2^127, inf, NaN, unnormal
Real48Result TryReal48Add(Real48 a, Real48 b);
Real48Result TryReal48Mul(Real48 a, Real48 b);
Real48Result TryReal48Div(Real48 a, Real48 b);  // 200 for b = 0

// The runtime's operations: an error ends the program with that runtime error.
Real48 Real48FromInt(std::int32_t v);  // exact
Real48 Real48FromExtended(long double v);
long double Real48ToExtended(Real48 r);  // exact
Real48 Real48Add(Real48 a, Real48 b);
Real48 Real48Mul(Real48 a, Real48 b);
Real48 Real48Div(Real48 a, Real48 b);

}  // namespace platform
