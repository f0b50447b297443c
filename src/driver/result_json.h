// The result file of a run (--json=FILE): its context, the two shared
// calibrations and the 28 rows, each with its report figures at full
// precision and every repetition of every interval.
#pragma once

#include <cstdint>
#include <string>

#include "driver/args.h"
#include "driver/context.h"
#include "driver/samples.h"

namespace driver {

// What the result file says about the run besides its measurements.
struct ResultHeader {
  RunContext context;
  std::int16_t coprocessorType = 3;  // as the run used it
  std::int32_t trials = 0;
  ClockKind clock = ClockKind::Wall;
};

// The document as pretty-printed JSON text, ended by a line end. The base
// and hyperbolic calibration times are those the report subtracted.
std::string ResultJson(const ResultHeader& header, const Measurements& m, platform::Real48 baseTime,
                       platform::Real48 hyperbolicTime);

}  // namespace driver
