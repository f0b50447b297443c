// The command line: nothing, or --coprocessor=none|8087|80287|80387, --help,
// --version.
#pragma once

#include <cstdint>
#include <cstdio>

namespace driver {

struct CommandLine {
  enum class Action : unsigned char { Run, Help, Version, Invalid };
  Action action = Action::Run;
  std::int16_t coprocessor = -1;  // -1: detect; 0..3: answer as that generation
};

CommandLine ParseCommandLine(int argc, const char* const argv[]);

// Carries out Help, Version and Invalid: writes the usage (standard output for
// --help, `err` for an invalid line) or the version, and gives the exit code.
int ReportCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace driver
