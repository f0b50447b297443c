// The real program with nowhere to write its screen: standard output a pipe
// whose reader goes away (`velkorin | head -1`), or closed before the program
// starts. Either way the run must end, promptly and through the runtime's
// error path: the write error as exit code, its report on standard error and
// nothing else there. A pipe whose reader has stalled, and a stop signal
// while the program waits on it. And the screen's text as a file reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "driver/harness.h"
#include "platform/osio.h"
#include "support/process.h"
#include "support/screen_text.h"

namespace {

using namespace harness;

enum class Reader { GoneBeforeStart, GoneAfterFirstLine, NoStandardOutput };

struct Ending {
  int code = -1;
  std::string err, firstLine;
};

// Enough trials that the rows are still to come when the reader has gone.
Ending RunWithoutReader(const fs::path& dir, Reader reader) {
  Ending e;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return e;
  (void)!write(in[1], "k\n200000\n", 9);
  close(in[1]);
  if (reader == Reader::GoneBeforeStart) close(out[0]);
  // With the shell's default: a write to a pipe without reader raises SIGPIPE.
  const pid_t pid = Spawn(dir, {}, in[0], reader == Reader::NoStandardOutput ? -1 : out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  if (reader == Reader::GoneAfterFirstLine) {
    std::string text;
    Pump({{out[0], &text}}, deadline, [&] { return text.find('\n') != std::string::npos; });
    e.firstLine = text.substr(0, text.find('\n'));
    close(out[0]);  // as head does after its line
  } else if (reader == Reader::NoStandardOutput) {
    close(out[0]);
  }
  Pump({{err[0], &e.err}}, deadline, [] { return false; });
  close(err[0]);
  e.code = Reap(pid, deadline);
  return e;
}

class ClosedOutput : public WorkDir {};

TEST_F(ClosedOutput, EndsWithTheWriteErrorAndItsReport) {
  const struct {
    const char* name;
    Reader reader;
    int code;
  } cases[] = {
      {"reader gone before the start", Reader::GoneBeforeStart,
       platform::DosErrorFromErrno(EPIPE, platform::IoOp::Write)},
      {"velkorin | head -1", Reader::GoneAfterFirstLine, platform::DosErrorFromErrno(EPIPE, platform::IoOp::Write)},
      {"standard output closed", Reader::NoStandardOutput, platform::DosErrorFromErrno(EBADF, platform::IoOp::Write)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(Report(), ec);
    const Ending e = RunWithoutReader(dir_, c.reader);
    ASSERT_GE(e.code, 0) << "killed by signal " << -e.code;
    EXPECT_EQ(e.code, c.code) << e.err;
    char report[40];
    std::snprintf(report, sizeof report, "Runtime error %03d at ", c.code);
    EXPECT_EQ(e.err.rfind(report, 0), 0u) << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    if (fs::exists(Report())) ExpectReportPrefixForm(ReadFile(Report()));
  }
}

}  // namespace

namespace {

// Started with standard error closed, the program's report file would be
// given handle 2, and the error report of a later failure would be written
// into it. Here the screen's reader goes away once the rows have begun, so a
// screen write fails after the report file exists: the file must hold report
// text only.
TEST_F(ClosedOutput, ClosedStandardErrorDoesNotLendItsHandleToTheReport) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  (void)!write(in[1], "k\n200000\n", 9);
  close(in[1]);
  const pid_t pid = Spawn(dir_, {}, in[0], out[1], -1);
  close(in[0]);
  close(out[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::string text;
  Pump({{out[0], &text}}, deadline, [&] { return text.find("LN:") != std::string::npos; });
  close(out[0]);
  const int code = Reap(pid, deadline);
  EXPECT_EQ(code, platform::DosErrorFromErrno(EPIPE, platform::IoOp::Write));
  ASSERT_TRUE(fs::exists(Report()));
  const std::string report = ReadFile(Report());
  EXPECT_EQ(report.find("Runtime error"), std::string::npos) << report;
  ExpectReportPrefixForm(report);
}

}  // namespace

namespace {

// The report file ends with a whole piece: a row's label and library time,
// or a line end.
void ExpectWholePieces(const std::string& report) {
  ExpectReportPrefixForm(report);
  const std::size_t lineEnd = report.rfind("\r\n");
  const std::string tail = lineEnd == std::string::npos ? report : report.substr(lineEnd + 2);
  if (tail.empty()) return;
  ASSERT_GT(tail.size(), 12u) << "a piece cut short: '" << tail << "'";
  std::string_view rest = std::string_view(tail).substr(12);
  EXPECT_TRUE(TakeField(rest) && rest.empty()) << "a piece cut short: '" << tail << "'";
}

class StalledReader : public WorkDir {};

// The screen's reader stops reading during the rows and the pipe fills: the
// program waits in a screen write. A stop signal then ends it within a
// second, through the exit chain, with the signal's exit code; the report
// file keeps the whole pieces written before.
TEST_F(StalledReader, StopSignalEndsAWaitingScreenWrite) {
  for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signo));
    std::error_code ec;
    fs::remove(Report(), ec);
    support::FullPipe out;
    ASSERT_TRUE(out.ok());
    int in[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(err), 0);
    (void)!write(in[1], "k\n200000\n", 9);
    close(in[1]);
    const pid_t pid = Spawn(dir_, {}, in[0], out.writer(), err[1]);
    close(in[0]);
    close(err[1]);

    // Read until the rows have begun, then read no more and fill the pipe.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string screen;
    Pump({{out.reader(), &screen}}, deadline, [&] { return screen.find("LN:") != std::string::npos; });
    ASSERT_TRUE(out.Fill());
    const auto give = Clock::now() + std::chrono::seconds(10);
    while (!support::Sleeping(pid) && Clock::now() < give) usleep(1000);
    ASSERT_TRUE(support::Sleeping(pid)) << "never waited in a write";
    ASSERT_TRUE(fs::exists(Report()));

    kill(pid, signo);
    const int code = Reap(pid, Clock::now() + std::chrono::seconds(1));
    std::string errText;
    Pump({{err[0], &errText}}, Clock::now() + std::chrono::seconds(5), [] { return false; });
    close(err[0]);
    EXPECT_EQ(code, -signo);
    EXPECT_EQ(errText, "");
    const std::string report = ReadFile(Report());
    EXPECT_EQ(report.rfind("\r\n" + std::string(kHeader) + "\r\n", 0), 0u) << report;
    ExpectWholePieces(report);
  }
}

// VELKORIN.DAT a FIFO whose reader has stalled, full: the program waits in
// a write of the report's buffer. A stop signal ends it there; the exit
// chain's close has nothing left to write, so nothing waits again.
TEST_F(StalledReader, StopSignalEndsAWaitingReportWrite) {
  ASSERT_EQ(mkfifo(Report().c_str(), 0644), 0);
  const int report = open(Report().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(report, 0);
  ASSERT_EQ(fcntl(report, F_SETPIPE_SZ, support::FullPipe::kSize), support::FullPipe::kSize);
  ASSERT_TRUE(support::FillPipe(report));
  int in[2], out[2], err[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  (void)!write(in[1], "k\n200000\n", 9);
  close(in[1]);
  const pid_t pid = Spawn(dir_, {}, in[0], out[1], err[1]);
  for (int fd : {in[0], out[1], err[1]}) close(fd);
  std::string screen, errText;
  Pump({{out[0], &screen}, {err[0], &errText}}, Clock::now() + std::chrono::seconds(60), [&] {
    return support::Catches(pid, {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) && support::Sleeping(pid);
  });
  ASSERT_TRUE(support::Sleeping(pid)) << "never waited in a write";
  ASSERT_NE(screen.find("Input number of trials"), std::string::npos) << "stalled before the report was created";

  kill(pid, SIGTERM);
  const int code = Reap(pid, Clock::now() + std::chrono::seconds(1));
  Pump({{out[0], &screen}, {err[0], &errText}}, Clock::now() + std::chrono::seconds(5), [] { return false; });
  for (int fd : {out[0], err[0]}) close(fd);
  EXPECT_EQ(code, -SIGTERM);
  EXPECT_EQ(errText, "");
  std::string kept(2 * support::FullPipe::kSize, '\0');
  const ssize_t n = read(report, kept.data(), kept.size());
  close(report);
  EXPECT_EQ(n, support::FullPipe::kSize) << "the report's writes went on after the stop";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

class ScreenToAFile : public WorkDir {};

// `velkorin > screen.txt`: the screen's text line by line. The box as its
// five lines, the prompt at the start of a line (no typed line follows it
// on a file), then the report's lines; no blanks that only cleared the screen.
TEST_F(ScreenToAFile, ReadsAsTheScreenLineByLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* word;
    bool refused;
  } cases[] = {
      {"a run of 5 trials", {}, "an 80387", false},
      {"a refused coprocessor", {"--coprocessor=8087"}, "an 8087 ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(Report(), ec);
    const fs::path transcript = dir_ / "screen.txt";
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    (void)!write(in[1], "k\n5\n", 4);
    close(in[1]);
    const int file = open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    const pid_t pid = Spawn(dir_, c.args, in[0], file, 2);
    close(in[0]);
    close(file);
    ASSERT_EQ(Reap(pid, Clock::now() + std::chrono::seconds(60)), 0);

    std::vector<std::string> want = support::BoxLines(c.word);
    if (c.refused) {
      want.push_back("");
      want.push_back("A '287 or better coprocessor is required to run this program");
    } else {
      const std::vector<std::string> report = Lines(Replace(ReadFile(Report()), "\r\n", "\n"));
      ASSERT_EQ(report.size(), 30u);
      want.push_back("Input number of trials: " + report[0]);
      want.insert(want.end(), report.begin() + 1, report.end());
    }
    const std::string text = ReadFile(transcript);
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> got = Lines(text);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
      EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < want.size() ? want[i] : "(none)") << "line " << i + 1;
  }
}

}  // namespace
