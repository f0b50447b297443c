// Reading velkorin's JSON result files (velkorin --json=FILE) as chart reports.
#pragma once

#include <string>
#include <string_view>

#include "report.h"

namespace chart {

// True when the text is a JSON document rather than a report: its first
// character that is not white space (after a UTF-8 byte order mark) is '{'.
// A report starts with a line end and its header.
bool LooksLikeResultJson(std::string_view text);

// Parses a result file of format 1 or 2: per row the label, the report's
// library and reference times and ratio (a number, or "INF", "-INF",
// "NAN"), and the per-repetition ratios
//   (reference[i] - calibration[i]) / (library[i] - calibration[i])
// from the row's K samples. Format 2 gives each sample with its start time
// and each row its spread and stability, which become the row's verdict; for
// a format 1 file with K > 1 the verdict is worked out from the ratios,
// against a limit of 1.10. A document that is not such a file (another
// format or version, a row without its fields, sample lists of different
// lengths) is an error, returned as a message; so is any JSON input when
// the chart was built without a JSON library.
ParseResult ParseResultJson(std::string_view text, std::string name);

}  // namespace chart
