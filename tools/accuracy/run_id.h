// What a map run scored, so that the parts of one run can be told from those
// of another: the mode and its range, the rows, the seed and the random
// draws per binade, and which of how many shards a part is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace accuracy {

struct RunId {
  std::string mode;  // "domain" or "exhaustive=float"
  std::vector<std::string> only;
  std::uint64_t lo = 0, hi = 0;  // exhaustive: the float bit patterns [lo, hi)
  std::uint32_t seed = 0;
  long draws = 0;    // domain: random draws per binade
  bool fast = true;  // not part of the identity: both give the same figures
  int shard = 0, shards = 1;

  // Everything but seed, draws and the shard, on one line.
  std::string Describe() const;
};

// Parses "I/N" with 0 <= I < N; false for anything else.
bool ParseShard(const std::string& text, int& index, int& count);

}  // namespace accuracy
