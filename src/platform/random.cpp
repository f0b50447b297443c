// The runtime's random generator and the DOS time of day.
#include "platform/random.h"

#include <ctime>

#include "catalogue/generator.h"

namespace platform {

std::uint32_t RandSeed = 0;

TimeOfDay GetTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

std::uint32_t SeedFromTime(TimeOfDay t) {
  const std::uint32_t low = std::uint32_t{t.hours} << 8 | t.minutes;
  const std::uint32_t high = std::uint32_t{t.seconds} << 8 | t.hundredths;
  return high << 16 | low;
}

void Randomize() { RandSeed = SeedFromTime(GetTime()); }

// The generator's step (catalogue/generator.h); the draw k / 2^32 is exact
// in extended.
long double Random() {
  RandSeed = catalogue::NextSeed(RandSeed);
  const std::uint32_t k = catalogue::DrawNumerator(RandSeed);
  return static_cast<long double>(k) / 4294967296.0L;
}

}  // namespace platform
