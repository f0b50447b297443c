/*
 * Fills a RunContext from the system clock, /proc/cpuinfo, uname, a quick x87 check and the
 * build's macros. If /proc/cpuinfo cannot be opened or uname fails, that field keeps its default
 * and the gathering goes on.
 */
#include "driver/context.h"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>

#include "driver/build_info.h"
#include "probe/x87_verdict.h"

#ifndef VELKORIN_COMPILER
#define VELKORIN_COMPILER "unknown"
#endif

namespace driver {

std::string UtcTimestamp(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  // A four-digit year makes 20 characters and the terminator, well within 32.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// On an architecture other than these two the field is left as it was, empty in a new context.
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
    context.cpu = platform::ParseCpuInfo(text);
  }
  utsname names{};
  if (uname(&names) == 0) context.kernel = names.release;
  context.compiler = VELKORIN_COMPILER;
  // A few milliseconds, before the start-up and every timed interval.
  context.x87 = probe::QuickCheck();
  SetBuildContext(context);
  return context;
}

}  // namespace driver
