/*
 * Turns the command line into one of four outcomes: run the suite, or print help, the version or
 * an error. ParseCommandLine builds getopt_long's table from kFlags and rewrites each accepted
 * flag as --name=value for Google Benchmark; main passes that list to the suite, or gives any
 * other outcome to ReportCommandLine for its text and exit status. Parsing goes through getopt's
 * globals (optind, opterr, optarg, optopt), so two parses must not overlap.
 */
#include "command_line.h"

#include <getopt.h>

#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// Google Benchmark's flags, each with what it takes. A flag that takes true
// or false may also stand alone, meaning true.
struct Flag {
  const char* name;
  bool boolean;
};
// A flag's index here is also the value getopt_long returns for it. With 16 entries the codes are
// 0 to 15; the table must stay below 58 entries, or an index would equal ':' (58), which reports a
// missing value.
constexpr Flag kFlags[] = {
    {"benchmark_list_tests", true},
    {"benchmark_filter", false},
    {"benchmark_min_time", false},
    {"benchmark_min_warmup_time", false},
    {"benchmark_repetitions", false},
    {"benchmark_enable_random_interleaving", true},
    {"benchmark_report_aggregates_only", true},
    {"benchmark_display_aggregates_only", true},
    {"benchmark_format", false},
    {"benchmark_out", false},
    {"benchmark_out_format", false},
    {"benchmark_color", false},
    {"benchmark_counters_tabular", true},
    {"benchmark_context", false},
    {"benchmark_time_unit", false},
    {"v", false},
};
constexpr int kFlagCount = static_cast<int>(std::size(kFlags));
constexpr int kHelp = 'h';
// Lies above every character code, so it cannot be taken for a short option, '?' or ':'.
constexpr int kVersion = 1000;

// Written by hand, not built from kFlags: a flag added there needs its line here too.
constexpr const char* kUsage =
    "usage: kestral-bench [--benchmark_filter REGEX] [--benchmark_repetitions N]\n"
    "                     [--benchmark_format console|json|csv] [--benchmark_out FILE]\n"
    "                     [--benchmark_out_format console|json|csv] [GOOGLE-BENCHMARK-FLAG]...\n"
    "       kestral-bench -h | --help | --version\n"
    "\n"
    "Times every KESTRAL routine on both coprocessor paths against its inline\n"
    "instruction sequence, its reference function and the C library's.\n"
    "\n"
    "  --benchmark_list_tests[=true|false]   list the benchmarks and exit\n"
    "  --benchmark_filter REGEX              run the benchmarks whose names match\n"
    "  --benchmark_min_time SECONDS          the least time of each benchmark\n"
    "  --benchmark_min_warmup_time SECONDS   time run before the measurement\n"
    "  --benchmark_repetitions N             repeat each benchmark N times\n"
    "  --benchmark_enable_random_interleaving[=true|false]\n"
    "                                        run the repetitions in a random order\n"
    "  --benchmark_report_aggregates_only[=true|false]\n"
    "                                        report only the repetitions' aggregates\n"
    "  --benchmark_display_aggregates_only[=true|false]\n"
    "                                        show only the aggregates on the screen\n"
    "  --benchmark_format console|json|csv   the report's form on standard output\n"
    "  --benchmark_out FILE                  also write the report to FILE\n"
    "  --benchmark_out_format console|json|csv\n"
    "                                        the form of FILE (default json)\n"
    "  --benchmark_color auto|true|false     colour on the screen\n"
    "  --benchmark_counters_tabular[=true|false]\n"
    "                                        the counters as table columns\n"
    "  --benchmark_context KEY=VALUE,...     more entries for the report's context\n"
    "  --benchmark_time_unit ns|us|ms|s      the unit of the times shown\n"
    "  --v LEVEL                             Google Benchmark's verbosity\n"
    "  -h, --help                            show this text and exit\n"
    "  --version                             show the version and exit\n"
    "\n"
    "A value may also follow an equals sign, and a flag may be shortened to any\n"
    "prefix that is its alone.\n"
    "Exit status: 0 the benchmarks ran, 2 a usage error.\n";

CommandLine Invalid(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Invalid;
  line.error = std::move(error);
  return line;
}

}  // namespace

const char* Usage() { return kUsage; }

// getopt_long's conventions, as velkorin's: "+" stops at the first operand
// (the suite takes none), ":" reports a missing value apart, and opterr 0
// leaves every message to the caller.
CommandLine ParseCommandLine(int argc, char* const argv[]) {
  std::vector<option> options;
  for (int i = 0; i < kFlagCount; ++i)
    options.push_back({kFlags[i].name, kFlags[i].boolean ? optional_argument : required_argument, nullptr, i});
  // These two are answered here and never forwarded.
  options.push_back({"help", no_argument, nullptr, kHelp});
  options.push_back({"version", no_argument, nullptr, kVersion});
  // getopt_long finds the end of the table by this all-zero entry.
  options.push_back({nullptr, 0, nullptr, 0});

  CommandLine line;
  // Google Benchmark expects an argv, so the program's name goes first, even when argc is 0.
  line.forwarded.push_back(argc > 0 ? argv[0] : "kestral-bench");
  bool help = false, version = false;
  // In glibc, 0 rather than 1 makes getopt start afresh, dropping any state of an earlier parse
  // and reading the "+" again.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The index of the argument about to be read, kept for the messages because getopt_long moves
    // optind past it. The 0 set above stands for 1 on the first pass.
    const int before = optind == 0 ? 1 : optind;
    const int c = getopt_long(argc, argv, "+:h", options.data(), nullptr);
    if (c == -1) break;
    if (c == kHelp) {
      // Only noted, so that the rest is still checked: "--help --bogus" is reported as an error.
      help = true;
      continue;
    }
    if (c == kVersion) {
      version = true;
      continue;
    }
    const std::string arg = before < argc ? argv[before] : "";
    if (c == ':') return Invalid("option '" + arg.substr(0, arg.find('=')) + "' needs a value");
    if (c == '?' && arg.starts_with("--")) {
      // The name without its dashes and value: in "--benchmark_o=x" the '=' is at 13, which leaves
      // the 11 characters "benchmark_o".
      const std::string name = arg.substr(2,
                                          arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
      std::string matches;
      int count = 0;
      // getopt_long returns '?' for an ambiguous prefix as well as an unknown name, so the
      // candidates are counted again: "benchmark_o" begins both benchmark_out and
      // benchmark_out_format. The closing entry has no name and is skipped.
      for (const option& o : options)
        if (o.name != nullptr && std::string_view(o.name).starts_with(name)) {
          matches += std::string(count++ == 0 ? "" : ", ") + "--" + o.name;
        }
      if (count > 1) return Invalid("option '--" + name + "' is ambiguous: it begins " + matches);
    }
    if (c == '?' || c < 0 || c >= kFlagCount) {
      // optopt holds the offending letter of a short option. It is also set for "--help=x", a
      // value given to an option that takes none, hence the test for the dashes.
      if (optopt != 0 && !arg.starts_with("--"))
        return Invalid("invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'");
      return Invalid("unrecognized option '" + arg + "'");
    }
    const Flag& flag = kFlags[c];
    // An optional value counts only after '='. "--benchmark_list_tests false" therefore yields
    // "true" here and leaves "false" to be refused below as an operand.
    std::string value = optarg != nullptr ? optarg : "true";
    if (value.empty()) return Invalid("option '--" + std::string(flag.name) + "' needs a value");
    // Uses the table's full name, so a shortened flag or a separate value reaches Google Benchmark
    // in one form: "--benchmark_repet 3" becomes "--benchmark_repetitions=3".
    line.forwarded.push_back("--" + std::string(flag.name) + "=" + value);
  }
  if (optind < argc) return Invalid("unexpected argument '" + std::string(argv[optind]) + "'");
  // Help wins when both were given; with neither, the action stays as CommandLine initialises it.
  if (help) line.action = CommandLine::Action::Help;
  else if (version) line.action = CommandLine::Action::Version;
  return line;
}

// Requested text goes to standard output with status 0, an error to standard error with status 2.
// Run prints nothing.
int ReportCommandLine(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Help: std::fputs(Usage(), stdout); return 0;
    case CommandLine::Action::Version: std::puts("kestral-bench " KESTRAL_BENCH_VERSION); return 0;
    case CommandLine::Action::Invalid:
      std::fprintf(stderr, "kestral-bench: %s\nTry 'kestral-bench --help' for more information.\n", line.error.c_str());
      return 2;
    case CommandLine::Action::Run: break;
  }
  return 0;
}

}  // namespace bench
