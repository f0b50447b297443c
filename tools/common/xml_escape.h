// Text for XML character data and double-quoted attribute values: the
// characters with a meaning there replaced by their entities.
#pragma once

#include <string>
#include <string_view>

namespace tools {

inline std::string XmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tools
