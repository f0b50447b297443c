// The map's outputs: the CSV, a line per implementation, output and key;
// and, for people, per library function a table of the runs of
// consecutive binades of one sign that behave alike (accurate, what else
// the function gives there), each with its figures from the map.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

inline constexpr const char* kMapCsvHeader =
    "function,path,sign,binade,count,max_ulp,max_ulp_ext,nonfinite,worst_argument";

// Within this many double ulps, with no non-finite result, a key counts as
// accurate.
inline constexpr double kAccurateUlps = 1.0;

// One CSV series: a library function on one path ("both" where the paths
// agreed on every argument), or a reference or runtime function.
struct Series {
  const RowTally* tally;
  std::size_t slot;
  int output;
  PathLabel path;
  std::string name;  // "SINCOS (sin)"
  bool extended;
};
std::vector<Series> SeriesOf(const Tallies& tallies);

// The map as CSV (kMapCsvHeader), a line per series and key.
std::string MapCsvText(const Tallies& tallies);

// What the results of a key were, for the page: "accurate", "NaN",
// "+infinity", "the argument itself", "zero", ...
std::string Behaviour(const KeyStat& s);

void WriteMapSections(std::FILE* out, const RunId& id, const Tallies& tallies);

}  // namespace accuracy
