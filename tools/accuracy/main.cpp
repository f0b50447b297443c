// kestral-accuracy: largest and mean errors in ulps of the library, the
// reference functions and the runtime's functions against MPFR.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "accuracy/map_run.h"
#include "accuracy/measure.h"
#include "accuracy/points.h"
#include "accuracy/report.h"
#include "accuracy/svg.h"
#include "accuracy/twoarg_run.h"

namespace {

constexpr int kUsage = 1;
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
    "  --quiet         no progress bar (it is drawn only when standard error is a\n"
    "                  terminal)\n"
    "The map of every binade, and every float (one-argument functions):\n"
    "  --domain        per sign and binade of the double argument, the largest\n"
    "                  errors; the CSV to --csv FILE, pictures to --svg DIR, the\n"
    "                  page's sections to standard output\n"
    "  --binade-count=N  random draws per binade (default 4096)\n"
    "  --exhaustive=float  every float argument, scored as in the map\n"
    "  --float-range=LO:HI  only the float bit patterns LO to HI-1 (hex)\n"
    "  --shard=I/N     score the I-th of N equal parts (from 0) and write a partial\n"
    "                  file to --csv FILE\n"
    "  --merge FILE... combine the partial files of one run into its CSV (--csv)\n"
    "  --mpfr-everywhere  score every argument with MPFR, not only where the\n"
    "                  cheap bound leaves the maximum open (same figures, slower)\n"
    "  --points        the arguments whose results are specified, on both paths\n"
    "  --two-argument  the maps of ArcTangent, FMOD, HYPOT, LDEXP and POLY: per key\n"
    "                  (quadrant and binade of y/x, exponent difference, ...) the\n"
    "                  largest errors (POLY: over Higham's bound), --binade-count\n"
    "                  draws per key; CSV to --csv FILE, pictures to --svg DIR\n";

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

void DrawProgress(const accuracy::Progress& p) {
  constexpr int kWidth = 40;
  long total = p.total, done = p.done;
  int filled = total ? static_cast<int>(kWidth * done / total) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %3ld%% %ld/%ld", filled, "########################################",
               kWidth - filled, "", total ? 100 * done / total : 0, done, total);
  std::fflush(stderr);
}

// "--name=value" or "--name value": the value, or null if `a` is not --name.
const char* OptionValue(int argc, char** argv, int& i, const char* name) {
  const std::size_t n = std::strlen(name);
  const char* a = argv[i];
  if (std::strncmp(a, name, n) != 0) return nullptr;
  if (a[n] == '=') return a + n + 1;
  if (a[n] != 0) return nullptr;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "kestral-accuracy: %s needs a value\n", name);
    std::exit(accuracy::kMapUsage);
  }
  return argv[++i];
}

bool ParseHex(const char* s, std::uint64_t& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtoull(s, &end, 16);
  return *s && errno == 0 && (*end == 0 || *end == ':');
}

}  // namespace

int main(int argc, char** argv) {
  accuracy::Options opt;
  accuracy::MapOptions map;
  map.id.seed = opt.seed;
  map.id.draws = 4096;
  map.id.hi = 1ull << 32;
  bool points = false;
  bool two_argument = false;
  const char* csv = nullptr;
  const char* svg_dir = nullptr;
  double max_ulp = -1;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kestral-accuracy: %s needs a value\n", a);
        std::exit(kUsage);
      }
      return argv[++i];
    };
    char* end = nullptr;
    const char* v = nullptr;
    if (!std::strcmp(a, "--domain")) {
      map.id.mode = "domain";
    } else if (!std::strcmp(a, "--points")) {
      points = true;
    } else if (!std::strcmp(a, "--two-argument")) {
      two_argument = true;
    } else if ((v = OptionValue(argc, argv, i, "--exhaustive"))) {
      if (std::strcmp(v, "float"))
        return std::fprintf(stderr, "kestral-accuracy: --exhaustive takes float\n"), accuracy::kMapUsage;
      map.id.mode = "exhaustive=float";
    } else if ((v = OptionValue(argc, argv, i, "--binade-count"))) {
      map.id.draws = std::strtol(v, &end, 10);
      if (!*v || *end || map.id.draws < 0 || map.id.draws > (1L << 30))
        return std::fprintf(stderr, "kestral-accuracy: bad binade count %s\n", v), accuracy::kMapUsage;
    } else if ((v = OptionValue(argc, argv, i, "--float-range"))) {
      const char* colon = std::strchr(v, ':');
      if (!colon || !ParseHex(v, map.id.lo) || !ParseHex(colon + 1, map.id.hi) || map.id.lo >= map.id.hi ||
          map.id.hi > (1ull << 32))
        return std::fprintf(stderr, "kestral-accuracy: bad float range %s (want LO:HI in hex, LO < HI <= 100000000)\n",
                            v),
               accuracy::kMapUsage;
    } else if ((v = OptionValue(argc, argv, i, "--shard"))) {
      if (!accuracy::ParseShard(v, map.id.shard, map.id.shards))
        return std::fprintf(stderr, "kestral-accuracy: bad shard %s (want I/N with 0 <= I < N)\n", v),
               accuracy::kMapUsage;
      map.sharded = true;
    } else if (!std::strcmp(a, "--merge")) {
      map.merge = true;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) map.merge_files.push_back(argv[++i]);
    } else if (!std::strcmp(a, "--mpfr-everywhere")) {
      map.id.fast = false;
    } else if (!std::strcmp(a, "--count")) {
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
  const bool tty = isatty(STDERR_FILENO) == 1;
  quiet = quiet || !tty;
  auto with_progress = [&](auto&& work) {
    accuracy::Progress progress;
    std::atomic<bool> finished{false};
    std::thread bar;
    if (!quiet)
      bar = std::thread([&] {
        while (!finished) {
          DrawProgress(progress);
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        DrawProgress(progress);
        std::fputc('\n', stderr);
      });
    auto result = work(progress);
    finished = true;
    if (bar.joinable()) bar.join();
    return result;
  };

  if (points) {
    accuracy::WritePoints(stdout, accuracy::EvaluatePoints());
    return std::fflush(stdout) == 0 ? 0 : accuracy::kMapFailure;
  }
  if (two_argument) {
    accuracy::TwoArgOptions two;
    two.seed = opt.seed;
    two.draws = map.id.draws;
    two.threads = opt.threads > 0 ? opt.threads
                                  : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    two.only = opt.only;
    return with_progress([&](accuracy::Progress& p) { return accuracy::RunTwoArgMaps(two, csv, svg_dir, p); });
  }
  const bool map_mode = map.merge || !map.id.mode.empty();
  if (map.sharded && !map_mode)
    return std::fprintf(stderr, "kestral-accuracy: --shard needs --domain or --exhaustive=float\n"),
           accuracy::kMapUsage;
  if (map.sharded && map.merge)
    return std::fprintf(stderr, "kestral-accuracy: --shard and --merge do not go together\n"), accuracy::kMapUsage;
  if (map.sharded && !csv)
    return std::fprintf(stderr, "kestral-accuracy: --shard needs --csv FILE for its partial file\n"),
           accuracy::kMapUsage;
  if (map.merge && !map.id.mode.empty())
    return std::fprintf(stderr, "kestral-accuracy: --merge takes the run from its files\n"), accuracy::kMapUsage;
  if (map_mode) {
    if (map.merge) quiet = true;  // nothing to count
    map.id.seed = opt.seed;
    map.id.only = opt.only;
    map.threads = opt.threads;
    map.csv = csv;
    map.svg_dir = svg_dir;
    return with_progress([&](accuracy::Progress& p) { return accuracy::RunMap(map, p); });
  }

  std::vector<std::string> unknown;
  accuracy::SelectRows(opt.only, unknown);
  for (const std::string& n : unknown) std::fprintf(stderr, "kestral-accuracy: no row named %s\n", n.c_str());
  if (!unknown.empty()) return kUsage;

  std::FILE* csv_file = nullptr;
  if (csv && !(csv_file = std::fopen(csv, "w"))) {
    std::fprintf(stderr, "kestral-accuracy: cannot create %s: %s\n", csv, std::strerror(errno));
    return kUsage;
  }

  std::vector<accuracy::Result> results =
      with_progress([&](accuracy::Progress& p) { return accuracy::Measure(opt, p); });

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

  if (max_ulp >= 0) {
    std::vector<std::string> over = accuracy::BoundViolations(results, max_ulp);
    for (const std::string& line : over) std::fprintf(stderr, "bound exceeded: %s\n", line.c_str());
    if (!over.empty()) return kBoundExceeded;
  }
  return 0;
}
