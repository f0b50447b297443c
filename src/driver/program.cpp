#include "driver/program.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/args.h"
#include "driver/context.h"
#include "driver/figures.h"
#include "driver/globals.h"
#include "driver/interrupted.h"
#include "driver/passes.h"
#include "driver/progress.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "driver/stops.h"
#include "driver/verdict.h"
#include "kestral/kestral.h"
#include "kestral/kestral_startup.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "platform/textfile.h"
#include "timer/timer.h"

#ifdef VELKORIN_JSON
#include "driver/result_file.h"
#include "driver/result_json.h"
#endif

namespace driver {

namespace {

// The key a scripted run dismisses the box with.
constexpr std::uint8_t kScriptedKey = '\r';

// The emulated PC on the thread's CPU time instead of the monotonic clock;
// the timer programs and reads it the same way.
void UseCpuClock() {
  static platform::ThreadCpuInputClock clock;
  static platform::Pc pc(clock, platform::Pacing::Host);
  platform::SetMachine(&pc);
}

// The warning follows the table. A screen on a pipe or a file still holds
// the table's end in its buffer, so that goes out first; if it cannot, the
// run ends there with the error it would have ended with anyway, and no
// warning. A warning that cannot be written is dropped: it is all that
// standard error would have said.
void Warn(const std::string& warning) {
  if (warning.empty()) return;
  if (const int lost = platform::FlushForExit(platform::Output)) platform::RunError(lost);
  (void)platform::WriteThrough(2, warning.data(), warning.size());
}

// A result file that could not be written at the end is a usage error before
// anything runs: the run would be lost with it.
CommandLine CheckResultFile(const CommandLine& line) {
#ifdef VELKORIN_JSON
  if (line.json.empty()) return line;
  const int err = CheckWritableWhole(line.json);
  if (err == 0) return line;
  CommandLine refused;
  refused.action = CommandLine::Action::Invalid;
  refused.error = "--json: cannot create '" + line.json + "': " + std::strerror(err);
  return refused;
#else
  return line;
#endif
}

}  // namespace

int ProgramMain(int argc, const char* const argv[]) {
  const CommandLine line = CheckResultFile(ParseCommandLine(argc, argv));
  if (line.action != CommandLine::Action::Measure) return ReportCommandLine(line, stdout, stderr);
  if (line.coprocessor >= 0) kestral::SetDetectionOverride(line.coprocessor);
  const bool result = !line.json.empty();
  RunContext context;
  if (result) context = GatherContext();
  PrepareSamples(line.repeat, line.estimate);
  if (line.clock == ClockKind::Cpu) UseCpuClock();
  RetimeStoppedIntervals(line.clock == ClockKind::Wall);
  if (line.scripted) {
    platform::SetScriptedKey(kScriptedKey);
    ScriptTrialCount(line.trials);
  }

  platform::InitRuntime();
  kestral::LibraryStartup();
  timer::TimerStartup();
#ifdef VELKORIN_JSON
  if (result && !PlainRun()) {
    KeepPassesOnStop([&line, &context](int passes) {
      RunSamples kept = Samples;
      KeepPasses(kept, passes);
      ResultHeader header{context, kestral::CoprocessorType, TrialCount, line.clock};
      header.estimate = line.estimate;
      header.unstableLimit = line.unstableLimit;
      header.interrupted = true;
      header.repeatAsked = line.repeat;
      WriteFileWhole(line.json, ResultJson(header, kept, FiguresOf(kept), Verdicts(kept, line.unstableLimit)));
      const std::string note = "velkorin: stopped after " + std::to_string(passes) + " of " +
                               std::to_string(line.repeat) + " passes; " + line.json +
                               " holds them, marked interrupted\n";
      (void)platform::WriteThrough(2, note.data(), note.size());
    });
  }
#endif
  std::unique_ptr<Progress> progress;
  if (!PlainRun()) progress = TerminalProgress();
  [[maybe_unused]] const RunFigures figures = MainBody(progress.get());
  progress.reset();

  const std::optional<std::vector<RowVerdict>> verdicts = Verdicts(Samples, line.unstableLimit);
  if (verdicts) Warn(UnstableWarning(*verdicts, line.unstableLimit));
#ifdef VELKORIN_JSON
  if (result) {
    ResultHeader header{context, kestral::CoprocessorType, TrialCount, line.clock};
    header.estimate = line.estimate;
    header.unstableLimit = line.unstableLimit;
    // A stop while it is written keeps the passes all the same.
    WriteFileWhole(line.json, ResultJson(header, Samples, figures, verdicts));
    DisarmKeepPasses();
  }
#endif
  platform::Halt(0);
}

}  // namespace driver
