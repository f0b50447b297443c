// Inverse trigonometric functions: ARCTAN, ArcTangent, ARCSIN and ARCCOS.
//
// All four rest on one FPATAN, the arctangent of ST(1)/ST(0). The 80387's
// FPATAN takes operands of any sign and magnitude and returns the angle in
// its quadrant; the 80287's accepts only 0 <= ST(1) <= ST(0), so the
// compatible path feeds it magnitudes in that order (AtanRatio) and rebuilds
// the quadrant from the arguments' sign bits and stored multiples of pi.
// Sign bits are read from the Double as passed, so -0 counts as negative.
//
// Values pass between the asm statements as long doubles the compiler keeps
// in ST(0) and ST(1); every statement is volatile so the sequence stays as
// written. Two registers on both paths, the result included.
#include <bit>
#include <cstdint>

#include "kestral/areas.h"

namespace kestral {
namespace {

bool SignBit(DoubleArg x) { return (std::bit_cast<std::uint64_t>(x) >> 63) != 0; }

// Status word of FTST on the value on top, into the call's StatusScratch.
[[gnu::always_inline]] inline std::uint16_t TestTop(long double& v, FirstScratch& s) {
  asm volatile("ftst\n\tfnstsw %1" : "+t"(v), "=m"(s.StatusScratch));
  return s.StatusScratch;
}

// FTST classes: zero is C3 alone; below zero is C0 alone; unordered sets
// C3, C2 and C0 together.
constexpr std::uint16_t kClass = kC3 | kC2 | kC0;
bool IsZero(std::uint16_t sw) { return (sw & kClass) == kC3; }
bool IsBelow(std::uint16_t sw) { return (sw & kClass) == kC0; }
bool IsAbove(std::uint16_t sw) { return (sw & kClass) == 0; }

// arctan(p/q) for p, q >= 0, q on top: FPATAN of p/q when q >= p (0 to
// pi/4, equal operands included), else pi/2 - arctan(q/p) (pi/4 to pi/2)
// with the stored Double pi/2. Either way FPATAN sees a ratio <= 1.
[[gnu::always_inline]] inline long double AtanRatio(long double p, long double q, FirstScratch& s) {
  asm volatile("fcom %%st(1)\n\tfnstsw %2" : "+t"(q), "+u"(p), "=m"(s.StatusScratch));
  long double a;
  if (!(s.StatusScratch & kC0)) {
    asm volatile("fpatan" : "=t"(a) : "0"(q), "u"(p) : "st(1)");
  } else {
    asm volatile("fxch\n\tfpatan\n\tfsubrl %3" : "=t"(a) : "0"(q), "u"(p), "m"(Area1.PiOver2) : "st(1)");
  }
  return a;
}

[[gnu::always_inline]] inline long double Load(const double& x) {
  long double v;
  asm volatile("fldl %1" : "=t"(v) : "m"(x));
  return v;
}

[[gnu::always_inline]] inline long double Negate(long double v) {
  asm volatile("fchs" : "+t"(v));
  return v;
}

[[gnu::always_inline]] inline long double Abs(long double v) {
  asm volatile("fabs" : "+t"(v));
  return v;
}

[[gnu::always_inline]] inline long double LoadStored(const double& c) { return Load(c); }

// v + c or c - v for a stored Double c.
[[gnu::always_inline]] inline long double AddStored(long double v, const double& c) {
  asm volatile("faddl %1" : "+t"(v) : "m"(c));
  return v;
}
[[gnu::always_inline]] inline long double SubtractFromStored(long double v, const double& c) {
  asm volatile("fsubrl %1" : "+t"(v) : "m"(c));
  return v;
}

// 1 - x*x with the stored 1.0, x kept below: st: t, x.
[[gnu::always_inline]] inline long double OneMinusSquare(long double& x) {
  long double t;
  asm volatile("fld %%st(0)\n\tfmul %%st(0), %%st\n\tfsubrl %3" : "=t"(t), "=u"(x) : "0"(x), "m"(Area1.One));
  return t;
}

}  // namespace

// arctan x = FPATAN(x / 1). The compatible path takes AtanRatio(|x|, 1), so
// |x| > 1 gives pi/2 - arctan(1/|x|), and restores the sign of x.
long double ARCTAN(DoubleArg x) {
  long double r;
  if (Has387()) [[likely]] {
    asm volatile("fldl %1\n\tfld1\n\tfpatan" : "=t"(r) : "m"(x) : "st(1)");
    return r;
  }
  FirstScratch scratch;
  long double p, q;
  asm volatile("fldl %2\n\tfabs\n\tfld1" : "=t"(q), "=u"(p) : "m"(x));
  r = AtanRatio(p, q, scratch);
  return SignBit(x) ? Negate(r) : r;
}

// Angle of (x, y) in [0, 2*pi]: the 80387's FPATAN gives (-pi, pi], and a
// negative angle has the stored 2*pi added (-0 is not below zero and stays).
// The compatible path answers x = 0 with stored constants (0, pi/2, 3*pi/2),
// then takes a = AtanRatio(|y|, |x|) in [0, pi/2] and places it by the sign
// bits: a, 2*pi - a, pi - a or pi + a. Either path can give 2*pi itself when
// a is too small to change it.
long double ArcTangent(DoubleArg x, DoubleArg y) {
  FirstScratch scratch;
  long double vx, vy;
  asm volatile("fldl %2\n\tfldl %3" : "=t"(vx), "=u"(vy) : "m"(y), "m"(x));
  // st: x, y
  if (Has387()) [[likely]] {
    long double a;
    asm volatile("fpatan" : "=t"(a) : "0"(vx), "u"(vy) : "st(1)");
    return IsBelow(TestTop(a, scratch)) ? AddStored(a, Area1.TwoPi) : a;
  }
  if (IsZero(TestTop(vx, scratch))) {
    const std::uint16_t sy = TestTop(vy, scratch);
    if (!(sy & kC2)) {  // y is a number: x and y are dropped
      if (IsAbove(sy)) return LoadStored(Area1.PiOver2);
      if (IsZero(sy)) {
        long double z;
        asm volatile("fldz" : "=t"(z));
        return z;
      }
      return LoadStored(Area1.ThreePiOver2);
    }
  }
  // A NaN y with x = 0 goes on through FPATAN, which passes it on.
  long double a;
  asm volatile("fabs\n\tfxch\n\tfabs\n\tfxch" : "+t"(vx), "+u"(vy));
  a = AtanRatio(vy, vx, scratch);
  if (!SignBit(x)) return SignBit(y) ? AddStored(Negate(a), Area1.TwoPi) : a;
  return SignBit(y) ? AddStored(a, Area1.Pi) : AddStored(Negate(a), Area1.Pi);
}

// arcsin x = arctan(x / sqrt(1 - x^2)); at |x| = 1 the root is zero and the
// stored pi/2 with the sign of x is returned instead. The compatible path
// works on |x| with AtanRatio(|x|, sqrt(1 - x^2)), which changes branch near
// |x| = sqrt(1/2). |x| > 1 makes the root invalid: a NaN results.
long double ARCSIN(DoubleArg x) {
  // One read of the path for both of its uses: the FTST and FNSTSW between
  // them are asm statements the compiler cannot see through, so a second
  // Has387() would load CoprocessorType again.
  const bool k387 = Has387();
  FirstScratch scratch;
  long double v = Load(x);
  if (!k387) v = Abs(v);
  long double t = OneMinusSquare(v);
  // st: t, x
  if (IsZero(TestTop(t, scratch))) {  // t and x are dropped
    long double r = LoadStored(Area1.PiOver2);
    return SignBit(x) ? Negate(r) : r;
  }
  long double s;
  asm volatile("fsqrt" : "=t"(s) : "0"(t));
  // st: s, x
  if (k387) [[likely]] {
    long double r;
    asm volatile("fpatan" : "=t"(r) : "0"(s), "u"(v) : "st(1)");
    return r;
  }
  long double a = AtanRatio(v, s, scratch);
  return SignBit(x) ? Negate(a) : a;
}

// arccos x: the stored pi/2 at x = 0, otherwise the angle of the point
// (x, sqrt(1 - x^2)). On the 80387 FPATAN places it in [0, pi] itself; the
// compatible path takes a = AtanRatio(sqrt(1 - x^2), |x|) and gives pi - a for
// a negative x. x = -1 gives the stored pi minus 0.
long double ARCCOS(DoubleArg x) {
  FirstScratch scratch;
  long double v = Load(x);
  if (IsZero(TestTop(v, scratch))) return LoadStored(Area1.PiOver2);  // x is dropped
  long double t = OneMinusSquare(v);
  long double s;
  asm volatile("fsqrt" : "=t"(s) : "0"(t));
  // st: s, x
  if (Has387()) [[likely]] {
    long double r;
    asm volatile("fxch\n\tfpatan" : "=t"(r) : "0"(s), "u"(v) : "st(1)");
    return r;
  }
  long double q, p;
  asm volatile("fxch\n\tfabs" : "=t"(q), "=u"(p) : "0"(s), "1"(v));
  // st: |x|, s
  long double a = AtanRatio(p, q, scratch);
  return SignBit(x) ? SubtractFromStored(a, Area1.Pi) : a;
}

}  // namespace kestral
