// The accuracy report: a Markdown table for people, a CSV for tools, and
// the check of a bound on the largest error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/measure.h"

namespace accuracy {

// "0.500", "12.3", "1.23e+05", "inf".
std::string FormatUlps(double v);

void WriteMarkdown(std::FILE* out, const Options& opt, const std::vector<Result>& results);
// The table as CSV, a line per table line.
std::string CsvText(const std::vector<Result>& results);

// Lines whose largest double-ulp error exceeds `bound` (a non-finite error
// always does), one description each.
std::vector<std::string> BoundViolations(const std::vector<Result>& results, double bound);

}  // namespace accuracy
