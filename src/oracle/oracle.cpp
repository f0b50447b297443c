// The MPFR oracle.
#include "oracle/oracle.h"

#include <cmath>
#include <limits>

namespace oracle {

Exact::Exact() {
  mpfr_init2(v_, kPrecision);
  mpfr_set_zero(v_, 1);
}
Exact::Exact(long double v) {
  mpfr_init2(v_, kPrecision);
  mpfr_set_ld(v_, v, MPFR_RNDN);
}
Exact::~Exact() { mpfr_clear(v_); }
// mpfr_t refers to separately allocated digits, so a memberwise copy would leave two objects
// clearing the same storage. Each constructor therefore initialises its own v_, which the
// destructor relies on.
Exact::Exact(const Exact& other) {
  mpfr_init2(v_, kPrecision);
  mpfr_set(v_, other.v_, MPFR_RNDN);
}
// The target is already initialised, so its storage is reused. Both sides have 256 bits, so
// nothing is rounded, and self-assignment is harmless.
Exact& Exact::operator=(const Exact& other) {
  mpfr_set(v_, other.v_, MPFR_RNDN);
  return *this;
}
long double Exact::ToLongDouble() const { return mpfr_get_ld(v_, MPFR_RNDN); }
double Exact::ToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }

namespace {

// |got - want| / 2^(e - p) where 2^e <= |want| < 2^(e+1), e clamped below at
// the format's least normal exponent so that subnormal spacing counts.
double UlpError(mpfr_srcptr got, const Exact& want, int precision, int min_exp) {
  // NaN and infinity are settled first, because the exponent read further down has meaning only
  // for a finite, non-zero value.
  if (mpfr_nan_p(want.get())) return mpfr_nan_p(got) ? 0.0 : std::numeric_limits<double>::infinity();
  if (mpfr_inf_p(want.get())) {
    bool same = mpfr_inf_p(got) && (mpfr_sgn(got) < 0) == (mpfr_sgn(want.get()) < 0);
    return same ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (!mpfr_number_p(got)) return std::numeric_limits<double>::infinity();
  if (mpfr_zero_p(want.get())) return mpfr_zero_p(got) ? 0.0 : std::numeric_limits<double>::infinity();
  // For want = 1.0, MPFR holds 0.5 * 2^1, so e = 0. At precision 53 the difference is scaled by
  // 2^52, and got = 1 + 2^-52 scores 1.
  long e = mpfr_get_exp(want.get()) - 1;  // MPFR's exponent: 0.5 <= m < 1
  // With min_exp -1022 and precision 53, the scale stops growing at 2^1074, which counts steps of
  // 2^-1074, the spacing of subnormal doubles.
  if (e < min_exp) e = min_exp;
  mpfr_t diff;
  mpfr_init2(diff, kPrecision + 64);
  mpfr_sub(diff, got, want.get(), MPFR_RNDN);
  mpfr_abs(diff, diff, MPFR_RNDN);
  mpfr_mul_2si(diff, diff, precision - 1 - e, MPFR_RNDN);
  // Rounding up keeps the conversion to double from understating the error or turning a tiny
  // non-zero one into 0.
  double r = mpfr_get_d(diff, MPFR_RNDU);
  mpfr_clear(diff);
  return r;
}

using Fn1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Widening x to long double and then to 256 bits loses nothing, so the only rounding is that of
// f's result.
Exact Apply(Fn1 f, double x) {
  Exact in(x), out;
  f(out.get(), in.get(), MPFR_RNDN);
  return out;
}

}  // namespace

double UlpErrorDouble(const Exact& got, const Exact& want) { return UlpError(got.get(), want, 53, -1022); }
double UlpErrorExtended(const Exact& got, const Exact& want) { return UlpError(got.get(), want, 64, -16382); }
// A double or an extended is exact at 256 bits.
double UlpErrorDouble(double got, const Exact& want) { return UlpErrorDouble(Exact(got), want); }
double UlpErrorExtended(long double got, const Exact& want) { return UlpErrorExtended(Exact(got), want); }

Exact Ln(double x) { return Apply(mpfr_log, x); }
Exact Log10(double x) { return Apply(mpfr_log10, x); }
Exact Exp2(double x) { return Apply(mpfr_exp2, x); }
Exact Exp(double x) { return Apply(mpfr_exp, x); }
Exact Exp10(double x) { return Apply(mpfr_exp10, x); }
Exact Sin(double x) { return Apply(mpfr_sin, x); }
Exact Cos(double x) { return Apply(mpfr_cos, x); }
Exact Tan(double x) { return Apply(mpfr_tan, x); }
Exact Atan(double x) { return Apply(mpfr_atan, x); }
Exact Asin(double x) { return Apply(mpfr_asin, x); }
Exact Acos(double x) { return Apply(mpfr_acos, x); }
Exact Sinh(double x) { return Apply(mpfr_sinh, x); }
Exact Cosh(double x) { return Apply(mpfr_cosh, x); }
Exact Tanh(double x) { return Apply(mpfr_tanh, x); }
Exact Asinh(double x) { return Apply(mpfr_asinh, x); }
Exact Acosh(double x) { return Apply(mpfr_acosh, x); }
Exact Atanh(double x) { return Apply(mpfr_atanh, x); }

Exact Pow(double base, double exponent) {
  Exact b(base), p(exponent), out;
  mpfr_pow(out.get(), b.get(), p.get(), MPFR_RNDN);
  return out;
}

// mpfr_atan2 takes y first and returns an angle from -pi to pi; a negative one is moved up a full
// turn. For x = 0, y = -1, -pi/2 becomes 3*pi/2.
Exact Angle(double x, double y) {
  Exact xx(x), yy(y), out;
  mpfr_atan2(out.get(), yy.get(), xx.get(), MPFR_RNDN);
  if (mpfr_sgn(out.get()) < 0) {
    Exact two_pi;
    mpfr_const_pi(two_pi.get(), MPFR_RNDN);
    mpfr_mul_2ui(two_pi.get(), two_pi.get(), 1, MPFR_RNDN);
    mpfr_add(out.get(), out.get(), two_pi.get(), MPFR_RNDN);
  }
  return out;
}

Exact Hypot(double x, double y) {
  Exact xx(x), yy(y), out;
  mpfr_hypot(out.get(), xx.get(), yy.get(), MPFR_RNDN);
  return out;
}

// The quotient is truncated toward zero, so the result takes the sign of x: -7 and 3 give -1. A
// zero y gives NaN.
Exact Fmod(double x, double y) {
  Exact xx(x), yy(y), out;
  mpfr_fmod(out.get(), xx.get(), yy.get(), MPFR_RNDN);
  return out;
}

}  // namespace oracle
