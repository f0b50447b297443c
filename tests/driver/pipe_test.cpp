// The real program with nowhere to write its screen: standard output a pipe
// whose reader goes away (`velkorin | head -1`), or closed before the program
// starts. Either way the run must end, promptly and through the runtime's
// error path: the write error as exit code, its report on standard error and
// nothing else there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/harness.h"
#include "platform/osio.h"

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
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(err[1], 2);
    if (reader == Reader::NoStandardOutput) close(1);
    else dup2(out[1], 1);
    for (int fd : {in[0], out[0], out[1], err[0], err[1]}) close(fd);
    // The shell's default: a write to a pipe without reader raises SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    ExecInChild(dir, {});
  }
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
      {"reader gone before the start", Reader::GoneBeforeStart, platform::DosErrorFromErrno(EPIPE, platform::IoOp::Write)},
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
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], out[0], out[1]}) close(fd);
    close(2);
    ExecInChild(dir_, {});
  }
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
