// Scoring one-argument functions key by key (sign and binade, see
// binade.h): the library on both coprocessor paths, the row's reference or
// runtime function beside it, each output scored against MPFR as in the
// table (double ulps of the stored result, extended ulps of the unrounded
// one), with the largest errors kept per key.
//
// Fast scoring: most arguments cannot change a key's largest error, and
// MPFR is the expensive part. Each argument is first scored against the C
// library's long double value, whose error is a few extended ulps at most
// (kCheapBound below allows 16); MPFR runs only where the error so found,
// widened by what the cheap value's error can move it, could reach the
// key's running maximum, or where the cheap value cannot bound the exact one
// (zero, non-finite, out of the extended range, within the bound of a power
// of two, where the ulp changes). Every figure is the one MPFR everywhere
// gives: a maximum is only ever taken from an MPFR evaluation.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accuracy/binade.h"
#include "accuracy/largest.h"
#include "accuracy/progress.h"
#include "accuracy/rows.h"
#include "accuracy/slots.h"
#include "accuracy/tail.h"

namespace accuracy {

// Error bound of the cheap values, in extended ulps of the value.
inline constexpr long double kCheapBound = 16;

// One implementation's output over one key: the largest double-ulp error
// (infinite with a non-finite result) at its argument, whose index counts
// within the key, and the infinite double-ulp errors in `nonfinite`.
struct KeyStat : Largest<double> {
  long count = 0;
  double max_ext = -1;      // extended ulps, where the output has them
  double worst_ext_at = 0;  // an argument of max_ext (where the refinement starts)
  long over = 0;            // arguments above the self-check's limits (Limit)
  Tail tail;                // the largest extended errors of the key's random draws
  // What every result (as the double the caller stores) was: a NaN, an
  // infinity, zero, the argument itself, the same value as the first.
  bool all_nan = true, all_inf = true, all_zero = true, all_arg = true, all_same = true;
  double first = 0;

  // Appends `later`; of equal maxima the one at the lower index stays, so the
  // result depends only on the arguments, not on the order of merging.
  void Merge(const KeyStat& later);
};

// Everything scored of one row: per slot and output, a KeyStat per key.
struct RowTally {
  const Row* row = nullptr;
  std::vector<Slot> slots;
  bool identical = true;                                   // the two library paths agreed bit for bit on every argument
  std::vector<std::array<std::vector<KeyStat>, 2>> stats;  // [slot][output][ordinal]
  // library_only: the two paths of the library, without the reference or
  // runtime function.
  explicit RowTally(const Row* r = nullptr, bool library_only = false);
};

using Tallies = std::map<int, RowTally>;  // by row number

// Consecutive arguments of one row and key; `first` is the index of args[0]
// within the key. The arguments from index `draws_from` on (within the key)
// are random draws, uniform over the key's doubles: their errors go into
// KeyStat::tail too.
struct Job {
  const Row* row;
  int ordinal;
  std::uint64_t first;
  std::vector<double> args;
  std::uint64_t draws_from = UINT64_MAX;
};

// The self-check's figures for one series and key: an argument whose
// double-ulp error exceeds `ulp`, or whose extended one exceeds `ext`, is
// counted in KeyStat::over.
struct Limit {
  double ulp = INFINITY;
  double ext = INFINITY;
};
// Per row number: [slot][output][ordinal], as RowTally::stats.
using LimitTable = std::map<int, std::vector<std::array<std::vector<Limit>, 2>>>;

struct ScoreOptions {
  int threads = 1;
  bool library_only = false;           // see RowTally
  bool fast = true;                    // false: MPFR on every argument
  const LimitTable* limits = nullptr;  // the self-check's, or none
};

// One argument of one slot scored into `stats` (its outputs), at `index`
// within the key; the errors are returned (double and extended ulps, -1
// where an output has no extended figure). For the refinement's climbs,
// with the slot's coprocessor path already set.
void ScoreOne(const Row& row, const Slot& slot, double x, std::uint64_t index, std::array<KeyStat, 2>& stats,
              std::array<double, 2>& err, std::array<double, 2>& ext);

// Scores the jobs that `next` hands out, one at a time until it returns
// false, into `tallies`; only a batch of them is held at once. Jobs of one
// row and key must come in index order. progress.done counts the arguments
// scored.
void Score(const std::function<bool(Job&)>& next, const ScoreOptions& opt, Tallies& tallies, Progress& progress);

// The one-argument rows (LN, ..., ATANH), filtered by name (empty: all);
// unknown or two-argument names go to `unknown`.
std::vector<const Row*> OneArgumentRows(const std::vector<std::string>& names, std::vector<std::string>& unknown);

// Whether the output has an extended figure ("-" otherwise).
bool HasExtended(const Slot& slot, const Row& row, int output);
std::string SeriesName(const Row& row, const Slot& slot, int output);  // "SINCOS (sin)"

// The cheap value of a row's output, and whether the row has one.
bool CheapValue(const Row& row, int output, double x, long double& value);

}  // namespace accuracy
