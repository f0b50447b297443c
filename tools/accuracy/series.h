// Small-argument values of the one-argument functions: below 2^-12 in
// magnitude each is a leading term (x, 1 or pi/2) plus a correction from
// its Taylor series, kept as two long doubles, with a bound on their error
// that covers the truncation and the arithmetic.
#pragma once

#include "accuracy/rows.h"

namespace accuracy {

inline constexpr double kSeriesLimit = 0x1p-12;

struct SeriesValue {
  long double hi = 0, lo = 0;  // the value is hi + lo, unrounded
  long double abs_err = 0;     // |exact - (hi + lo)| is at most this
};

// False where |x| > kSeriesLimit or the row has no series here.
bool SmallArgumentValue(const Row& row, int output, double x, SeriesValue& v);

}  // namespace accuracy
