#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/continues.h"
#include "platform/halt.h"
#include "platform/osio.h"
#include "platform/signal_end.h"
#include "platform/stoppable.h"
#include "platform/stopwait.h"

namespace platform {
namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The terminal under standard input, the key mode and the signal seen but not
// yet acted on. The handlers read and write only the sig_atomic_t fields and
// the attributes: the saved ones are written once, before the handlers are
// installed, the key mode's only while the job-control signals are blocked.
struct Console {
  bool probed = false;
  bool stdinTerminal = false;
  bool stdoutTerminal = false;
  bool saved = false;
  termios savedAttributes{};
  termios keyAttributes{};                   // the key mode: one byte at a time, no echo
  termios lineAttributes{};                  // what the key mode replaced
  volatile std::sig_atomic_t keyMode = 0;    // waiting for a key in the key mode
  volatile std::sig_atomic_t pending = 0;    // signal number, 0 for none
  volatile std::sig_atomic_t acting = 0;     // CheckBreak has begun ending the program
  volatile std::sig_atomic_t continued = 0;  // SIGCONT since the text to show again was set
  std::string showAgain;                     // written again after SIGCONT during a read; the handlers never touch it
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

// Records the signal for the next console input or output, and wakes a wait
// that may be under way or about to begin. A signal arriving while one is
// still pending, or while the program is already on its way out, means the
// program is not getting there: end it here. Inside a stretch that holds no
// runtime state (a timed loop, stoppable.h) there is no next output to wait
// for: the stop runs here, with the stop signals let through again, so that
// a second one still ends the program at once.
void OnBreakSignal(int signo) {
  Console& c = State();
  if (c.pending != 0 || c.acting != 0) {
    RestoreTerminal();
    EndBySignal(signo);
  }
  c.pending = signo;
  NotifyStopPipe();
  if (InStoppableStretch()) {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : kBreakSignals) sigaddset(&stops, s);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    CheckBreak();
  }
}

// A stop that ended a wait or interrupted a call ends the program. One that
// comes back here came when the program was already on its way out (the exit
// chain's writes): it has been acted on, and only a second signal ends such
// a wait, in the handler.
void ActOnStop() {
  CheckBreak();
  DrainStopPipe();
}

// Waits for `fd` to be ready for `events`. False when a signal ended the
// wait first, a stop acted on: the caller looks again.
bool AwaitReady(int fd, short events) {
  switch (WaitReady(fd, events)) {
    case WaitEnd::Ready: return true;
    case WaitEnd::Stop: ActOnStop(); return false;
    case WaitEnd::Interrupted: return false;  // Ctrl-Z and `bg` among them
  }
  return false;
}

// The terminal's attributes are the foreground's to change: a run in the
// background leaves them alone here, and its key read stops it as usual.
bool InForeground() { return tcgetpgrp(0) == getpgrp(); }

// Ctrl-Z: the terminal as the program found it, then the stop that the
// default action would have made. Continued, the key mode comes back (also
// when the stop was discarded, as it is for an orphaned process group).
void OnTerminalStop(int) {
  const int err = errno;
  Console& c = State();
  if (c.keyMode != 0 && InForeground()) tcsetattr(0, TCSANOW, &c.lineAttributes);
  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);                            // pending while the handler blocks it
  sigprocmask(SIG_UNBLOCK, &stop, &before);  // the program stops here
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (c.keyMode != 0 && InForeground()) tcsetattr(0, TCSANOW, &c.keyAttributes);
  errno = err;
}

// Continued after any stop (`fg`, kill -CONT): the shell may have put the
// terminal back into line mode meanwhile.
void OnContinue(int) {
  const int err = errno;
  CountContinue();
  Console& c = State();
  c.continued = 1;
  if (c.keyMode != 0 && InForeground()) tcsetattr(0, TCSANOW, &c.keyAttributes);
  errno = err;
}

// The job-control signals are kept out of a change of the key mode, so that
// their handlers see its attributes and its flag agree.
class JobControlBlocked {
 public:
  JobControlBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~JobControlBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  JobControlBlocked(const JobControlBlocked&) = delete;
  JobControlBlocked& operator=(const JobControlBlocked&) = delete;

 private:
  sigset_t before_;
};

void EnterKeyMode(const termios& line, const termios& key) {
  Console& c = State();
  const JobControlBlocked blocked;
  c.lineAttributes = line;
  c.keyAttributes = key;
  c.keyMode = 1;
  tcsetattr(0, TCSANOW, &key);
}

void LeaveKeyMode() {
  Console& c = State();
  const JobControlBlocked blocked;
  c.keyMode = 0;
  tcsetattr(0, TCSANOW, &c.lineAttributes);
}

// Catches SIGCONT always: every continue is counted (continues.h), at a
// terminal or not, since SIGSTOP stops any program. Ctrl-Z is caught only
// at a terminal whose attributes were saved, and not when the program was
// started with it ignored (it keeps that).
void InstallJobControl(bool terminal) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = SA_RESTART;  // a stopped write or key read simply goes on
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  struct sigaction previous {};
  if (!terminal || sigaction(SIGTSTP, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  action.sa_handler = OnTerminalStop;
  sigaction(SIGTSTP, &action, nullptr);
}

// A read of one byte from standard input, waiting for it. A pending signal
// gets its chance to end the program before the read, also one that came
// while the terminal was being switched.
int ReadOneByte() {
  CheckBreak();
  unsigned char byte = 0;
  const ssize_t n = ReadThrough(0, &byte, 1);
  if (n == 1) return byte;
  if (n == 0) return -1;
  RunError(DosErrorFromErrno(errno, IoOp::Read));
}

// A read of the controlling terminal by a background job must meet the
// terminal's job control, which a wait in poll never does. (A terminal that
// is not the controlling one has no foreground group to ask for.)
bool ReadStopsInTheBackground(int fd) {
  if (fd != 0 || !StdinIsTerminal()) return false;
  const pid_t foreground = tcgetpgrp(0);
  return foreground >= 0 && foreground != getpgrp();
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
  action.sa_flags = 0;  // no SA_RESTART: a read or write cut short returns EINTR
  // A handler from an earlier start-up may still be writing into the old pipe.
  sigset_t before;
  sigprocmask(SIG_BLOCK, &action.sa_mask, &before);
  OpenStopPipe();
  for (const int signo : kBreakSignals) {
    // Ignored when the program was started (nohup, `&` in a script): the
    // one who started it does not want it stopped this way.
    struct sigaction inherited {};
    if (sigaction(signo, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  InstallJobControl(c.saved);
}

void RestoreTerminal() {
  Console& c = State();
  c.keyMode = 0;  // before the attributes, so a late SIGCONT cannot undo them
  if (c.saved) tcsetattr(0, TCSANOW, &c.savedAttributes);
}

void CheckBreak() {
  Console& c = State();
  const int signo = c.pending;
  if (signo == 0 || c.acting != 0) return;
  c.acting = 1;
  HaltBySignal(signo);
}

bool StopSignalSeen() { return State().pending != 0; }

bool StdinIsTerminal() {
  Probe();
  return State().stdinTerminal;
}

bool StdoutIsTerminal() {
  Probe();
  return State().stdoutTerminal;
}

void ShowAgainWhenContinued(std::string_view text) {
  Console& c = State();
  c.showAgain = text;
  c.continued = 0;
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
  EnterKeyMode(before, raw);
  // A way out through Halt or RunError never comes back here; it puts the
  // start-up attributes back itself.
  const int key = ReadOneByte();
  LeaveKeyMode();
  return key;
}

ssize_t WriteThrough(int fd, const void* buf, std::size_t n) {
  const auto* bytes = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    // Before every part, the first included: a part comes back short when
    // the descriptor had room for no more, or when a signal cut it.
    if (!AwaitReady(fd, POLLOUT)) continue;
    errno = 0;
    const ssize_t w = CurrentIo().write(fd, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    const int err = errno;
    if (w < 0 && err == EINTR) {
      ActOnStop();
      continue;
    }
    // The OS took no more: an error, or nothing written at all.
    errno = err;
    return done > 0 ? static_cast<ssize_t>(done) : w;
  }
  return static_cast<ssize_t>(done);
}

// After `fg` at a prompt the shell's lines stand below it: the prompt again,
// where the cursor now is. A failed write changes nothing for the read.
void ShowAgainIfContinued(int fd) {
  Console& c = State();
  if (c.continued == 0) return;
  c.continued = 0;
  if (fd != 0 || c.showAgain.empty() || !StdinIsTerminal() || !StdoutIsTerminal() || !InForeground()) return;
  (void)WriteThrough(1, c.showAgain.data(), c.showAgain.size());
}

ssize_t ReadThrough(int fd, void* buf, std::size_t n) {
  for (;;) {
    ShowAgainIfContinued(fd);
    if (!ReadStopsInTheBackground(fd) && !AwaitReady(fd, POLLIN)) continue;
    errno = 0;
    const ssize_t r = CurrentIo().read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
    ActOnStop();
  }
}

}  // namespace platform
