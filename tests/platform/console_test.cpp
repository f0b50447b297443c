// End-to-end: console_probe run in a pseudo-terminal (and on pipes), its
// cursor moves, key reads, signals and the terminal attributes it leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/process.h"
#include "support/pty.h"

namespace {

constexpr const char* kProbe = CONSOLE_PROBE;
constexpr auto kBound = std::chrono::seconds(10);  // no step of a case takes longer

using Deadline = std::chrono::steady_clock::time_point;
Deadline After(std::chrono::seconds s) { return std::chrono::steady_clock::now() + s; }
int MillisLeft(Deadline d) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(d - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

using support::SameAttributes;

// The probe on the slave side of a fresh pseudo-terminal, as its session
// leader, so that Ctrl-C typed on the master raises SIGINT in it; its
// standard error on the terminal too. Every wait is bounded by kBound.
class PtyChild : public support::PtyRun {
 public:
  explicit PtyChild(const char* mode)
      : PtyRun(kProbe, std::filesystem::current_path(), {mode}, "", Group::SessionLeader, Stderr::Terminal) {}

  void Type(const std::string& bytes) { ASSERT_TRUE(PtyRun::Type(bytes)); }
  // Collects output until it holds `marker`.
  bool WaitFor(const std::string& marker) { return PtyRun::WaitFor(marker, kBoundSeconds); }
  // The probe is inside its key read once the terminal shows echo off.
  bool WaitForEchoOff() const { return PtyRun::WaitForEchoOff(kBoundSeconds); }
  // The exit code, or -1000 if the probe did not end in time.
  int Wait() { return WaitExit(kBoundSeconds); }
  const std::string& output() const { return out(); }

 private:
  static constexpr double kBoundSeconds = 10;
};

// How a program that a stop signal ended ends: by that signal raised again.
int StopExitCode(int signo) { return support::EndedBy(signo); }

// Until the probe catches every stop signal and sleeps in a call that waits
// (kBound at most), so that a signal sent now finds it waiting.
void AwaitStopWait(pid_t pid) {
  const Deadline ready = After(kBound);
  while (!(support::Catches(pid, {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) && support::Sleeping(pid)) &&
         MillisLeft(ready) > 0)
    poll(nullptr, 0, 1);
}

// The probe's wait status once it has ended. One still running after
// `bound` is killed, the status then its kill's, and `late` a failure.
int StatusWithin(pid_t pid, std::chrono::seconds bound, const char* late) {
  int status = 0;
  const Deadline ends = After(bound);
  while (waitpid(pid, &status, WNOHANG) == 0 && MillisLeft(ends) > 0) poll(nullptr, 0, 1);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << late;
  }
  return status;
}

std::string Printable(const std::string& s) {
  std::string out;
  for (const unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST(ConsolePty, CursorMovesLandInOrderWithTheText) {
  PtyChild child("screen");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitFor("ready>")) << Printable(child.output());
  // Rows and columns from 0 on the PC, from 1 on the terminal; page 1 is not
  // shown; the first move erases the whole terminal, for the screen.
  EXPECT_EQ(child.output(), "A\x1b[2J\x1b[4;8HX\x1b[1;1HYready>") << Printable(child.output());
}

// What ends the key read, and how the probe ends: exit code, what it wrote
// after "ready>" (a key typed with echo on would show there), and the
// terminal attributes it leaves, which must be the ones it found.
TEST(ConsolePty, KeyReadEndsAndTheTerminalIsRestored) {
  struct Case {
    const char* name;
    const char* typed;  // bytes typed at the keyboard, or
    int signo;          // a signal sent to the probe
    int exitCode;
    const char* tail;
  };
  const Case cases[] = {
      {"key", "k", 0, 3, "ready><107>\r\n[exit]"},
      {"ctrl-c", "\x03", 0, -SIGINT, "ready>[exit]"},
      {"ctrl-backslash", "\x1c", 0, -SIGQUIT, "ready>[exit]"},
      {"sigterm", nullptr, SIGTERM, -SIGTERM, "ready>[exit]"},
      {"sighup", nullptr, SIGHUP, -SIGHUP, "ready>[exit]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child("screen");
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitFor("ready>")) << Printable(child.output());
    ASSERT_TRUE(child.WaitForEchoOff());
    if (c.typed != nullptr) {
      child.Type(c.typed);
    } else {
      kill(child.pid(), c.signo);
    }
    EXPECT_EQ(child.Wait(), c.exitCode);
    const std::string& out = child.output();
    const std::size_t ready = out.find("ready>");
    EXPECT_EQ(Printable(out.substr(ready)), Printable(c.tail));
    EXPECT_TRUE(SameAttributes(child.Attributes(), child.initial()));
  }
}

// Ctrl-C then Ctrl-\ while the program does no console I/O: the second
// signal ends it at once, by that signal, without the exit chain, with the
// terminal restored.
TEST(ConsolePty, SecondSignalEndsTheProgramAtOnce) {
  PtyChild child("busy");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitFor("ready>")) << Printable(child.output());
  ASSERT_FALSE(SameAttributes(child.Attributes(), child.initial()));
  child.Type("\x03\x1c");
  EXPECT_EQ(child.Wait(), -SIGQUIT);
  EXPECT_EQ(Printable(child.output()), "ready>");
  EXPECT_TRUE(SameAttributes(child.Attributes(), child.initial()));
}

// Redirected handles: no cursor sequences, the flush keeps piped input, the
// key read takes one byte and leaves the rest to line input, and at end of
// input the key is 0.
TEST(ConsolePipes, KeyReadTakesOneByte) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    execl(kProbe, kProbe, "pipe", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ASSERT_EQ(write(in[1], "a42\n", 4), 4);
  close(in[1]);

  std::string output;
  const Deadline d = After(kBound);
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, MillisLeft(d)) <= 0) break;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (MillisLeft(d) == 0) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("AX<97><42><0>\n"), std::string::npos) << Printable(output);
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << Printable(output);
}

// Standard output a pipe that takes no more bytes, the probe's text still in
// the runtime's buffer. The key read hands that text over before it waits
// for the key, and the exit flush hands it over too; a stop signal while
// either waits for the pipe ends the program there. Either way nothing of the
// text is written and the exit code is the signal's.
TEST(ConsolePipes, StopSignalEndsTheProgramWhileTheScreenTakesNothing) {
  const int signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  for (const char* mode : {"held-key", "held-exit"}) {
    for (const int signo : signals) {
      SCOPED_TRACE(std::string(mode) + ", signal " + std::to_string(signo));
      support::FullPipe out;
      ASSERT_TRUE(out.ok());
      ASSERT_TRUE(out.Fill());
      int in[2];
      ASSERT_EQ(pipe(in), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        dup2(in[0], 0);
        dup2(out.writer(), 1);
        close(in[0]), close(in[1]), close(out.reader()), out.CloseWriter();
        execl(kProbe, kProbe, mode, static_cast<char*>(nullptr));
        _exit(127);
      }
      close(in[0]);
      out.CloseWriter();
      AwaitStopWait(pid);
      kill(pid, signo);

      const int status = StatusWithin(pid, std::chrono::seconds(1), "the probe did not end within a second");
      close(in[1]);
      EXPECT_EQ(support::CodeOf(status), StopExitCode(signo));
      std::string piped(support::FullPipe::kSize + 64, '\0');
      fcntl(out.reader(), F_SETFL, O_NONBLOCK);
      const ssize_t n = read(out.reader(), piped.data(), piped.size());
      EXPECT_EQ(n, support::FullPipe::kSize);
      EXPECT_EQ(piped.substr(0, support::FullPipe::kSize), std::string(support::FullPipe::kSize, 'f'));
    }
  }
}

// One write of more than a pipe holds, its reader not reading: the OS takes
// what fits and the write waits for room for the rest. A stop signal cuts it
// short; the program does not wait for room again but ends with the signal's
// exit code, the rest unwritten.
TEST(ConsolePipes, StopSignalEndsAWriteCutShort) {
  for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signo));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]), close(out[1]);
      execl(kProbe, kProbe, "big-write", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    AwaitStopWait(pid);
    kill(pid, signo);

    const int status = StatusWithin(pid, kBound, "the probe went on waiting after the signal");
    EXPECT_EQ(support::CodeOf(status), StopExitCode(signo));
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string piped(256 * 1024, '\0');
    const ssize_t n = read(out[0], piped.data(), piped.size());
    close(out[0]);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, 256 * 1024) << "the write went on to the end";
    EXPECT_EQ(piped.substr(0, static_cast<std::size_t>(n)), std::string(static_cast<std::size_t>(n), 'b'));
  }
}

}  // namespace
