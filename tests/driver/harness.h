// What the driver's end-to-end suites share: the program's binary, a fresh
// working directory per test, runs of it through pipes and in a
// pseudo-terminal (support/process.h, support/pty.h, read back through
// support/screen.h), and the form of the report.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/pty.h"
#include "support/screen.h"

namespace harness {

namespace fs = std::filesystem;
using support::Clock;
using support::CodeOf;
using support::Collect;
using support::Outcome;
using support::Pump;
using support::Reap;
using support::SameAttributes;
using support::Screen;

inline constexpr const char* kHeader = "           KESTRAL   SYS  Ratio";
inline constexpr const char* kLabels[] = {
    "LN:         ", "LOG:        ", "Two2TheX:   ", "EXP:        ", "Ten2TheX:   ", "Expo:       ", "TAN:        ",
    "SIN:        ", "COS:        ", "SINCOS:     ", "ARCTAN:     ", "ArcTangent: ", "ARCSIN:     ", "ARCCOS:     ",
    "CEIL:       ", "FLOOR:      ", "FMOD:       ", "FREXP:      ", "HYPOT:      ", "LDEXP:      ", "MODF:       ",
    "POLY:       ", "COSH:       ", "SINH:       ", "TANH:       ", "ACOSH:      ", "ASINH:      ", "ATANH:      "};

inline std::string Binary() {
  const char* path = std::getenv("VELKORIN_BIN");
  return path != nullptr ? path : "velkorin";
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// One number field: right-aligned in 6 characters, or longer and unpadded;
// fixed-point with exactly 2 decimals, or INF, -INF, NAN. A field that does
// not fit runs straight into the next one, so a field ends by its own form.
inline bool TakeField(std::string_view& rest) {
  std::size_t blanks = 0;
  while (blanks < rest.size() && rest[blanks] == ' ') ++blanks;
  std::string_view text = rest.substr(blanks);
  std::size_t length = 0;
  for (std::string_view word : {"-INF", "INF", "NAN"})
    if (text.substr(0, word.size()) == word) length = word.size();
  if (length == 0) {
    std::size_t i = text.substr(0, 1) == "-" ? 1 : 0;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsFrom || text.substr(i, 1) != ".") return false;
    for (std::size_t d = i + 1; d <= i + 2; ++d)
      if (d >= text.size() || text[d] < '0' || text[d] > '9') return false;
    length = i + 3;
  }
  rest.remove_prefix(blanks + length);
  return length >= 6 ? blanks == 0 : blanks + length == 6;
}

// The report: empty line, header, the 28 rows in order, each CR LF ended.
inline void ExpectReportForm(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(report.substr(at, end - at));
  EXPECT_EQ(at, report.size()) << "text after the last line end";
  ASSERT_EQ(lines.size(), 30u) << report;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], kHeader);
  for (std::size_t i = 0; i < 28; ++i) {
    const std::string& line = lines[i + 2];
    ASSERT_EQ(line.substr(0, 12), kLabels[i]) << line;
    std::string_view rest = std::string_view(line).substr(12);
    for (int field = 0; field < 3; ++field) EXPECT_TRUE(TakeField(rest)) << "field " << field << " of '" << line << "'";
    EXPECT_TRUE(rest.empty()) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// A report cut short: every complete line as in a whole report, and the text
// after the last line end the start of the line that belongs there.
inline void ExpectReportPrefixForm(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(report.substr(at, end - at));
  std::string tail = report.substr(at);
  if (!tail.empty() && tail.back() == '\r') tail.pop_back();  // a line end cut in two
  ASSERT_LE(lines.size() + (tail.empty() ? 0 : 1), 30u) << report;
  if (!tail.empty()) lines.push_back(tail);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool whole = i + 1 < lines.size() || tail.empty();
    SCOPED_TRACE("line " + std::to_string(i + 1) + " '" + line + "'");
    if (i == 0) {
      EXPECT_EQ(line, "");
      continue;
    }
    if (i == 1) {
      if (whole) EXPECT_EQ(line, kHeader);
      else EXPECT_EQ(std::string(kHeader).rfind(line, 0), 0u);
      continue;
    }
    const std::string label = kLabels[i - 2];
    ASSERT_EQ(label.rfind(line.substr(0, label.size()), 0), 0u);
    if (line.size() <= label.size()) {
      if (whole) ADD_FAILURE() << "row without numbers";
      continue;
    }
    std::string_view rest = std::string_view(line).substr(label.size());
    int fields = 0;
    for (std::string_view probe = rest; fields < 3 && TakeField(probe); ++fields) rest = probe;
    if (whole) {
      EXPECT_EQ(fields, 3);
      EXPECT_TRUE(rest.empty());
    } else {
      // What is left is the beginning of the next field.
      EXPECT_LT(fields, 3);
      EXPECT_EQ(rest.find_first_not_of(" -0123456789.INFA"), std::string_view::npos);
    }
  }
}

// The names in a directory.
inline std::vector<std::string> DirEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "velkorin-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Report() const { return dir_ / "VELKORIN.DAT"; }

  fs::path dir_;
};

// The program, run through pipes or in a pseudo-terminal.
[[noreturn]] inline void ExecInChild(const fs::path& dir, const std::vector<std::string>& args) {
  support::ExecInChild(Binary(), dir, args);
}
inline pid_t Spawn(const fs::path& dir, const std::vector<std::string>& args, int in, int out, int err) {
  return support::Spawn(Binary(), dir, args, in, out, err);
}
inline Outcome RunPiped(const fs::path& dir, const std::vector<std::string>& args, const std::string& input) {
  return support::RunPiped(Binary(), dir, args, input);
}
class PtyRun : public support::PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::vector<std::string>& args, const std::string& typedEarly = "",
         Group group = Group::SessionLeader, Stderr stderrTo = Stderr::Pipe)
      : support::PtyRun(Binary(), dir, args, typedEarly, group, stderrTo) {}
};

// The box is complete when the cursor is parked below the screen; the key
// buffer is flushed right after that, so a key typed sooner could be lost.
inline bool WaitForBox(PtyRun& run) {
  if (!run.WaitFor("\u255D", 10) || !run.WaitFor("\x1b[26;", 10)) return false;
  run.Drain(0.3);
  return true;
}

}  // namespace harness
