// The MPFR oracle: exact values and the ulp error against them, for the
// library's accuracy tests, kestral-accuracy and kestral-probe's scoring.
//
// Values are evaluated at 256 bits, far beyond the 64-bit significand of the
// results under test, and errors are measured in units in the last place of
// the exact value, either as a double (53 bits) or as an extended (64 bits),
// subnormal spacing included.
#pragma once

#include <mpfr.h>

#include <cstdint>

namespace oracle {

inline constexpr mpfr_prec_t kPrecision = 256;

// An exact (256-bit) value.
class Exact {
 public:
  Exact();
  explicit Exact(long double v);
  ~Exact();
  Exact(const Exact& other);
  Exact& operator=(const Exact& other);

  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }
  long double ToLongDouble() const;  // rounded to nearest
  double ToDouble() const;           // rounded to nearest

 private:
  mpfr_t v_;
};

// Error of `got` against `want`, in ulps of the double (or extended) nearest
// to `want`, subnormal spacing included. Both zero: 0. Exact zero and `got`
// non-zero, or any NaN or infinity that `want` is not: +infinity.
double UlpErrorDouble(double got, const Exact& want);
double UlpErrorExtended(long double got, const Exact& want);
// The same for a result already held exactly (set from its bits in integer
// arithmetic, say, where the x87 that would carry a long double may differ).
double UlpErrorDouble(const Exact& got, const Exact& want);
double UlpErrorExtended(const Exact& got, const Exact& want);

// The functions the library computes, exactly.
Exact Ln(double x);
Exact Log10(double x);
Exact Exp2(double x);
Exact Exp(double x);
Exact Exp10(double x);
Exact Pow(double base, double exponent);  // base > 0
Exact Sin(double x);
Exact Cos(double x);
Exact Tan(double x);
Exact Atan(double x);
Exact Angle(double x, double y);  // angle of (x, y) in [0, 2*pi)
Exact Asin(double x);
Exact Acos(double x);
Exact Sinh(double x);
Exact Cosh(double x);
Exact Tanh(double x);
Exact Asinh(double x);
Exact Acosh(double x);
Exact Atanh(double x);
Exact Hypot(double x, double y);
Exact Fmod(double x, double y);

}  // namespace oracle
