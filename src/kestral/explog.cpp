// Exponentials and logarithms: LN, LOG, Two2TheX, EXP, Ten2TheX and Expo,
// built on FYL2X (y * log2 x), F2XM1 (2^x - 1) and FSCALE, with the 2^y
// kernel Pow2Kernel shared by every exponential. Constants come from the
// first area; the scratch words are the call's own (FirstScratch).
//
// A note on the AT&T spelling of the register forms: for the non-commutative
// operations with %st as source and %st(i) as destination the mnemonic is the
// reverse of Intel's, so "fsubr %st, %st(1)" leaves st(1) - st in st(1). Each
// such line says what it computes.
#include "kestral/areas.h"
#include "kestral/pow2.h"

namespace kestral {
namespace {

// 2^y for y on top of the stack, replacing it; two registers, y included.
// 80387: y = n + f with n = rint(y) under the caller's rounding, so f lies in
// [-0.5, 0.5] (in (-1, 1) under any rounding), inside F2XM1's 80387 operand
// range; 2^y = (1 + (2^f - 1)) * 2^n, exact in the scaling.
// 80287-compatible: floor, halve and square (pow2.h), with this area's words
// and the call's own SavedCW.
inline long double Pow2Kernel(long double y) {
  if (!Has387()) [[unlikely]] {
    FirstScratch scratch;
    return Pow2ByHalves(y, Area1, scratch.SavedCW);
  }
  // clang-format off
  asm("fld %%st(0)\n\t"
      "frndint\n\t"                // st: n, y
      "fsubr %%st, %%st(1)\n\t"    // st(1) := y - n; st: n, f
      "fxch\n\t"                   // st: f, n
      "f2xm1\n\t"
      "faddl %[one]\n\t"           // st: 2^f, n
      "fscale\n\t"
      "fstp %%st(1)"               // st: 2^y
      : "+t"(y)
      : [one] "m"(Area1.One)
      : "st(1)");
  // clang-format on
  return y;
}

}  // namespace

// ln x = ln 2 * log2 x; FYL2X takes every positive finite x on all
// coprocessors, so there is one path. 0 gives -inf, a negative x the NaN.
long double LN(DoubleArg x) {
  long double r;
  // clang-format off
  asm("fldln2\n\t"
      "fldl %[x]\n\t"                // st: x, ln 2
      "fyl2x"                        // st: ln 2 * log2 x
      : "=t"(r)
      : [x] "m"(x)
      : "st(1)");
  // clang-format on
  return r;
}

// log10 x = log10 2 * log2 x, as LN.
long double LOG(DoubleArg x) {
  long double r;
  // clang-format off
  asm("fldlg2\n\t"
      "fldl %[x]\n\t"                // st: x, log10 2
      "fyl2x"
      : "=t"(r)
      : [x] "m"(x)
      : "st(1)");
  // clang-format on
  return r;
}

// 2^x, the kernel applied to x itself: exact for integral x in range.
long double Two2TheX(DoubleArg x) {
  long double y;
  asm("fldl %[x]" : "=t"(y) : [x] "m"(x));
  return Pow2Kernel(y);
}

// e^x = 2^(x * log2 e), log2 e from FLDL2E at full extended precision.
long double EXP(DoubleArg x) {
  long double y;
  asm("fldl2e\n\t"
      "fmull %[x]"
      : "=t"(y)
      : [x] "m"(x));
  return Pow2Kernel(y);
}

// 10^x = 2^(x * log2 10), log2 10 from FLDL2T.
long double Ten2TheX(DoubleArg x) {
  long double y;
  asm("fldl2t\n\t"
      "fmull %[x]"
      : "=t"(y)
      : [x] "m"(x));
  return Pow2Kernel(y);
}

// base^exponent = 2^(exponent * log2 base) for base > 0. A zero base gives 1
// for a zero exponent and 0 for any other. The zero tests look at C3 alone,
// which FTST also sets for an unordered operand, so a NaN base takes the zero
// branch; a negative base makes FYL2X invalid and the result a NaN.
long double Expo(DoubleArg base, DoubleArg exponent) {
  FirstScratch scratch;
  long double b, e;
  // clang-format off
  asm volatile(
      "fldl %[e]\n\t"
      "fldl %[b]\n\t"                // st: base, exponent
      "ftst\n\t"
      "fnstsw %[sw]"
      : "=t"(b), "=u"(e), [sw] "=m"(scratch.StatusScratch)
      : [b] "m"(base), [e] "m"(exponent));
  // clang-format on
  if (!(scratch.StatusScratch & kC3)) {
    long double y;
    // clang-format off
    asm("fyl2x"                      // st: exponent * log2 base
        : "=t"(y)
        : "0"(b), "u"(e)
        : "st(1)");
    // clang-format on
    return Pow2Kernel(y);
  }
  // clang-format off
  asm volatile(
      "fxch\n\t"                     // st: exponent, base
      "ftst\n\t"
      "fnstsw %[sw]\n\t"
      "fcompp"                       // both popped, outcome unused
      : [sw] "=m"(scratch.StatusScratch)
      : "t"(b), "u"(e)
      : "st", "st(1)");
  // clang-format on
  long double r;
  if (scratch.StatusScratch & kC3) {
    asm("fld1" : "=t"(r));
  } else {
    asm("fldz" : "=t"(r));
  }
  return r;
}

}  // namespace kestral
