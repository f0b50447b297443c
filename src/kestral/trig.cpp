// Trigonometric functions: TAN, SIN, COS and SINCOS.
//
// The 80387 path is one instruction (FPTAN, FSIN, FCOS, FSINCOS), which
// reduces |x| < 2^63 itself. The compatible path reduces the argument to an
// octant with FPREM by pi/4 and takes one FPTAN of an operand in (0, pi/4],
// the only range the 80287's FPTAN accepts; sine and cosine come from the
// tangent pair through sqrt(X^2 + Y^2).
//
// Stack values are handed between the asm statements as long doubles that
// the compiler keeps in ST(0) and ST(1); every statement is volatile so that
// the sequence, the per-call formation of pi/4 included, stays as written.
// The kernels' scratch words (StatusScratch, ZeroTestStatus, NegateFlag) are
// the calling function's own FirstScratch, handed down by reference.
// GAS reverses the sub/div mnemonics of the popping register forms:
// "fsubrp %st, %st(1)" is st(1) := st(1) - st(0), "fdivrp %st, %st(1)" is
// st(1) := st(1) / st(0).
#include <cstdint>

#include "kestral/areas.h"

namespace kestral {
namespace {

// The three low quotient bits that FPREM leaves in the status word.
constexpr std::uint16_t kQ2 = kC0;
constexpr std::uint16_t kQ1 = kC3;
constexpr std::uint16_t kQ0 = kC1;

// The FPTAN pair: y / x = tan(theta). y is in ST(1), x in ST(0).
struct TangentPair {
  long double y;
  long double x;
};

// Sign step of SinKernel and TanKernel: an argument below zero is replaced by
// its magnitude and NegateFlag records the sign. A zero of either sign is not
// below zero and goes on unchanged.
[[gnu::always_inline]] inline long double TakeSign(long double a, FirstScratch& s) {
  s.NegateFlag = 0;
  asm volatile("ftst\n\tfnstsw %1" : "+t"(a), "=m"(s.StatusScratch));
  if (s.StatusScratch & kC0) {
    s.NegateFlag = 0xFFFF;
    asm volatile("fabs" : "+t"(a));
  }
  return a;
}

// One FPREM of a by pi/4 (st: a, pi/4), its status word to StatusScratch.
[[gnu::always_inline]] inline void PartialRemainder(long double& a, long double& quarter_pi, FirstScratch& s) {
  asm volatile("fprem\n\tfnstsw %2" : "+t"(a), "+u"(quarter_pi), "=m"(s.StatusScratch));
}

// Octant reduction of a >= 0 (or -0): a = k*pi/4 + r modulo 2*pi with
// 0 <= r < pi/4, then the tangent pair of theta = r (k even) or pi/4 - r
// (k odd). pi/4 is FLDPI scaled by 0.25, exact under 64-bit precision:
// 0xC90FDAA22168C235p-64. FPREM truncates the quotient and is repeated while
// C2 reports an incomplete reduction (|a| >= 2^63 only). The status word of
// the last FPREM stays in StatusScratch: Q2 = C0, Q1 = C3, Q0 = C1.
// A cosine starts two octants on (cos a = sin(a + pi/2)). A zero remainder
// takes the exact pairs of tan 0 and tan pi/4 instead of FPTAN, whose 80287
// form rejects 0; otherwise theta lies in (0, pi/4].
[[gnu::always_inline]] inline TangentPair ReduceToPair(long double a, bool cosine, FirstScratch& s) {
  long double quarter_pi;
  asm volatile("fldpi\n\tfmull %2\n\tfxch" : "=t"(a), "=u"(quarter_pi) : "m"(Area1.Quarter), "0"(a));
  // st: a, pi/4
  PartialRemainder(a, quarter_pi, s);
  while (s.StatusScratch & kC2) PartialRemainder(a, quarter_pi, s);
  // st: r, pi/4
  if (cosine) {
    s.StatusScratch ^= kQ1;
    if (!(s.StatusScratch & kQ1)) s.StatusScratch ^= kQ2;
  }
  const bool odd = s.StatusScratch & kQ0;
  asm volatile("ftst\n\tfnstsw %1" : "+t"(a), "=m"(s.ZeroTestStatus));
  TangentPair pair;
  if ((s.ZeroTestStatus & (kC3 | kC2 | kC0)) == kC3) {
    // r and pi/4 are dropped; st: x, y
    if (odd) {
      asm volatile("fld1\n\tfld1" : "=t"(pair.x), "=u"(pair.y));
    } else {
      asm volatile("fldz\n\tfld1" : "=t"(pair.x), "=u"(pair.y));
    }
    return pair;
  }
  long double theta;
  if (odd) {
    asm volatile("fsubrp %%st, %%st(1)" : "=t"(theta) : "0"(a), "u"(quarter_pi) : "st(1)");
  } else {
    theta = a;  // pi/4 is dropped
  }
  asm volatile("fptan" : "=t"(pair.x), "=u"(pair.y) : "0"(theta));
  // st: x, y
  return pair;
}

// Sine of theta (numerator y) or cosine of theta (numerator x) from the pair:
// numerator / sqrt(x^2 + y^2). The octant table picks x for k mod 4 = 1 and 2
// and the sign from Q2, combined with the argument's sign in NegateFlag.
// h is never zero: one of the pair is non-zero.
[[gnu::always_inline]] inline long double SineFromPair(TangentPair pair, FirstScratch& s) {
  const std::uint16_t q = s.StatusScratch;
  if (q & kQ2) {
    s.NegateFlag = static_cast<std::uint16_t>(~s.NegateFlag);
    // Kept a branch: as a cmov the flip put the status word's load in front
    // of the flag's test below, which cost SIN and COS about 1.5 cycles.
    asm("" : "+r"(s.NegateFlag));
  }
  if (((q & kQ1) != 0) != ((q & kQ0) != 0)) asm volatile("fxch" : "+t"(pair.x), "+u"(pair.y));
  // st: top, numerator
  long double result;
  // clang-format off
  asm volatile(
      "fmul %%st(0), %%st\n\t"    // st: top^2, n
      "fld %%st(1)\n\t"           // st: n, top^2, n
      "fmul %%st(0), %%st\n\t"    // st: n^2, top^2, n
      "faddp %%st, %%st(1)\n\t"   // st: h^2, n
      "fsqrt\n\t"                 // st: h, n
      "fdivrp %%st, %%st(1)"      // st: n / h
      : "=t"(result)
      : "0"(pair.x), "u"(pair.y)
      : "st(1)");
  // clang-format on
  if (s.NegateFlag) asm volatile("fchs" : "+t"(result));
  return result;
}

// sin a on the 80287: three registers (a, pi/4 and a third in the squaring).
[[gnu::always_inline]] inline long double SinKernel(long double a, FirstScratch& s) {
  return SineFromPair(ReduceToPair(TakeSign(a, s), false, s), s);
}

// cos a = sin(|a| + pi/2): the sign of a plays no part.
[[gnu::always_inline]] inline long double CosKernel(long double a, FirstScratch& s) {
  asm volatile("fabs" : "+t"(a));
  s.NegateFlag = 0;
  return SineFromPair(ReduceToPair(a, true, s), s);
}

// tan a from the pair, period pi so Q2 is unused: y/x for k mod 4 = 0,
// x/y = 1/tan(pi/4 - r) for 1, -x/y = -1/tan r for 2, y/(-x) = -tan(pi/4 - r)
// for 3. The divisor is zero only at a pole, which no Double reaches. Two
// registers.
[[gnu::always_inline]] inline long double TanKernel(long double a, FirstScratch& s) {
  TangentPair pair = ReduceToPair(TakeSign(a, s), false, s);
  const std::uint16_t q = s.StatusScratch;
  if (q & kQ1) asm volatile("fchs" : "+t"(pair.x));
  if (((q & kQ1) != 0) != ((q & kQ0) != 0)) asm volatile("fxch" : "+t"(pair.x), "+u"(pair.y));
  long double result;
  asm volatile("fdivrp %%st, %%st(1)" : "=t"(result) : "0"(pair.x), "u"(pair.y) : "st(1)");
  if (s.NegateFlag) asm volatile("fchs" : "+t"(result));
  return result;
}

[[gnu::always_inline]] inline long double Load(const double& x) {
  long double v;
  asm volatile("fldl %1" : "=t"(v) : "m"(x));
  return v;
}

}  // namespace

// tan x. The 80387's FPTAN leaves tan x below a 1.0, which is popped. Two
// registers on both paths.
long double TAN(DoubleArg x) {
  if (Has387()) [[likely]] {
    long double r;
    asm volatile("fldl %1\n\tfptan\n\tfstp %%st(0)" : "=t"(r) : "m"(x) : "st(1)");
    return r;
  }
  FirstScratch scratch;
  return TanKernel(Load(x), scratch);
}

// sin x: FSIN on the 80387 (one register), SinKernel otherwise (three).
long double SIN(DoubleArg x) {
  if (Has387()) [[likely]] {
    long double r;
    asm volatile("fldl %1\n\tfsin" : "=t"(r) : "m"(x));
    return r;
  }
  FirstScratch scratch;
  return SinKernel(Load(x), scratch);
}

// cos x: FCOS on the 80387 (one register), CosKernel otherwise (three).
long double COS(DoubleArg x) {
  if (Has387()) [[likely]] {
    long double r;
    asm volatile("fldl %1\n\tfcos" : "=t"(r) : "m"(x));
    return r;
  }
  FirstScratch scratch;
  return CosKernel(Load(x), scratch);
}

// Both values, the cosine stored first: when sine and cosine name the same
// Double it ends holding the sine. FSINCOS leaves the cosine on top (two
// registers); the compatible path keeps a copy of x below CosKernel (four).
void SINCOS(DoubleArg x, double& sine, double& cosine) {
  if (Has387()) [[likely]] {
    // clang-format off
    asm volatile("fldl %2\n\tfsincos\n\tfstpl %1\n\tfstpl %0"
                 : "=m"(sine), "=m"(cosine)
                 : "m"(x)
                 : "st", "st(1)");
    // clang-format on
    return;
  }
  FirstScratch scratch;
  long double a = Load(x);
  long double copy = a;
  cosine = static_cast<double>(CosKernel(copy, scratch));
  sine = static_cast<double>(SinKernel(a, scratch));
}

}  // namespace kestral
