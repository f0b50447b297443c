#include "driver/context.h"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>

#include "driver/build_info.h"
#include "probe/probe.h"

#ifndef VELKORIN_COMPILER
#define VELKORIN_COMPILER "unknown"
#endif

namespace driver {

namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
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
    if (key == "model name" && !info.model) info.model = value;
    else if (key == "microcode" && !info.microcode) info.microcode = value;
  }
  return info;
}

std::string UtcTimestamp(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void SetBuildContext(RunContext& context) {
#if defined(__x86_64__)
  context.architecture = "x86-64";
#elif defined(__i386__)
  context.architecture = "i386";
#endif
  context.buildType = VELKORIN_BUILD_TYPE;
  context.compilerFlags = VELKORIN_CXX_FLAGS;
  context.source = VELKORIN_SOURCE;
}

RunContext GatherContext() {
  RunContext context;
  context.startTime = UtcTimestamp(std::time(nullptr));
  std::ifstream cpuinfo("/proc/cpuinfo");
  if (cpuinfo) {
    const std::string text((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
    context.cpu = ParseCpuInfo(text);
  }
  utsname names{};
  if (uname(&names) == 0) context.kernel = names.release;
  context.compiler = VELKORIN_COMPILER;
  // A few milliseconds, before the start-up and every timed interval.
  const probe::QuickVerdict x87 = probe::QuickCheck();
  context.x87 = {x87.verdict, x87.lines};
  SetBuildContext(context);
  return context;
}

}  // namespace driver
