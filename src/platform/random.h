// The runtime's random generator: 32-bit linear congruential,
//   seed := seed * 134775813 + 1  (mod 2^32),
// and a draw is (seed read as signed + 2^31) / 2^32, exact in extended.
#pragma once

#include <cstdint>

namespace platform {

extern std::uint32_t RandSeed;

// DOS time of day.
struct TimeOfDay {
  std::uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay GetTime();  // local time of day from the OS clock

// Seeds from the time of day: low word hours*256 + minutes, high word
// seconds*256 + hundredths.
void Randomize();
std::uint32_t SeedFromTime(TimeOfDay t);

long double Random();  // a draw from [0, 1)

}  // namespace platform
