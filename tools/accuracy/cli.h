// kestral-accuracy's command line: every option, its value and its limits in
// one table, parsed by getopt_long, into what the run does. Nothing here
// runs anything or touches a file.
#pragma once

#include <string>
#include <vector>

#include "accuracy/map_run.h"
#include "accuracy/measure.h"
#include "accuracy/progress.h"

namespace accuracy {

enum class Mode { kTable, kMap, kPoints, kTwoArgument };

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError } action = Action::kRun;
  std::string error;  // kUsageError: the one line that says what is wrong

  Mode mode = Mode::kTable;
  Options table;   // the table's options; --only, --seed and --threads for every mode
  MapOptions map;  // --domain, --exhaustive, --merge
  std::string csv, svg_dir;
  double max_ulp = -1;  // --max-ulp; negative: no bound
  ProgressStyle progress = ProgressStyle::kAuto;
};

CommandLine ParseCommandLine(int argc, char** argv);

// The usage text of --help.
const char* HelpText();

}  // namespace accuracy
