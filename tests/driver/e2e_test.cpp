// The real velkorin binary, run in a temporary directory: through pipes, and
// in a pseudo-terminal of 25 rows by 80 columns read through a small screen
// model. Every wait is bounded by poll timeouts.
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

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/osio.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kHeader = "           KESTRAL   SYS  Ratio";
constexpr const char* kLabels[] = {
    "LN:         ", "LOG:        ", "Two2TheX:   ", "EXP:        ", "Ten2TheX:   ", "Expo:       ",
    "TAN:        ", "SIN:        ", "COS:        ", "SINCOS:     ", "ARCTAN:     ", "ArcTangent: ",
    "ARCSIN:     ", "ARCCOS:     ", "CEIL:       ", "FLOOR:      ", "FMOD:       ", "FREXP:      ",
    "HYPOT:      ", "LDEXP:      ", "MODF:       ", "POLY:       ", "COSH:       ", "SINH:       ",
    "TANH:       ", "ACOSH:      ", "ASINH:      ", "ATANH:      "};
constexpr const char* kRefusal = "A '287 or better coprocessor is required to run this program";

std::string Binary() {
  const char* path = std::getenv("VELKORIN_BIN");
  return path != nullptr ? path : "velkorin";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// One number field: right-aligned in 6 characters, or longer and unpadded;
// fixed-point with exactly 2 decimals, or INF, -INF, NAN. A field that does
// not fit runs straight into the next one, so a field ends by its own form.
bool TakeField(std::string_view& rest) {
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
void ExpectReportForm(const std::string& report) {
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

struct Outcome {
  int code = -1;  // exit code, or -signal
  std::string out, err;
};

int CodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

[[noreturn]] void ExecInChild(const fs::path& dir, const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(120);
  std::vector<char*> argv;
  std::string binary = Binary();
  argv.push_back(binary.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(121);
}

// Reads the given descriptors into their strings until `done` says so or the
// time is up; a descriptor at end of file is dropped.
void Pump(std::vector<std::pair<int, std::string*>> fds, Clock::time_point deadline, const std::function<bool()>& done) {
  while (!done() && Clock::now() < deadline) {
    std::vector<pollfd> polls;
    for (auto& [fd, text] : fds)
      if (fd >= 0) polls.push_back({fd, POLLIN, 0});
    if (polls.empty()) return;
    if (poll(polls.data(), polls.size(), 20) <= 0) continue;
    for (const pollfd& p : polls) {
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      for (auto& [fd, text] : fds) {
        if (fd != p.fd) continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) text->append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) fd = -1;
      }
    }
  }
}

// Waits for the child to end, at most until `deadline`; then kills it.
int Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "velkorin did not end in time";
      return -SIGKILL;
    }
    usleep(5000);
  }
  return CodeOf(status);
}

Outcome RunPiped(const fs::path& dir, const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecInChild(dir, args);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  Outcome o;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  Pump({{out[0], &o.out}, {err[0], &o.err}}, deadline, [] { return false; });
  close(out[0]);
  close(err[0]);
  o.code = Reap(pid, deadline);
  return o;
}

// --- Through pipes -----------------------------------------------------------

class Piped : public WorkDir {};

TEST_F(Piped, ShortRunWritesTheReportAndTheSameLinesToTheScreen) {
  for (const char* trials : {"5", "0", "-3"}) {
    SCOPED_TRACE(std::string("trials ") + trials);
    const Outcome o = RunPiped(dir_, {}, std::string("k\n") + trials + "\n");
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string report = ReadFile(Report());
    ExpectReportForm(report);
    // On a pipe nothing echoes the typed line: the prompt, then the report's lines.
    const std::string screen = "Input number of trials: " + Replace(report, "\r\n", "\n");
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
  for (const auto& [arg, word] : {std::pair{"--coprocessor=8087", "an 8087 "}, std::pair{"--coprocessor=none", "no avail"}}) {
    SCOPED_TRACE(arg);
    const Outcome o = RunPiped(dir_, {arg}, "k\n5\n");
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
    bool errUsage;
  } cases[] = {
      {{"--help"}, 0, "usage: velkorin", false},
      {{"--version"}, 0, "velkorin " VELKORIN_VERSION "\n", false},
      {{"--frobnicate"}, 2, nullptr, true},
      {{"--coprocessor=80486"}, 2, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome o = RunPiped(dir_, c.args, "k\n5\n");
    EXPECT_EQ(o.code, c.code);
    if (c.outStart != nullptr) {
      EXPECT_EQ(o.out.rfind(c.outStart, 0), 0u) << o.out;
    } else {
      EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err.find("usage: velkorin") != std::string::npos, c.errUsage) << o.err;
    EXPECT_FALSE(fs::exists(Report()));
  }
}

// --- In a pseudo-terminal -----------------------------------------------------

// Enough of a terminal to read the screen back: printable text (UTF-8),
// CR, LF with scrolling, backspace, cursor positioning, erase; other control
// sequences are skipped.
class Screen {
 public:
  static constexpr int kRows = 25, kColumns = 80;
  Screen() { Clear(); }

  void Feed(const std::string& bytes) {
    for (unsigned char b : bytes) Byte(b);
  }
  std::u32string Row(int r) const { return cells_[r]; }
  std::string RowText(int r) const {  // ASCII view, trailing blanks removed
    std::string s;
    for (char32_t c : cells_[r]) s += c < 0x80 ? static_cast<char>(c) : '#';
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int row() const { return row_; }
  int column() const { return col_; }

 private:
  void Clear() { cells_.assign(kRows, std::u32string(kColumns, U' ')); }
  void Scroll() {
    cells_.erase(cells_.begin());
    cells_.push_back(std::u32string(kColumns, U' '));
  }
  void LineFeed() {
    if (++row_ == kRows) {
      Scroll();
      row_ = kRows - 1;
    }
  }
  void Put(char32_t c) {
    if (pendingWrap_) {
      col_ = 0;
      LineFeed();
      pendingWrap_ = false;
    }
    cells_[row_][col_] = c;
    if (col_ == kColumns - 1) pendingWrap_ = true;
    else ++col_;
  }
  void Csi(char final) {
    std::vector<int> p;
    int v = -1;
    for (char c : params_) {
      if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
      else if (c == ';') p.push_back(v), v = -1;
    }
    p.push_back(v);
    auto arg = [&](std::size_t i, int dflt) { return i < p.size() && p[i] > 0 ? p[i] : dflt; };
    pendingWrap_ = false;
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::min(arg(0, 1), kRows) - 1;
        col_ = std::min(arg(1, 1), kColumns) - 1;
        break;
      case 'J':
        if (p[0] == 2) Clear();
        break;
      case 'K':
        for (int c = col_; c < kColumns; ++c) cells_[row_][c] = U' ';
        break;
      default:
        break;
    }
  }
  void Byte(unsigned char b) {
    if (state_ == State::Escape) {
      state_ = b == '[' ? State::Csi : State::Text;
      params_.clear();
      return;
    }
    if (state_ == State::Csi) {
      if (b >= 0x40 && b <= 0x7E) {
        Csi(static_cast<char>(b));
        state_ = State::Text;
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    }
    if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
      code_ = code_ << 6 | (b & 0x3F);
      if (--utf8Left_ == 0) Put(code_);
      return;
    }
    utf8Left_ = 0;
    if (b == 0x1B) state_ = State::Escape;
    else if (b == '\r') col_ = 0, pendingWrap_ = false;
    else if (b == '\n') LineFeed(), pendingWrap_ = false;
    else if (b == '\b') col_ = col_ > 0 ? col_ - 1 : 0;
    else if (b >= 0xF0) code_ = b & 0x07, utf8Left_ = 3;
    else if (b >= 0xE0) code_ = b & 0x0F, utf8Left_ = 2;
    else if (b >= 0xC0) code_ = b & 0x1F, utf8Left_ = 1;
    else if (b >= 0x20 && b < 0x7F) Put(b);
  }

  enum class State { Text, Escape, Csi };
  State state_ = State::Text;
  std::string params_;
  std::vector<std::u32string> cells_;
  int row_ = 0, col_ = 0;
  bool pendingWrap_ = false;
  char32_t code_ = 0;
  int utf8Left_ = 0;
};

bool SameAttributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program on the slave side of a pty; standard error on a pipe of its own.
class PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::vector<std::string>& args, const std::string& typedEarly = "") {
    winsize size{Screen::kRows, Screen::kColumns, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    // Bytes already in the input queue when the program starts.
    if (!typedEarly.empty()) (void)!write(master_, typedEarly.data(), typedEarly.size());
    int err[2];
    if (pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(err[0]);
      if (login_tty(slave_) != 0) _exit(122);
      dup2(err[1], 2);
      close(err[1]);
      ExecInChild(dir, args);
    }
    close(err[1]);
    err_ = err[0];
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, err_})
      if (fd >= 0) close(fd);
  }

  void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }

  // Reads until `text` has appeared in the output, at most `seconds`.
  bool WaitFor(const std::string& text, double seconds) {
    Pump({{master_, &out_}, {err_, &err_text_}}, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
         [&] { return out_.find(text) != std::string::npos; });
    return out_.find(text) != std::string::npos;
  }
  // Reads for `seconds`, whatever comes.
  void Drain(double seconds) { WaitFor(std::string(1, '\0'), seconds); }

  int WaitExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) Drain(0.02);
    if (done != pid_) return -1000;
    ended_ = true;
    Drain(0.1);  // what was still on its way
    return CodeOf(status);
  }

  bool AttributesRestored() {
    termios after{};
    tcgetattr(slave_, &after);
    return SameAttributes(before_, after);
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_text_; }
  Screen ScreenNow() const {
    Screen s;
    s.Feed(out_);
    return s;
  }

 private:
  int master_ = -1, slave_ = -1, err_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string out_, err_text_;
};

// The box is complete when the cursor is parked below the screen; the key
// buffer is flushed right after that, so a key typed sooner could be lost.
bool WaitForBox(PtyRun& run) {
  if (!run.WaitFor("\u255D", 10) || !run.WaitFor("\x1b[26;", 10)) return false;
  run.Drain(0.3);
  return true;
}

constexpr char32_t kBoxCorners[] = {U'\u2554', U'\u2557', U'\u255A', U'\u255D'};  // double-line frame

class Terminal : public WorkDir {};

TEST_F(Terminal, BoxKeyPromptAndReport) {
  // A key typed before the box is complete is flushed, not taken.
  PtyRun run(dir_, {}, "x");
  ASSERT_TRUE(WaitForBox(run)) << run.out();
  EXPECT_EQ(run.out().find("Input number"), std::string::npos) << "the early key dismissed the box";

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
  EXPECT_EQ(prompt.column(), 24);
  for (int r = 1; r < Screen::kRows; ++r) EXPECT_EQ(prompt.RowText(r), "") << "row " << r << " not cleared";

  run.Type("4\r");
  ASSERT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_TRUE(run.AttributesRestored());
  const std::string report = ReadFile(Report());
  ExpectReportForm(report);

  // The screen has scrolled: its last lines are the report's last lines.
  std::vector<std::string> lines;
  const std::string plain = Replace(report, "\r\n", "\n");
  for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(plain.substr(at, end - at));
  const Screen final = run.ScreenNow();
  EXPECT_EQ(final.row(), Screen::kRows - 1);
  EXPECT_EQ(final.RowText(Screen::kRows - 1), "");
  for (int back = 1; back <= 20; ++back) {
    const std::string& want = lines[lines.size() - back];
    EXPECT_EQ(final.RowText(Screen::kRows - 1 - back), want.substr(0, want.find_last_not_of(' ') + 1));
  }
}

// Stops that end the program with a runtime error, the terminal restored.
TEST_F(Terminal, RuntimeErrorsRestoreTheTerminal) {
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
    fs::remove_all(Report(), ec);
    c.prepare(dir_);
    PtyRun run(dir_, {});
    ASSERT_TRUE(WaitForBox(run));
    run.Type("k");
    ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10));
    run.Type(std::string(c.trials) + "\r");
    EXPECT_EQ(run.WaitExit(60), c.code) << run.err();
    char report[32];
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
  ASSERT_TRUE(run.WaitFor("LN:         ", 120)) << run.out();
  run.Type("\x03");
  EXPECT_EQ(run.WaitExit(60), 255);
  EXPECT_TRUE(run.AttributesRestored());

  // What the screen showed after the header, without the terminal's echo of ^C.
  const std::string header = std::string(kHeader) + "\r\n";
  const std::size_t at = run.out().find(header);
  ASSERT_NE(at, std::string::npos);
  const std::string shown = Replace(Replace(run.out().substr(at + header.size()), "^C", ""), "\r\n", "\n");
  ASSERT_EQ(shown.rfind("LN:         ", 0), 0u) << shown;

  const std::string report = ReadFile(Report());
  const std::string fileHead = "\r\n" + header;
  ASSERT_EQ(report.rfind(fileHead, 0), 0u) << report;
  const std::string written = Replace(report.substr(fileHead.size()), "\r\n", "\n");
  EXPECT_EQ(written.substr(0, shown.size()), shown) << "shown:\n" << shown << "\nin the file:\n" << written;
}

}  // namespace
