// The command line: --coprocessor=none|8087|80287|80387, --repeat=K,
// --clock=wall|cpu, --estimate=min|median, --unstable=X, --trials=N,
// --json=FILE, -h/--help, --version, read by getopt_long.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "driver/options.h"

namespace driver {

struct CommandLine {
  enum class Action : unsigned char { Measure, Help, Version, Invalid };
  Action action = Action::Measure;
  std::int16_t coprocessor = -1;  // -1: detect; 0..3: answer as that generation
  int repeat = 1;                 // passes over the run, 1..kMaxRepeat
  ClockKind clock = ClockKind::Wall;
  Estimate estimate = Estimate::Min;             // of each interval's samples
  double unstableLimit = kDefaultUnstableLimit;  // the largest spread of a stable row, > 1
  bool scripted = false;                         // --trials given: no key, no read of standard input
  std::int32_t trials = 0;                       // the trial count of a scripted run
  std::string json{};                            // the result file; empty for none
  std::string error{};                           // Invalid: what is wrong, naming the option
};

// Whether this build can write --json result files.
bool JsonSupported();

CommandLine ParseCommandLine(int argc, const char* const argv[]);

// Carries out Help, Version and Invalid: writes the usage (to `out`, for
// --help), the version (to `out`), or for an invalid line its one-line error
// and where to read more (to `err`), and gives the exit code.
int ReportCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace driver
