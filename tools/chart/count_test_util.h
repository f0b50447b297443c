// What the chart's tests count in an SVG.
#pragma once

#include <string>

namespace chart_test {

// The occurrences of `what` in `s`, overlapping ones included.
inline int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

}  // namespace chart_test
