// The specified points: the arguments at which the library's description
// names the result (stored constants, signed zeros, exact values, the
// coprocessor's responses outside a function's domain), each run on both
// paths and scored against MPFR.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace accuracy {

struct PointResult {
  std::string call;       // "ARCSIN(-1)"
  std::string specified;  // what the description says it gives
  std::string value[2];   // 80387, 80287: the result as stored
  double ulp[2] = {0, 0}, ulp_ext[2] = {0, 0};
  bool has_extended = true;
};

std::vector<PointResult> EvaluatePoints();
void WritePoints(std::FILE* out, const std::vector<PointResult>& points);

}  // namespace accuracy
