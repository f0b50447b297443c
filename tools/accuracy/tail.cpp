/*
 * Keeps the largest kTailKept + 1 errors of a sample and extrapolates from them. Add and Merge
 * both leave the held values in decreasing order, which lets TailEstimate read the threshold from
 * the last one.
 */
#include "accuracy/tail.h"

#include <algorithm>
#include <cmath>

namespace accuracy {

void Tail::Add(double err) {
  ++drawn;
  // Once the array is full, an error that only ties the threshold is dropped, and so is a NaN,
  // because the comparison is negated.
  if (size == kTailKept + 1 && !(err > top[kTailKept])) return;
  // Insertion into the short sorted array, the least held dropping out.
  int i = size < kTailKept + 1 ? size++ : kTailKept;
  for (; i > 0 && top[static_cast<std::size_t>(i - 1)] < err; --i)
    top[static_cast<std::size_t>(i)] = top[static_cast<std::size_t>(i - 1)];
  top[static_cast<std::size_t>(i)] = err;
}

void Tail::Merge(const Tail& other) {
  std::array<double, kTailKept + 1> merged{};
  int n = 0, a = 0, b = 0;
  while (n < kTailKept + 1 && (a < size || b < other.size)) {
    const bool mine = b == other.size ||
                      (a < size && top[static_cast<std::size_t>(a)] >= other.top[static_cast<std::size_t>(b)]);
    merged[static_cast<std::size_t>(n++)] = mine ? top[static_cast<std::size_t>(a++)]
                                                 : other.top[static_cast<std::size_t>(b++)];
  }
  top = merged;
  size = n;
  drawn += other.drawn;
}

double TailEstimate(const Tail& t, double population) {
  if (t.size < kTailKept + 1 || t.drawn < static_cast<std::uint64_t>(kTailKept + 1)) return -1;
  const double u = t.top[kTailKept];
  double excess = 0;
  for (int i = 0; i < kTailKept; ++i) excess += t.top[static_cast<std::size_t>(i)] - u;
  excess /= kTailKept;
  // The top kTailKept of `drawn` are exceeded with probability about
  // kTailKept / drawn; the level sought, with 1 / population.
  const double ratio = kTailKept * population / static_cast<double>(t.drawn);
  // With 4096 draws and a population of 2^52 the ratio is 32 * 2^52 / 2^12 = 2^45, which adds
  // about 31.2 mean excesses to u. At 1 or less the logarithm would add nothing, so the largest
  // error seen stands.
  if (!(ratio > 1)) return t.top[0];
  return std::max(t.top[0], u + excess * std::log(ratio));
}

}  // namespace accuracy
