// The library's instruction sequences written inline, for the speed
// suite's lower bound: what a call of each routine costs once the call, the
// argument passing through XMM registers and memory, and the path test are
// gone. Each function below is always inlined into the benchmark loop and
// runs the x87 instructions of one path of one routine, with constants and
// scratch words in static storage. The library keeps its scratch words in
// the call's stack frame instead: the same stores and loads of the
// control and status words, at another address.
//
// GAS spells the popping reverse forms the other way round from Intel:
// "fsubrp %st, %st(1)" leaves st(1) - st, "fdivrp %st, %st(1)" st(1) / st.
#pragma once

#include <bit>
#include <cstdint>

namespace inl {

// Forces inlining whatever the optimiser's own estimate, since a remaining call would defeat the
// measurement. The macro is undefined at the end of the header.
#define INL [[gnu::always_inline]] inline

// Constants and scratch words that the asm statements name as memory operands. The functions also
// pass results to each other here: Reduce leaves the octant in status, TakeSign the sign in
// negate. The calls must therefore keep their order, and two threads must not run these sequences
// at once.
struct Area {
  double one = 1.0, half = 0.5, quarter = 0.25, two = 2.0;
  double pi_over_2 = 1.5707963267948966, pi = 3.141592653589793;
  double two_pi = 6.283185307179586, three_pi_over_2 = 4.71238898038469;
  // x87 control words that differ in the rounding field, bits 10 and 11: down, up and toward zero.
  // They select extended precision and leave invalid operation, division by zero and overflow
  // unmasked.
  std::uint16_t round_down = 0x1772, round_up = 0x1B72, chop = 0x1F72;
  // zero_status is separate from status so that the zero test in Reduce does not overwrite the
  // octant bits. negate is 0 or 0xFFFF, so a bitwise NOT toggles it.
  std::uint16_t saved_cw = 0, status = 0, zero_status = 0, negate = 0;
};
inline Area area;

constexpr std::uint16_t kC0 = 0x0100, kC1 = 0x0200, kC2 = 0x0400, kC3 = 0x4000;
// After FTST these three bits classify the operand: none set means positive, C0 negative, C3 zero,
// and all three unordered (NaN).
constexpr std::uint16_t kClass = kC3 | kC2 | kC0;

// Reads the bit itself, so -0.0 counts as negative, unlike in a comparison with zero.
INL bool SignBit(double x) { return (std::bit_cast<std::uint64_t>(x) >> 63) != 0; }

INL long double Load(const double& x) {
  long double v;
  asm volatile("fldl %1" : "=t"(v) : "m"(x));
  return v;
}
INL long double Chs(long double v) {
  asm volatile("fchs" : "+t"(v));
  return v;
}
INL long double AddMem(long double v, const double& c) {
  asm volatile("faddl %1" : "+t"(v) : "m"(c));
  return v;
}
// FTST leaves v on the stack; it is an in-out operand only to pin it to st(0). The bits are stored
// in word as well as returned, and callers read them back from there.
INL std::uint16_t Test(long double& v, std::uint16_t& word) {
  asm volatile("ftst\n\tfnstsw %1" : "+t"(v), "=m"(word));
  return word;
}

// --- Exponentials and logarithms ------------------------------------------

INL long double Ln(const double& x) {
  // FYL2X computes st(1) * log2(st(0)) and pops, so the factor ln 2 goes on the stack before x.
  // For x = 8 that is 0.6931 * 3 = 2.0794.
  long double r;
  asm volatile("fldln2\n\tfldl %1\n\tfyl2x" : "=t"(r) : "m"(x) : "st(1)");
  return r;
}
INL long double Log(const double& x) {
  long double r;
  asm volatile("fldlg2\n\tfldl %1\n\tfyl2x" : "=t"(r) : "m"(x) : "st(1)");
  return r;
}

// 2^y: rint-split on the 80387, floor-split with the halved fraction squared
// on the 80287.
INL long double Pow2_387(long double y) {
  // For y = 2.75 FRNDINT gives 3 under round-to-nearest, the fraction is -0.25, and 2^-0.25 =
  // 0.8409 scaled by 2^3 is 6.727. The fraction then stays within 0.5 of zero, inside the range of
  // F2XM1. The last FSTP drops the integer part that FSCALE leaves behind.
  asm volatile(
      "fld %%st(0)\n\tfrndint\n\tfsubr %%st, %%st(1)\n\tfxch\n\t"
      "f2xm1\n\tfaddl %1\n\tfscale\n\tfstp %%st(1)"
      : "+t"(y)
      : "m"(area.one)
      : "st(1)");
  return y;
}
INL long double Pow2_287(long double y) {
  // For y = 2.75 the floor is 2 and the fraction 0.75; halved to 0.375 it fits the 80287's F2XM1
  // range of 0 to 0.5. 2^0.375 = 1.2968 squared is 1.6818, and times 2^2 that is 6.727. FNCLEX has
  // to precede FLDCW: a stale exception flag would become pending once its mask is lifted.
  asm volatile(
      "fld %%st(0)\n\tfnstcw %1\n\tfnclex\n\tfldcw %2\n\tfrndint\n\tfldcw %1\n\t"
      "fsubr %%st, %%st(1)\n\tfxch\n\tfmull %3\n\tf2xm1\n\tfaddl %4\n\t"
      "fmul %%st(0), %%st\n\tfscale\n\tfstp %%st(1)"
      : "+t"(y), "=m"(area.saved_cw)
      : "m"(area.round_down), "m"(area.half), "m"(area.one)
      : "st(1)");
  return y;
}
template <bool k387>
INL long double Pow2(long double y) {
  return k387 ? Pow2_387(y) : Pow2_287(y);
}

template <bool k387>
INL long double Two2TheX(const double& x) {
  return Pow2<k387>(Load(x));
}
template <bool k387>
INL long double Exp(const double& x) {
  long double y;
  asm volatile("fldl2e\n\tfmull %1" : "=t"(y) : "m"(x));
  return Pow2<k387>(y);
}
template <bool k387>
INL long double Ten2TheX(const double& x) {
  // 10^x = 2^(x * log2 10): x = 3 gives y = 9.966 and a result of 1000 up to rounding.
  long double y;
  asm volatile("fldl2t\n\tfmull %1" : "=t"(y) : "m"(x));
  return Pow2<k387>(y);
}
template <bool k387>
INL long double Expo(const double& base, const double& exponent) {
  // The exponent is loaded first and the base on top of it, the order FYL2X needs, and FTST
  // examines the base. A nonzero base gives 2^(e * log2 b).
  long double b, e;
  asm volatile("fldl %4\n\tfldl %3\n\tftst\n\tfnstsw %1"
               : "=t"(b), "=m"(area.status), "=u"(e)
               : "m"(base), "m"(exponent));
  if (!(area.status & kC3)) {
    long double y;
    asm volatile("fyl2x" : "=t"(y) : "0"(b), "u"(e) : "st(1)");
    return Pow2<k387>(y);
  }
  // With a zero base the logarithm has a pole, so the result is chosen directly: 1 for a zero
  // exponent, otherwise 0, for negative exponents too. The status word is stored before FCOMPP,
  // which empties the stack but also overwrites the condition bits.
  asm volatile("fxch\n\tftst\n\tfnstsw %0\n\tfcompp" : "=m"(area.status) : "t"(b), "u"(e) : "st", "st(1)");
  long double r;
  if (area.status & kC3) asm volatile("fld1" : "=t"(r));
  else asm volatile("fldz" : "=t"(r));
  return r;
}

// --- Trigonometric functions ----------------------------------------------

INL long double Tan387(const double& x) {
  long double r;
  // The 80387's FPTAN pushes 1.0 above the tangent; the FSTP removes it. Like FSIN and FCOS, it
  // does not reduce arguments of magnitude 2^63 or more, far beyond the suite's one million.
  asm volatile("fldl %1\n\tfptan\n\tfstp %%st(0)" : "=t"(r) : "m"(x) : "st(1)");
  return r;
}
INL long double Sin387(const double& x) {
  long double r;
  asm volatile("fldl %1\n\tfsin" : "=t"(r) : "m"(x));
  return r;
}
INL long double Cos387(const double& x) {
  long double r;
  asm volatile("fldl %1\n\tfcos" : "=t"(r) : "m"(x));
  return r;
}
INL void SinCos387(const double& x, double& s, double& c) {
  // FSINCOS leaves the cosine on top, so c is stored first.
  asm volatile("fldl %2\n\tfsincos\n\tfstpl %1\n\tfstpl %0" : "=m"(s), "=m"(c) : "m"(x) : "st", "st(1)");
}

// The compatible path's octant reduction by pi/4 = FLDPI * 0.25 with FPREM,
// and the FPTAN pair of theta in (0, pi/4]; see the library's kernels.
struct Pair {
  long double y, x;
};
// FPREM reports the low three quotient bits in C0, C3 and C1, in that order of weight. The octant
// is 4 * Q2 + 2 * Q1 + Q0.
constexpr std::uint16_t kQ2 = kC0, kQ1 = kC3, kQ0 = kC1;

// Must run before Reduce, because its test and the quotient share area.status.
INL long double TakeSign(long double a) {
  area.negate = 0;
  if (Test(a, area.status) & kC0) {
    area.negate = 0xFFFF;
    asm volatile("fabs" : "+t"(a));
  }
  return a;
}
INL Pair Reduce(long double a, bool cosine) {
  long double q;
  asm volatile("fldpi\n\tfmull %2\n\tfxch" : "=t"(a), "=u"(q) : "m"(area.quarter), "0"(a));
  // One FPREM may reduce only partly and then sets C2. The quotient bits are valid once C2 is
  // clear.
  do asm volatile("fprem\n\tfnstsw %2" : "+t"(a), "+u"(q), "=m"(area.status));
  while (area.status & kC2);
  // cos(a) = sin(a + pi/2), so two octants are added to the quotient: Q1 flips, and a carry goes
  // into Q2 when it falls to 0. Octant 3 (011) becomes 5 (101).
  if (cosine) {
    area.status ^= kQ1;
    if (!(area.status & kQ1)) area.status ^= kQ2;
  }
  const bool odd = area.status & kQ0;
  Pair p;
  // A zero remainder skips FPTAN, as theta must be above 0. The pair is 0/1 for an even octant and
  // 1/1, the tangent of pi/4, for an odd one.
  if ((Test(a, area.zero_status) & kClass) == kC3) {
    if (odd) asm volatile("fld1\n\tfld1" : "=t"(p.x), "=u"(p.y));
    else asm volatile("fldz\n\tfld1" : "=t"(p.x), "=u"(p.y));
    return p;
  }
  long double theta = a;
  // Odd octants are measured back from their upper end: theta = pi/4 - remainder.
  if (odd) asm volatile("fsubrp %%st, %%st(1)" : "=t"(theta) : "0"(a), "u"(q) : "st(1)");
  asm volatile("fptan" : "=t"(p.x), "=u"(p.y) : "0"(theta));
  return p;
}
INL long double SineOfPair(Pair p) {
  // Q2 marks the half turn where the sine is negative. Octants 1, 2, 5 and 6, where Q1 and Q0
  // differ, need the cosine of theta, hence the swap. For a = 2.0 the octant is 2 and the
  // remainder 0.4292, whose cosine 0.9093 is sin 2.
  const std::uint16_t q = area.status;
  if (q & kQ2) area.negate = static_cast<std::uint16_t>(~area.negate);
  if (((q & kQ1) != 0) != ((q & kQ0) != 0)) asm volatile("fxch" : "+t"(p.x), "+u"(p.y));
  long double r;
  // y / sqrt(x * x + y * y), which gives the sine from the pair whatever its scale.
  asm volatile(
      "fmul %%st(0), %%st\n\tfld %%st(1)\n\tfmul %%st(0), %%st\n\tfaddp %%st, %%st(1)\n\t"
      "fsqrt\n\tfdivrp %%st, %%st(1)"
      : "=t"(r)
      : "0"(p.x), "u"(p.y)
      : "st(1)");
  return area.negate ? Chs(r) : r;
}
INL long double SinKernel(long double a) { return SineOfPair(Reduce(TakeSign(a), false)); }
INL long double CosKernel(long double a) {
  asm volatile("fabs" : "+t"(a));
  // The cosine is even, so the sign of a is dropped; negate still needs clearing, as it holds the
  // value of an earlier call.
  area.negate = 0;
  return SineOfPair(Reduce(a, true));
}
INL long double Tan287(const double& x) {
  Pair p = Reduce(TakeSign(Load(x)), false);
  const std::uint16_t q = area.status;
  // The tangent repeats every four octants, so Q2 plays no part. Q1 marks octants 2 and 3, where
  // it is negative; the sign survives the swap because only the quotient counts.
  if (q & kQ1) asm volatile("fchs" : "+t"(p.x));
  if (((q & kQ1) != 0) != ((q & kQ0) != 0)) asm volatile("fxch" : "+t"(p.x), "+u"(p.y));
  long double r;
  asm volatile("fdivrp %%st, %%st(1)" : "=t"(r) : "0"(p.x), "u"(p.y) : "st(1)");
  return area.negate ? Chs(r) : r;
}
INL long double Sin287(const double& x) { return SinKernel(Load(x)); }
INL long double Cos287(const double& x) { return CosKernel(Load(x)); }
INL void SinCos287(const double& x, double& s, double& c) {
  long double a = Load(x);
  long double copy = a;
  // Each kernel overwrites status and negate, so the cosine is finished before the sine starts,
  // with a full reduction for each.
  c = static_cast<double>(CosKernel(copy));
  s = static_cast<double>(SinKernel(a));
}

// --- Inverse trigonometric functions ----------------------------------------

// atan(p/q) for p, q >= 0 from an FPATAN whose quotient is at most 1.
INL long double AtanRatio(long double p, long double q) {
  // C0 means q < p. The operands are then exchanged and the result is pi/2 - atan(q/p): for p = 3,
  // q = 1 that is 1.5708 - 0.3218 = 1.2490.
  asm volatile("fcom %%st(1)\n\tfnstsw %2" : "+t"(q), "+u"(p), "=m"(area.status));
  long double a;
  if (!(area.status & kC0)) asm volatile("fpatan" : "=t"(a) : "0"(q), "u"(p) : "st(1)");
  else asm volatile("fxch\n\tfpatan\n\tfsubrl %3" : "=t"(a) : "0"(q), "u"(p), "m"(area.pi_over_2) : "st(1)");
  return a;
}

INL long double ArcTan387(const double& x) {
  long double r;
  asm volatile("fldl %1\n\tfld1\n\tfpatan" : "=t"(r) : "m"(x) : "st(1)");
  return r;
}
INL long double ArcTan287(const double& x) {
  long double p, q;
  asm volatile("fldl %2\n\tfabs\n\tfld1" : "=t"(q), "=u"(p) : "m"(x));
  long double r = AtanRatio(p, q);
  // The sign comes from x in memory because FABS removed it from the stack; -0.0 therefore yields
  // -0.0.
  return SignBit(x) ? Chs(r) : r;
}

INL long double ArcTangent387(const double& x, const double& y) {
  long double vx, vy, a;
  asm volatile("fldl %2\n\tfldl %3" : "=t"(vx), "=u"(vy) : "m"(y), "m"(x));
  asm volatile("fpatan" : "=t"(a) : "0"(vx), "u"(vy) : "st(1)");
  // FPATAN covers all four quadrants with results from -pi to pi; negative angles are moved up by
  // 2 pi. Comparing the whole class leaves a NaN, which also sets C0, untouched.
  return (Test(a, area.status) & kClass) == kC0 ? AddMem(a, area.two_pi) : a;
}
INL long double ArcTangent287(const double& x, const double& y) {
  long double vx, vy;
  asm volatile("fldl %2\n\tfldl %3" : "=t"(vx), "=u"(vy) : "m"(y), "m"(x));
  // x = 0 is settled by the sign of y: pi/2, 0 at the origin, or 3 pi/2. A NaN in y sets C2 and
  // falls through to the general case.
  if ((Test(vx, area.status) & kClass) == kC3) {
    const std::uint16_t sy = Test(vy, area.status);
    if (!(sy & kC2)) {
      if ((sy & kClass) == 0) return Load(area.pi_over_2);
      if ((sy & kClass) == kC3) {
        long double z;
        asm volatile("fldz" : "=t"(z));
        return z;
      }
      return Load(area.three_pi_over_2);
    }
  }
  asm volatile("fabs\n\tfxch\n\tfabs\n\tfxch" : "+t"(vx), "+u"(vy));
  long double a = AtanRatio(vy, vx);
  // a is the angle of (|x|, |y|); the signs place it as a, 2 pi - a, pi - a or pi + a. For x = y =
  // -1, a = 0.7854 gives 3.9270.
  if (!SignBit(x)) return SignBit(y) ? AddMem(Chs(a), area.two_pi) : a;
  return SignBit(y) ? AddMem(a, area.pi) : AddMem(Chs(a), area.pi);
}

// Returns 1 - x * x in st(0) and keeps x below it, where the callers' FPATAN needs it.
INL long double OneMinusSquare(long double& x) {
  long double t;
  asm volatile("fld %%st(0)\n\tfmul %%st(0), %%st\n\tfsubrl %3" : "=t"(t), "=u"(x) : "0"(x), "m"(area.one));
  return t;
}
template <bool k387>
INL long double ArcSin(const double& x) {
  long double v = Load(x);
  if (!k387) asm volatile("fabs" : "+t"(v));
  long double t = OneMinusSquare(v);
  // At x = 1 or -1 the root is zero, so pi/2 is returned with the sign of x and no division takes
  // place.
  if ((Test(t, area.status) & kClass) == kC3) {
    long double r = Load(area.pi_over_2);
    return SignBit(x) ? Chs(r) : r;
  }
  long double s;
  asm volatile("fsqrt" : "=t"(s) : "0"(t));
  if (k387) {
    long double r;
    asm volatile("fpatan" : "=t"(r) : "0"(s), "u"(v) : "st(1)");
    return r;
  }
  long double a = AtanRatio(v, s);
  return SignBit(x) ? Chs(a) : a;
}
template <bool k387>
INL long double ArcCos(const double& x) {
  long double v = Load(x);
  // x = 0 would make the denominator of sqrt(1 - x * x) / x zero, so pi/2 is returned first.
  if ((Test(v, area.status) & kClass) == kC3) return Load(area.pi_over_2);
  long double t = OneMinusSquare(v);
  long double s;
  asm volatile("fsqrt" : "=t"(s) : "0"(t));
  if (k387) {
    long double r;
    // The exchange puts x on top as the denominator. FPATAN uses its sign, so a negative x gives
    // an angle above pi/2 without correction.
    asm volatile("fxch\n\tfpatan" : "=t"(r) : "0"(s), "u"(v) : "st(1)");
    return r;
  }
  long double q, p;
  asm volatile("fxch\n\tfabs" : "=t"(q), "=u"(p) : "0"(s), "1"(v));
  long double a = AtanRatio(p, q);
  if (!SignBit(x)) return a;
  // The ratio was formed with |x|, so a negative x needs pi - a: for -0.5, 3.1416 - 1.0472 =
  // 2.0944.
  asm volatile("fsubrl %1" : "+t"(a) : "m"(area.pi));
  return a;
}

// --- Rounding, decomposition, HYPOT and POLY ------------------------------

INL long double Ceil(const double& x) {
  long double r;
  // The caller's control word is saved, replaced for the one FRNDINT and restored, so later code
  // rounds as before. -2.5 gives -2 here and -3 in Floor.
  asm volatile("fldl %2\n\tfnstcw %1\n\tfnclex\n\tfldcw %3\n\tfrndint\n\tfldcw %1"
               : "=t"(r), "=m"(area.saved_cw)
               : "m"(x), "m"(area.round_up));
  return r;
}
INL long double Floor(const double& x) {
  long double r;
  asm volatile("fldl %2\n\tfnstcw %1\n\tfnclex\n\tfldcw %3\n\tfrndint\n\tfldcw %1"
               : "=t"(r), "=m"(area.saved_cw)
               : "m"(x), "m"(area.round_down));
  return r;
}
INL long double Fmod(const double& x, const double& y) {
  long double r;
  // y is loaded first so that x is the dividend in st(0). A single FPREM is complete only while
  // the exponents differ by less than 64. The result has the sign of x: -7 and 3 give -1.
  asm volatile("fldl %2\n\tfldl %1\n\tfprem\n\tfstp %%st(1)" : "=t"(r) : "m"(x), "m"(y) : "st(1)");
  return r;
}
INL long double Frexp(const double& x, std::int16_t& e) {
  long double v = Load(x);
  // Zero has no exponent to extract; the result is +0 with e = 0, for -0.0 as well.
  if (Test(v, area.status) & kC3) {
    e = 0;
    asm volatile("fstp %%st(0)\n\tfldz" : "+t"(v));
    return v;
  }
  // FXTRACT yields a significand in [1, 2); halving it and adding 1 to the exponent gives the
  // range [0.5, 1). 10 = 1.25 * 2^3 becomes 0.625 and e = 4.
  asm volatile("fxtract\n\tfxch\n\tfaddl %2\n\tfistps %1\n\tfmull %3"
               : "+t"(v), "=m"(e)
               : "m"(area.one), "m"(area.half)
               : "st(1)");
  return v;
}
INL long double Hypot(const double& x, const double& y) {
  long double r;
  // No scaling is needed: the squares of doubles stay within the exponent range of the 80-bit
  // format.
  asm volatile("fldl %2\n\tfmul %%st(0), %%st\n\tfldl %1\n\tfmul %%st(0), %%st\n\tfaddp\n\tfsqrt"
               : "=t"(r)
               : "m"(x), "m"(y)
               : "st(1)");
  return r;
}
INL long double Ldexp(const double& x, const std::int16_t& e) {
  long double r;
  asm volatile("filds %2\n\tfldl %1\n\tfscale\n\tfstp %%st(1)" : "=t"(r) : "m"(x), "m"(e) : "st(1)");
  return r;
}
INL long double Modf(const double& x, double& ip) {
  long double r;
  // The control word is restored before ip is stored, and FSTL keeps the integer part on the stack
  // for the subtraction. -2.75 gives ip = -2 and -0.75.
  asm volatile(
      "fnstcw %1\n\tfnclex\n\tfldcw %4\n\tfldl %3\n\tfld %%st(0)\n\tfrndint\n\tfldcw %1\n\t"
      "fstl %2\n\tfsubrp"
      : "=t"(r), "=m"(area.saved_cw), "=m"(ip)
      : "m"(x), "m"(area.chop)
      : "st(1)");
  return r;
}
// Horner's rule from c[n] down, x from memory (80387) or held in a register.
INL long double Poly387(const double& x, int n, const double* c) {
  long double s;
  const double* p = c + n;
  // Each pass does s = (s + c[k]) * x, and c[0] is added after the loop. With n = 2, x = 2 and c =
  // {1, 2, 3}, s is 6, 16 and finally 17. n = 0 skips to that addition; n must lie between 0 and
  // 6, the seven doubles declared as input.
  asm volatile(
      "fldz\n\t"
      "testl %[n], %[n]\n\t"
      "jz 2f\n"
      "1:\n\t"
      "faddl (%[p])\n\t"
      "sub $8, %[p]\n\t"
      "fmull %[x]\n\t"
      "decl %[n]\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "faddl (%[p])"
      : "=&t"(s), [p] "+r"(p), [n] "+r"(n)
      : [x] "m"(x), "m"(*(const double(*)[7])c));
  return s;
}
INL long double Poly287(const double& x, int n, const double* c) {
  long double s;
  const double* p = c + n;
  // x stays in st(1) during the loop and is dropped after it. The jump for n = 0 passes over both
  // the load and the drop, so the stack stays balanced.
  asm volatile(
      "fldz\n\t"
      "testl %[n], %[n]\n\t"
      "jz 2f\n\t"
      "fldl %[x]\n\t"
      "fxch\n"
      "1:\n\t"
      "faddl (%[p])\n\t"
      "sub $8, %[p]\n\t"
      "fmul %%st(1), %%st\n\t"
      "decl %[n]\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)\n"
      "2:\n\t"
      "faddl (%[p])"
      : "=&t"(s), [p] "+r"(p), [n] "+r"(n)
      : [x] "m"(x), "m"(*(const double(*)[7])c)
      : "st(1)");
  return s;
}

// --- Hyperbolic functions ---------------------------------------------------

INL long double ExpCompat(const double& x) {
  // The hyperbolic functions have a single path, so they use the floor-split kernel on either
  // coprocessor.
  long double y;
  asm volatile("fldl2e\n\tfmull %1" : "=t"(y) : "m"(x));
  return Pow2_287(y);
}
INL long double Sinh(const double& x) {
  long double u = ExpCompat(x);
  // One exponential serves both terms: (u - 1/u) / 2 with u = e^x. For u = 2 that is 0.75, and
  // Cosh, with the sum, gives 1.25.
  asm volatile("fld %%st(0)\n\tfld1\n\tfdivp %%st, %%st(1)\n\tfsubrp %%st, %%st(1)\n\tfmull %1"
               : "+t"(u)
               : "m"(area.half)
               : "st(1)", "st(2)");
  return u;
}
INL long double Cosh(const double& x) {
  long double u = ExpCompat(x);
  asm volatile("fld %%st(0)\n\tfld1\n\tfdivp %%st, %%st(1)\n\tfaddp %%st, %%st(1)\n\tfmull %1"
               : "+t"(u)
               : "m"(area.half)
               : "st(1)", "st(2)");
  return u;
}
INL long double Tanh(const double& x) {
  long double y;
  // With u = e^(2x) the result is (u - 1) / (u + 1), which needs one exponential; u = 4 gives 3/5.
  asm volatile("fldl2e\n\tfmull %1\n\tfmull %2" : "=t"(y) : "m"(area.two), "m"(x));
  long double u = Pow2_287(y);
  asm volatile("fld %%st(0)\n\tfaddl %1\n\tfld1\n\tfsubrp %%st, %%st(2)\n\tfdivrp %%st, %%st(1)"
               : "+t"(u)
               : "m"(area.one)
               : "st(1)", "st(2)");
  return u;
}
INL long double Asinh(const double& x) {
  long double r;
  // ln(x + sqrt(x * x + 1)), with ln 2 waiting at the bottom for FYL2X. x = 0.75 gives ln(0.75 +
  // 1.25) = ln 2.
  asm volatile(
      "fldln2\n\tfldl %1\n\tfld %%st(0)\n\tfmul %%st(0), %%st\n\tfaddl %2\n\tfsqrt\n\t"
      "faddp %%st, %%st(1)\n\tfyl2x"
      : "=t"(r)
      : "m"(x), "m"(area.one)
      : "st(1)", "st(2)");
  return r;
}
INL long double Acosh(const double& x) {
  long double r;
  // As in Asinh but with x * x - 1, so x must be at least 1 for a real root.
  asm volatile(
      "fldln2\n\tfldl %1\n\tfld %%st(0)\n\tfmul %%st(0), %%st\n\tfsubl %2\n\tfsqrt\n\t"
      "faddp %%st, %%st(1)\n\tfyl2x"
      : "=t"(r)
      : "m"(x), "m"(area.one)
      : "st(1)", "st(2)");
  return r;
}
INL long double Atanh(const double& x) {
  long double r;
  // Half of ln((1 + x) / (1 - x)). The denominator is formed as 2 - (1 + x), which saves loading x
  // again. x = 0.6 gives 1.6 / 0.4 = 4 and half of ln 4, 0.6931; x must lie strictly between -1
  // and 1.
  asm volatile(
      "fldln2\n\tfldl %1\n\tfaddl %2\n\tfld %%st(0)\n\tfsubrl %3\n\tfdivrp %%st, %%st(1)\n\t"
      "fyl2x\n\tfmull %4"
      : "=t"(r)
      : "m"(x), "m"(area.one), "m"(area.two), "m"(area.half)
      : "st(1)", "st(2)");
  return r;
}

#undef INL

}  // namespace inl
