#include "accuracy/stop.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "outfile/outfile.h"
#include "platform/signal_end.h"

namespace accuracy {

namespace {

std::atomic<bool> lineOpen{false};

// Only what is safe in a handler: close, unlink, write, and the signal
// raised again with its default action.
void Stop(int sig) {
  outfile::AbandonPending();
  if (lineOpen.exchange(false)) (void)!::write(STDERR_FILENO, "\n", 1);
  platform::EndBySignal(sig);
}

}  // namespace

void InstallStopHandlers() { platform::CatchUnlessIgnored({SIGINT, SIGTERM, SIGHUP}, Stop); }

void SetLineOpen(bool open) { lineOpen = open; }

}  // namespace accuracy
