/*
 * Formats the report's header and row pieces and writes each to both the report file and the
 * screen. A row is written in two calls, StartRowReport and then FinishRowReport, and only the
 * second ends the line.
 */
#include "driver/report.h"

#include "driver/figures.h"
#include "driver/globals.h"
#include "platform/numfmt.h"
#include "platform/real48.h"
#include "platform/textfile.h"

namespace driver {

namespace {

using platform::Fixed;

Fixed TimeField(platform::Real48 t) { return Fixed{platform::Real48ToExtended(t), 6, 2}; }

}  // namespace

void WriteHeader() {
  platform::WriteLn(platform::Output);
  platform::WriteLn(platform::Output, kHeader);
  platform::WriteLn(ReportFile);
  platform::WriteLn(ReportFile, kHeader);
}

void StartRowReport(const char* label, const RowFigures& figures) {
  platform::Write(ReportFile, label, TimeField(figures.library));
  platform::Write(platform::Output, label, TimeField(figures.library));
}

// Formats the time through the same TimeField as StartRowReport, so the text kept for redrawing an
// unfinished line matches what was written.
std::string RowStartText(const char* label, const RowFigures& figures) {
  const Fixed time = TimeField(figures.library);
  return label + platform::FormatFixed(time.value, time.width, time.decimals);
}

void FinishRowReport(const RowFigures& figures) {
  platform::WriteLn(ReportFile, TimeField(figures.reference), Fixed{figures.ratio, 6, 2});
  platform::WriteLn(platform::Output, TimeField(figures.reference), Fixed{figures.ratio, 6, 2});
}

}  // namespace driver
