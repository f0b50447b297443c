// The probe's text report: a line per function-path and per instruction,
// each difference with its operand, outcomes and errors, and the summary.
#pragma once

#include <string>
#include <vector>

#include "probe/compare.h"

namespace probe {

std::string TextReport(const std::vector<LineVerdict>& verdicts, const Recording& recording, const std::string& source);

}  // namespace probe
