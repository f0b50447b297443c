// The probe's report as JSON (format "kestral-probe-result" 1): every
// line's verdict, a difference's first operand and errors, a trap's signal.
// Built where nlohmann-json is found (PROBE_JSON).
#pragma once

#include <string>
#include <vector>

#include "probe/compare.h"

namespace probe {

std::string JsonReport(const std::vector<LineVerdict>& verdicts, const Recording& recording, const std::string& source);

}  // namespace probe
