// How far a row's ratio moved between passes, and the warning that names
// the rows that moved too far. A row's ratio in pass i is
// (reference_i - c_i) / (library_i - c_i), with c_i the calibration sample
// of that pass that the row subtracts; its spread is the largest of those
// ratios over the least. A row with a ratio that is not finite or not
// positive has no meaningful spread: it is infinite.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "driver/options.h"

namespace driver {

struct RunSamples;

struct RowVerdict {
  long double spread = 1;  // max / min of the per-pass ratios; infinity for none
  bool stable = true;      // spread <= the limit
};

// The row's ratio in each pass, in pass order (figures.h's PassRatio).
std::vector<long double> PassRatios(const RunSamples& m, std::size_t row);

// max/min of `ratios`; infinity when one is not finite or not positive.
long double Spread(const std::vector<long double>& ratios);

// The verdict on every row; nullopt for a run of one pass, which has no
// spread.
std::optional<std::vector<RowVerdict>> Verdicts(const RunSamples& m, double limit);

// The line for standard error, its line end included, naming each unstable
// row with its spread; empty when every row is stable.
std::string UnstableWarning(const std::vector<RowVerdict>& verdicts, double limit);

}  // namespace driver
