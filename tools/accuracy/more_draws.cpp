#include "accuracy/more_draws.h"

#include <cmath>
#include <utility>
#include <vector>

#include "accuracy/binade.h"

namespace accuracy {

namespace {

// The largest double-ulp error of the library's series in a key, and
// whether they vary there (finite, above one ulp).
double LibraryMax(const RowTally& t, int ordinal) {
  double m = -1;
  for (std::size_t s = 0; s < t.slots.size(); ++s)
    if (t.slots[s].impl->kind == ImplKind::kLibrary)
      for (int k = 0; k < t.row->outputs; ++k) m = std::max(m, t.stats[s][k][static_cast<std::size_t>(ordinal)].max);
  return m;
}

}  // namespace

long MoreDraws(const RunId& id, const ScoreOptions& opt, Tallies& tallies) {
  // (row, ordinal) of the keys still moving, and their maxima before the round.
  std::vector<std::pair<int, int>> keys;
  for (auto& [number, t] : tallies)
    for (int o = 0; o < kKeys; ++o) {
      // Binades scored whole have nothing more to draw.
      if (KeyAt(o).cls != KeyClass::kBinade || DrawsFrom(KeyAt(o), 0, id.draws) == UINT64_MAX) continue;
      const double m = LibraryMax(t, o);
      if (m > 1 && std::isfinite(m)) keys.emplace_back(number, o);
    }
  long scored = 0;
  for (int round = 1; round <= kMoreRounds && !keys.empty(); ++round) {
    std::vector<double> before;
    for (auto [number, o] : keys) before.push_back(LibraryMax(tallies.at(number), o));
    std::size_t next = 0;
    Tallies extra;
    Progress progress;
    const std::uint64_t seed = (static_cast<std::uint64_t>(id.seed) << 32) ^ (0xA5A5A5A5ull + round);
    Score(
        [&](Job& job) {
          if (next == keys.size()) return false;
          const auto [number, o] = keys[next++];
          job.row = tallies.at(number).row;
          job.ordinal = o;
          // After every index of the key's own arguments and earlier rounds.
          job.first = static_cast<std::uint64_t>(round) << 40;
          job.args = BinadeArguments(KeyAt(o), {}, id.draws, seed);
          job.draws_from = job.first + DrawsFrom(KeyAt(o), 0, id.draws);
          return true;
        },
        opt, extra, progress);
    scored += progress.done;
    std::vector<std::pair<int, int>> moving;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto [number, o] = keys[i];
      RowTally& t = tallies.at(number);
      const RowTally& x = extra.at(number);
      t.identical = t.identical && x.identical;
      for (std::size_t s = 0; s < t.slots.size(); ++s)
        for (int k = 0; k < t.row->outputs; ++k)
          t.stats[s][k][static_cast<std::size_t>(o)].Merge(x.stats[s][k][static_cast<std::size_t>(o)]);
      if (LibraryMax(t, o) > before[i] * 1.01) moving.emplace_back(number, o);
    }
    keys = std::move(moving);
  }
  return scored;
}

}  // namespace accuracy
