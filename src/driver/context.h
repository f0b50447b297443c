// Where and how a run was measured, for its result file: the machine, the
// kernel, the build and the start time.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cpuinfo.h"
#include "probe/x87_verdict.h"

namespace driver {

struct RunContext {
  std::string startTime;  // UTC, ISO 8601 to the second
  platform::CpuInfo cpu;
  std::string kernel;     // uname release; empty if unknown
  std::string compiler;   // compiler id and version of this build
  probe::X87Verdict x87;  // kestral-probe's per-instruction part against the built-in recording
  // The build; empty where unknown, and then left out of the result file.
  std::string architecture;   // "x86-64" or "i386"
  std::string buildType;      // CMake's build type
  std::string compilerFlags;  // the C++ flags of that build type
  std::string source;         // git describe of the checkout at configure time, else the version
};

// What this build is: the architecture, build type, flags and source.
void SetBuildContext(RunContext& context);

// The context of a run starting now.
RunContext GatherContext();

// "2026-12-22T07:01:02Z".
std::string UtcTimestamp(std::time_t t);

}  // namespace driver
