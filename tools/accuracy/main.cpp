// kestral-accuracy: largest and mean errors in ulps of the library, the
// reference functions and the runtime's functions against MPFR.
#include <cstdio>

#include "accuracy/cli.h"
#include "accuracy/map_run.h"
#include "accuracy/points_run.h"
#include "accuracy/status.h"
#include "accuracy/stop.h"
#include "accuracy/table_run.h"
#include "accuracy/twoarg_run.h"
#include "accuracy/usage.h"

#ifndef ACCURACY_VERSION
// Used when the build does not define the macro; a definition must be a string literal, since it
// is printed with %s.
#define ACCURACY_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  const accuracy::CommandLine line = accuracy::ParseCommandLine(argc, argv);
  // The action is settled before the mode is looked at: help, version and usage errors return
  // here, before the stop handlers are installed.
  switch (line.action) {
    case accuracy::CommandLine::Action::kHelp: std::fputs(accuracy::HelpText(), stdout); return 0;
    case accuracy::CommandLine::Action::kVersion: std::printf("kestral-accuracy %s\n", ACCURACY_VERSION); return 0;
    case accuracy::CommandLine::Action::kUsageError: return accuracy::UsageError(line.error);
    case accuracy::CommandLine::Action::kRun: break;
  }
  // Installed before a run is started, so the handlers are in place for all four modes.
  accuracy::InstallStopHandlers();
  switch (line.mode) {
    case accuracy::Mode::kPoints: return accuracy::RunPoints(line);
    case accuracy::Mode::kMap: return accuracy::RunMap(line.map, line.progress);
    case accuracy::Mode::kTwoArgument: return accuracy::RunTwoArgMaps(line);
    // Leaves the switch for the return below, which also ends the function for the compiler.
    case accuracy::Mode::kTable: break;
  }
  return accuracy::RunTable(line);
}
