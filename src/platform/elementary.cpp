// The runtime's elementary functions. Sin, Cos, ArcTan, Ln and Exp come from
// the C library's extended-precision routines; Sqrt and the two conversions
// to a 32-bit integer are single coprocessor instructions.
#include "platform/elementary.h"

#include <cmath>
#include <cstdint>

namespace platform {

long double Sin(long double x) { return sinl(x); }
long double Cos(long double x) { return cosl(x); }
long double ArcTan(long double x) { return atanl(x); }
long double Ln(long double x) { return logl(x); }
long double Exp(long double x) { return expl(x); }

// FSQRT rounds the exact root once under the current rounding (nearest during
// the run); a negative operand is an invalid operation and gives the default
// NaN while IE is masked.
long double Sqrt(long double x) {
  __asm__("fsqrt" : "+t"(x));
  return x;
}

namespace {

constexpr std::uint16_t kRoundingField = 0x0C00;  // RC, bits 11-10
constexpr std::uint16_t kNearest = 0x0000;
constexpr std::uint16_t kChop = 0x0C00;

// FISTP of a 32-bit integer under the caller's control word with its rounding
// field replaced by `rounding`; the caller's word is loaded back right after
// the store. With the invalid operation masked, as it is for the whole run, a
// value that does not fit, an infinity or a NaN stores the integer indefinite
// 0x80000000.
std::int32_t StoreInt32(long double x, std::uint16_t rounding) {
  std::uint16_t saved;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  const std::uint16_t temporary = static_cast<std::uint16_t>((saved & ~kRoundingField) | rounding);
  std::int32_t result;
  __asm__ volatile(
      "fldcw %2\n\t"
      "fistpl %0\n\t"
      "fldcw %3"
      : "=m"(result)
      : "t"(x), "m"(temporary), "m"(saved)
      : "st");
  return result;
}

}  // namespace

std::int32_t Trunc(long double x) { return StoreInt32(x, kChop); }
std::int32_t Round(long double x) { return StoreInt32(x, kNearest); }

}  // namespace platform
