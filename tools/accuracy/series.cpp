#include "accuracy/series.h"

#include <cmath>

namespace accuracy {

namespace {

// pi/2 as two long doubles; their sum is within 2^-128 of it.
constexpr long double kHalfPiHi = 0xc.90fdaa22168c235p-3L;
constexpr long double kHalfPiLo = -0xe.ce675d1fc8f8cbbp-69L;
constexpr long double kLn2 = 0xb.17217f7d1cf79acp-4L;
constexpr long double kLn10 = 0x9.35d8dddaaa8ac17p-2L;

// e^t - 1 for |t| <= 2^-10, and the truncation's bound.
long double ExpCorrection(long double t, long double& trunc) {
  const long double t2 = t * t;
  trunc = t2 * t2 * fabsl(t) * 0x1p-6L;
  return t + t2 * (0.5L + t * (1.0L / 6 + t / 24));
}

}  // namespace

bool SmallArgumentValue(const Row& row, int output, double x, SeriesValue& v) {
  if (!(std::fabs(x) <= kSeriesLimit)) return false;
  const long double lx = x, x2 = lx * lx, ax = fabsl(lx);
  const long double x8 = x2 * x2 * x2 * x2;
  // The arithmetic of a correction costs a few roundings of 2^-64 each.
  constexpr long double kArith = 0x1p-58L;
  long double trunc = 0;
  v.hi = lx;
  switch (row.number) {
    case 3:
    case 4:
    case 5: {
      // e^t with t = x, x ln 2 or x ln 10; the constant's rounding and the
      // product's move t by 2^-62 relative.
      const long double t = row.number == 4 ? lx : lx * (row.number == 3 ? kLn2 : kLn10);
      v.hi = 1;
      v.lo = ExpCorrection(t, trunc);
      trunc += fabsl(t) * 0x1p-61L;
      break;
    }
    case 7: v.lo = lx * x2 * (1.0L / 3 + x2 * (2.0L / 15 + x2 * 17.0L / 315)), trunc = ax * x8 * 0x1p-5L; break;
    case 8: v.lo = lx * x2 * (-1.0L / 6 + x2 * (1.0L / 120 - x2 / 5040)), trunc = ax * x8 * 0x1p-18L; break;
    case 9: v.hi = 1, v.lo = x2 * (-0.5L + x2 * (1.0L / 24 - x2 / 720)), trunc = x8 * 0x1p-15L; break;
    case 10:
      if (output == 0) v.lo = lx * x2 * (-1.0L / 6 + x2 * (1.0L / 120 - x2 / 5040)), trunc = ax * x8 * 0x1p-18L;
      else v.hi = 1, v.lo = x2 * (-0.5L + x2 * (1.0L / 24 - x2 / 720)), trunc = x8 * 0x1p-15L;
      break;
    case 11: v.lo = lx * x2 * (-1.0L / 3 + x2 * (1.0L / 5 - x2 / 7)), trunc = ax * x8 * 0x1p-3L; break;
    case 13: v.lo = lx * x2 * (1.0L / 6 + x2 * (3.0L / 40 + x2 * 5.0L / 112)), trunc = ax * x8 * 0x1p-5L; break;
    case 14: {
      // pi/2 - asin x: the leading term is pi/2, the correction holds -x.
      const long double s = lx * x2 * (1.0L / 6 + x2 * (3.0L / 40 + x2 * 5.0L / 112));
      v.hi = kHalfPiHi;
      v.lo = (kHalfPiLo - lx) - s;
      trunc = ax * x8 * 0x1p-5L + ax * 0x1p-62L + 0x1p-127L;
      break;
    }
    case 23: v.hi = 1, v.lo = x2 * (0.5L + x2 * (1.0L / 24 + x2 / 720)), trunc = x8 * 0x1p-15L; break;
    case 24: v.lo = lx * x2 * (1.0L / 6 + x2 * (1.0L / 120 + x2 / 5040)), trunc = ax * x8 * 0x1p-18L; break;
    case 25: v.lo = lx * x2 * (-1.0L / 3 + x2 * (2.0L / 15 - x2 * 17.0L / 315)), trunc = ax * x8 * 0x1p-5L; break;
    case 27: v.lo = lx * x2 * (-1.0L / 6 + x2 * (3.0L / 40 - x2 * 5.0L / 112)), trunc = ax * x8 * 0x1p-5L; break;
    case 28: v.lo = lx * x2 * (1.0L / 3 + x2 * (1.0L / 5 + x2 / 7)), trunc = ax * x8 * 0x1p-3L; break;
    default: return false;
  }
  v.abs_err = fabsl(v.lo) * kArith + trunc;
  return true;
}

}  // namespace accuracy
