// Arguments whose exact value, as the oracle gives it at 256 bits and in
// MPFR's exponent range, follows from the argument alone, or whose figures
// follow from the results alone: far out, where the exponentials and the
// hyperbolic functions overflow MPFR's range, vanish or round to +-1.
#pragma once

#include <array>

#include "accuracy/rows.h"
#include "oracle/oracle.h"

namespace accuracy {

// What the results must be for the value to stand for the exact one.
enum class KnownIf {
  kAny,        // the value is the oracle's own
  kNonFinite,  // every result non-finite: the exact value is finite and
               // beyond the extended range, so every figure is infinite
  kZero,       // every result zero: the exact value is positive and below
               // 2^-17519, so every figure is the least subnormal
};

// Sets `exact` (both outputs) and the condition; false where nothing is
// known without the oracle.
bool KnownExact(const Row& row, double x, std::array<oracle::Exact, 2>& exact, KnownIf& condition);

}  // namespace accuracy
