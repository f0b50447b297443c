#include "driver/args.h"

#include <string_view>

#ifndef VELKORIN_VERSION
#define VELKORIN_VERSION "unknown"
#endif

namespace driver {

namespace {

constexpr std::string_view kCoprocessorOption = "--coprocessor=";

constexpr const char* kUsage =
    "usage: velkorin [--coprocessor=none|8087|80287|80387]\n"
    "       velkorin --help | --version\n"
    "\n"
    "Times each KESTRAL function against its reference implementation and\n"
    "writes the times and their ratio to the screen and to VELKORIN.DAT.\n"
    "\n"
    "  --coprocessor=TYPE  identify the coprocessor as TYPE instead of probing\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n";

struct Generation {
  std::string_view name;
  std::int16_t type;
};
constexpr Generation kGenerations[] = {{"none", 0}, {"8087", 1}, {"80287", 2}, {"80387", 3}};

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg.starts_with(kCoprocessorOption)) {
      const std::string_view value = arg.substr(kCoprocessorOption.size());
      bool known = false;
      for (const Generation& g : kGenerations) {
        if (value == g.name) {
          line.coprocessor = g.type;
          known = true;
        }
      }
      if (!known) return CommandLine{CommandLine::Action::Invalid, -1};
    } else {
      return CommandLine{CommandLine::Action::Invalid, -1};
    }
  }
  if (help) line.action = CommandLine::Action::Help;
  else if (version) line.action = CommandLine::Action::Version;
  return line;
}

int ReportCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err) {
  switch (line.action) {
    case CommandLine::Action::Run:
      return 0;
    case CommandLine::Action::Help:
      std::fputs(kUsage, out);
      return 0;
    case CommandLine::Action::Version:
      std::fputs("velkorin " VELKORIN_VERSION "\n", out);
      return 0;
    case CommandLine::Action::Invalid:
      std::fputs(kUsage, err);
      return 2;
  }
  return 2;
}

}  // namespace driver
