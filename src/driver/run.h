// The benchmark run: prompt, report file, then one pass in the run order
// that writes the header and each row as it goes (the plain run); or, for
// repeated measurement, the passes and then the header and every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "driver/figures.h"

namespace driver {

class Progress;

// The main body. Returns the report's figures after the report file is
// closed; the caller ends the program with exit code 0. A run of one pass is
// the plain run; one of more makes Samples.repeat passes, shown on
// `progress` if there is one, and writes the header and every row after the
// last.
RunFigures MainBody(Progress* progress = nullptr);

// The plain run's one pass, measured in the run order and written as it
// goes: CalTime and the header after the base calibration, HypCalTime after
// the hyperbolic one, each row's label and LibTime (RowCalTime first, for a
// row with its own calibration) between its library and reference loops, and
// SysTime with the rest of the line after them. The figures go to `figures`.
void PlainPass(RunFigures& figures);

// A row of a repeated run, after the passes: RowCalTime (own calibration
// only), LibTime and SysTime from `figures`, and both pieces of its line.
void WriteRow(std::size_t row, const RowFigures& figures);

// A scripted run: the prompt is answered with `trials`, written after it as
// if typed, and standard input is never read. nullopt: the count is read.
void ScriptTrialCount(std::optional<std::int32_t> trials);

// Chains the exit procedure that closes an open report file, so a stop in the
// middle of the run keeps every byte written to it. MainBody installs it.
void InstallReportExit();

}  // namespace driver
