#include "accuracy/stop.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "outfile/outfile.h"

namespace accuracy {

namespace {

std::atomic<bool> lineOpen{false};

// Only what is safe in a handler: close, unlink, write, and the signal
// raised again with its default action.
void Stop(int sig) {
  outfile::AbandonPending();
  if (lineOpen.exchange(false)) (void)!::write(STDERR_FILENO, "\n", 1);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void InstallStopHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = Stop;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

void SetLineOpen(bool open) { lineOpen = open; }

}  // namespace accuracy
