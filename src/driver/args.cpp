#include "driver/args.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/numfmt.h"

#ifndef VELKORIN_VERSION
// Must be a string literal, since ReportCommandLine joins it to its neighbours at compile time.
#define VELKORIN_VERSION "unknown"
#endif

namespace driver {

namespace {

constexpr const char* kUsage =
    "usage: velkorin [--coprocessor=none|8087|80287|80387] [--repeat=K] [--clock=wall|cpu]\n"
    "                [--estimate=min|median] [--unstable=X]\n"
    "                [--trials=N] [--json=FILE]\n"
    "       velkorin -h | --help | --version\n"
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
    "  --trials=N          run N trials (0 to 2147483647) without a key or a\n"
    "                      prompt to answer\n"
    "  --json=FILE         also write the times, every sample and where they were\n"
    "                      measured to FILE, as JSON, at the end of the run\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "A value may also follow as the next argument (--repeat 3), an option may be\n"
    "shortened to any prefix that is its alone, and -- ends the options.\n";

struct Generation {
  std::string_view name;
  std::int16_t type;
};
constexpr Generation kGenerations[] = {{"none", 0}, {"8087", 1}, {"80287", 2}, {"80387", 3}};

// What a value option made of its value: nothing to say, or why it is refused.
using Refusal = std::optional<std::string>;

// The match is exact: "80387" stores 3, while "387" or "NONE" falls through to the refusal and
// leaves the line as it was.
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
  // from_chars stops at the first character it cannot use, so "1.5x" gives 1.5 with end short of
  // the x and is refused for that. It also accepts "inf" and "nan", which only the isfinite test
  // keeps out.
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

// The prompt takes any signed 32-bit count (a negative one runs each loop
// no pass); the option takes the counts that mean a number of trials.
Refusal Trials(std::string_view value, CommandLine& line) {
  const std::optional<std::int32_t> n = platform::ParseInt32(value);
  if (!n || *n < 0) return "N must be an integer from 0 to 2147483647";
  line.scripted = true;
  line.trials = *n;
  return std::nullopt;
}

Refusal Json(std::string_view value, CommandLine& line) {
  // ProgramMain takes an empty json string to mean no result file, so --json= is refused rather
  // than silently ignored.
  if (value.empty()) return "FILE must be a file name";
  line.json = value;
  return std::nullopt;
}

struct ValueOption {
  std::string_view name;  // "--name", given as --name=value or --name value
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
constexpr std::size_t kValueCount = std::size(kValueOptions);

// getopt_long's values: a value option's index in kValueOptions, then these.
constexpr int kHelp = 'h';
constexpr int kVersion = 1000;

// The table getopt_long reads, in the order of kValueOptions.
std::vector<option> LongOptions() {
  std::vector<option> options;
  for (std::size_t i = 0; i < kValueCount; ++i)
    options.push_back({kValueOptions[i].name.data() + 2, required_argument, nullptr, static_cast<int>(i)});
  options.push_back({"help", no_argument, nullptr, kHelp});
  options.push_back({"version", no_argument, nullptr, kVersion});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// The long options whose names begin as `arg` (--name or --name=value) does.
std::vector<std::string> Candidates(std::string_view arg, const std::vector<option>& options) {
  std::vector<std::string> names;
  std::string_view name = arg.substr(2);
  name = name.substr(0, name.find('='));
  for (const option& o : options)
    if (o.name != nullptr && std::string_view(o.name).starts_with(name)) names.push_back(std::string("--") + o.name);
  return names;
}

// What getopt_long refused, in the words of the options it knows.
std::string Refused(std::string_view arg, const std::vector<option>& options) {
  if (arg.starts_with("--") && arg.size() > 2) {
    const std::vector<std::string> names = Candidates(arg, options);
    if (names.size() > 1) {
      std::string refusal = "'";
      refusal.append(arg.substr(0, arg.find('='))).append("' is ambiguous: it begins ");
      for (std::size_t i = 0; i < names.size(); ++i) refusal.append(i == 0 ? "" : ", ").append(names[i]);
      return refusal;
    }
  }
  return "unknown argument '" + std::string(arg) + "'";
}

// Starts from a fresh CommandLine, so settings taken from earlier arguments are dropped.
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

// getopt_long's conventions: --name=value or --name value, any unique
// prefix of a name, -h for --help, and -- ends the options. The parse stops
// at the first argument that is not an option ("+"), since the program takes
// none, and getopt_long says nothing itself (opterr): every refusal is ours.
CommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool seen[kValueCount] = {};
  const std::vector<option> options = LongOptions();
  // getopt_long's own state, afresh for this argument vector (glibc: 0).
  optind = 0;
  opterr = 0;
  // With "+" getopt_long permutes nothing: argv is only read.
  char* const* args = const_cast<char* const*>(argv);
  for (;;) {
    const int before = optind == 0 ? 1 : optind;
    int index = -1;
    const int c = getopt_long(argc, args, "+:h", options.data(), &index);
    if (c == -1) break;
    if (c == kHelp) {
      help = true;
      continue;
    }
    if (c == kVersion) {
      version = true;
      continue;
    }
    const bool missingValue = c == ':';
    const int which = missingValue ? optopt : c;
    if (c == '?' || which < 0 || which >= static_cast<int>(kValueCount)) {
      // A short option other than -h (named whole, as -hx or -repeat=3 was
      // typed), a long one unknown or ambiguous, or a value given to one
      // that takes none.
      return Invalid(Refused(before < argc ? argv[before] : "", options));
    }
    const ValueOption& option = kValueOptions[which];
    const std::string name(option.name);
    // Without the JSON library the option is known but refused.
    if (option.take == Json && !JsonSupported()) return Invalid(name + ": this build of velkorin has no JSON support");
    bool& given = seen[which];
    if (given && option.once) return Invalid(name + " is given more than once");
    given = true;
    const std::string_view value = missingValue || optarg == nullptr ? std::string_view{} : optarg;
    if (const Refusal refused = option.take(value, line))
      return Invalid(name + ": " + *refused + (value.empty() ? "" : ", not '" + std::string(value) + "'"));
  }
  if (optind < argc) return Invalid("unknown argument '" + std::string(argv[optind]) + "'");
  if (help) line.action = CommandLine::Action::Help;
  else if (version) line.action = CommandLine::Action::Version;
  if (line.action != CommandLine::Action::Measure) return line;
  // One pass has one sample per interval: nothing to estimate, no spread.
  for (const std::string_view needsPasses : {"--estimate", "--unstable"}) {
    const auto at = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                 [&](const ValueOption& o) { return o.name == needsPasses; });
    if (seen[at - kValueOptions] && line.repeat < 2)
      return Invalid(std::string(needsPasses) +
                     " needs --repeat=K with K of 2 or more: a single pass has one time per interval");
  }
  return line;
}

int ReportCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err) {
  switch (line.action) {
    case CommandLine::Action::Measure: return 0;
    case CommandLine::Action::Help: std::fputs(kUsage, out); return 0;
    case CommandLine::Action::Version: std::fputs("velkorin " VELKORIN_VERSION "\n", out); return 0;
    case CommandLine::Action::Invalid:
      if (!line.error.empty()) std::fprintf(err, "velkorin: %s\n", line.error.c_str());
      std::fputs("Try 'velkorin --help' for more information.\n", err);
      return 2;
  }
  return 2;
}

}  // namespace driver
