// Error measurement: draws the arguments of each row and region on the
// calling thread and hands them to worker threads, which run every
// implementation on them and then the exact evaluation and the error
// bookkeeping, where MPFR does the expensive part. The library's path is one
// global, so the workers run the calls of one path at a time: the 80387 path
// (with the reference and runtime functions) over a batch of arguments, then
// the 80287-compatible path over the same batch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accuracy/largest.h"
#include "accuracy/plot.h"
#include "accuracy/progress.h"
#include "accuracy/rows.h"
#include "accuracy/slots.h"

namespace accuracy {

struct Options {
  long count = 1000000;  // samples per row and region
  std::uint32_t seed = 0x4B53544Cu;
  int threads = 0;                // workers; 0: one per core but one
  std::vector<std::string> only;  // row names; empty: all rows
  bool hard_regions = true;
  long double perturb = 0;  // results scaled by (1 + perturb): a known-bad build
  bool columns = false;     // keep the errors per column for the pictures
};

// Largest and mean error of one measure over a set of samples, the worst
// at its arguments. Non-finite errors (an infinity or NaN where the exact
// value is finite, or the reverse) are counted apart and make the largest
// error infinite; the mean is taken over the finite ones.
struct Stat : Largest<Args> {
  double sum = 0;
  long finite = 0;

  void Add(double err, std::size_t index, const Args& a);
  void Merge(const Stat& later);
  double Mean() const { return finite ? sum / static_cast<double>(finite) : 0.0; }
};

// One line of the report.
struct Result {
  const Row* row = nullptr;
  int output = 0;
  std::string function;  // "LN", "SysLog", "ln", with the output's name
  PathLabel path = PathLabel::kBoth;
  std::string region;
  long count = 0;
  bool has_extended = false;                    // the result reaches the caller unrounded
  Stat dbl;                                     // ulps of the double the caller stores
  Stat ext;                                     // ulps of the 64-bit significand
  long side_failures = 0;                       // FREXP: exponents other than the exact one
  std::shared_ptr<const plot::Series> columns;  // with Options::columns
};

// Seed of a row's region: a fixed mix of the run's seed and the two indices,
// printed with the results.
std::uint32_t RegionSeed(std::uint32_t seed, int row, int region);

std::vector<Result> Measure(const Options& opt, Progress& progress);

// Selects rows by name; unknown names are returned in `unknown`.
std::vector<const Row*> SelectRows(const std::vector<std::string>& names, std::vector<std::string>& unknown);

}  // namespace accuracy
