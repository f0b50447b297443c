// The largest of a set of errors, where it was and how many were not finite:
// the part of every error statistic of the tool (a table line's, a key's)
// that merges by one rule. Of equal errors the one at the lower index stays,
// so a figure depends only on the arguments, not on the order in which
// chunks were scored or merged.
#pragma once

#include <cstdint>

namespace accuracy {

template <class Where>
struct Largest {
  double max = -1;          // -1 until an error is taken; infinite for a non-finite one
  std::uint64_t worst = 0;  // index of the argument of `max`
  Where worst_at{};         // that argument
  long nonfinite = 0;       // errors counted as non-finite

  // Takes `err` (already infinite if it is not finite) at `index`.
  void Take(double err, std::uint64_t index, const Where& at) {
    if (err > max || (err == max && index < worst)) {
      max = err;
      worst = index;
      worst_at = at;
    }
  }
  void MergeLargest(const Largest& other) {
    Take(other.max, other.worst, other.worst_at);
    nonfinite += other.nonfinite;
  }
};

}  // namespace accuracy
