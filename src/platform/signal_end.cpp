// Ending a program by the signal that stopped it.
#include "platform/signal_end.h"

#include <unistd.h>

namespace platform {

void EndBySignal(int signo) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signo, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  // Raised while blocked (inside its own handler) the signal stays pending
  // until the unblock, which delivers it before sigprocmask returns.
  raise(signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // A signal whose default action is to carry on.
  _exit(128 + signo);
}

bool SignalIgnored(int signo) {
  struct sigaction current {};
  return sigaction(signo, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

int CatchUnlessIgnored(std::initializer_list<int> signals, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signo : signals) sigaddset(&action.sa_mask, signo);
  action.sa_flags = flags;
  int installed = 0;
  for (const int signo : signals) {
    if (SignalIgnored(signo)) continue;
    if (sigaction(signo, &action, nullptr) == 0) ++installed;
  }
  return installed;
}

}  // namespace platform
