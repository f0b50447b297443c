// velkorin-chart: draws one or more velkorin reports as an SVG bar chart.
//
//   velkorin-chart [-o OUT.svg] REPORT[=NAME] ...
//
// Each REPORT is a VELKORIN.DAT file or a JSON result file (velkorin
// --json=FILE), told apart by their content; NAME (default: the file name)
// labels it in the legend. A result file of a run with --repeat=K, K > 1,
// draws each bar's spread over the K repetitions as a whisker, and hatches
// the rows whose spread is above the run's limit. The SVG goes to OUT.svg or
// to standard output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "report.h"
#include "result_json.h"

namespace {

int Usage(std::FILE* to, int code) {
  std::fputs(
      "usage: velkorin-chart [-o OUT.svg] REPORT[=NAME] ...\n"
      "  REPORT is a VELKORIN.DAT file or a result file of velkorin --json=FILE;\n"
      "  a result file with K > 1 repetitions draws each bar's spread as a whisker\n"
      "  and hatches the unstable rows (spread above the run's limit; 1.10 for a\n"
      "  result file of format 1)\n",
      to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head) is a failed write, reported, not a
  // death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<chart::Report> reports;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return Usage(stdout, 0);
    if (arg == "-o") {
      if (++i == argc) return Usage(stderr, 2);
      out_path = argv[i];
      continue;
    }
    std::string path = arg, name = arg;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      path = arg.substr(0, eq);
      name = arg.substr(eq + 1);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "velkorin-chart: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    chart::ParseResult parsed = chart::LooksLikeResultJson(text.str()) ? chart::ParseResultJson(text.str(), name)
                                                                       : chart::ParseReport(text.str(), name);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "velkorin-chart: %s: %s\n", path.c_str(), parsed.error.c_str());
      return 1;
    }
    reports.push_back(std::move(parsed.report));
  }
  if (reports.empty()) return Usage(stderr, 2);

  std::string svg = chart::RenderSvg(reports);
  if (out_path) {
    std::ofstream out(out_path, std::ios::binary);
    out << svg;
    if (!out.flush()) {
      std::fprintf(stderr, "velkorin-chart: cannot write %s\n", out_path);
      return 1;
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
