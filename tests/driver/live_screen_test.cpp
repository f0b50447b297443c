// What a reader of the screen has, and when, with standard output a pipe, a
// FIFO, a regular file or a terminal.
//
// The whole program runs in a forked child whose writes to standard output
// are recorded, with what had been handed over at each read of standard
// input and, once the trial count has been read, whether screen text was
// still in the runtime's buffer at each look at the timer's clock. The timer
// is read between every two timed loops, so a row's first piece is out at the
// next look if it went out when it was written, and so is the second.
//
// And the real program driven through two pipes as expect would drive it:
// it answers only what it has seen asked.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/harness.h"
#include "platform/osio.h"
#include "platform/textfile.h"
#include "support/program_child.h"
#include "support/screen_text.h"

namespace {

using namespace harness;

constexpr const char* kPrompt = "Input number of trials: ";
constexpr std::size_t kScreenBytes = 1 << 17;
constexpr int kMaxReads = 16;

// Shared with the child.
struct Journal {
  int notifyFd = -1;       // told each time the program waits for standard input
  std::size_t handed = 0;  // bytes of standard output that the OS took
  char screen[kScreenBytes] = {};
  int reads = 0;  // reads of standard input, and at each:
  std::size_t asked[kMaxReads] = {};
  std::size_t handedAt[kMaxReads] = {};
  bool countRead = false;   // the read of the trial count has come
  int timerReads = 0;       // looks at the clock since then,
  int heldAtTimerRead = 0;  // and of them those with screen text still buffered
};

Journal* journal = nullptr;

ssize_t RecordingRead(int fd, void* buf, std::size_t n) {
  if (fd == 0 && journal->reads < kMaxReads) {
    journal->asked[journal->reads] = n;
    journal->handedAt[journal->reads] = journal->handed;
    ++journal->reads;
    if (n > 1) journal->countRead = true;  // the key is read one byte at a time
  }
  return platform::PosixIo().read(fd, buf, n);
}

ssize_t RecordingWrite(int fd, const void* buf, std::size_t n) {
  const ssize_t w = platform::PosixIo().write(fd, buf, n);
  if (fd == 1 && w > 0) {
    const std::size_t kept = std::min(static_cast<std::size_t>(w), kScreenBytes - journal->handed);
    std::memcpy(journal->screen + journal->handed, buf, kept);
    journal->handed += kept;
  }
  return w;
}

int NotifyingPoll(pollfd* fds, nfds_t n, int timeoutMs) {
  if (n > 0 && fds[0].fd == 0 && (fds[0].events & POLLIN) != 0 && journal->notifyFd >= 0)
    (void)!write(journal->notifyFd, "w", 1);
  return platform::PosixIo().poll(fds, n, timeoutMs);
}

class RecordingClock final : public support::SteppingClock {
 public:
  std::uint64_t Now() override {
    if (journal->countRead) {
      ++journal->timerReads;
      if (platform::Output.pos > 0) ++journal->heldAtTimerRead;
    }
    return SteppingClock::Now();
  }
};

enum class Kind { Pipe, Fifo, File, Terminal };

class LiveScreen : public WorkDir {};

TEST_F(LiveScreen, WholeBeforeEveryWaitAndAsWrittenWhereItIsReadLive) {
  const struct {
    const char* name;
    Kind kind;
    bool live;  // each statement handed over at its end
  } cases[] = {
      {"pipe", Kind::Pipe, true},
      {"FIFO", Kind::Fifo, true},
      {"regular file", Kind::File, false},
      {"terminal", Kind::Terminal, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(Report(), ec);
    support::SharedArea<Journal> shared;
    ASSERT_TRUE(shared.ok());
    journal = shared.get();

    // The child's standard output, and what the test reads it through (-1: nothing).
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2], notify[2] = {-1, -1};
    int master = -1, slave = -1, reader = -1;
    const fs::path screenPath = dir_ / (c.kind == Kind::Fifo ? "screen.fifo" : "screen.txt");
    ASSERT_EQ(pipe(err), 0);
    if (c.kind == Kind::Terminal) {
      winsize size{Screen::kRows, Screen::kColumns, 0, 0};
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
      ASSERT_EQ(pipe(notify), 0);
      reader = master;
    } else {
      ASSERT_EQ(pipe(in), 0);
      (void)!write(in[1], "k\n3\n", 4);
      close(in[1]);
      if (c.kind == Kind::Pipe) {
        ASSERT_EQ(pipe(out), 0);
        reader = out[0];
      } else if (c.kind == Kind::Fifo) {
        ASSERT_EQ(mkfifo(screenPath.c_str(), 0644), 0);
        reader = open(screenPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
      }
    }
    journal->notifyFd = notify[1];

    RecordingClock clock;
    const platform::OsIo io{platform::PosixIo().create, RecordingRead, RecordingWrite, platform::PosixIo().close,
                            NotifyingPoll};
    const pid_t pid = support::ForkProgram(dir_, {"--coprocessor=80387"}, io, clock, [&] {
      if (c.kind == Kind::Terminal) {
        close(master);
        if (login_tty(slave) != 0) _exit(122);
      } else {
        dup2(in[0], 0);
        if (c.kind == Kind::Pipe) dup2(out[1], 1);
        const int file = c.kind == Kind::Pipe ? -1
                         : c.kind == Kind::Fifo
                             ? open(screenPath.c_str(), O_WRONLY | O_CLOEXEC)
                             : open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file >= 0) dup2(file, 1);
      }
      dup2(err[1], 2);
    });
    ASSERT_GT(pid, 0);
    for (int fd : {in[0], out[1], err[1], notify[1], slave})
      if (fd >= 0) close(fd);

    // A terminal's keys are typed when the program waits for them: the key,
    // then the count.
    const std::vector<std::string> typing = {"k", "3\r"};
    std::string shown, errText, waits;
    std::size_t typed = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    Pump({{reader, &shown}, {err[0], &errText}, {notify[0], &waits}}, deadline, [&] {
      for (; typed < waits.size() && typed < typing.size(); ++typed)
        (void)!write(master, typing[typed].data(), typing[typed].size());
      return false;
    });
    const int code = Reap(pid, deadline);
    for (int fd : {reader, err[0], notify[0]})
      if (fd >= 0) close(fd);

    ASSERT_EQ(code, 0) << errText;
    const Journal& j = *journal;
    ASSERT_LT(j.handed, kScreenBytes);
    const std::string screen(j.screen, j.handed);
    EXPECT_NE(screen.find("ATANH:"), std::string::npos) << "the run did not reach its last row";
    int keyRead = -1, countRead = -1;
    for (int i = j.reads - 1; i >= 0; --i) (j.asked[i] == 1 ? keyRead : countRead) = i;
    ASSERT_GE(keyRead, 0);
    ASSERT_GE(countRead, 0);
    const std::string atKey = screen.substr(0, j.handedAt[keyRead]);
    const std::string atCount = screen.substr(0, j.handedAt[countRead]);

    const std::vector<std::string> frame = support::BoxFrame("an 80387");
    if (c.kind == Kind::Terminal) {
      // The box drawn at rows 4 to 8 from column 14, the cursor parked below the screen.
      std::string box;
      for (std::size_t i = 0; i < frame.size(); ++i) box += "\x1b[" + std::to_string(4 + i) + ";14H" + frame[i];
      box += "\x1b[26;1H";
      ASSERT_GE(atKey.size(), box.size());
      EXPECT_EQ(atKey.substr(atKey.size() - box.size()), box);
      const std::string prompt = std::string("\x1b[1;1H") + kPrompt;
      ASSERT_GE(atCount.size(), prompt.size());
      EXPECT_EQ(atCount.substr(atCount.size() - prompt.size()), prompt);
    } else {
      std::string box;
      for (const std::string& line : support::BoxLines("an 80387")) box += line + "\n";
      EXPECT_EQ(atKey, box);
      EXPECT_EQ(atCount, box + kPrompt);
    }

    EXPECT_GT(j.timerReads, 0);
    if (c.live) {
      EXPECT_EQ(j.heldAtTimerRead, 0) << "screen text waited in the buffer at " << j.heldAtTimerRead << " of "
                                      << j.timerReads << " timer reads";
    } else {
      EXPECT_GT(j.heldAtTimerRead, 0) << "a file on disk keeps the runtime's buffering";
    }
    if (c.kind == Kind::File) {
      EXPECT_EQ(ReadFile(screenPath), screen);
    } else if (c.kind != Kind::Terminal) {
      EXPECT_EQ(shown, screen);
    }
  }
}

class TwoPipes : public WorkDir {};

// The driver answers the key once the whole box has come, and the count once
// the whole prompt has; a program that kept either back would wait for ever.
TEST_F(TwoPipes, EachQuestionArrivesBeforeItsAnswerIsWanted) {
  int in[2], out[2], err[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = Spawn(dir_, {"--coprocessor=80387"}, in[0], out[1], err[1]);
  for (int fd : {in[0], out[1], err[1]}) close(fd);
  std::string box;
  for (const std::string& line : support::BoxLines("an 80387")) box += line + "\n";

  const struct {
    std::string asked;  // the screen so far, whole
    const char* answer;
  } exchange[] = {{box, "k"}, {box + kPrompt, "3\n"}};
  std::string screen, errText;
  for (const auto& step : exchange) {
    Pump({{out[0], &screen}}, Clock::now() + std::chrono::seconds(10),
         [&] { return screen.size() >= step.asked.size(); });
    ASSERT_EQ(screen, step.asked) << "the screen when the program waits";
    ASSERT_EQ(write(in[1], step.answer, std::strlen(step.answer)), static_cast<ssize_t>(std::strlen(step.answer)));
  }
  close(in[1]);
  Pump({{out[0], &screen}, {err[0], &errText}}, Clock::now() + std::chrono::seconds(60), [] { return false; });
  close(out[0]);
  close(err[0]);
  ASSERT_EQ(Reap(pid, Clock::now() + std::chrono::seconds(10)), 0) << errText;
  const std::string report = ReadFile(Report());
  ExpectReportForm(report);
  EXPECT_EQ(screen, box + kPrompt + Replace(report, "\r\n", "\n"));
}

}  // namespace

namespace {

using namespace harness;

// The screen on terminals of several sizes: the whole program in a forked
// child on the stepping clock (the same figures every run), standard input
// and output the terminal, one key typed at the box and the count at the
// prompt. From 80 by 24 up the screen is laid out with cursor moves, the
// whole terminal erased once first; a terminal smaller either way gets the
// very lines a pipe gets, and the keyboard still takes one key unechoed.
class TerminalSizes : public WorkDir {
 protected:
  // The program's output through the terminal of `columns` x `rows`.
  std::string OnTerminal(unsigned short columns, unsigned short rows) {
    int master = -1, slave = -1;
    winsize size{rows, columns, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
    support::SteppingClock clock;
    const pid_t pid = support::ForkProgram(dir_, {}, platform::PosixIo(), clock, [&] {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(master);
    });
    close(slave);
    std::string shown;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // The key once the key mode is on (before it, the flush would take it).
    termios t{};
    Pump({{master, &shown}}, deadline, [&] {
      return shown.find("\u255D") != std::string::npos && tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0;
    });
    (void)!write(master, "k", 1);
    Pump({{master, &shown}}, deadline, [&] { return shown.find(kPrompt) != std::string::npos; });
    (void)!write(master, "3\r", 2);
    Pump({{master, &shown}}, deadline, [&] { return shown.find("ATANH:") != std::string::npos; });
    Pump({{master, &shown}}, Clock::now() + std::chrono::milliseconds(100), [] { return false; });
    EXPECT_EQ(Reap(pid, deadline), 0);
    close(master);
    return shown;
  }

  // The same run with standard output a pipe and the key and count piped in.
  std::string OnPipe() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "pipe failed";
    (void)!write(in[1], "k\n3\n", 4);
    close(in[1]);
    support::SteppingClock clock;
    const pid_t pid = support::ForkProgram(dir_, {}, platform::PosixIo(), clock, [&] {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(out[0]);
    });
    close(in[0]);
    close(out[1]);
    std::string shown;
    Pump({{out[0], &shown}}, Clock::now() + std::chrono::seconds(30), [] { return false; });
    EXPECT_EQ(Reap(pid, Clock::now() + std::chrono::seconds(30)), 0);
    close(out[0]);
    return shown;
  }
};

TEST_F(TerminalSizes, FullScreenFrom80By24AndLinesBelow) {
  // What a pipe gets, with the count the terminal echoed after the prompt.
  const std::string lines = Replace(OnPipe(), kPrompt, std::string(kPrompt) + "3\n");
  ASSERT_NE(lines.find("ATANH:"), std::string::npos) << lines;
  const struct {
    unsigned short columns, rows;
    bool fullScreen;
  } sizes[] = {{80, 24, true}, {100, 35, true}, {132, 50, true}, {79, 24, false}, {80, 23, false}, {60, 20, false}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows));
    const std::string shown = OnTerminal(s.columns, s.rows);
    if (s.fullScreen) {
      // Erased whole once, before the first cursor move; then laid out.
      EXPECT_EQ(shown.rfind("\x1b[2J\x1b[1;1H ", 0), 0u) << shown.substr(0, 40);
      EXPECT_EQ(shown.find("\x1b[2J", 1), std::string::npos);
      EXPECT_NE(shown.find("\x1b[4;14H\u2554"), std::string::npos);
    } else {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown.substr(0, 200);
      // Narrower than the screen, the box stands at the left edge.
      const std::string indent(13, ' ');
      std::string expected = lines;
      if (s.columns < 80) {
        // Each line of the box, the first one the transcript's first.
        expected = Replace(expected.substr(indent.size()), "\n" + indent + "\u2551", "\n\u2551");
        expected = Replace(expected, "\n" + indent + "\u255A", "\n\u255A");
      }
      EXPECT_EQ(Replace(shown, "\r\n", "\n"), expected);
    }
  }
}

}  // namespace
