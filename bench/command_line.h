// kestral-bench's command line: the Google Benchmark flags the suite uses,
// read with getopt_long as every program of the family reads its options
// (--flag value as well as --flag=value, unique prefixes, -h, --version),
// then handed to Google Benchmark in its own --flag=value form.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct CommandLine {
  enum class Action { Run, Help, Version, Invalid };
  Action action = Action::Run;
  std::vector<std::string> forwarded;  // argv for benchmark::Initialize, the program's name first
  std::string error;                   // Invalid: the message, without the program's name
};

CommandLine ParseCommandLine(int argc, char* const argv[]);

// The usage text of --help.
const char* Usage();

// For any action but Run: the usage or the version on standard output, or
// the usage error on standard error; the exit status (0, or 2).
int ReportCommandLine(const CommandLine& line);

}  // namespace bench
