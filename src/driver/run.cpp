#include "driver/run.h"

#include "driver/globals.h"
#include "driver/passes.h"
#include "driver/report.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "driver/stops.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/random.h"
#include "platform/textfile.h"

namespace driver {

namespace {

using platform::Fixed;

constexpr const char* kPrompt = "Input number of trials: ";

platform::ExitProcedure SavedExitProc = nullptr;

std::optional<std::int32_t> scriptedTrials;

// The answer at the prompt: typed, or scripted and shown as a typed line.
std::int32_t TrialCountAnswer() {
  if (scriptedTrials) {
    platform::WriteLn(platform::Output, Fixed{static_cast<long double>(*scriptedTrials), 0, 0});
    return *scriptedTrials;
  }
  platform::ShowAgainWhenContinued(kPrompt);
  const std::int32_t count = platform::ReadInt32(platform::Input);
  platform::ReadLn(platform::Input);
  platform::ShowAgainWhenContinued({});
  return count;
}

// A stop between Rewrite and Close would lose the text still in the 128-byte
// buffer; closing here writes it out. The program is already stopping, so a
// failed close is not reported: the stop keeps its own error and exit code.
void ReportExit() {
  platform::ExitProc = SavedExitProc;
  if (ReportFile.mode != platform::FileMode::Closed) {
    (void)platform::IOResult();  // an error left pending would make Close do nothing
    platform::Close(ReportFile);
    (void)platform::IOResult();
  }
}

// A row's line in its two pieces: RowCalTime (own calibration only), LibTime
// and the label with LibTime; then SysTime and the rest of the line.
void StartRow(std::size_t row, const RowFigures& figures) {
  if (Rows[row].calibration == Calibration::Own) RowCalTime = figures.own;
  LibTime = figures.library;
  StartRowReport(Rows[row].label, figures);
  SetLineShown(RowStartText(Rows[row].label, figures));
}

void FinishRow(const RowFigures& figures) {
  SysTime = figures.reference;
  FinishRowReport(figures);
  SetLineShown({});
}

// The plain run's writing, after each interval of its one pass: the shared
// calibrations' times as they are measured (the header after the base
// calibration), each row's label and library time between its library and
// its reference loop, the rest of its line after the reference loop.
void WriteAsMeasured(const Interval& interval, RunFigures& figures) {
  const std::size_t r = interval.row;
  switch (interval.kind) {
    case IntervalKind::BaseCalibration:
      CalTime = figures.shared.base = CalibrationTime(Samples.base, Samples.estimate);
      WriteHeader();
      return;
    case IntervalKind::HyperbolicCalibration:
      HypCalTime = figures.shared.hyperbolic = CalibrationTime(Samples.hyperbolic, Samples.estimate);
      return;
    case IntervalKind::OwnCalibration:
    case IntervalKind::CalibrationBefore:
    case IntervalKind::CalibrationAfter: return;
    case IntervalKind::Library: StartRow(r, FiguresOf(Samples, r)); return;
    case IntervalKind::Reference:
      figures.rows[r] = FiguresOf(Samples, r);
      FinishRow(figures.rows[r]);
      return;
  }
}

}  // namespace

void PlainPass(RunFigures& figures) {
  MeasurePass(PassKind::Plain, {}, [&figures](const Interval& interval) { WriteAsMeasured(interval, figures); });
}

void WriteRow(std::size_t row, const RowFigures& figures) {
  StartRow(row, figures);
  FinishRow(figures);
}

void ScriptTrialCount(std::optional<std::int32_t> trials) { scriptedTrials = trials; }

void InstallReportExit() {
  SavedExitProc = platform::ExitProc;
  platform::ExitProc = &ReportExit;
}

RunFigures MainBody(Progress* progress) {
  platform::Write(platform::Output, kPrompt);
  TrialCount = TrialCountAnswer();
  platform::IOCheck();
  platform::Randomize();

  InstallReportExit();
  platform::Assign(ReportFile, kReportName);
  platform::Rewrite(ReportFile);
  platform::IOCheck();

  RunFigures figures;
  if (PlainRun()) {
    PlainPass(figures);
  } else {
    MeasurePasses(progress);
    figures = FiguresOf(Samples);
    CalTime = figures.shared.base;
    HypCalTime = figures.shared.hyperbolic;
    WriteHeader();
    for (std::size_t r = 0; r < kRowCount; ++r) WriteRow(r, figures.rows[r]);
  }

  platform::Close(ReportFile);
  platform::IOCheck();
  return figures;
}

}  // namespace driver
