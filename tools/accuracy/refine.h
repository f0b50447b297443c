// The search after a key's random draws: local refinement around the worst
// arguments found. From an argument, the neighbours 2^k doubles away on
// either side, k falling from kTopStep to 0: a neighbour with a larger error
// becomes the point and the same k is tried again from it, otherwise k falls
// by one. Every start (the worst argument of the double error, that of the
// extended one) climbs in turn and the best point is kept; every argument
// evaluated is scored into the key.
#pragma once

#include <functional>
#include <vector>

#include "accuracy/binade.h"
#include "accuracy/score.h"

namespace accuracy {

inline constexpr int kTopStep = 52;  // a binade holds 2^52 doubles

// An error over the doubles of one key.
using ErrorAt = std::function<double(double x)>;

struct Climb {
  double x = 0;
  double err = -1;
  long evaluations = 0;
};

// Climbs from each start in turn (starts outside `key` are skipped), within
// the key; the best point over all of them.
Climb Refine(const Key& key, const std::vector<double>& starts, const ErrorAt& f, int top_step = kTopStep);

// Refines every library series of `tallies` in every binade key where it has
// a non-zero error, on `threads` threads, each coprocessor path in turn, and
// merges what the climbs scored into the tallies. Returns the arguments
// evaluated.
long RefineTallies(Tallies& tallies, int threads);

}  // namespace accuracy
