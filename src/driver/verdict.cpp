/*
 * Judges how well each row's ratio held between passes. Samples become per-pass ratios, the ratios
 * one spread per row, and the spread a verdict against the limit; the warning text is then made
 * from the verdicts alone.
 */
#include "driver/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "driver/figures.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "platform/numfmt.h"

namespace driver {

std::vector<long double> PassRatios(const RunSamples& m, std::size_t row) {
  const RowSamples& r = m.rows[row];
  // Only passes with both a library and a reference sample count.
  const std::size_t passes = std::min(r.library.size(), r.reference.size());
  std::vector<long double> ratios;
  ratios.reserve(passes);
  for (std::size_t i = 0; i < passes; ++i) ratios.push_back(PassRatio(m, row, i));
  return ratios;
}

long double Spread(const std::vector<long double>& ratios) {
  constexpr long double kInfinite = std::numeric_limits<long double>::infinity();
  // Without this, minmax_element would return end iterators that are then dereferenced.
  if (ratios.empty()) return kInfinite;
  for (const long double q : ratios)
    if (!std::isfinite(q) || !(q > 0)) return kInfinite;
  const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
  // Ratios 2.0, 2.5 and 2.2 give 1.25, which a limit of 1.10 rejects.
  return *most / *least;
}

std::optional<std::vector<RowVerdict>> Verdicts(const RunSamples& m, double limit) {
  if (m.repeat < 2) return std::nullopt;
  std::vector<RowVerdict> verdicts;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const long double spread = Spread(PassRatios(m, r));
    // Stable rows are stored too, since UnstableWarning takes a verdict's index as its row number.
    // An infinite spread fails every finite limit.
    verdicts.push_back({spread, spread <= limit});
  }
  return verdicts;
}

std::string UnstableWarning(const std::vector<RowVerdict>& verdicts, double limit) {
  std::string names;
  std::size_t unstable = 0;
  bool infinite = false;
  for (std::size_t r = 0; r < verdicts.size(); ++r) {
    if (verdicts[r].stable) continue;
    infinite = infinite || std::isinf(verdicts[r].spread);
    names += (unstable++ == 0 ? "" : ", ") + RowName(r) + " " + platform::FormatFixed(verdicts[r].spread, 0, 2);
  }
  if (unstable == 0) return {};
  // The limit as a percentage, as few digits as it needs: 1.10 is "10%".
  char percent[32];
  // In binary (1.10 - 1) * 100 comes out slightly above 10; rounding to six significant digits
  // hides that.
  std::snprintf(percent, sizeof percent, "%.6g", (limit - 1) * 100);
  // No remedy is offered: on the machine measured in the reproducibility
  // study neither a larger N nor more passes held such rows to the limit.
  return "velkorin: " + std::to_string(unstable) + " of " + std::to_string(verdicts.size()) +
         " rows varied by more than " + percent + "% between passes: " + names + "; their ratios may not repeat" +
         (infinite ? " (INF: a pass timed the library or the reference loop no longer than its calibration)" : "") +
         "; see velkorin(1)\n";
}

}  // namespace driver
