// Runtime start-up.
#include "platform/runtime.h"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/textfile.h"

namespace platform {

namespace {

// The least terminal that takes the screen as it is laid out.
constexpr unsigned kScreenColumns = 80;
constexpr unsigned kScreenRows = 24;

int ErrorOfFloatingPointException(int siCode) {
  switch (siCode) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return kErrorDivisionByZero;
    case FPE_FLTOVF: return kErrorFloatingOverflow;
    case FPE_FLTUND: return kErrorFloatingUnderflow;
    case FPE_INTOVF: return kErrorArithmeticOverflow;
    default:  // FPE_FLTINV (also a stack fault), FPE_FLTRES, FPE_FLTSUB
      return kErrorInvalidOperation;
  }
}

// An unmasked coprocessor exception. The handler runs with a fresh x87 state
// (all exceptions masked), so the exit chain may compute; it never returns to
// the faulting instruction.
void OnFloatingPointException(int, siginfo_t* info, void*) {
  asm volatile("fnclex");
  RunErrorAt(ErrorOfFloatingPointException(info->si_code), info->si_addr);
}

// A terminal narrower than the screen's 80 columns or shorter than its 24
// cleared rows would wrap and scroll the laid-out screen into a jumble: it
// gets the screen as lines, as a file does. A terminal that gives no size
// is taken to be large enough.
bool TooSmallForTheScreen(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  return size.ws_col < kScreenColumns || size.ws_row < kScreenRows;
}

int FlushOutputForExit() { return FlushForExit(Output); }

// Narrower than the screen, the lines also drop the box's indent: the box
// is 56 columns wide and fits a terminal of 60, its 13 columns more do not.
bool NarrowerThanTheScreen(int fd) {
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_col < kScreenColumns;
}

}  // namespace

void InitRuntime() {
  Output.handle = 1;
  Output.mode = FileMode::Output;
  Output.console = true;
  // A terminal, or anything else that is read as it is written (a pipe to
  // tee or to a program that answers the prompt): each statement goes out
  // at its end. The screen's cursor exists on a terminal only.
  const bool terminal = isatty(1) == 1;
  Output.device = terminal || IsLiveDestination(1);
  Output.asLines = !terminal || TooSmallForTheScreen(1);
  Output.lines = ScreenLines{!(terminal && NarrowerThanTheScreen(1))};
  Input.handle = 0;
  Input.mode = FileMode::Input;
  Input.device = isatty(0) == 1;

  // A write to a closed pipe then fails with EPIPE: disk write error 101.
  std::signal(SIGPIPE, SIG_IGN);

  struct sigaction fpe {};
  fpe.sa_sigaction = OnFloatingPointException;
  sigemptyset(&fpe.sa_mask);
  // The handler does not return; SA_NODEFER keeps SIGFPE deliverable so a
  // second fault inside the exit chain is reported instead of killing us.
  fpe.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGFPE, &fpe, nullptr);

  SetExitSteps({FlushOutputForExit, RestoreTerminal});
  ConsoleStartup();
}

}  // namespace platform
