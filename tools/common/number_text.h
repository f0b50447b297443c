// A double as text, for the tools' CSV and Markdown tables and their partial
// files: the decimal form that reads back to the same double, and the exact
// hexadecimal form.
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// Seventeen significant digits: enough for any double to read back exactly.
inline std::string RoundTripDecimal(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

inline std::string HexFloat(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace tools
