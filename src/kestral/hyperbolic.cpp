// Hyperbolic functions and their inverses: SINH, COSH, TANH from the
// exponential Pow2Compat, ASINH, ACOSH, ATANH as closed logarithmic formulas
// through FSQRT and FYL2X. One path on every coprocessor, no series and no
// special treatment of small or large arguments. Constants come from the
// second area; the exponential's SavedCW is the call's own (SecondScratch).
//
// As in explog.cpp, AT&T reverses the register forms of the non-commutative
// operations with %st(i) as destination: each such line says what it computes.
#include "kestral/areas.h"
#include "kestral/pow2.h"

namespace kestral {
namespace {

// 2^y for y on top of the stack, replacing it; two registers, y included:
// the 80287-compatible method of Pow2Kernel (pow2.h), taken on every
// coprocessor, with the second area's words and the call's own SavedCW.
inline long double Pow2Compat(long double y) {
  SecondScratch scratch;
  return Pow2ByHalves(y, Area2, scratch.SavedCW);
}

// e^x = 2^(x * log2 e) through Pow2Compat; two registers.
inline long double ExpOfX(ArgRef x) {
  long double y;
  // clang-format off
  asm("fldl2e\n\t"
      "fmull %[x]"                   // st: x * log2 e
      : "=t"(y)
      : [x] "m"(x));
  // clang-format on
  return Pow2Compat(y);
}

}  // namespace

// sinh x = (u - 1/u) / 2 with u = e^x. Near 0 the difference cancels: the
// absolute error stays near an extended ulp of 1, the relative one grows.
long double SINH(DoubleArg x) {
  long double u = ExpOfX(x);
  // clang-format off
  asm("fld %%st(0)\n\t"
      "fld1\n\t"                     // st: 1, u, u
      "fdivp %%st, %%st(1)\n\t"      // st(1) := 1 / u, pop; st: 1/u, u
      "fsubrp %%st, %%st(1)\n\t"     // st(1) := u - 1/u, pop
      "fmull %[half]"
      : "+t"(u)
      : [half] "m"(Area2.Half)
      : "st(1)", "st(2)");
  // clang-format on
  return u;
}

// cosh x = (u + 1/u) / 2 with u = e^x, as SINH.
long double COSH(DoubleArg x) {
  long double u = ExpOfX(x);
  // clang-format off
  asm("fld %%st(0)\n\t"
      "fld1\n\t"                     // st: 1, u, u
      "fdivp %%st, %%st(1)\n\t"      // st(1) := 1 / u, pop; st: 1/u, u
      "faddp %%st, %%st(1)\n\t"      // st: u + 1/u
      "fmull %[half]"
      : "+t"(u)
      : [half] "m"(Area2.Half)
      : "st(1)", "st(2)");
  // clang-format on
  return u;
}

// tanh x = (u - 1) / (u + 1) with u = e^(2x). u - 1 cancels near 0; for large
// negative x u underflows to 0 and the quotient is -1, for large positive x u
// overflows and inf / inf is the NaN.
long double TANH(DoubleArg x) {
  long double u;
  // clang-format off
  asm("fldl2e\n\t"
      "fmull %[two]\n\t"
      "fmull %[x]"                   // st: 2x log2 e
      : "=t"(u)
      : [two] "m"(Area2.Two), [x] "m"(x));
  // clang-format on
  u = Pow2Compat(u);
  // clang-format off
  asm("fld %%st(0)\n\t"
      "faddl %[one]\n\t"             // st: u + 1, u
      "fld1\n\t"                     // st: 1, u + 1, u
      "fsubrp %%st, %%st(2)\n\t"     // st(2) := u - 1, pop; st: u + 1, u - 1
      "fdivrp %%st, %%st(1)"         // st(1) := (u - 1) / (u + 1), pop
      : "+t"(u)
      : [one] "m"(Area2.One)
      : "st(1)", "st(2)");
  // clang-format on
  return u;
}

// asinh x = ln(x + sqrt(x^2 + 1)). For negative x the sum cancels, and once
// x^2 + 1 rounds to x^2 it is exactly 0 and the result -inf.
long double ASINH(DoubleArg x) {
  long double r;
  // clang-format off
  asm("fldln2\n\t"
      "fldl %[x]\n\t"
      "fld %%st(0)\n\t"              // st: x, x, ln 2
      "fmul %%st(0), %%st\n\t"
      "faddl %[one]\n\t"
      "fsqrt\n\t"                    // st: sqrt(x^2 + 1), x, ln 2
      "faddp %%st, %%st(1)\n\t"      // st: s, ln 2
      "fyl2x"                        // st: ln 2 * log2 s
      : "=t"(r)
      : [x] "m"(x), [one] "m"(Area2.One)
      : "st(1)", "st(2)");
  // clang-format on
  return r;
}

// acosh x = ln(x + sqrt(x^2 - 1)), the non-negative branch, for x >= 1; below
// 1 the square root is invalid and the result the NaN.
long double ACOSH(DoubleArg x) {
  long double r;
  // clang-format off
  asm("fldln2\n\t"
      "fldl %[x]\n\t"
      "fld %%st(0)\n\t"              // st: x, x, ln 2
      "fmul %%st(0), %%st\n\t"
      "fsubl %[one]\n\t"
      "fsqrt\n\t"                    // st: sqrt(x^2 - 1), x, ln 2
      "faddp %%st, %%st(1)\n\t"      // st: s, ln 2
      "fyl2x"
      : "=t"(r)
      : [x] "m"(x), [one] "m"(Area2.One)
      : "st(1)", "st(2)");
  // clang-format on
  return r;
}

// atanh x = ln((1 + x) / (1 - x)) / 2, the denominator formed as 2 - p from
// the rounded p = 1 + x, so an x whose 1 + x rounds to 1 gives exactly 0.
// At 1 the quotient is +inf, at -1 it is 0 and the logarithm -inf.
long double ATANH(DoubleArg x) {
  long double r;
  // clang-format off
  asm("fldln2\n\t"
      "fldl %[x]\n\t"
      "faddl %[one]\n\t"             // st: p, ln 2
      "fld %%st(0)\n\t"
      "fsubrl %[two]\n\t"            // st: 2 - p, p, ln 2
      "fdivrp %%st, %%st(1)\n\t"     // st(1) := p / (2 - p), pop; st: q, ln 2
      "fyl2x\n\t"
      "fmull %[half]"
      : "=t"(r)
      : [x] "m"(x), [one] "m"(Area2.One), [two] "m"(Area2.Two), [half] "m"(Area2.Half)
      : "st(1)", "st(2)");
  // clang-format on
  return r;
}

}  // namespace kestral
