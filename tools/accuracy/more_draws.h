// More draws where a binade's errors vary by orders of magnitude: after the
// map's draws, every key where a library series has errors above one ulp
// gets another round of as many random doubles, from a stream of its own;
// keys whose largest error still moved (by more than a hundredth) get
// another, up to kMoreRounds, so the maximum is taken where it stops moving.
#pragma once

#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

inline constexpr int kMoreRounds = 3;

// Scores the rounds into `tallies`; returns the arguments scored.
long MoreDraws(const RunId& id, const ScoreOptions& opt, Tallies& tallies);

}  // namespace accuracy
