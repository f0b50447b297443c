// The runtime's elementary functions on the coprocessor's extended format.
#pragma once

#include <cstdint>

namespace platform {

long double Sin(long double x);
long double Cos(long double x);
long double ArcTan(long double x);
long double Ln(long double x);
long double Exp(long double x);
long double Sqrt(long double x);  // FSQRT: correctly rounded; NaN for x < 0

// Conversions to a 32-bit signed integer; a value outside the 32-bit range, an
// infinity or a NaN gives -2147483648.
std::int32_t Trunc(long double x);  // toward zero
std::int32_t Round(long double x);  // to nearest, ties to even

}  // namespace platform
