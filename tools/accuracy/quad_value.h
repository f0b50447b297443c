// A value of each one-argument function in binary128 (GCC's libquadmath),
// between the long double functions and MPFR: its 113-bit significand
// leaves room for a bound far below an extended ulp, at about a third of
// the cost of MPFR at 96 bits.
#pragma once

#include "accuracy/rows.h"

namespace accuracy {

// Relative error allowed to a binary128 value: 2^12 of its ulps (the
// library documents a few), or 2^-96 where the argument is scaled first.
struct QuadValue {
  long double hi = 0, lo = 0;  // the binary128 value, split in two
  long double abs_err = 0;     // bound of |exact - (hi + lo)|
};

// Whether this build has binary128 functions at all.
bool HaveQuadValues();

// False where the row has none, or the value is not finite and non-zero.
bool QuadFunctionValue(const Row& row, int output, double x, QuadValue& v);

}  // namespace accuracy
