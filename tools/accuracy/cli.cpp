/*
 * Turns the program's argument words into one CommandLine in two passes. ParseCommandLine walks
 * the words with getopt_long and checks values against their limits as they are read; Combine then
 * looks at the options together, settles the mode and copies the settings the modes share into the
 * map's options. The first thing wrong ends the parse, and Refused answers with a fresh
 * CommandLine, so no half-read settings reach the caller. The scan runs on getopt's global
 * variables, so two calls must not overlap.
 */
#include "accuracy/cli.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accuracy/status.h"
#include "accuracy/usage.h"

namespace accuracy {

namespace {

// The figures in this text are written by hand: 256 threads, 2^30 draws and the default of 4096
// repeat kMaxThreads, kMaxBinadeCount and the value ParseCommandLine starts from, so a change to
// one belongs in both places.
const char kHelp[] =
    "usage: kestral-accuracy [options]\n"
    "Largest and mean errors in ulps of the KESTRAL library, the reference functions\n"
    "and the runtime's functions against MPFR.\n"
    "  --count N       samples per row and region (default 1000000)\n"
    "  --seed S        seed of the argument draws (default 0x4B53544C)\n"
    "  --threads N     MPFR worker threads, 1 to 256 (default: cores - 1)\n"
    "  --only A,B,...  rows by name (LN, Expo, SINCOS, ...)\n"
    "  --no-hard       the rows' argument rules only, no hard regions\n"
    "  --csv FILE      also write the results as CSV (- for standard output)\n"
    "  --svg DIR       also draw the errors against the argument, one SVG per\n"
    "                  function, path and region, and an index, into DIR\n"
    "  --max-ulp B     exit with status 1 if a largest double-ulp error exceeds B\n"
    "  --perturb R     scale every result by (1 + R) before it is scored; checks\n"
    "                  that --max-ulp catches a wrong function\n"
    "  --progress=WHEN  bar (redrawn in place), lines (a line per tenth of the\n"
    "                  work, for a log), none, or auto (default: bar at a terminal)\n"
    "  --quiet         no progress: --progress=none\n"
    "The map of every binade, and every float (one-argument functions):\n"
    "  --domain        per sign and binade of the double argument, the largest\n"
    "                  errors; the CSV to --csv FILE, pictures to --svg DIR, the\n"
    "                  page's sections to standard output\n"
    "  --binade-count=N  random draws per binade, 1 to 2^30 (default 4096)\n"
    "  --exhaustive=float  every float argument, scored as in the map\n"
    "  --float-range=LO:HI  only the float bit patterns LO to HI-1 (hex)\n"
    "  --shard=I/N     score the I-th of N equal parts (from 0) and write a partial\n"
    "                  file to --csv FILE\n"
    "  --merge FILE... combine the partial files of one run into its CSV (--csv)\n"
    "  --mpfr-everywhere  score every argument with MPFR, not only where the\n"
    "                  cheap bound leaves the maximum open (same figures, slower)\n"
    "  --no-refine     no local refinement around the map's worst arguments\n"
    "  --self-check=CSV  with --domain: count the arguments whose errors exceed the\n"
    "                  figures of that map (its allowance_ulp, allowance_ulp_ext) and\n"
    "                  exit with status 1 if there are any\n"
    "  --points        the arguments whose results are specified, on both paths\n"
    "  --two-argument  the maps of ArcTangent, FMOD, HYPOT, LDEXP and POLY: per key\n"
    "                  (quadrant and binade of y/x, exponent difference, ...) the\n"
    "                  largest errors (POLY: over Higham's bound), --binade-count\n"
    "                  draws per key; CSV to --csv FILE, pictures to --svg DIR\n"
    "  -h, --help      print this and exit\n"
    "  --version       print the version and exit\n"
    "Exit status: 0 done; 1 a bound exceeded; 2 usage error; 3 a partial file\n"
    "unreadable, malformed or of another run; 4 an output file not written.\n";

// The refusals in ParseCommandLine spell these limits out, as in "a thread count from 1 to 256",
// and cli_test.cpp compares that text, so a new limit changes constant, message and test.
constexpr int kMaxThreads = 256;
constexpr long kMaxBinadeCount = 1L << 30;
constexpr long kMaxCount = 2147483647;  // a long on every target

// Cuts a list at its commas and drops empty pieces: "SIN,,LN," gives SIN and LN, and an empty
// string gives an empty list. Names are kept as typed, spaces included, and are not checked
// against the rows here.
std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list;; ++p) {
    // The terminating zero closes a piece just as a comma does, so the last name is stored before
    // the loop stops.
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

// A whole number in [lo, hi], decimal or 0x hexadecimal.
bool WholeNumber(const char* s, long long lo, long long hi, long long& v) {
  // strtoll would skip a leading space and take a sign, so both are turned away first. An empty
  // string must go too: strtoll reads it as 0 with end at the terminator, which would pass in a
  // range that holds 0, such as --seed's.
  if (!*s || *s == '-' || *s == '+' || *s == ' ') return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  // Base 0 takes the base from the prefix: "16" and "0x10" both give 16. v is written even when
  // the answer is false, so it counts only after true.
  v = std::strtoll(s, &end, 0);
  // The test on *end demands that the whole word was used: "12k" stops at k and "abc" at a, and
  // both fail.
  return errno == 0 && *end == 0 && v >= lo && v <= hi;
}

// Reads the whole word as a double and refuses NaN, which would slip through a test such as x < 0.
// Infinity passes, whether written inf or reached by overflow as in 1e999, so a caller that needs
// a finite value tests for it, as --perturb does.
bool RealNumber(const char* s, double& v) {
  if (!*s) return false;
  char* end = nullptr;
  v = std::strtod(s, &end);
  return *end == 0 && !std::isnan(v);
}

// Leaves end at the first character not used, so that FloatRange can check what follows the
// digits. A 0x prefix is accepted, as strtoull allows it in base 16.
bool Hex(const char* s, std::uint64_t& v, const char*& end) {
  char* e = nullptr;
  errno = 0;
  // Shuts out what strtoull would let by: leading spaces, a sign (a minus would wrap to a huge
  // value) and a word with no digits.
  if (!std::isxdigit(static_cast<unsigned char>(*s))) return false;
  v = std::strtoull(s, &e, 16);
  end = e;
  return errno == 0;
}

// The range is half-open: 0:100000000 covers all 2^32 float bit patterns, and as HI may be 2^32
// itself, 32 bits would not hold it. "10:5" reads as 16 and 5 and fails on lo < hi. lo and hi may
// already be written when the answer is false; the caller then drops the whole CommandLine.
bool FloatRange(const char* s, std::uint64_t& lo, std::uint64_t& hi) {
  const char* end = nullptr;
  if (!Hex(s, lo, end) || *end != ':') return false;
  if (!Hex(end + 1, hi, end) || *end != 0) return false;
  return lo < hi && hi <= (1ull << 32);
}

// Numbering from 1000 keeps these values clear of the characters getopt_long also returns: 'h',
// ':' for a missing value and '?' for an unknown option.
enum Opt {
  kCount = 1000,
  kSeed,
  kThreads,
  kOnly,
  kNoHard,
  kCsv,
  kSvg,
  kMaxUlp,
  kPerturb,
  kQuiet,
  kProgress,
  kDomain,
  kBinadeCount,
  kExhaustive,
  kFloatRange,
  kShard,
  kMerge,
  kMpfrEverywhere,
  kPoints,
  kSelfCheck,
  kNoRefine,
  kTwoArgument,
  kHelpOpt,
  kVersion,
};

// With a null flag pointer getopt_long returns the last field, which the switch in
// ParseCommandLine matches; a new option therefore needs an Opt value, a row here and a case
// there. A new name can also spoil a prefix: a second one starting with "th" would make --th
// ambiguous. The row of zeros ends the table.
const option kOptions[] = {
    {"count", required_argument, nullptr, kCount},
    {"seed", required_argument, nullptr, kSeed},
    {"threads", required_argument, nullptr, kThreads},
    {"only", required_argument, nullptr, kOnly},
    {"no-hard", no_argument, nullptr, kNoHard},
    {"csv", required_argument, nullptr, kCsv},
    {"svg", required_argument, nullptr, kSvg},
    {"max-ulp", required_argument, nullptr, kMaxUlp},
    {"perturb", required_argument, nullptr, kPerturb},
    {"quiet", no_argument, nullptr, kQuiet},
    {"progress", required_argument, nullptr, kProgress},
    {"domain", no_argument, nullptr, kDomain},
    {"binade-count", required_argument, nullptr, kBinadeCount},
    {"exhaustive", required_argument, nullptr, kExhaustive},
    {"float-range", required_argument, nullptr, kFloatRange},
    {"shard", required_argument, nullptr, kShard},
    {"merge", no_argument, nullptr, kMerge},
    {"mpfr-everywhere", no_argument, nullptr, kMpfrEverywhere},
    {"points", no_argument, nullptr, kPoints},
    {"self-check", required_argument, nullptr, kSelfCheck},
    {"no-refine", no_argument, nullptr, kNoRefine},
    {"two-argument", no_argument, nullptr, kTwoArgument},
    {"help", no_argument, nullptr, kHelpOpt},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

CommandLine Refused(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(message);
  return line;
}

// What the options given say together: the mode, and the pairs that do not
// go together. Empty when they do.
std::string Combine(CommandLine& line, bool domain, bool exhaustive, bool points, bool two_argument) {
  MapOptions& map = line.map;
  // --domain and --exhaustive each fill id.mode, while --merge makes a map run without a mode of
  // its own.
  const bool map_mode = map.merge || !map.id.mode.empty();
  if (two_argument && (points || map_mode || map.sharded)) return "--two-argument goes with no other mode";
  // Each of these two options overwrites id.mode, so only the separate flags can tell that both
  // were given.
  if (domain && exhaustive) return "--domain and --exhaustive=float do not go together";
  if (points && map_mode) return "--points does not go with the map's options";
  if (map.sharded && !map_mode) return "--shard needs --domain or --exhaustive=float";
  if (map.sharded && map.merge) return "--shard and --merge do not go together";
  if (map.sharded && line.csv.empty()) return "--shard needs --csv FILE for its partial file";
  if (map.merge && !map.id.mode.empty()) return "--merge takes the run from its files";
  if (map.merge && map.merge_files.empty()) return "--merge needs the partial files to merge";
  // Words that are not options all land in merge_files; without --merge they have no use, and the
  // first one is named.
  if (!map.merge && !map.merge_files.empty()) return "unexpected argument " + map.merge_files.front();
  if (line.csv == "-" && map.sharded) return "--shard writes its partial file to a file, not -";
  if (!map.self_check.empty() && map.id.mode != "domain") return "--self-check needs --domain";
  if (!map.self_check.empty() && map.sharded) return "--self-check does not go with --shard";
  // The rules above leave at most one of the three conditions true, so the order of these tests
  // decides nothing.
  line.mode = two_argument ? Mode::kTwoArgument : points ? Mode::kPoints : map_mode ? Mode::kMap : Mode::kTable;
  // Copied only now, after the scan, so that --seed, --only and --threads reach the map wherever
  // they stood among the words.
  map.id.seed = line.table.seed;
  map.id.only = line.table.only;
  map.threads = line.table.threads;
  map.csv = line.csv;
  map.svg_dir = line.svg_dir;
  line.table.columns = !line.svg_dir.empty();
  return "";
}

}  // namespace

const char* HelpText() { return kHelp; }

// Reads the words from left to right, and a later option replaces an earlier one that writes the
// same field: after --quiet --progress=bar the bar is drawn. getopt_long may reorder the pointers
// in argv.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  line.map.id.seed = line.table.seed;
  line.map.id.draws = 4096;
  // The end is exclusive, so 2^32 takes in the last float bit pattern unless --float-range sets
  // another.
  line.map.id.hi = 1ull << 32;
  bool domain = false, exhaustive = false, points = false, two_argument = false;
  long long n = 0;
  double x = 0;
  // Stops getopt_long from printing messages of its own; what is wrong goes back in line.error.
  opterr = 0;
  optind = 0;  // a fresh scan, also for a second call in a test
  for (;;) {
    // The leading colon makes a missing value come back as ':' rather than '?', so it gets its own
    // message. GNU getopt_long also moves words that are not options to the end, so options may
    // follow the files of --merge.
    const int c = getopt_long(argc, argv, ":h", kOptions, nullptr);
    if (c == -1) break;
    // optind is already past the word just read, so the word before it is the one a refusal
    // quotes.
    const std::string given = optind - 1 < argc ? argv[optind - 1] : "";
    switch (c) {
      case kCount:
        if (!WholeNumber(optarg, 1, kMaxCount, n))
          return Refused(std::string("--count: '") + optarg +
                         "' is not a whole number of samples from 1 to 2147483647");
        line.table.count = static_cast<long>(n);
        break;
      case kSeed:
        if (!WholeNumber(optarg, 0, 0xFFFFFFFFll, n))
          return Refused(std::string("--seed: '") + optarg + "' is not a whole number from 0 to 0xFFFFFFFF");
        line.table.seed = static_cast<std::uint32_t>(n);
        break;
      case kThreads:
        if (!WholeNumber(optarg, 1, kMaxThreads, n))
          return Refused(std::string("--threads: '") + optarg + "' is not a thread count from 1 to 256");
        line.table.threads = static_cast<int>(n);
        break;
      case kOnly: line.table.only = Split(optarg); break;
      case kNoHard: line.table.hard_regions = false; break;
      case kCsv:
        if (!*optarg) return Refused("--csv: the file's name is empty");
        line.csv = optarg;
        break;
      case kSvg:
        if (!*optarg) return Refused("--svg: the directory's name is empty");
        if (!std::strcmp(optarg, "-")) return Refused("--svg takes a directory, not the standard output (-)");
        line.svg_dir = optarg;
        break;
      case kMaxUlp:
        if (!RealNumber(optarg, x) || x < 0)
          return Refused(std::string("--max-ulp: '") + optarg + "' is not a number of ulps of 0 or more");
        line.max_ulp = x;
        break;
      case kPerturb:
        if (!RealNumber(optarg, x) || !std::isfinite(x))
          return Refused(std::string("--perturb: '") + optarg + "' is not a finite number");
        // The double served for the check; reading the text again as long double keeps digits that
        // a double may round away.
        line.table.perturb = std::strtold(optarg, nullptr);
        break;
      case kQuiet: line.progress = ProgressStyle::kNone; break;
      case kProgress:
        if (!std::strcmp(optarg, "auto")) {
          line.progress = ProgressStyle::kAuto;
        } else if (!std::strcmp(optarg, "bar")) {
          line.progress = ProgressStyle::kBar;
        } else if (!std::strcmp(optarg, "lines")) {
          line.progress = ProgressStyle::kLines;
        } else if (!std::strcmp(optarg, "none")) {
          line.progress = ProgressStyle::kNone;
        } else {
          return Refused(std::string("--progress: '") + optarg + "' is none of auto, bar, lines and none");
        }
        break;
      case kDomain:
        domain = true;
        line.map.id.mode = "domain";
        break;
      case kBinadeCount:
        if (!WholeNumber(optarg, 1, kMaxBinadeCount, n))
          return Refused(std::string("--binade-count: '") + optarg + "' is not a number of draws from 1 to 2^30");
        line.map.id.draws = static_cast<long>(n);
        break;
      case kExhaustive:
        if (std::strcmp(optarg, "float") != 0)
          return Refused(std::string("--exhaustive: '") + optarg + "' is not float, the one set it takes");
        exhaustive = true;
        line.map.id.mode = "exhaustive=float";
        break;
      case kFloatRange:
        if (!FloatRange(optarg, line.map.id.lo, line.map.id.hi))
          return Refused(std::string("--float-range: '") + optarg +
                         "' is not LO:HI in hexadecimal with LO < HI <= 100000000");
        break;
      case kShard:
        if (!ParseShard(optarg, line.map.id.shard, line.map.id.shards))
          return Refused(std::string("--shard: bad shard '") + optarg + "': want I/N with 0 <= I < N <= 1000000");
        line.map.sharded = true;
        break;
      case kMerge: line.map.merge = true; break;
      case kMpfrEverywhere: line.map.id.fast = false; break;
      case kPoints: points = true; break;
      case kSelfCheck:
        if (!*optarg) return Refused("--self-check: the CSV's name is empty");
        line.map.self_check = optarg;
        break;
      case kNoRefine: line.map.refine = false; break;
      case kTwoArgument: two_argument = true; break;
      case 'h':
      // Help and version return at once: words after them are not read and Combine does not run,
      // but a bad option before them is still refused.
      case kHelpOpt: line.action = CommandLine::Action::kHelp; return line;
      case kVersion: line.action = CommandLine::Action::kVersion; return line;
      case ':': return Refused("option " + given + " needs a value");
      default:
        // An unknown option, an ambiguous prefix, or a value given to a
        // switch (--quiet=1).
        return Refused("unknown or ambiguous option " + given);
    }
  }
  for (int i = optind; i < argc; ++i) line.map.merge_files.push_back(argv[i]);
  if (std::string e = Combine(line, domain, exhaustive, points, two_argument); !e.empty()) return Refused(e);
  return line;
}

}  // namespace accuracy
