/*
 * Hooks one callback into the runtime's exit chain so that a stop signal can still save the
 * completed passes; the exit procedure moves the callback out before calling it, so one arming
 * gives at most one call.
 */
#include "driver/interrupted.h"

#include <utility>

#include "driver/passes.h"
#include "platform/console.h"
#include "platform/halt.h"

namespace driver {

namespace {

std::function<void(int)> keeper;
platform::ExitProcedure savedExitProc = nullptr;

void KeepOnExit() {
  platform::ExitProc = savedExitProc;
  std::function<void(int)> keep = std::move(keeper);
  keeper = nullptr;
  const int passes = PassesCompleted();
  if (keep && platform::StopSignalSeen() && passes >= 1) keep(passes);
}

}  // namespace

void KeepPassesOnStop(std::function<void(int passes)> keep) {
  keeper = std::move(keep);
  savedExitProc = platform::ExitProc;
  platform::ExitProc = &KeepOnExit;
}

void DisarmKeepPasses() { keeper = nullptr; }

}  // namespace driver
