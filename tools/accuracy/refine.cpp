#include "accuracy/refine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "accuracy/parallel_for.h"
#include "kestral/kestral.h"
#include "kestral/path_scope.h"

namespace accuracy {

namespace {

// The double `steps` bit patterns from x, or NaN outside the key. Within a
// binade the doubles of one sign are consecutive bit patterns.
double Step(const Key& key, double x, std::int64_t steps) {
  const std::int64_t bits = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(x));
  const std::uint64_t moved = static_cast<std::uint64_t>(bits + steps);
  const double y = std::bit_cast<double>(moved);
  if ((moved >> 63) != (std::bit_cast<std::uint64_t>(x) >> 63) || !(KeyOf(y) == key)) return NAN;
  return y;
}

constexpr double kRefineBelow = 0x1p20;

}  // namespace

Climb Refine(const Key& key, const std::vector<double>& starts, const ErrorAt& f, int top_step) {
  Climb best;
  for (double start : starts) {
    if (!(KeyOf(start) == key) || key.cls != KeyClass::kBinade) continue;
    Climb c{start, f(start), 1};
    for (int k = top_step; k >= 0;) {
      bool moved = false;
      for (std::int64_t dir : {1, -1}) {
        const double y = Step(key, c.x, dir * (std::int64_t{1} << k));
        if (std::isnan(y)) continue;
        const double e = f(y);
        ++c.evaluations;
        if (e > c.err) {
          c.x = y;
          c.err = e;
          moved = true;
          break;
        }
      }
      if (!moved) --k;
    }
    best.evaluations += c.evaluations;
    if (c.err > best.err) {
      best.x = c.x;
      best.err = c.err;
    }
  }
  return best;
}

long RefineTallies(Tallies& tallies, int threads) {
  // One task per library slot and key with a non-zero error; the slot's path
  // is the one global read at every call, so the tasks of each path run
  // together.
  struct Task {
    RowTally* tally;
    std::size_t slot;
    int ordinal;
    std::array<KeyStat, 2> found;
  };
  kestral::PathScope scope;
  std::atomic<long> evaluations{0};
  for (PathLabel path : {PathLabel::k387, PathLabel::k287}) {
    std::vector<Task> tasks;
    for (auto& [number, t] : tallies)
      for (std::size_t s = 0; s < t.slots.size(); ++s) {
        if (t.slots[s].impl->kind != ImplKind::kLibrary || t.slots[s].path != path) continue;
        for (int o = 0; o < kKeys; ++o) {
          if (KeyAt(o).cls != KeyClass::kBinade) continue;
          // Keys with an error to grow; not where every bit is lost already
          // (beyond 2^20 ulps: the reduction's binades, whose worst
          // arguments come from the near-multiple search).
          bool worth = false;
          for (int k = 0; k < t.row->outputs; ++k) {
            const KeyStat& st = t.stats[s][k][o];
            worth = worth || (st.count > 0 && (st.max > 0 || st.max_ext > 0) && st.max < kRefineBelow);
          }
          if (worth) tasks.push_back({&t, s, o, {}});
        }
      }
    scope.Set(path == PathLabel::k387 ? 3 : 2);
    ParallelFor(threads, tasks.size(), [&](std::size_t i) {
      Task& task = tasks[i];
      const Row& row = *task.tally->row;
      const Slot& slot = task.tally->slots[task.slot];
      const Key key = KeyAt(task.ordinal);
      // Indices after the key's own arguments, in the order evaluated.
      std::uint64_t index = static_cast<std::uint64_t>(task.tally->stats[task.slot][0][task.ordinal].count);
      for (int k = 0; k < row.outputs; ++k) {
        const KeyStat& st = task.tally->stats[task.slot][k][task.ordinal];
        for (bool extended : {false, true}) {
          if (extended && !HasExtended(slot, row, k)) continue;
          const double start = extended ? st.worst_ext_at : st.worst_at;
          const Climb c = Refine(key, {start}, [&](double x) {
            std::array<double, 2> err{}, ext{};
            ScoreOne(row, slot, x, index++, task.found, err, ext);
            return extended ? ext[k] : err[k];
          });
          evaluations += c.evaluations;
        }
      }
    });
    for (Task& task : tasks)
      for (int k = 0; k < task.tally->row->outputs; ++k)
        task.tally->stats[task.slot][k][task.ordinal].Merge(task.found[k]);
  }
  return evaluations;
}

}  // namespace accuracy
