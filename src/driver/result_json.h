// The result file of a run (--json=FILE), format version 2: its context,
// the two shared calibrations and the 28 rows, each with its report figures
// at full precision, its verdict, and every sample of every interval with
// the moment that interval began.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/context.h"
#include "driver/figures.h"
#include "driver/options.h"
#include "driver/verdict.h"

namespace driver {

// What the result file says about the run besides its measurements.
struct ResultHeader {
  RunContext context;
  std::int16_t coprocessorType = 3;  // as the run used it
  std::int32_t trials = 0;
  ClockKind clock = ClockKind::Wall;
  Estimate estimate = Estimate::Min;
  double unstableLimit = kDefaultUnstableLimit;
  // A run that a stop signal ended after `repeat` of the passes it asked
  // for: the samples are those of the passes completed.
  bool interrupted = false;
  int repeatAsked = 0;
};

struct RunSamples;

// The document as pretty-printed JSON text, ended by a line end: the samples
// of `m`, the report's `figures` worked out of them, and the verdicts of a
// run of several passes (nullopt: none, written as null).
std::string ResultJson(const ResultHeader& header, const RunSamples& m, const RunFigures& figures,
                       const std::optional<std::vector<RowVerdict>>& verdicts);

}  // namespace driver
