#include "driver/run.h"

#include "driver/globals.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "platform/console.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/textfile.h"
#include "timer/timer.h"

namespace driver {

namespace {

using platform::Fixed;
using platform::Real48ToExtended;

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

Fixed TimeField(platform::Real48 t) { return Fixed{Real48ToExtended(t), 6, 2}; }

void WriteHeader() {
  platform::WriteLn(platform::Output);
  platform::WriteLn(platform::Output, kHeader);
  platform::WriteLn(ReportFile);
  platform::WriteLn(ReportFile, kHeader);
}

}  // namespace

void ScriptTrialCount(std::optional<std::int32_t> trials) { scriptedTrials = trials; }

void InstallReportExit() {
  SavedExitProc = platform::ExitProc;
  platform::ExitProc = &ReportExit;
}

long double ElapsedSeconds() { return Real48ToExtended(timer::ElapsedMs(StartTime, StopTime)) / 1000.0L; }

void StartRowReport(const char* label) {
  platform::Write(ReportFile, label, TimeField(LibTime));
  platform::Write(platform::Output, label, TimeField(LibTime));
}

void FinishRowReport() {
  // The ratio is formed from the two stored times and written, not stored.
  const long double ratio = TimeRatio(SysTime, LibTime);
  platform::WriteLn(ReportFile, TimeField(SysTime), Fixed{ratio, 6, 2});
  platform::WriteLn(platform::Output, TimeField(SysTime), Fixed{ratio, 6, 2});
}

void Run(Progress* progress) {
  platform::Write(platform::Output, kPrompt);
  TrialCount = TrialCountAnswer();
  platform::IOCheck();
  platform::Randomize();

  InstallReportExit();
  platform::Assign(ReportFile, kReportName);
  platform::Rewrite(ReportFile);
  platform::IOCheck();

  if (PlainRun()) {
    MeasureBaseCalibration();
    WriteHeader();
    RunRows();
  } else {
    RunPasses(progress);
    SetSharedCalibrations();
    WriteHeader();
    for (std::size_t r = 0; r < kRowCount; ++r) ReportRow(r);
  }

  platform::Close(ReportFile);
  platform::IOCheck();
}

}  // namespace driver
