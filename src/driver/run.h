// The benchmark run: prompt, report file, base calibration, header, rows;
// or, for repeated measurement, prompt, report file, the passes, header,
// rows.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/passes.h"
#include "platform/real48.h"

namespace driver {

inline constexpr const char* kReportName = "VELKORIN.DAT";
inline constexpr const char* kHeader = "           KESTRAL   SYS  Ratio";

// The main body. Returns after the report file is closed; the caller ends the
// program with exit code 0. A run of one pass is the plain run; one of more
// makes Measured.repeat passes, shown on `progress` if there is one, and
// writes the header and every row after the last.
void Run(Progress* progress = nullptr);

// A scripted run: the prompt is answered with `trials`, written after it as
// if typed, and standard input is never read. nullopt: the count is read.
void ScriptTrialCount(std::optional<std::int32_t> trials);

// Seconds from StartTime to StopTime, the timer's overhead already taken off.
long double ElapsedSeconds();

// Writes the first piece of a row, the label and LibTime: file, then screen.
void StartRowReport(const char* label);

// Writes the rest of a row: SysTime, the ratio SysTime / LibTime and a line
// end, to the file and then the screen.
void FinishRowReport();

// Chains the exit procedure that closes an open report file, so a stop in the
// middle of the run keeps every byte written to it. Run installs it.
void InstallReportExit();

}  // namespace driver
