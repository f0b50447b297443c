// Higham's forward error bound for Horner's rule: evaluated with unit
// roundoff u, a polynomial of degree n is off by at most
// gamma_2n * sum |c_i| |x|^i, gamma_k = k u / (1 - k u). Near a root the
// relative error has no bound; this one holds there too, so a polynomial's
// figure is its error as a fraction of it (at most 1 when the evaluation
// is Horner's rule in that precision).
#pragma once

#include "accuracy/rows.h"
#include "oracle/oracle.h"

namespace accuracy {

// gamma_k for a significand of `precision` bits (u = 2^-precision).
long double HornerGamma(int k, int precision);

// |got - exact| / (gamma_2n * sum |c_i| |x|^i) for the row's degree, with
// u = 2^-precision, rounded up; 0 when both are 0, infinite when only the
// error is, or when `got` is not finite.
double HornerRatio(long double got, const Args& a, int precision, const oracle::Exact& exact);

}  // namespace accuracy
