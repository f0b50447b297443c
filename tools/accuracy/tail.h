// The largest errors of a key's random draws, and what they say of the
// largest error over every double of the key.
//
// A binade's draws are uniform over its doubles, so their errors are a
// sample of the errors of all of them: the maximum of 4096 draws is a lower
// bound of the binade's, and a larger sample beats it by an amount that the
// top of the sample tells. Above a high threshold u (the top kTailKept
// errors of n draws), the excesses of an error distribution are close to a
// generalized Pareto law (Pickands, Balkema and de Haan); fitted there, it
// gives the level that one double in N exceeds: an estimate of the maximum
// over the key's N doubles, not a bound.
#pragma once

#include <array>
#include <cstdint>

namespace accuracy {

// The errors kept above the threshold; one more is kept as the threshold.
inline constexpr int kTailKept = 32;

struct Tail {
  std::uint64_t drawn = 0;                  // errors offered (the draws scored)
  int size = 0;                             // values held, at most kTailKept + 1
  std::array<double, kTailKept + 1> top{};  // the largest offered, in decreasing order

  // The least error that can still enter: below it Add changes only `drawn`.
  double Floor() const { return size == kTailKept + 1 ? top[kTailKept] : -1; }
  void Add(double err);  // a finite error >= 0 of one more draw
  // The top of both samples: the same whatever the order of the merges.
  void Merge(const Tail& other);
};

// The estimate of the largest error over `population` arguments of the
// distribution that `t` sampled: the level that one argument in
// `population` exceeds, for excesses over the threshold with an
// exponential law (the generalized Pareto law of shape 0) of their mean:
// u + mean excess * ln(kTailKept * population / drawn). A bounded tail (an
// error made of roundings: shape below 0) then gets a level above its end,
// never one below it; a heavier tail than the exponential (an error that
// grows without bound towards a zero or a pole of the function) is not
// covered, and the search's points at those places give its maximum.
// Negative where the sample is too small to say (fewer than kTailKept + 1
// draws).
double TailEstimate(const Tail& t, double population);

}  // namespace accuracy
