// The reference functions. Each one is the plainest formula for its value,
// built from the runtime's elementary operations (platform/elementary.h),
// one out-of-line call per operation and none reused. Arithmetic is on long
// double, the coprocessor's extended format; a value assigned to a `double`
// is rounded to double there, which is what "held" means below. Every test
// goes through the fcom helpers so that a NaN compares the way the
// coprocessor compares it.
#include "reference/reference.h"

#include <cmath>
#include <cstdint>

#include "platform/elementary.h"
#include "reference/compare.h"
#include "reference/constants.h"

namespace reference {

using namespace constants;
using fcom::Eq;
using fcom::Ge;
using fcom::Gt;
using fcom::Lt;
using platform::ArcTan;
using platform::Cos;
using platform::Exp;
using platform::Ln;
using platform::Round;
using platform::Sin;
using platform::Sqrt;
using platform::Trunc;

using Extended = long double;

// --- Exponentials and logarithms -------------------------------------------

// log10 x = ln x / ln 10, with the divisor cut to ten decimals.
double SysLog(double x) { return Ln(x) / kLn10TenDigits; }

// b^p = exp(p ln b) for b > 0; any other base (NaN included) gives 0.
double SysPower(double b, double p) {
  if (Gt(b, kZero)) return Exp(Ln(b) * p);
  return kZero;
}

double SysTwo2TheX(double x) { return SysPower(kTwoArg, x); }
double SysTen2TheX(double x) { return SysPower(kTenArg, x); }

// --- Trigonometric functions ------------------------------------------------

double SysTan(double x) {
  const Extended s = Sin(x);
  const Extended c = Cos(x);
  return s / c;
}

void SysSinCos(double x, double& s, double& c) {
  s = Sin(x);
  c = Cos(x);
}

// The angle of (x, y) in [0, 2 pi) from the first-quadrant angle
// t = arctan |y / x|, placed by the signs of x and y. A zero y with a minus
// sign is not below 0, so (2, -0) is at 0, not at 2 pi.
double SysArcTangent(double x, double y) {
  if (Eq(x, kZero)) {
    if (Eq(y, kZero)) return kZero;
    if (Gt(y, kZero)) return kHalfPi;
    return kThreeHalvesPi;
  }
  const double t = ArcTan(std::fabs(static_cast<Extended>(y) / x));
  if (Gt(x, kZero)) {
    if (Lt(y, kZero)) return kTwoPi - t;
    return t;
  }
  if (Lt(y, kZero)) return kPi + t;
  return kPi - t;
}

// --- Inverse trigonometric functions ---------------------------------------

// arcsin x = arctan(x / sqrt(1 - x^2)), with the three points where the
// quotient is 0 or infinite taken first. A NaN compares equal to 0: result 0.
double SysArcSin(double x) {
  if (Eq(x, kZero)) return kZero;
  if (Eq(x, kOne)) return kHalfPi;
  if (Eq(x, kMinusOne)) return kMinusHalfPi;
  const Extended square = static_cast<Extended>(x) * x;
  const Extended root = Sqrt(kOne - square);
  return ArcTan(x / root);
}

// arccos x is the angle of the point (x / sqrt(1 - x^2), 1). Beyond |x| = 1
// the root is a NaN, the quotient compares equal to 0 in SysArcTangent, and
// the result is pi/2.
double SysArcCos(double x) {
  if (Eq(x, kZero)) return kHalfPi;
  if (Eq(x, kOne)) return kZero;
  if (Eq(x, kMinusOne)) return kPi;
  const Extended square = static_cast<Extended>(x) * x;
  const Extended root = Sqrt(kOne - square);
  const double ratio = x / root;
  return SysArcTangent(ratio, kOneArg);
}

// --- Rounding and decomposition --------------------------------------------

// The whole parts below travel as 32-bit integers: outside that range trunc
// and round give -2147483648 and the results are not the mathematical ones.

double SysCeil(double x) {
  const std::int32_t t = Trunc(x);
  if (Gt(x, kZero) && Lt(t, x)) {
    // A 32-bit addition: it wraps at 2^31 - 1 as the machine's add does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);
  }
  return t;
}

// For x < 0 round(x) is the floor unless it rounded up; round is called a
// second time for that test.
double SysFloor(double x) {
  if (Lt(x, kZero)) {
    const double t = Round(x);
    const Extended again = Round(x);
    if (Gt(again, x)) return static_cast<Extended>(t) - kOne;
    return t;
  }
  return Trunc(x);
}

// x - trunc(x / y) * y. With y = 0 the quotient converts to -2147483648,
// its product with y is a zero and the result is x.
double SysFmod(double x, double y) {
  const double q = Trunc(static_cast<Extended>(x) / y);
  const double r = x - static_cast<Extended>(q) * y;
  return r;
}

// e = trunc(log2 |x|) (+1 from |x| = 1 up), m = exp(ln |x| - e ln 2). Powers
// of two are not special: for |x| below 1 where the quotient comes out at -k
// or just below, m rounds to 1 and e is -k.
double SysFrexp(double x, std::int16_t& e) {
  if (Eq(x, kZero)) {
    e = 0;
    return kZero;
  }
  const Extended magnitude = std::fabs(static_cast<Extended>(x));
  e = static_cast<std::int16_t>(Trunc(Ln(magnitude) / kLn2Frexp));  // low 16 bits
  if (Ge(magnitude, kOne)) e = static_cast<std::int16_t>(e + 1);
  const Extended log_again = Ln(magnitude);
  double m = Exp(log_again - e * kLn2Frexp);
  if (Lt(x, kZero)) m = -m;
  return m;
}

double SysHypot(double x, double y) {
  const Extended xx = static_cast<Extended>(x) * x;
  const Extended yy = static_cast<Extended>(y) * y;
  return Sqrt(xx + yy);
}

// x * 2^e as exp(e ln 2) * x, with ln 2 taken from the runtime at every call.
double SysLdexp(double x, std::int16_t e) {
  const Extended ln2 = Ln(kTwo);
  const Extended scale = Exp(e * ln2);
  return scale * x;
}

double SysModf(double x, double& ip) {
  ip = Trunc(x);
  return x - static_cast<Extended>(ip);
}

// Horner's rule from c[n] down to c[0], the sum held after every step.
double SysPoly(double x, std::int16_t n, const double c[]) {
  double s = kZero;
  for (int i = n; i >= 0; --i) s = static_cast<Extended>(s) * x + c[i];
  return s;
}

// --- Hyperbolic functions ---------------------------------------------------

double SysSinh(double x) {
  const double t = Exp(x);
  return (t - kOne / static_cast<Extended>(t)) * kHalf;
}

double SysCosh(double x) {
  const double t = Exp(x);
  return (kOne / static_cast<Extended>(t) + t) * kHalf;
}

double SysTanh(double x) {
  const double t = Exp(kTwo * static_cast<Extended>(x));
  return (t - static_cast<Extended>(kOne)) / (t + static_cast<Extended>(kOne));
}

double SysAsinh(double x) {
  const Extended square = static_cast<Extended>(x) * x;
  return Ln(Sqrt(square + kOne) + x);
}

double SysAcosh(double x) {
  const Extended square = static_cast<Extended>(x) * x;
  return Ln(Sqrt(square - kOne) + x);
}

double SysAtanh(double x) {
  const Extended ratio = (kOne + static_cast<Extended>(x)) / (kOne - static_cast<Extended>(x));
  return Ln(ratio) * kHalf;
}

}  // namespace reference
