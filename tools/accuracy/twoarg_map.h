// The two-argument maps: ArcTangent, FMOD, HYPOT, LDEXP and POLY scored
// key by key (twoarg_keys.h) on the library's two paths and against the
// row's reference function, every argument with MPFR. The figure of a key
// is its largest error in double ulps of the stored result and extended
// ulps of the unrounded one; POLY's is its error as a fraction of Higham's
// bound for Horner's rule (horner_bound.h), which must stay at most 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/measure.h"
#include "accuracy/progress.h"
#include "accuracy/rows.h"
#include "accuracy/twoarg_keys.h"

namespace accuracy {

inline constexpr const char* kTwoArgCsvHeader =
    "function,path,major,minor,count,measure,max,max_ext,nonfinite,worst_arguments";

struct TwoArgStat {
  long count = 0;
  double max = -1, max_ext = -1;
  long nonfinite = 0;
  Args worst;
  void Add(double err, double err_ext, bool nonfinite_result, const Args& a);
};

// One implementation of one row: a library path ("both" where the two
// paths agreed on every argument), or the reference function.
struct TwoArgSeries {
  const Row* row;
  const TwoArgLayout* layout;
  std::string name;
  PathLabel path;
  bool extended;
  std::vector<TwoArgStat> keys;  // major * minors + minor
};

struct TwoArgOptions {
  std::uint32_t seed = 0x4B53544C;
  long draws = 4096;  // per key (POLY: 256 times as many)
  int threads = 1;
  std::vector<std::string> only;  // row names; empty: all five
};

// The names of `only` that name no two-argument map.
void TwoArgUnknown(const std::vector<std::string>& only, std::vector<std::string>& unknown);

std::vector<TwoArgSeries> ScoreTwoArgs(const TwoArgOptions& opt, Progress& progress);

void WriteTwoArgCsv(std::FILE* out, const std::vector<TwoArgSeries>& series);
// The page's section: per function, the figures of its keys, grouped.
void WriteTwoArgSections(std::FILE* out, const TwoArgOptions& opt, const std::vector<TwoArgSeries>& series);

// The fixed arguments every run scores in POLY's near-root key: 0.1 + 0.3x
// at the double nearest -1/3, and 0.1 (1 + x)^3 at x = -1 + 2^-20.
std::vector<Args> PolyRootExamples();

}  // namespace accuracy
