// Rounding, decomposition, HYPOT and POLY.
//
// Each routine is one straight-line x87 sequence (a counted loop in POLY)
// that leaves its result alone in ST(0). Constants and fixed words come from
// the second area, scratch words from the call's own SecondScratch: CEIL,
// FLOOR and MODF hold the caller's control word in its SavedCW between their
// save and their restore, FREXP takes its zero test through its
// StatusScratch.
//
// The rounding windows clear the sticky exception flags (FNCLEX) right before
// loading a fixed word: the fixed words unmask invalid, zero divide and
// overflow, and a flag left by an earlier masked operation would otherwise
// become pending and trap on the next coprocessor instruction.

#include "kestral/areas.h"

namespace kestral {

namespace {

// x rounded to an integer under the fixed control word `cw`: the caller's
// word is saved, the flags cleared, `cw` loaded for the single FRNDINT and the
// caller's word put back. FRNDINT is exact and raises nothing for finite,
// infinite or quiet NaN operands, and an SNaN became quiet when it was loaded,
// before the window. 1 register.
[[gnu::always_inline]] inline long double RoundUnder(ArgRef x, const std::uint16_t& cw) {
  SecondScratch scratch;
  long double r;
  // clang-format off
  asm volatile(
      "fldl %[x]\n\t"         // st: x
      "fnstcw %[saved]\n\t"
      "fnclex\n\t"
      "fldcw %[cw]\n\t"
      "frndint\n\t"           // st: x rounded under cw
      "fldcw %[saved]"
      : "=t"(r), [saved] "=m"(scratch.SavedCW)
      : [x] "m"(x), [cw] "m"(cw));
  // clang-format on
  return r;
}

}  // namespace

// ceil(x): x rounded toward plus infinity (RoundUpCW).
long double CEIL(DoubleArg x) { return RoundUnder(x, Area2.RoundUpCW); }

// floor(x): x rounded toward minus infinity (RoundDownCW).
long double FLOOR(DoubleArg x) { return RoundUnder(x, Area2.RoundDownCW); }

// x - y * trunc(x / y), sign of x, from one FPREM step. The remainder is
// exact and complete when the exponents of x and y differ by less than 64;
// beyond that the result is the partial remainder of that step (no loop on
// C2). y = 0 or an infinite x is invalid: the indefinite NaN. 2 registers.
long double FMOD(DoubleArg x, DoubleArg y) {
  long double r;
  // clang-format off
  asm volatile(
      "fldl %[y]\n\t"         // st: y
      "fldl %[x]\n\t"         // st: x, y
      "fprem\n\t"             // st: r, y
      "fstp %%st(1)"          // st: r
      : "=t"(r)
      : [x] "m"(x), [y] "m"(y)
      : "st(1)");
  // clang-format on
  return r;
}

// x = m * 2^e with 0.5 <= |m| < 1. FXTRACT gives s * 2^k with 1 <= |s| < 2,
// so m = s * 0.5 and e = k + 1, both exact. Zero gives +0 and e = 0. The test
// is C3 alone, which FTST also sets for a NaN: a NaN takes the zero branch
// too. 2 registers.
long double FREXP(DoubleArg x, std::int16_t& e) {
  SecondScratch scratch;
  long double v;
  // clang-format off
  asm volatile(
      "fldl %[x]\n\t"         // st: x
      "ftst\n\t"
      "fnstsw %[sw]"
      : "=t"(v), [sw] "=m"(scratch.StatusScratch)
      : [x] "m"(x));
  // clang-format on
  if (scratch.StatusScratch & kC3) {
    e = 0;
    // clang-format off
    asm volatile(
        "fstp %%st(0)\n\t"    // st: (empty)
        "fldz"                // st: +0
        : "+t"(v));
    // clang-format on
    return v;
  }
  // clang-format off
  asm volatile(
      "fxtract\n\t"           // st: s, k
      "fxch\n\t"              // st: k, s
      "faddl %[one]\n\t"      // st: k + 1, s
      "fistps %[e]\n\t"       // st: s
      "fmull %[half]"         // st: m
      : "+t"(v), [e] "=m"(e)
      : [one] "m"(Area2.One), [half] "m"(Area2.Half)
      : "st(1)");
  // clang-format on
  return v;
}

// sqrt(y*y + x*x) without scaling: the square of any finite Double and the
// sum of two such squares lie well inside the extended exponent range, so
// nothing overflows or underflows before the root. 2 registers.
long double HYPOT(DoubleArg x, DoubleArg y) {
  long double r;
  // clang-format off
  asm volatile(
      "fldl %[y]\n\t"             // st: y
      "fmul %%st(0), %%st\n\t"    // st: y^2
      "fldl %[x]\n\t"             // st: x, y^2
      "fmul %%st(0), %%st\n\t"    // st: x^2, y^2
      "faddp\n\t"                 // st: y^2 + x^2
      "fsqrt"                     // st: hypot
      : "=t"(r)
      : [x] "m"(x), [y] "m"(y)
      : "st(1)");
  // clang-format on
  return r;
}

// x * 2^e by FSCALE, exact unless the result leaves the extended range
// (then an infinity, a denormal or zero). Every 16-bit e is within the
// scale range of the 80287 and later. 2 registers.
// On 32-bit x86 e is loaded as the 32-bit integer of the same value (FILDL,
// the same e on the stack): GCC copies a 16-bit argument into its frame
// first, and released the 4-byte slot of a 16-bit copy with a POP, a load
// that cannot be forwarded from the 2-byte store and stalled every call.
long double LDEXP(DoubleArg x, std::int16_t e) {
#if defined(__i386__)
  const std::int32_t exponent = e;
#define KESTRAL_FILD_EXPONENT "fildl %[e]\n\t"
#else
  const std::int16_t& exponent = e;
#define KESTRAL_FILD_EXPONENT "filds %[e]\n\t"
#endif
  long double r;
  // clang-format off
  asm volatile(
      KESTRAL_FILD_EXPONENT   // st: e
      "fldl %[x]\n\t"         // st: x, e
      "fscale\n\t"            // st: x * 2^e, e
      "fstp %%st(1)"          // st: x * 2^e
      : "=t"(r)
      : [x] "m"(x), [e] "m"(exponent)
      : "st(1)");
  // clang-format on
#undef KESTRAL_FILD_EXPONENT
  return r;
}

// Integer part toward zero into ip, fractional part x - ip as the result.
// The window opens before x is loaded, so an SNaN argument traps inside it
// (invalid is unmasked there). The integer part of a Double is a Double, so
// the store is exact; the subtraction runs under the caller's word: for an
// integral x it gives x - x, +0 under rounding to nearest. 2 registers.
long double MODF(DoubleArg x, double& ip) {
  SecondScratch scratch;
  long double r;
  // clang-format off
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fnclex\n\t"
      "fldcw %[chop]\n\t"
      "fldl %[x]\n\t"         // st: x
      "fld %%st(0)\n\t"       // st: x, x
      "frndint\n\t"           // st: i, x
      "fldcw %[saved]\n\t"
      "fstl %[ip]\n\t"        // st: i, x
      "fsubrp"                // st: x - i
      : "=t"(r), [saved] "=m"(scratch.SavedCW), [ip] "=m"(ip)
      : [x] "m"(x), [chop] "m"(Area2.ChopCW)
      : "st(1)");
  // clang-format on
  return r;
}

// c[0] + c[1]*x + ... + c[n]*x^n by Horner's rule from the leading
// coefficient down, ((0 + c[n])*x + ... + c[1])*x + c[0], every step in
// extended precision. The 80387 path reads x from memory: 1 register. A
// negative degree is taken as 0: no iteration, the result is 0 + c[0]. Each
// loop starts on a 16-byte boundary, so that its 14 bytes never straddle a
// fetch block wherever the function lands (straddling cost the compatible
// loop 5.7 cycles a call).
long double POLY(DoubleArg x, std::int16_t n, const double c[]) {
  long count = n > 0 ? n : 0;
  const double* p = c + count;  // c[n]
  long double r;
  if (Has387()) [[likely]] {
    // clang-format off
    asm volatile(
        "fldz\n\t"            // st: s = 0
        "test %[k], %[k]\n\t"
        "jz 2f\n\t"
        ".p2align 4\n"
        "1:\n\t"
        "faddl (%[p])\n\t"    // st: s + c[i]
        "sub $8, %[p]\n\t"
        "fmull %[x]\n\t"      // st: s = (s + c[i]) * x
        "dec %[k]\n\t"
        "jnz 1b\n"
        "2:\n\t"
        "faddl (%[p])"        // st: s + c[0]
        : "=t"(r), [p] "+r"(p), [k] "+r"(count)
        : [x] "m"(x)
        : "cc", "memory");  // memory: reads c[0..n]
    // clang-format on
    return r;
  }
  // The same operations in the same order, x held in ST(1) instead of being
  // read from memory (the extended copy of a Double is exact, so the
  // products are the same): 2 registers.
  // clang-format off
  asm volatile(
      "fldz\n\t"              // st: s = 0
      "test %[k], %[k]\n\t"
      "jz 2f\n\t"
      "fldl %[x]\n\t"         // st: x, s
      "fxch\n\t"              // st: s, x
      ".p2align 4\n"
      "1:\n\t"
      "faddl (%[p])\n\t"      // st: s + c[i], x
      "sub $8, %[p]\n\t"
      "fmul %%st(1), %%st\n\t"  // st: s = (s + c[i]) * x, x
      "dec %[k]\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)\n"        // st: s
      "2:\n\t"
      "faddl (%[p])"          // st: s + c[0]
      : "=t"(r), [p] "+r"(p), [k] "+r"(count)
      : [x] "m"(x)
      : "st(1)", "cc", "memory");
  // clang-format on
  return r;
}

}  // namespace kestral
