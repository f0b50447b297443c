/*
 * Evaluates a row's function in binary128 and hands it back as two long doubles with an error
 * bound. Without KESTRAL_ACCURACY_QUAD the same two functions exist but report that no value is
 * available.
 */
#include "accuracy/quad_value.h"

#include <cmath>

#if defined(KESTRAL_ACCURACY_QUAD)
#include <quadmath.h>
#endif

namespace accuracy {

#if defined(KESTRAL_ACCURACY_QUAD)

bool HaveQuadValues() { return true; }

bool QuadFunctionValue(const Row& row, int output, double x, QuadValue& v) {
  const __float128 q = x;
  __float128 r = 0;
  long double rel = 0x1p-100L;
  switch (row.number) {
    case 1: r = logq(q); break;
    case 2: r = log10q(q); break;
    case 3: r = exp2q(q); break;
    case 4: r = expq(q); break;
    case 5: {
      // 10^x as e^(x ln 10): the roundings of ln 10 and of the product,
      // 2^-112 of up to 11400, move the result by 2^-98 relative.
      static const __float128 ln10 = logq(static_cast<__float128>(10));
      r = expq(q * ln10);
      rel = 0x1p-96L;
      break;
    }
    case 7: r = tanq(q); break;
    case 8: r = sinq(q); break;
    case 9: r = cosq(q); break;
    // Output 0 is the sine; any other output is the cosine.
    case 10: r = output == 0 ? sinq(q) : cosq(q); break;
    case 11: r = atanq(q); break;
    case 13: r = asinq(q); break;
    case 14: r = acosq(q); break;
    case 23: r = coshq(q); break;
    case 24: r = sinhq(q); break;
    case 25: r = tanhq(q); break;
    case 26: r = acoshq(q); break;
    case 27: r = asinhq(q); break;
    case 28: r = atanhq(q); break;
    default: return false;
  }
  // Zero is refused because the bound is relative: it would come out as 0 and claim an exact
  // result.
  if (!finiteq(r) || r == 0) return false;
  v.hi = static_cast<long double>(r);
  // Subtracting in binary128 keeps what rounding to hi dropped: with a 64-bit long double
  // significand, at most 49 of the 113 bits, which fit in lo.
  v.lo = static_cast<long double>(r - static_cast<__float128>(v.hi));
  v.abs_err = fabsl(v.hi) * rel;
  return std::isfinite(v.hi);
}

#else

bool HaveQuadValues() { return false; }
bool QuadFunctionValue(const Row&, int, double, QuadValue&) { return false; }

#endif

}  // namespace accuracy
