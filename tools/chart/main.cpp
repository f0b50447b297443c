// velkorin-chart: draws one or more velkorin reports as an SVG bar chart.
//
//   velkorin-chart [-o OUT.svg] REPORT[=NAME] ...
//   velkorin-chart [-o OUT.svg] --changes=COMPARE.json
//
// Each REPORT is a VELKORIN.DAT file or a JSON result file (velkorin
// --json=FILE), told apart by their content; NAME (default: the file name)
// labels it in the legend. A result file of a run with --repeat=K, K > 1,
// draws each bar's spread over the K repetitions as a whisker, and hatches
// the rows whose spread is above the run's limit. The SVG goes to OUT.svg or
// to standard output.
//
// With --changes, the input is instead a document of velkorin-compare
// --format=json (- for standard input): each row's change of the ratio,
// OTHER / BASE, with its interval as a whisker.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "changes.h"
#include "outfile/outfile.h"
#include "report.h"
#include "result_json.h"

namespace {

int Usage(std::FILE* to, int code) {
  std::fputs(
      "usage: velkorin-chart [-o OUT.svg] REPORT[=NAME] ...\n"
      "       velkorin-chart [-o OUT.svg] --changes=COMPARE.json\n"
      "  REPORT is a VELKORIN.DAT file or a result file of velkorin --json=FILE;\n"
      "  a result file with K > 1 repetitions draws each bar's spread as a whisker\n"
      "  and hatches the unstable rows (spread above the run's limit; 1.10 for a\n"
      "  result file of format 1)\n"
      "  --changes draws a document of velkorin-compare --format=json (- reads the\n"
      "  standard input): each row's change of the ratio with its interval\n",
      to);
  return code;
}

// The whole of a file, or of the standard input for "-"; false with a
// message on standard error if it cannot be read.
bool ReadAll(const std::string& path, std::string& text) {
  std::stringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
    if (std::cin.bad()) {
      std::fprintf(stderr, "velkorin-chart: cannot read the standard input\n");
      return false;
    }
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "velkorin-chart: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    buffer << in.rdbuf();
  }
  text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head) is a failed write, reported, not a
  // death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<chart::Report> reports;
  const char* out_path = nullptr;
  std::optional<std::string> changes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return Usage(stdout, 0);
    if (arg == "-o") {
      if (++i == argc) return Usage(stderr, 2);
      out_path = argv[i];
      continue;
    }
    if (arg == "--changes" || arg.rfind("--changes=", 0) == 0) {
      if (arg == "--changes" && ++i == argc) return Usage(stderr, 2);
      changes = arg == "--changes" ? argv[i] : arg.substr(std::strlen("--changes="));
      continue;
    }
    std::string path = arg, name = arg;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      path = arg.substr(0, eq);
      name = arg.substr(eq + 1);
    }
    std::string text;
    if (!ReadAll(path, text)) return 1;
    chart::ParseResult parsed = chart::LooksLikeResultJson(text) ? chart::ParseResultJson(text, name)
                                                                 : chart::ParseReport(text, name);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", path.c_str(), parsed.error.c_str());
      return 1;
    }
    reports.push_back(std::move(parsed.report));
  }
  std::string svg;
  if (changes) {
    // The changes are the whole chart: no reports beside them.
    if (!reports.empty()) return Usage(stderr, 2);
    std::string text;
    if (!ReadAll(*changes, text)) return 1;
    chart::ChangesResult drawn = chart::RenderChanges(text);
    if (!drawn.error.empty()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", changes->c_str(), drawn.error.c_str());
      return 1;
    }
    svg = std::move(drawn.svg);
  } else {
    if (reports.empty()) return Usage(stderr, 2);
    svg = chart::RenderSvg(reports);
  }
  // "-" is the standard output, reported as without -o.
  if (out_path && std::strcmp(out_path, "-") != 0) {
    if (const outfile::Failure failure = outfile::Write(out_path, svg)) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", out_path, outfile::Reason(failure.error).c_str());
      return 4;
    }
  } else {
    std::cout << svg;
    if (!std::cout.flush()) {
      std::fprintf(stderr, "velkorin-chart: cannot write the standard output: %s\n", std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
