// kestral-accuracy: largest and mean errors in ulps of the library, the
// reference functions and the runtime's functions against MPFR.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "accuracy/measure.h"
#include "accuracy/report.h"
#include "accuracy/svg.h"

namespace {

// Also returned when an output file cannot be created or written, so 1 covers each failure other
// than an exceeded bound.
constexpr int kUsage = 1;
// Kept apart from 1 so that a calling script can tell a result over the bound from a run that
// failed.
constexpr int kBoundExceeded = 3;

const char kHelp[] =
    "usage: kestral-accuracy [options]\n"
    "  --count N       samples per row and region (default 1000000)\n"
    "  --seed S        seed of the argument draws (default 0x4B53544C)\n"
    "  --threads N     MPFR worker threads (default: cores - 1)\n"
    "  --only A,B,...  rows by name (LN, Expo, SINCOS, ...)\n"
    "  --no-hard       the rows' argument rules only, no hard regions\n"
    "  --csv FILE      also write the results as CSV\n"
    "  --svg DIR       also draw the errors against the argument, one SVG per\n"
    "                  function, path and region, and an index, into DIR\n"
    "  --max-ulp B     exit with status 3 if a largest double-ulp error exceeds B\n"
    "  --perturb R     scale every result by (1 + R) before it is scored; checks\n"
    "                  that --max-ulp catches a wrong function\n"
    "  --quiet         no progress bar\n";

// Empty pieces are dropped, so "LN,,Expo," gives LN and Expo. An empty list gives no names at all,
// which SelectRows takes as every row.
std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list;; ++p) {
    if (*p == ',' || *p == 0) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return out;
}

// Runs on the bar thread while Measure counts in p. The total stays 0 until Measure has built its
// tasks, hence the guards on both divisions.
void DrawProgress(const accuracy::Progress& p) {
  constexpr int kWidth = 40;
  long total = p.total, done = p.done;
  // Rounds down: 3 of 8 million samples fill 15 of the 40 places. The format's precision cuts the
  // hashes to this length and the padded empty string fills the rest.
  int filled = total ? static_cast<int>(kWidth * done / total) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %3ld%% %ld/%ld", filled, "########################################",
               kWidth - filled, "", total ? 100 * done / total : 0, done, total);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  accuracy::Options opt;
  const char* csv = nullptr;
  const char* svg_dir = nullptr;
  // Negative means no bound was given; 0 is a valid bound, so it cannot serve as the marker.
  double max_ulp = -1;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Advances i past the value it returns, so the loop does not take the value for an option.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kestral-accuracy: %s needs a value\n", a);
        std::exit(kUsage);
      }
      return argv[++i];
    };
    char* end = nullptr;
    if (!std::strcmp(a, "--count")) {
      // Base 0 accepts hexadecimal too, so 0x100 means 256. The test of *end refuses trailing text
      // such as the k in 10k.
      opt.count = std::strtol(value(), &end, 0);
      if (*end || opt.count <= 0) return std::fprintf(stderr, "kestral-accuracy: bad count\n"), kUsage;
    } else if (!std::strcmp(a, "--seed")) {
      opt.seed = static_cast<std::uint32_t>(std::strtoul(value(), &end, 0));
      if (*end) return std::fprintf(stderr, "kestral-accuracy: bad seed\n"), kUsage;
    } else if (!std::strcmp(a, "--threads")) {
      opt.threads = static_cast<int>(std::strtol(value(), &end, 0));
      if (*end || opt.threads < 0) return std::fprintf(stderr, "kestral-accuracy: bad thread count\n"), kUsage;
    } else if (!std::strcmp(a, "--only")) {
      opt.only = Split(value());
    } else if (!std::strcmp(a, "--no-hard")) {
      opt.hard_regions = false;
    } else if (!std::strcmp(a, "--csv")) {
      csv = value();
    } else if (!std::strcmp(a, "--svg")) {
      svg_dir = value();
      opt.columns = true;
    } else if (!std::strcmp(a, "--max-ulp")) {
      max_ulp = std::strtod(value(), &end);
      if (*end || max_ulp < 0) return std::fprintf(stderr, "kestral-accuracy: bad bound\n"), kUsage;
    } else if (!std::strcmp(a, "--perturb")) {
      opt.perturb = std::strtold(value(), &end);
      if (*end) return std::fprintf(stderr, "kestral-accuracy: bad perturbation\n"), kUsage;
    } else if (!std::strcmp(a, "--quiet")) {
      quiet = true;
    } else if (!std::strcmp(a, "--help")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "kestral-accuracy: unknown option %s\n%s", a, kHelp);
      return kUsage;
    }
  }
  std::vector<std::string> unknown;
  // Called just for the unknown names, as Measure selects the rows again; a mistyped name ends the
  // run before any sampling.
  accuracy::SelectRows(opt.only, unknown);
  for (const std::string& n : unknown) std::fprintf(stderr, "kestral-accuracy: no row named %s\n", n.c_str());
  if (!unknown.empty()) return kUsage;

  std::FILE* csv_file = nullptr;
  // Opened before the measurement so that an unusable path fails at once and not after a long run.
  if (csv && !(csv_file = std::fopen(csv, "w"))) {
    std::fprintf(stderr, "kestral-accuracy: cannot create %s: %s\n", csv, std::strerror(errno));
    return kUsage;
  }

  accuracy::Progress progress;
  std::atomic<bool> finished{false};
  std::thread bar;
  if (!quiet)
    bar = std::thread([&] {
      while (!finished) {
        DrawProgress(progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
      // One more drawing after the flag is seen, since the last chunks may have finished during
      // the sleep.
      DrawProgress(progress);
      std::fputc('\n', stderr);
    });
  std::vector<accuracy::Result> results = accuracy::Measure(opt, progress);
  // The thread holds references to progress and finished, so it must be joined before main
  // returns; joining here also puts its last line ahead of the report.
  finished = true;
  if (bar.joinable()) bar.join();

  accuracy::WriteMarkdown(stdout, opt, results);
  if (csv_file) {
    accuracy::WriteCsv(csv_file, results);
    if (std::fclose(csv_file) != 0) {
      std::fprintf(stderr, "kestral-accuracy: cannot write %s\n", csv);
      return kUsage;
    }
  }
  if (svg_dir) {
    std::string error = accuracy::WritePictures(svg_dir, opt, results);
    if (!error.empty()) return std::fprintf(stderr, "kestral-accuracy: %s\n", error.c_str()), kUsage;
  }
  if (std::fflush(stdout) != 0) return kUsage;

  // Checked last, so the report and the requested files are written even when the bound is
  // exceeded.
  if (max_ulp >= 0) {
    std::vector<std::string> over = accuracy::BoundViolations(results, max_ulp);
    for (const std::string& line : over) std::fprintf(stderr, "bound exceeded: %s\n", line.c_str());
    if (!over.empty()) return kBoundExceeded;
  }
  return 0;
}
