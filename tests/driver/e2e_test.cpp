// The real velkorin binary, run in a temporary directory: through pipes, and
// in a pseudo-terminal of 25 rows by 80 columns read through a small screen
// model. Every wait is bounded by poll timeouts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/harness.h"
#include "platform/osio.h"

namespace {

using namespace harness;
namespace fs = std::filesystem;

// Looked for on standard output, as a refused coprocessor is not treated as an error.
constexpr const char* kRefusal = "A '287 or better coprocessor is required to run this program";

// --- Through pipes -----------------------------------------------------------

class Piped : public WorkDir {};

TEST_F(Piped, ShortRunWritesTheReportAndTheSameLinesToTheScreen) {
  // Zero and negative counts must also exit with 0 and leave a complete report. The runs share one
  // directory, so each must replace the report before it: an appended one would no longer match
  // the end of that run's output.
  for (const char* trials : {"5", "0", "-3"}) {
    SCOPED_TRACE(std::string("trials ") + trials);
    const Outcome o = RunPiped(dir_, {}, std::string("k\n") + trials + "\n");
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string report = ReadFile(Report());
    ExpectReportForm(report);
    // On a pipe nothing echoes the typed line: the prompt, then the report's lines.
    const std::string screen = "Input number of trials: " + Replace(report, "\r\n", "\n");
    // Keeps the unsigned subtraction below from wrapping. Only the end of the output is compared,
    // because other text comes before the prompt.
    ASSERT_GE(o.out.size(), screen.size());
    EXPECT_EQ(o.out.substr(o.out.size() - screen.size()), screen);
  }
}

TEST_F(Piped, Coprocessor80287RunsTheWholeTable) {
  const Outcome o = RunPiped(dir_, {"--coprocessor=80287"}, "k\n2\n");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("an 80287"), std::string::npos);
  ExpectReportForm(ReadFile(Report()));
}

TEST_F(Piped, OldCoprocessorsAreRefusedWithoutAFile) {
  for (const auto& [arg, word] :
       {std::pair{"--coprocessor=8087", "an 8087 "}, std::pair{"--coprocessor=none", "no avail"}}) {
    SCOPED_TRACE(arg);
    const Outcome o = RunPiped(dir_, {arg}, "k\n5\n");
    // A refusal exits with 0. The trial count is supplied all the same, so a run that went on by
    // mistake would have the input to write a report, which the last check would find.
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find(word), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(kRefusal), std::string::npos);
    EXPECT_EQ(o.out.find("Input number of trials"), std::string::npos);
    EXPECT_FALSE(fs::exists(Report()));
  }
}

TEST_F(Piped, CommandLineOutsideTheRun) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* outStart;  // nullptr: standard output stays empty
    bool usageError;       // the two lines of a usage error on standard error
  } cases[] = {
      {{"--help"}, 0, "usage: velkorin", false},
      {{"--version"}, 0, "velkorin " VELKORIN_VERSION "\n", false},
      {{"--frobnicate"}, 2, nullptr, true},
      {{"--coprocessor=80486"}, 2, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Input for a full run is supplied here too, so that a program that started measuring would
    // show itself by its report.
    const Outcome o = RunPiped(dir_, c.args, "k\n5\n");
    EXPECT_EQ(o.code, c.code);
    if (c.outStart != nullptr) {
      EXPECT_EQ(o.out.rfind(c.outStart, 0), 0u) << o.out;
    } else {
      EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err.find("\nTry 'velkorin --help' for more information.\n") != std::string::npos, c.usageError)
        << o.err;
    EXPECT_EQ(o.err.find("usage: velkorin"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(Report()));
  }
}

// --- In a pseudo-terminal -----------------------------------------------------

constexpr char32_t kBoxCorners[] = {U'\u2554', U'\u2557', U'\u255A', U'\u255D'};  // double-line frame

// Adds nothing to WorkDir; TEST_F names the suite after the class, which keeps these tests apart
// from the piped ones.
class Terminal : public WorkDir {};

TEST_F(Terminal, BoxKeyPromptAndReport) {
  // A key typed before the box is complete is flushed, not taken.
  PtyRun run(dir_, {}, "x");
  ASSERT_TRUE(WaitForBox(run)) << run.out();
  EXPECT_EQ(run.out().find("Input number"), std::string::npos) << "the early key dismissed the box";

  // Rows and columns count from 0. The frame spans columns 13 to 68 and rows 3 to 7, and the
  // blanks at columns 12 and 69 and in rows 2 and 8 show that nothing is drawn outside it.
  const Screen box = run.ScreenNow();
  EXPECT_EQ(box.Row(3)[13], kBoxCorners[0]);
  EXPECT_EQ(box.Row(3)[68], kBoxCorners[1]);
  EXPECT_EQ(box.Row(7)[13], kBoxCorners[2]);
  EXPECT_EQ(box.Row(7)[68], kBoxCorners[3]);
  for (int r = 3; r <= 7; ++r) {
    EXPECT_EQ(box.Row(r)[12], U' ') << "row " << r;
    EXPECT_EQ(box.Row(r)[69], U' ') << "row " << r;
  }
  EXPECT_EQ(box.RowText(2), "");
  EXPECT_EQ(box.RowText(8), "");
  EXPECT_NE(box.RowText(5).find("an 80387"), std::string::npos) << box.RowText(5);

  run.Type("k");
  ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10));
  const Screen prompt = run.ScreenNow();
  EXPECT_EQ(prompt.RowText(0), "Input number of trials:");
  EXPECT_EQ(prompt.row(), 0);
  // The prompt is 24 characters long with its trailing space, which RowText drops but the cursor
  // position still shows.
  EXPECT_EQ(prompt.column(), 24);
  for (int r = 1; r < Screen::kRows; ++r) EXPECT_EQ(prompt.RowText(r), "") << "row " << r << " not cleared";

  run.Type("4\r");
  // The report is read only after the exit, when it is complete.
  ASSERT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_TRUE(run.AttributesRestored());
  const std::string report = ReadFile(Report());
  ExpectReportForm(report);

  // The screen has scrolled: its last lines are the report's last lines.
  std::vector<std::string> lines;
  const std::string plain = Replace(report, "\r\n", "\n");
  // The condition sets end and the step moves past the newline: "a\nb\n" gives a and b. Text after
  // the last newline would be left out.
  for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(plain.substr(at, end - at));
  const Screen final = run.ScreenNow();
  // The report's final newline leaves the cursor on the empty bottom row, 24, so back = 1 compares
  // row 23 with the last line and back = 20 compares row 4.
  EXPECT_EQ(final.row(), Screen::kRows - 1);
  EXPECT_EQ(final.RowText(Screen::kRows - 1), "");
  for (int back = 1; back <= 20; ++back) {
    const std::string& want = lines[lines.size() - back];
    // Trailing blanks are cut to match RowText. For a blank line find_last_not_of gives npos, and
    // adding 1 wraps to 0, which yields the empty string.
    EXPECT_EQ(final.RowText(Screen::kRows - 1 - back), want.substr(0, want.find_last_not_of(' ') + 1));
  }
}

// Stops that end the program with a runtime error, the terminal restored.
TEST_F(Terminal, RuntimeErrorsRestoreTheTerminal) {
  // A directory at the report's path makes its creation fail with EISDIR. The link to /dev/full
  // lets the file open, and the writes then fail for lack of space.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* trials;
    int code;
  } cases[] = {
      {"trial count not a number", [](const fs::path&) {}, "abc", 106},
      {"report file cannot be created", [](const fs::path& d) { fs::create_directory(d / "VELKORIN.DAT"); }, "3",
       platform::DosErrorFromErrno(EISDIR, platform::IoOp::Create)},
      {"report file on a full device", [](const fs::path& d) { fs::create_symlink("/dev/full", d / "VELKORIN.DAT"); },
       "3", 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears the directory or link left by the case before, without following the link; the error
    // code overload keeps a failure from throwing.
    fs::remove_all(Report(), ec);
    c.prepare(dir_);
    PtyRun run(dir_, {});
    ASSERT_TRUE(WaitForBox(run));
    run.Type("k");
    ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10));
    run.Type(std::string(c.trials) + "\r");
    EXPECT_EQ(run.WaitExit(60), c.code) << run.err();
    char report[32];
    // The number is padded to three digits, so a code of 5 would be sought as 005. The same code
    // must also be the exit status.
    std::snprintf(report, sizeof report, "Runtime error %03d", c.code);
    EXPECT_NE(run.err().find(report), std::string::npos) << run.err();
    EXPECT_TRUE(run.AttributesRestored());
  }
}

TEST_F(Terminal, CtrlCDuringTheRowsKeepsEveryPieceShown) {
  PtyRun run(dir_, {});
  ASSERT_TRUE(WaitForBox(run));
  run.Type("k");
  ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10));
  // Enough trials that the rows are still running when the key arrives.
  run.Type("20000000\r");
  // Waiting for the first row's label makes sure the key arrives after the report has begun.
  ASSERT_TRUE(run.WaitFor("LN:         ", 120)) << run.out();
  run.Type("\x03");
  // A negative result stands for the signal that ended the process, so an ordinary exit with some
  // code would fail here.
  EXPECT_EQ(run.WaitExit(60), -SIGINT);
  EXPECT_TRUE(run.AttributesRestored());

  // What the screen showed after the header, without the terminal's echo of ^C.
  const std::string header = std::string(kHeader) + "\r\n";
  const std::size_t at = run.out().find(header);
  ASSERT_NE(at, std::string::npos);
  const std::string shown = Replace(Replace(run.out().substr(at + header.size()), "^C", ""), "\r\n", "\n");
  ASSERT_EQ(shown.rfind("LN:         ", 0), 0u) << shown;

  const std::string report = ReadFile(Report());
  // The file has an empty line ahead of the header; it is cut off with the header so that both
  // texts start at the first row.
  const std::string fileHead = "\r\n" + header;
  ASSERT_EQ(report.rfind(fileHead, 0), 0u) << report;
  const std::string written = Replace(report.substr(fileHead.size()), "\r\n", "\n");
  // The file may hold more than the screen showed, never less: if written is shorter than shown,
  // substr returns all of it and the comparison fails.
  EXPECT_EQ(written.substr(0, shown.size()), shown) << "shown:\n" << shown << "\nin the file:\n" << written;
}

}  // namespace
