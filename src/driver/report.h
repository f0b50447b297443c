// The report's lines: the header and each row's two pieces, written to the
// report file and to the screen in the report's fixed order. Writing only: the
// figures come worked out (figures.h).
#pragma once

#include <string>

namespace driver {

struct RowFigures;

inline constexpr const char* kReportName = "VELKORIN.DAT";
inline constexpr const char* kHeader = "           KESTRAL   SYS  Ratio";

// An empty line and the header line: screen, then file.
void WriteHeader();

// The first piece of a row, the label and the library time: file, then screen.
void StartRowReport(const char* label, const RowFigures& figures);

// The text of that first piece.
std::string RowStartText(const char* label, const RowFigures& figures);

// The rest of a row: the reference time, the ratio and a line end, to the
// file and then the screen.
void FinishRowReport(const RowFigures& figures);

}  // namespace driver
