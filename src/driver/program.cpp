#include "driver/program.h"

#include <cstdio>

#include "driver/args.h"
#include "driver/run.h"
#include "kestral/kestral.h"
#include "kestral/kestral_startup.h"
#include "platform/runtime.h"
#include "timer/timer.h"

namespace driver {

int ProgramMain(int argc, const char* const argv[]) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (line.action != CommandLine::Action::Run) return ReportCommandLine(line, stdout, stderr);
  if (line.coprocessor >= 0) kestral::SetDetectionOverride(line.coprocessor);

  platform::InitRuntime();
  kestral::LibraryStartup();
  timer::TimerStartup();
  Run();
  platform::Halt(0);
}

}  // namespace driver
