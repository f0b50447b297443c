// A fixed, seeded stream of draws from [0, 1) for the accuracy sweeps: a
// 64-bit linear congruential generator, 53 bits a draw, the same sequence on
// every machine.
#pragma once

#include <cstdint>

namespace sweep {

class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) * 0x1p-53;
  }

 private:
  std::uint64_t state_;
};

}  // namespace sweep
