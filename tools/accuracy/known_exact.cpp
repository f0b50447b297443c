#include "accuracy/known_exact.h"

#include <mpfr.h>

#include <cmath>

namespace accuracy {

namespace {

// Beyond 2^31 in magnitude e^x, 2^x and 10^x leave MPFR's default exponent
// range (2^(2^30)): they overflow to infinity or underflow to +0 under
// rounding to nearest, as the oracle computes them.
constexpr double kMpfrRange = 0x1p31;
// Below 2^28 they stay inside it.
constexpr double kInsideMpfr = 0x1p28;

// |x| from which the exact value is beyond the extended range (above
// LDBL_MAX or below 2^-17519): for e^x, 2^x, 10^x and the hyperbolic
// functions' e^|x|/2.
double OutOfExtended(int row) {
  switch (row) {
    case 3: return 17600;   // 2^x
    case 5: return 5300;    // 10^x
    default: return 12200;  // e^x, cosh, sinh
  }
}

}  // namespace

bool KnownExact(const Row& row, double x, std::array<oracle::Exact, 2>& exact, KnownIf& condition) {
  const int n = row.number;
  if (!std::isfinite(x)) return false;
  const bool exponential = n == 3 || n == 4 || n == 5;
  const bool hyperbolic = n == 23 || n == 24;
  mpfr_ptr v = exact[0].get();
  condition = KnownIf::kAny;
  if (n == 25 && std::fabs(x) >= 256) {
    // 1 - tanh |x| = 2 e^(-2|x|) / (1 + e^(-2|x|)) < 2^-700: rounded to 256
    // bits, +-1.
    mpfr_set_si(v, x < 0 ? -1 : 1, MPFR_RNDN);
    return true;
  }
  if (!exponential && !hyperbolic) return false;
  const double ax = std::fabs(x);
  if (ax >= kMpfrRange) {
    if (n == 24) mpfr_set_inf(v, x < 0 ? -1 : 1);
    else if (x > 0 || n == 23) mpfr_set_inf(v, 1);
    else mpfr_set_zero(v, 1);
    return true;
  }
  if (n == 3 && x == std::trunc(x) && ax < kInsideMpfr) {
    // 2^x of an integer, exactly.
    mpfr_set_ui_2exp(v, 1, static_cast<long>(x), MPFR_RNDN);
    return true;
  }
  if (ax < OutOfExtended(n) || ax >= kInsideMpfr) return false;
  if (exponential && x < 0) {
    mpfr_set_ui_2exp(v, 1, -20000, MPFR_RNDN);
    condition = KnownIf::kZero;
  } else {
    mpfr_set_ui_2exp(v, 1, 20000, MPFR_RNDN);
    if (n == 24 && x < 0) mpfr_neg(v, v, MPFR_RNDN);
    condition = KnownIf::kNonFinite;
  }
  return true;
}

}  // namespace accuracy
