#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "platform/osio.h"
#include "platform/runtime.h"

namespace platform {
namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The terminal under standard input and the signal seen but not yet acted
// on. The handler reads and writes only the sig_atomic_t fields and the saved
// attributes, which are written once, before the handlers are installed.
struct Console {
  bool probed = false;
  bool stdinTerminal = false;
  bool stdoutTerminal = false;
  bool saved = false;
  termios savedAttributes{};
  volatile std::sig_atomic_t pending = 0;   // signal number, 0 for none
  volatile std::sig_atomic_t acting = 0;    // CheckBreak has begun ending the program
};

Console& State() {
  static Console console;
  return console;
}

void Probe() {
  Console& c = State();
  if (c.probed) return;
  c.stdinTerminal = isatty(0) == 1;
  c.stdoutTerminal = isatty(1) == 1;
  c.probed = true;
}

// Ctrl-C and Ctrl-Break end the program as DOS does; the others as Unix does.
int ExitCodeFor(int signo) {
  return signo == SIGINT || signo == SIGQUIT ? kExitBreak : 128 + signo;
}

// Records the signal for the next console input or output. A signal arriving
// while one is still pending, or while the program is already on its way out,
// means the program is not getting there: end it here.
void OnBreakSignal(int signo) {
  Console& c = State();
  if (c.pending != 0 || c.acting != 0) {
    RestoreTerminal();
    _exit(ExitCodeFor(signo));
  }
  c.pending = signo;
}

// A blocking read of one byte from standard input: EINTR gives a pending
// signal its chance to end the program, then the read goes on.
int ReadOneByte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = CurrentIo().read(0, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return -1;
    const int err = errno;
    if (err == EINTR) {
      CheckBreak();
      continue;
    }
    RunError(DosErrorFromErrno(err, IoOp::Read));
  }
}

}  // namespace

void ConsoleStartup() {
  Console& c = State();
  c.probed = false;  // what the handles are now, not at some earlier query
  Probe();
  if (c.stdinTerminal && tcgetattr(0, &c.savedAttributes) == 0) c.saved = true;

  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  for (const int signo : kBreakSignals) sigaddset(&action.sa_mask, signo);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key read returns EINTR
  for (const int signo : kBreakSignals) sigaction(signo, &action, nullptr);
}

void RestoreTerminal() {
  Console& c = State();
  if (c.saved) tcsetattr(0, TCSANOW, &c.savedAttributes);
}

void CheckBreak() {
  Console& c = State();
  const int signo = c.pending;
  if (signo == 0 || c.acting != 0) return;
  c.acting = 1;
  Halt(ExitCodeFor(signo));
}

bool StdinIsTerminal() {
  Probe();
  return State().stdinTerminal;
}

bool StdoutIsTerminal() {
  Probe();
  return State().stdoutTerminal;
}

void FlushKeyboard() {
  if (StdinIsTerminal()) tcflush(0, TCIFLUSH);
}

int ReadKey() {
  CheckBreak();
  if (!StdinIsTerminal()) return ReadOneByte();

  // One key as it is typed, not echoed; Ctrl-C and Ctrl-\ still raise their
  // signals. Exactly one byte is taken, so the rest stays for line input.
  termios before{};
  if (tcgetattr(0, &before) != 0) return ReadOneByte();
  termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_lflag |= ISIG;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &raw);
  // A way out through Halt or RunError never comes back here; it puts the
  // start-up attributes back itself.
  const int key = ReadOneByte();
  tcsetattr(0, TCSANOW, &before);
  return key;
}

}  // namespace platform
