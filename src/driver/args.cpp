#include "driver/args.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/numfmt.h"

#ifndef VELKORIN_VERSION
#define VELKORIN_VERSION "unknown"
#endif

namespace driver {

namespace {

constexpr const char* kUsage =
    "usage: velkorin [--coprocessor=none|8087|80287|80387] [--repeat=K] [--clock=wall|cpu]\n"
    "                [--estimate=min|median] [--unstable=X]\n"
    "                [--trials=N] [--json=FILE]\n"
    "       velkorin --help | --version\n"
    "\n"
    "Times each KESTRAL function against its reference implementation and\n"
    "writes the times and their ratio to the screen and to VELKORIN.DAT.\n"
    "\n"
    "  --coprocessor=TYPE  identify the coprocessor as TYPE instead of probing\n"
    "  --repeat=K          make K passes over the whole run (1 to 1000), report\n"
    "                      one estimate of each interval's K times, and warn of\n"
    "                      rows whose ratio moved too much between passes\n"
    "  --clock=wall|cpu    time by the wall clock (the default) or by the CPU time\n"
    "                      of the program alone\n"
    "  --estimate=min|median\n"
    "                      report the least of each interval's K times (the\n"
    "                      default) or their median\n"
    "  --unstable=X        warn of a row whose ratio's max/min over the passes is\n"
    "                      above X, a number above 1 (default 1.10)\n"
    "  --trials=N          run N trials without a key or a prompt to answer\n"
    "  --json=FILE         also write the times, every sample and where they were\n"
    "                      measured to FILE, as JSON, at the end of the run\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n";

struct Generation {
  std::string_view name;
  std::int16_t type;
};
constexpr Generation kGenerations[] = {{"none", 0}, {"8087", 1}, {"80287", 2}, {"80387", 3}};

// What a value option made of its value: nothing to say, or why it is refused.
using Refusal = std::optional<std::string>;

Refusal Coprocessor(std::string_view value, CommandLine& line) {
  for (const Generation& g : kGenerations) {
    if (value == g.name) {
      line.coprocessor = g.type;
      return std::nullopt;
    }
  }
  return "TYPE must be none, 8087, 80287 or 80387";
}

Refusal Repeat(std::string_view value, CommandLine& line) {
  const std::optional<std::int32_t> k = platform::ParseInt32(value);
  if (!k || *k < 1 || *k > kMaxRepeat) return "K must be an integer from 1 to 1000";
  line.repeat = *k;
  return std::nullopt;
}

Refusal Clock(std::string_view value, CommandLine& line) {
  if (value == "wall") line.clock = ClockKind::Wall;
  else if (value == "cpu") line.clock = ClockKind::Cpu;
  else return "must be wall or cpu";
  return std::nullopt;
}

Refusal EstimateKind(std::string_view value, CommandLine& line) {
  if (value == "min") line.estimate = Estimate::Min;
  else if (value == "median") line.estimate = Estimate::Median;
  else return "must be min or median";
  return std::nullopt;
}

// A plain decimal number: no blanks, no sign but a leading minus, no hex.
std::optional<double> ParseNumber(std::string_view value) {
  double x = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), x);
  if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

Refusal Unstable(std::string_view value, CommandLine& line) {
  const std::optional<double> x = ParseNumber(value);
  if (!x || !(*x > 1)) return "X must be a number above 1";
  line.unstableLimit = *x;
  return std::nullopt;
}

Refusal Trials(std::string_view value, CommandLine& line) {
  const std::optional<std::int32_t> n = platform::ParseInt32(value);
  if (!n) return "N must be a signed 32-bit integer";
  line.scripted = true;
  line.trials = *n;
  return std::nullopt;
}

Refusal Json(std::string_view value, CommandLine& line) {
  if (value.empty()) return "FILE must be a file name";
  line.json = value;
  return std::nullopt;
}

struct ValueOption {
  std::string_view name;  // "--name", given as --name=value
  Refusal (*take)(std::string_view value, CommandLine& line);
  bool once;  // given twice is a usage error
};
// --coprocessor keeps its first behaviour: the last one given counts.
constexpr ValueOption kValueOptions[] = {
    {"--coprocessor", Coprocessor, false},
    {"--repeat", Repeat, true},
    {"--clock", Clock, true},
    {"--estimate", EstimateKind, true},
    {"--unstable", Unstable, true},
    {"--trials", Trials, true},
    {"--json", Json, true},
};

CommandLine Invalid(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Invalid;
  line.error = std::move(error);
  return line;
}

}  // namespace

bool JsonSupported() {
#ifdef VELKORIN_JSON
  return true;
#else
  return false;
#endif
}

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool seen[std::size(kValueOptions)] = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    const ValueOption* option = nullptr;
    for (const ValueOption& o : kValueOptions)
      if (arg.size() > o.name.size() && arg.starts_with(o.name) && arg[o.name.size()] == '=') option = &o;
    if (option == nullptr) return Invalid("unknown argument '" + std::string(arg) + "'");
    const std::string name(option->name);
    // Without the JSON library the option is known but refused.
    if (option->take == Json && !JsonSupported()) return Invalid(name + ": this build of velkorin has no JSON support");
    bool& given = seen[option - kValueOptions];
    if (given && option->once) return Invalid(name + " is given more than once");
    given = true;
    const std::string_view value = arg.substr(option->name.size() + 1);
    if (const Refusal refused = option->take(value, line))
      return Invalid(name + ": " + *refused + (value.empty() ? "" : ", not '" + std::string(value) + "'"));
  }
  if (help) line.action = CommandLine::Action::Help;
  else if (version) line.action = CommandLine::Action::Version;
  return line;
}

int ReportCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err) {
  switch (line.action) {
    case CommandLine::Action::Measure: return 0;
    case CommandLine::Action::Help: std::fputs(kUsage, out); return 0;
    case CommandLine::Action::Version: std::fputs("velkorin " VELKORIN_VERSION "\n", out); return 0;
    case CommandLine::Action::Invalid:
      if (!line.error.empty()) std::fprintf(err, "velkorin: %s\n", line.error.c_str());
      std::fputs(kUsage, err);
      return 2;
  }
  return 2;
}

}  // namespace driver
