// velkorin-chart: draws one or more velkorin reports as an SVG bar chart.
//
//   velkorin-chart [-o OUT.svg] REPORT[=NAME] ...
//   velkorin-chart [-o OUT.svg] --changes=COMPARE.json
//
// Each REPORT is a VELKORIN.DAT file or a JSON result file (velkorin
// --json=FILE), told apart by their content, `-` for standard input; NAME
// (default: the file name) labels it in the legend. A result file of a run
// with --repeat=K, K > 1, draws each bar's spread over the K repetitions as a
// whisker, and hatches the rows whose spread is above the run's limit. The
// SVG goes to OUT.svg or to standard output.
//
// With --changes, the input is instead a document of velkorin-compare
// --format=json (- for standard input): each row's change of the ratio,
// OTHER / BASE, with its interval as a whisker.
//
// Exit status: 0; 2 on a usage error; 3 when an input cannot be read or is
// malformed; 4 when the chart cannot be written.
#include <getopt.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "changes.h"
#include "outfile/outfile.h"
#include "report.h"
#include "result_json.h"

#ifndef VELKORIN_CHART_VERSION
#define VELKORIN_CHART_VERSION "unknown"
#endif

namespace {

constexpr int kUsageError = 2, kInputError = 3, kOutputError = 4;

void Usage(std::FILE* to) {
  std::fputs(
      "usage: velkorin-chart [-o OUT.svg] REPORT[=NAME] ...\n"
      "       velkorin-chart [-o OUT.svg] --changes=COMPARE.json\n"
      "  REPORT is a VELKORIN.DAT file or a result file of velkorin --json=FILE\n"
      "  (- reads the standard input); NAME labels it in the legend. A result file\n"
      "  with K > 1 repetitions draws each bar's spread as a whisker and hatches the\n"
      "  unstable rows (spread above the run's limit; 1.10 for a result file of\n"
      "  format 1).\n"
      "  -o, --output=OUT.svg   write the chart to OUT.svg, not the standard output\n"
      "  --changes=COMPARE.json draw a document of velkorin-compare --format=json\n"
      "                         (- reads the standard input): each row's change of\n"
      "                         the ratio with its interval\n"
      "  -h, --help             print this usage and exit\n"
      "  --version              print the version and exit\n",
      to);
}

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "velkorin-chart: %s\nTry 'velkorin-chart --help' for more information.\n", message.c_str());
  std::exit(kUsageError);
}

// The whole of a file, or of the standard input for "-"; false with a
// message on standard error if it cannot be read.
bool ReadAll(const std::string& path, std::string& text) {
  std::stringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
    if (std::cin.bad()) {
      std::fprintf(stderr, "velkorin-chart: the standard input: %s\n", std::strerror(errno));
      return false;
    }
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    buffer << in.rdbuf();
    if (in.bad()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  text = buffer.str();
  return true;
}

std::string Shown(const std::string& path) { return path == "-" ? "the standard input" : path; }

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head) is a failed write, reported, not a
  // death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  enum { kVersion = 256, kChanges };
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"changes", required_argument, nullptr, kChanges},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  const char* out_path = nullptr;
  std::optional<std::string> changes;
  // `-=NAME` is the standard input named NAME, an operand; getopt_long
  // would read it as options. Each such word that is not an option's value
  // is marked so that it reads as an operand, and unmarked after.
  constexpr char kStdinMark = '\x01';
  std::vector<std::string> words(argv, argv + argc);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string& prev = i > 0 ? words[i - 1] : std::string();
    const bool value_of_prev =
        prev == "-o" || (prev.size() > 2 && prev.find('=') == std::string::npos &&
                         (std::string("--output").rfind(prev, 0) == 0 || std::string("--changes").rfind(prev, 0) == 0));
    if (words[i].rfind("-=", 0) == 0 && !value_of_prev) words[i].insert(0, 1, kStdinMark);
    if (words[i] == "--") break;
  }
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  argv = args.data();
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":o:h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'o': out_path = optarg; break;
      case kChanges: changes = optarg; break;
      case 'h': Usage(stdout); return 0;
      case kVersion: std::printf("velkorin-chart %s\n", VELKORIN_CHART_VERSION); return 0;
      case ':': UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
      default: {
        // getopt_long leaves the failing word at optind - 1, or the short option in optopt.
        const std::string word = optopt ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
        UsageError("unrecognised option '" + word + "'");
      }
    }
  }

  std::vector<chart::Report> reports;
  for (int i = optind; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.empty() && arg[0] == kStdinMark) arg.erase(0, 1);
    std::string path = arg, name = arg;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      path = arg.substr(0, eq);
      name = arg.substr(eq + 1);
      if (name.empty()) UsageError(arg + ": the name after '=' is empty");
      if (path.empty()) UsageError(arg + ": no file before '='");
    }
    std::string text;
    if (!ReadAll(path, text)) return kInputError;
    chart::ParseResult parsed = chart::LooksLikeResultJson(text) ? chart::ParseResultJson(text, name)
                                                                 : chart::ParseReport(text, name);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", Shown(path).c_str(), parsed.error.c_str());
      return kInputError;
    }
    reports.push_back(std::move(parsed.report));
  }
  std::string svg;
  if (changes) {
    // The changes are the whole chart: no reports beside them.
    if (!reports.empty()) UsageError("--changes draws a comparison alone, without reports");
    std::string text;
    if (!ReadAll(*changes, text)) return kInputError;
    chart::ChangesResult drawn = chart::RenderChanges(text);
    if (!drawn.error.empty()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", Shown(*changes).c_str(), drawn.error.c_str());
      return kInputError;
    }
    svg = std::move(drawn.svg);
  } else {
    if (reports.empty()) UsageError("give one or more reports, or --changes");
    svg = chart::RenderSvg(reports);
  }
  // "-" is the standard output, reported as without -o.
  if (out_path && std::string(out_path) != "-") {
    if (const outfile::Failure failure = outfile::Write(out_path, svg)) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", out_path, outfile::Reason(failure.error).c_str());
      return kOutputError;
    }
  } else {
    std::cout << svg;
    if (!std::cout.flush()) {
      std::fprintf(stderr, "velkorin-chart: cannot write the standard output: %s\n", std::strerror(errno));
      return kOutputError;
    }
  }
  return 0;
}
