// The 2^y sequence that the 80287 can run, shared by the first area's
// Pow2Kernel (its compatible path) and the second area's Pow2Compat.
#pragma once

#include <cstdint>

namespace kestral {

// 2^y for y on top of the stack, replacing it; two registers, y included.
// F2XM1 before the 80387 accepts only [0, 0.5], so n = floor(y) under the
// area's RoundDownCW gives f = y - n in [0, 1), and 2^f is formed as
// (1 + (2^(f/2) - 1))^2, then scaled exactly by 2^n. The flags are cleared
// just before the fixed word goes in: it unmasks invalid, zero divide and
// overflow, and a flag left sticky by an earlier masked operation (FYL2X of a
// negative base in Expo, say) would otherwise turn into a trap. The copy of y
// is made before the window, so only FRNDINT runs under the fixed word. The
// caller's word waits in `saved`, a scratch word of the calling routine on
// its stack, addressed through a register: as a stack-pointer-relative
// operand the FNSTCW/FLDCW pair cost EXP and Ten2TheX 2 to 3 cycles more
// than the same pair on a static word did (bench/ab, AMD EPYC), through a
// register it costs nothing more.
template <typename Area>
inline long double Pow2ByHalves(long double y, const Area& area, std::uint16_t& saved) {
  // clang-format off
  asm volatile(
      "fld %%st(0)\n\t"              // st: y, y
      "fnstcw (%[at])\n\t"
      "fnclex\n\t"
      "fldcw %[down]\n\t"
      "frndint\n\t"                  // st: n = floor(y), y
      "fldcw (%[at])\n\t"
      "fsubr %%st, %%st(1)\n\t"      // st(1) := y - n; st: n, f
      "fxch\n\t"                     // st: f, n
      "fmull %[half]\n\t"            // st: f/2 in [0, 0.5), n
      "f2xm1\n\t"
      "faddl %[one]\n\t"
      "fmul %%st(0), %%st\n\t"       // st: 2^f, n
      "fscale\n\t"
      "fstp %%st(1)"                 // st: 2^y
      : "+t"(y), [saved] "=m"(saved)
      : [at] "r"(&saved), [down] "m"(area.RoundDownCW), [half] "m"(area.Half), [one] "m"(area.One)
      : "st(1)");
  // clang-format on
  return y;
}

}  // namespace kestral
