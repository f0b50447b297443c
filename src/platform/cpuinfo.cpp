/*
 * Takes the text apart line by line and copies the two wanted values out, so the result does not
 * depend on the caller's buffer.
 */
#include "platform/cpuinfo.h"

namespace platform {

namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  // Nothing but blanks: substr from npos would throw.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CpuInfo ParseCpuInfo(std::string_view text) {
  CpuInfo info;
  bool inProcessor = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // On a last line without a newline, `end + 1` would wrap to 0 and the same text would come
    // round for ever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (Trim(line).empty()) {
      if (inProcessor) break;  // the end of the first processor
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    inProcessor = true;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    // The first occurrence wins, even when its value is empty.
    if (key == "model name" && !info.model) info.model = value;
    else if (key == "microcode" && !info.microcode) info.microcode = value;
  }
  return info;
}

}  // namespace platform
