// The exact values of the transcendental instructions and FSQRT, for the
// error of a differing result, scored by the oracle's ulp error. Built with
// MPFR only. Values go between the bits and MPFR in integer arithmetic:
// under an emulator whose x87 keeps doubles, a value carried through the
// x87 would be rounded.
#include <cmath>

#include "probe/score.h"

#ifdef PROBE_MPFR
#include "oracle/oracle.h"
#endif

namespace probe {

#ifdef PROBE_MPFR

namespace {

// The extended value of `b`, exactly; false for a NaN.
bool Set(mpfr_ptr v, Bits80 b) {
  const int e = b.se & 0x7FFF;
  const int sign = (b.se & 0x8000) ? -1 : 1;
  if (e == 0x7FFF) {
    if ((b.m << 1) != 0) return false;
    mpfr_set_inf(v, sign);
    return true;
  }
  mpfr_set_uj(v, b.m, MPFR_RNDN);
  mpfr_mul_2si(v, v, (e == 0 ? 1 : e) - 16383 - 63, MPFR_RNDN);
  if (sign < 0) mpfr_neg(v, v, MPFR_RNDN);
  return true;
}

// The exact value of output `output` of `name` at (a, b); false where the
// instruction's result is exact already or there is none to compare with.
bool ExactValue(const std::string& name, int output, Bits80 a, Bits80 b, mpfr_ptr w) {
  oracle::Exact x;
  oracle::Exact y;
  if (!Set(x.get(), a) || !Set(y.get(), b)) return false;
  const bool reduced = mpfr_number_p(x.get()) && mpfr_cmpabs_ui(x.get(), 0) >= 0 &&
                       mpfr_get_exp(x.get()) <= 63;  // |x| < 2^63
  if ((name == "FSIN" || (name == "FSINCOS" && output == 1)) && reduced) return mpfr_sin(w, x.get(), MPFR_RNDN), true;
  if ((name == "FCOS" || (name == "FSINCOS" && output == 0)) && reduced) return mpfr_cos(w, x.get(), MPFR_RNDN), true;
  if (name == "FPTAN" && output == 1 && reduced) return mpfr_tan(w, x.get(), MPFR_RNDN), true;
  if (name == "FPTAN" && output == 0 && reduced) return mpfr_set_ui(w, 1, MPFR_RNDN), true;
  if (name == "FPATAN") return mpfr_atan2(w, x.get(), y.get(), MPFR_RNDN), true;
  if (name == "F2XM1") {
    mpfr_exp2(w, x.get(), MPFR_RNDN);
    mpfr_sub_ui(w, w, 1, MPFR_RNDN);
    return true;
  }
  if (name == "FYL2X") {
    mpfr_log2(y.get(), y.get(), MPFR_RNDN);
    mpfr_mul(w, x.get(), y.get(), MPFR_RNDN);
    return true;
  }
  if (name == "FSQRT") return mpfr_sqrt(w, x.get(), MPFR_RNDN), true;
  return false;
}

}  // namespace

bool ExactErrors(const InstructionTable& t, std::size_t operand, int output, Bits80 got, double& extUlps,
                 double& doubleUlps) {
  const auto& in = t.operands.at(operand);
  oracle::Exact want;
  oracle::Exact value;
  if (!ExactValue(t.name, output, in[0], in[1], want.get()) || mpfr_nan_p(want.get())) return false;
  if (!Set(value.get(), got)) {
    extUlps = doubleUlps = INFINITY;
    return true;
  }
  extUlps = oracle::UlpErrorExtended(value, want);
  // The double that a caller stores: the result rounded to nearest, to a
  // subnormal or an infinity where the double's range ends.
  doubleUlps = oracle::UlpErrorDouble(mpfr_get_d(value.get(), MPFR_RNDN), want);
  return true;
}

#else

bool ExactErrors(const InstructionTable&, std::size_t, int, Bits80, double&, double&) { return false; }

#endif

}  // namespace probe
