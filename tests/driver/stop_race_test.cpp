// A stop signal at the last instant before the program waits: after its look
// for a pending signal, before the call that sleeps. The whole program runs
// in a forked child whose OS-call table raises the signal inside the wait for
// a chosen descriptor, just before the real poll, on a descriptor that would
// keep the wait asleep: the screen a full pipe, VELKORIN.DAT a full FIFO,
// standard input with nothing to read. The wait must end at once and the run
// with the signal's exit code, writing nothing more to the full descriptor.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "driver/globals.h"
#include "driver/harness.h"
#include "platform/osio.h"
#include "platform/textfile.h"
#include "support/process.h"
#include "support/program_child.h"

namespace {

using namespace harness;

enum class Target { ScreenWrite, ReportWrite, KeyRead, CountRead };

// Shared with the child.
struct Race {
  Target target = Target::KeyRead;
  int ordinal = 0;  // the wait on the target that the signal comes before, from 0
  int signo = 0;
  int waits = 0;  // waits on the target so far
  bool raised = false;
};

Race* race = nullptr;

bool IsTarget(const pollfd& p) {
  const platform::TextFile& report = driver::ReportFile;
  const bool reportOpen = report.mode == platform::FileMode::Output;
  switch (race->target) {
    case Target::ScreenWrite:  // once the run has created its report
      return reportOpen && p.fd == 1 && (p.events & POLLOUT) != 0;
    case Target::ReportWrite: return reportOpen && p.fd == report.handle && (p.events & POLLOUT) != 0;
    case Target::KeyRead:
    case Target::CountRead: return p.fd == 0 && (p.events & POLLIN) != 0;
  }
  return false;
}

// Where a write would wait, the descriptor is filled first.
int RacingPoll(pollfd* fds, nfds_t n, int timeoutMs) {
  if (!race->raised && n > 0 && IsTarget(fds[0]) && race->waits++ == race->ordinal) {
    race->raised = true;
    if ((fds[0].events & POLLOUT) != 0) support::FillPipe(fds[0].fd);
    raise(race->signo);
  }
  return platform::PosixIo().poll(fds, n, timeoutMs);
}

int ExitCodeOf(int signo) { return support::EndedBy(signo); }

class StopRace : public WorkDir {};

TEST_F(StopRace, SignalJustBeforeAWaitEndsItAtOnce) {
  const struct {
    const char* name;
    Target target;
    int ordinal;
    const char* input;  // on standard input, which stays open
  } cases[] = {
      {"screen write, first row piece", Target::ScreenWrite, 2, "k\n3\n"},
      {"report write", Target::ReportWrite, 0, "k\n3\n"},
      {"key read", Target::KeyRead, 0, ""},
      {"count read", Target::CountRead, 1, "k"},
  };
  for (const auto& c : cases) {
    for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signo));
      std::error_code ec;
      fs::remove(Report(), ec);
      support::SharedArea<Race> shared;
      ASSERT_TRUE(shared.ok());
      race = shared.get();
      *race = Race{c.target, c.ordinal, signo};

      // The screen: a pipe, read only after the end when the target is a
      // screen write, so that the child's fill keeps it full.
      int screen[2];
      ASSERT_EQ(pipe(screen), 0);
      int fifo = -1;
      if (c.target == Target::ReportWrite) {
        ASSERT_EQ(mkfifo(Report().c_str(), 0644), 0);
        fifo = open(Report().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(fcntl(fifo, F_SETPIPE_SZ, support::FullPipe::kSize), support::FullPipe::kSize);
      }
      int in[2], err[2];
      ASSERT_EQ(pipe(in), 0);
      ASSERT_EQ(pipe(err), 0);
      const std::string input = c.input;
      ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));

      support::SteppingClock clock;
      const platform::OsIo io{platform::PosixIo().create, platform::PosixIo().read, platform::PosixIo().write,
                              platform::PosixIo().close, RacingPoll};
      const pid_t pid = support::ForkProgram(dir_, {}, io, clock, [&] {
        dup2(in[0], 0);
        dup2(screen[1], 1);
        dup2(err[1], 2);
        close(in[1]);
      });
      ASSERT_GT(pid, 0);
      close(in[0]);
      close(err[1]);
      close(screen[1]);

      std::string shown, errText;
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      Pump({{c.target == Target::ScreenWrite ? -1 : screen[0], &shown}, {err[0], &errText}}, deadline,
           [] { return false; });
      const int code = Reap(pid, deadline);
      close(in[1]);
      close(err[0]);

      EXPECT_TRUE(race->raised) << "the program never waited on the target";
      EXPECT_EQ(code, ExitCodeOf(signo)) << errText;
      EXPECT_EQ(errText, "");
      switch (c.target) {
        case Target::ScreenWrite:
          // The pipe as the fill left it: not a byte of the program after the filler.
          Pump({{screen[0], &shown}}, deadline, [] { return false; });
          EXPECT_EQ(shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 2)), "ff");
          EXPECT_NE(shown.find(kHeader), std::string::npos) << "stopped before the rows";
          ExpectReportPrefixForm(ReadFile(Report()));
          break;
        case Target::ReportWrite: {
          std::string kept(2 * support::FullPipe::kSize, '\0');
          const ssize_t n = read(fifo, kept.data(), kept.size());
          EXPECT_EQ(n, support::FullPipe::kSize) << "the report's writes went on after the stop";
          EXPECT_EQ(kept.substr(0, support::FullPipe::kSize), std::string(support::FullPipe::kSize, 'f'));
          break;
        }
        case Target::KeyRead:
          EXPECT_NE(shown.find("\u255D\n"), std::string::npos) << shown;
          EXPECT_FALSE(fs::exists(Report()));
          break;
        case Target::CountRead:
          EXPECT_EQ(shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 24)), "Input number of trials: ");
          EXPECT_FALSE(fs::exists(Report()));
          break;
      }
      close(screen[0]);
      if (fifo >= 0) close(fifo);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

namespace {

// A stop signal inside a timed loop, made long on purpose: the child's
// clock, at its first look once LN's library piece is in the report's
// buffer (the start of LN's reference loop), raises the trial count to
// 2^31 - 1, a loop of half a minute and more. The signal comes once the
// loop has begun; the run must end in it, at once, the stop the next output
// would have made: every byte written before kept, on the screen and in the
// report file, and nothing written twice.
enum class Screen { Terminal, Pipe, File };

struct LongLoop {
  bool begun = false;
  int raiseInRead = 0;  // a signal raised at that look instead, inside the timer read (interrupts off)
};
LongLoop* longLoop = nullptr;

class LengtheningClock : public platform::InputClock {
 public:
  std::uint64_t Now() override {
    const platform::TextFile& report = driver::ReportFile;
    if (!longLoop->begun && report.mode == platform::FileMode::Output &&
        std::string_view(report.buffer.data(), report.pos).find("LN:") != std::string_view::npos &&
        (longLoop->raiseInRead == 0 || !platform::Machine().InterruptsEnabled())) {
      driver::TrialCount = INT32_MAX;
      longLoop->begun = true;
      if (longLoop->raiseInRead != 0) raise(longLoop->raiseInRead);
    }
    return now_ += 1193;
  }

 private:
  std::uint64_t now_ = 0;
};

TEST_F(StopRace, SignalInsideATimedLoopEndsTheRunThere) {
  const char* const screens[] = {"terminal", "pipe", "file"};
  for (const Screen screen : {Screen::Terminal, Screen::Pipe, Screen::File}) {
    for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(screens[static_cast<int>(screen)]) + ", signal " + std::to_string(signo));
      std::error_code ec;
      fs::remove(Report(), ec);
      fs::remove(dir_ / "screen", ec);
      support::SharedArea<LongLoop> shared;
      ASSERT_TRUE(shared.ok());
      longLoop = shared.get();

      int reader = -1, writer = -1;
      switch (screen) {
        case Screen::Terminal: {
          winsize size{25, 80, 0, 0};
          ASSERT_EQ(openpty(&reader, &writer, nullptr, nullptr, &size), 0);
          break;
        }
        case Screen::Pipe: {
          int ends[2];
          ASSERT_EQ(pipe(ends), 0);
          reader = ends[0], writer = ends[1];
          break;
        }
        case Screen::File:
          writer = open((dir_ / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          ASSERT_GE(writer, 0);
          break;
      }
      int err[2];
      ASSERT_EQ(pipe(err), 0);
      LengtheningClock clock;
      const pid_t pid = support::ForkProgram(dir_, {"--trials=3"}, platform::PosixIo(), clock, [&] {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(writer, 1);
        dup2(err[1], 2);
        for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      });
      ASSERT_GT(pid, 0);
      close(writer);
      close(err[1]);

      std::string shown, errText;
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      Pump({{reader, &shown}, {err[0], &errText}}, deadline, [] { return longLoop->begun; });
      ASSERT_TRUE(longLoop->begun) << "the run never reached LN's reference loop";
      // Well inside the loop, whose draws alone take seconds.
      Pump({{reader, &shown}, {err[0], &errText}}, Clock::now() + std::chrono::milliseconds(50), [] { return false; });
      const auto sent = Clock::now();
      kill(pid, signo);
      int status = 0;
      pid_t ended = 0;
      while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(100);
      const double latency = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      const int code = ended == pid ? support::CodeOf(status) : Reap(pid, deadline);
      std::printf("stop in a timed loop: %s, signal %d: ended %.2f ms after the signal\n",
                  screens[static_cast<int>(screen)], signo, latency);
      Pump({{reader, &shown}, {err[0], &errText}}, deadline, [] { return false; });
      if (reader >= 0) close(reader);
      close(err[0]);
      if (screen == Screen::File) shown = ReadFile(dir_ / "screen");

      EXPECT_EQ(code, ExitCodeOf(signo)) << errText;
      EXPECT_EQ(errText, "");
      // The report holds the header and LN's first piece, once, as the
      // exit's close wrote them out of the buffer.
      const std::string report = ReadFile(Report());
      const std::string head = std::string("\r\n") + kHeader + "\r\nLN:         ";
      ASSERT_EQ(report.rfind(head, 0), 0u) << report;
      const std::string piece = report.substr(2 + std::string(kHeader).size() + 2);
      ASSERT_EQ(piece.size(), 12u + 6u) << report;
      // The screen ends with the same piece, written once.
      ASSERT_GE(shown.size(), piece.size());
      EXPECT_EQ(shown.substr(shown.size() - piece.size()), piece) << shown;
      EXPECT_EQ(shown.find("LN:"), shown.rfind("LN:")) << shown;
      EXPECT_EQ(shown.find(kHeader), shown.rfind(kHeader)) << shown;
      if (HasFatalFailure()) return;
    }
  }
}

// The signal inside the timer read that starts the long loop, while the
// machine's interrupts are off: the stop cannot run there (the machine's time
// stands still until they are on again, and the exit restores the timer
// through it), so it runs as the read returns, before the loop.
TEST_F(StopRace, SignalInsideTheStartReadEndsTheRunBeforeTheLoop) {
  for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signo));
    std::error_code ec;
    fs::remove(Report(), ec);
    support::SharedArea<LongLoop> shared;
    ASSERT_TRUE(shared.ok());
    longLoop = shared.get();
    longLoop->raiseInRead = signo;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The machine paced as on the host, where its time stands still while
    // its interrupts are off.
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(null, 2);
      for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      if (chdir(dir_.c_str()) != 0) _exit(120);
      platform::SetMachine(new platform::Pc(*new LengtheningClock, platform::Pacing::Host));
      const char* const argv[] = {"velkorin", "--trials=3", nullptr};
      _exit(driver::ProgramMain(2, argv));
    }
    ASSERT_GT(pid, 0);
    close(out[1]);
    std::string shown;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    Pump({{out[0], &shown}}, deadline, [] { return false; });
    close(out[0]);
    EXPECT_EQ(Reap(pid, deadline), ExitCodeOf(signo));
    EXPECT_TRUE(longLoop->begun);
    const std::string report = ReadFile(Report());
    EXPECT_EQ(report.rfind(std::string("\r\n") + kHeader + "\r\nLN:         ", 0), 0u) << report;
    EXPECT_EQ(report.find("\r\n", 2 + std::string(kHeader).size() + 2), std::string::npos) << report;
  }
}

}  // namespace
