#include "accuracy/horner_bound.h"

#include <mpfr.h>

#include <cmath>
#include <limits>

namespace accuracy {

long double HornerGamma(int k, int precision) {
  const long double ku = std::ldexp(static_cast<long double>(k), -precision);
  return ku / (1 - ku);
}

double HornerRatio(long double got, const Args& a, int precision, const oracle::Exact& exact) {
  if (!std::isfinite(got) || !mpfr_number_p(exact.get())) return std::numeric_limits<double>::infinity();
  // sum |c_i| |x|^i: every product of up to seven doubles is exact at 512
  // bits, and so is the sum, up to the last rounding (upward).
  mpfr_t sum, term, diff;
  mpfr_inits2(512, sum, term, diff, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_zero(sum, 1);
  for (int i = kPolyDegree; i >= 0; --i) {
    mpfr_mul_d(sum, sum, std::fabs(a.x), MPFR_RNDU);
    mpfr_add_d(sum, sum, std::fabs(a.c[i]), MPFR_RNDU);
  }
  // gamma_2n, rounded up: k u / (1 - k u) with k u exact.
  mpfr_set_ui_2exp(term, 2 * kPolyDegree, -precision, MPFR_RNDU);
  mpfr_ui_sub(diff, 1, term, MPFR_RNDD);
  mpfr_div(term, term, diff, MPFR_RNDU);
  mpfr_mul(sum, sum, term, MPFR_RNDU);
  mpfr_set_ld(diff, got, MPFR_RNDN);
  mpfr_sub(diff, diff, exact.get(), MPFR_RNDU);
  mpfr_abs(diff, diff, MPFR_RNDU);
  double r = 0;
  if (mpfr_zero_p(diff)) r = 0;
  else if (mpfr_zero_p(sum)) r = std::numeric_limits<double>::infinity();
  else {
    mpfr_div(diff, diff, sum, MPFR_RNDU);
    r = mpfr_get_d(diff, MPFR_RNDU);
  }
  mpfr_clears(sum, term, diff, static_cast<mpfr_ptr>(nullptr));
  return r;
}

}  // namespace accuracy
