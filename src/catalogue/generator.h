// The runtime's random generator, its step written once: 32-bit linear
// congruential,
//   seed := seed * 134775813 + 1  (mod 2^32),
// and a draw is (seed read as signed + 2^31) / 2^32: the seed with its top
// bit flipped, read unsigned, over 2^32. The numerator is a 32-bit integer,
// so a draw is exact in a double and in extended.
#pragma once

#include <cstdint>

namespace catalogue {

inline constexpr std::uint32_t kGeneratorMultiplier = 134775813u;
inline constexpr std::uint32_t kGeneratorIncrement = 1u;

constexpr std::uint32_t NextSeed(std::uint32_t seed) { return seed * kGeneratorMultiplier + kGeneratorIncrement; }

// The draw of a seed is DrawNumerator(seed) / 2^32.
constexpr std::uint32_t DrawNumerator(std::uint32_t seed) { return seed ^ 0x80000000u; }

// A stream of draws of its own, for the tools' argument sets: the same
// sequence the runtime's Random gives from the same seed.
class Generator {
 public:
  explicit constexpr Generator(std::uint32_t seed) : seed_(seed) {}
  // The draw in double arithmetic (no x87: the same under an emulator).
  constexpr double Next() { return static_cast<double>(Step()) / 4294967296.0; }
  // The draw as an extended value.
  constexpr long double NextExtended() { return static_cast<long double>(Step()) / 4294967296.0L; }
  constexpr std::uint32_t seed() const { return seed_; }

 private:
  constexpr std::uint32_t Step() {
    seed_ = NextSeed(seed_);
    return DrawNumerator(seed_);
  }
  std::uint32_t seed_;
};

}  // namespace catalogue
