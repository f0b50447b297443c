// The domain map and the float run: which arguments each key of each
// one-argument row scores, handed to the scorer one key at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

// The special arguments of a row, any binade: +-1, +-0.5, +-2, 1 -+ 2^-k,
// the thresholds where an exponential's result leaves the double's and the
// extended format's range (overflow, the least normal, the least
// subnormal), the odd and even multiples of pi/4, and for the trigonometric
// rows the doubles nearest the multiples of pi/2 in every binade from 2^0 up,
// each with its neighbours; dense scans on both sides of 1 (and of 0.5 for
// ARCSIN, ARCCOS and ATANH), drawn from a stream of `seed`'s. Both signs.
std::vector<double> SpecialArguments(const Row& row, std::uint32_t seed);

// The keys of shard `shard` of `shards`: equal consecutive parts of the keys.
void ShardKeys(int shard, int shards, int& first, int& last);

// Jobs of the domain map: for each row, each key of the shard, the key's
// arguments (BinadeArguments). Sets `total` to the arguments it will hand out.
std::function<bool(Job&)> DomainJobs(const std::vector<const Row*>& rows, const RunId& id, long& total);

// Jobs of the float run: every float bit pattern of the shard's part of
// [id.lo, id.hi), as a double, in order; a key's index is the bit pattern.
std::function<bool(Job&)> FloatJobs(const std::vector<const Row*>& rows, const RunId& id, long& total);

}  // namespace accuracy
