// A row's arguments drawn from the catalogue: in double arithmetic, the
// argument sets of the probe and the hard regions of the accuracy tool,
// computed without the x87 (the build's doubles are SSE's), so that the
// sets come out the same under an emulator whose x87 differs; in extended,
// the rules as the tools that measure the rows' own arguments draw them.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue/generator.h"
#include "catalogue/rows.h"

namespace catalogue {

// One call's arguments; which of them a row uses is its shape's.
struct Arguments {
  double x = 0;
  double y = 0;
  std::int16_t e = 0;
  std::array<double, kPolyDegree + 1> c{};
};

// One trial's draws by `rule`. The rows compute R * scale + offset in
// extended and round it to double; the draw's 32 bits times a scale of at
// most 21 bits is exact in a double, and so is the sum in 64 bits, so one
// rounding in double arithmetic gives the same double. POLY's coefficients
// are the exception: their 0.2 is the double's here.
Arguments DrawRule(const Rule& rule, Generator& r);

// The same draws in extended arithmetic, as the benchmark's rows make
// them, each argument rounded to double when stored (POLY's coefficients
// with the extended 0.2): the accuracy tool's and the speed suite's.
Arguments DrawRuleExtended(const Rule& rule, Generator& r);

// One argument (FMOD: a pair) from the region `region`.
Arguments DrawRegion(const Region& region, Generator& r);

}  // namespace catalogue
