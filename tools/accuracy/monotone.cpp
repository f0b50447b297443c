#include "accuracy/monotone.h"

#include <cmath>

#include "accuracy/series.h"

namespace accuracy {

bool MonotoneBetween(const Row& row, double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b)) return false;
  switch (row.number) {
    case 1:   // LN
    case 2:   // LOG
    case 3:   // Two2TheX
    case 4:   // EXP
    case 5:   // Ten2TheX
    case 11:  // ARCTAN
    case 13:  // ARCSIN
    case 14:  // ARCCOS
    case 23:  // COSH, on each sign
    case 24:  // SINH
    case 25:  // TANH
    case 26:  // ACOSH
    case 27:  // ASINH
    case 28:  // ATANH
      return true;
    case 7:   // TAN
    case 8:   // SIN
    case 9:   // COS
    case 10:  // SINCOS
      return std::fabs(a) <= kSeriesLimit && std::fabs(b) <= kSeriesLimit;
    default: return false;
  }
}

}  // namespace accuracy
