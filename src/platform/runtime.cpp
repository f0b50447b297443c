// Program end, the exit-procedure chain and runtime errors.
#include "platform/runtime.h"

#include <csignal>
#include <cstdint>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/real48.h"
#include "platform/signal_end.h"
#include "platform/stoppable.h"
#include "platform/textfile.h"

// Start of the program image (GNU ld and lld define it): error addresses are
// given relative to it, so the same fault names the same address on every run.
extern "C" __attribute__((weak)) const char __executable_start[];

namespace platform {

ExitProcedure ExitProc = nullptr;

namespace {

// Runtime errors of the coprocessor's unmasked exceptions, besides 200 and 205.
constexpr int kErrorInvalidOperation = 207;
constexpr int kErrorFloatingUnderflow = 206;
constexpr int kErrorArithmeticOverflow = 215;

// The least terminal that takes the screen as it is laid out.
constexpr unsigned kScreenColumns = 80;
constexpr unsigned kScreenRows = 24;

struct ExitState {
  int code = 0;
  int signal = 0;  // a stop signal to end by once the chain is done; 0 for none
  bool reportPending = false;
  int errorCode = 0;
  std::uintptr_t errorAddress = 0;
  bool finishing = false;          // the chain is done; only the last steps remain
  std::uintptr_t haltAddress = 0;  // where the program called Halt
};

ExitState& State() {
  static ExitState state;
  return state;
}

// "Runtime error NNN at SSSS:OOOO." and a line end, built without the C
// library so that it is safe from the SIGFPE handler.
void WriteErrorReport(int code, std::uintptr_t address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char line[] = "Runtime error 000 at 0000:0000.\n";
  const unsigned number = static_cast<unsigned>(code) % 1000;
  line[14] = static_cast<char>('0' + number / 100);
  line[15] = static_cast<char>('0' + number / 10 % 10);
  line[16] = static_cast<char>('0' + number % 10);
  // The code address folded into a segment word and an offset word.
  const auto segment = static_cast<unsigned>(address >> 16 & 0xFFFF);
  const auto offset = static_cast<unsigned>(address & 0xFFFF);
  for (int i = 0; i < 4; ++i) {
    line[21 + i] = kHex[segment >> (12 - 4 * i) & 0xF];
    line[26 + i] = kHex[offset >> (12 - 4 * i) & 0xF];
  }
  const char* p = line;
  std::size_t left = sizeof line - 1;
  while (left > 0) {
    const ssize_t w = ::write(2, p, left);
    if (w <= 0) break;  // nowhere to report a failed report
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

// The common way out. A handler of the chain that calls Halt or RunError
// re-enters here with the head already taken off, so the inner call simply
// walks the rest of the chain; the outer frame never resumes.
[[noreturn]] void Terminate() {
  // The way out leaves a timed loop for good (a fault in it, or the stop
  // that its handler runs): a stop signal from here on waits for the exit
  // chain's next output like any other, and never cuts one of its steps short.
  LeaveStoppableStretch();
  ExitState& state = State();
  if (!state.finishing) {
    while (ExitProc != nullptr) {
      const ExitProcedure handler = ExitProc;
      ExitProc = nullptr;
      handler();
    }
    state.finishing = true;
    // Screen text that never reached the OS is a failed write: a program
    // ending well ends with that error instead. A stop already under way
    // keeps its own code and report.
    const int lost = FlushForExit(Output);
    if (lost != 0 && state.code == 0 && !state.reportPending) {
      state.code = lost;
      state.reportPending = true;
      state.errorCode = lost;
      state.errorAddress = state.haltAddress;
    }
  }
  if (state.reportPending) {
    state.reportPending = false;
    WriteErrorReport(state.errorCode, state.errorAddress);
  }
  RestoreTerminal();
  if (state.signal != 0) EndBySignal(state.signal);
  _exit(state.code);
}

std::uintptr_t ProgramRelative(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  const auto base = reinterpret_cast<std::uintptr_t>(__executable_start);
  return base != 0 && a >= base ? a - base : a;
}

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

}  // namespace

void Halt(int code) {
  ExitState& state = State();
  state.code = code;
  state.signal = 0;
  state.reportPending = false;
  state.haltAddress = ProgramRelative(__builtin_return_address(0));
  Terminate();
}

void HaltBySignal(int signo) {
  ExitState& state = State();
  state.code = 128 + signo;
  state.signal = signo;
  state.reportPending = false;
  state.haltAddress = ProgramRelative(__builtin_return_address(0));
  Terminate();
}

void RunErrorAt(int code, const void* address) {
  ExitState& state = State();
  state.code = code;
  state.signal = 0;
  state.reportPending = true;
  state.errorCode = code;
  state.errorAddress = ProgramRelative(address);
  Terminate();
}

void RunError(int code) { RunErrorAt(code, __builtin_return_address(0)); }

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
  Output.lines = ScreenLines{};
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

  ConsoleStartup();
}

}  // namespace platform
