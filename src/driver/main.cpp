#include <cstdio>

#include "driver/args.h"
#include "driver/run.h"
#include "kestral/kestral.h"
#include "platform/runtime.h"
#include "timer/timer.h"

int main(int argc, char** argv) {
  const driver::CommandLine line = driver::ParseCommandLine(argc, argv);
  if (line.action != driver::CommandLine::Action::Run)
    return driver::ReportCommandLine(line, stdout, stderr);
  if (line.coprocessor >= 0) kestral::SetDetectionOverride(line.coprocessor);

  platform::InitRuntime();
  kestral::LibraryStartup();
  timer::TimerStartup();
  driver::Run();
  platform::Halt(0);
}
