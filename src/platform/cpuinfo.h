// The first processor's fields of /proc/cpuinfo, for the records that say
// which processor a run or a recording came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct CpuInfo {
  std::optional<std::string> model;      // "model name" of the first processor
  std::optional<std::string> microcode;  // its "microcode", as written there
};

// The first processor's fields of /proc/cpuinfo text ("key<tabs>: value"
// lines, a blank line between processors).
CpuInfo ParseCpuInfo(std::string_view text);

}  // namespace platform
