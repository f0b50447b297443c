// Where a one-argument function is monotone: between two arguments of one
// sign, for the functions that are so on each sign (the logarithms, the
// exponentials, the inverse and hyperbolic functions), and for the sine,
// cosine and tangent below 2^-12, where their series holds.
#pragma once

#include "accuracy/rows.h"

namespace accuracy {

bool MonotoneBetween(const Row& row, double a, double b);

}  // namespace accuracy
