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

// max_kind: "exact" where the maximum is the key's own (every argument of
// the key scored, or the shape of the error proves which arguments hold it,
// see MaxKind), "search" where it is the largest the search found.
// allowance_ulp_ext: the extended error an argument of the key may reach,
// the larger of two figures. One is measured: in a run of consecutive
// accurate keys of one sign (a line of the page), the run's largest, since
// one computation serves them all; elsewhere the key's own max_ulp_ext;
// either with kExtendedHeadroom more. The other is estimated, for the keys
// whose maximum is not exact: the largest error over every double of the
// key that the tail of its random draws (and of the run's) gives
// (TailEstimate), since a sample's maximum is a lower bound that a larger
// sample exceeds.
// allowance_ulp: where the result is an extended value rounded to a double,
// the double-ulp error an argument may reach (hard to round: its exact value
// within the extended error of a rounding boundary), max(max_ulp, 0.5 +
// allowance_ulp_ext / 2^11); "-" for the series that hand back a double.
inline constexpr double kExtendedHeadroom = 1.0 / 16;

inline constexpr const char* kMapCsvHeader =
    "function,path,sign,binade,count,max_ulp,max_ulp_ext,nonfinite,worst_argument,max_kind,allowance_ulp,"
    "allowance_ulp_ext";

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

// The map as CSV (kMapCsvHeader), a line per series and key, of the run `id`
// (the float run scores every float of a key; the map a binade of at most
// its draws and four doubles whole).
std::string MapCsvText(const Tallies& tallies, const RunId& id);

// "exact" or "search", as in the CSV.
const char* MaxKind(const Series& se, const Key& key, const KeyStat& st, const RunId& id);
// The allowance_ulp_ext figure of every key (by ordinal), negative where it
// does not apply; the allowance_ulp figure of a key from it.
std::vector<double> ExtendedAllowances(const Series& se, const RunId& id);
double Allowance(const Series& se, const KeyStat& st, double allowance_ext);

// What the results of a key were, for the page: "accurate", "NaN",
// "+infinity", "the argument itself", "zero", ...
std::string Behaviour(const KeyStat& s);

void WriteMapSections(std::FILE* out, const RunId& id, const Tallies& tallies);

}  // namespace accuracy
