// What the driver's end-to-end suites share: the program's binary, a fresh
// working directory per test, runs through pipes and in a pseudo-terminal of
// 25 rows by 80 columns read back through a small screen model, and the form
// of the report. Every wait is bounded by poll timeouts.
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

namespace harness {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

struct Outcome {
  int code = -1;  // exit code, or -signal
  std::string out, err;
};

inline int CodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

[[noreturn]] inline void ExecInChild(const fs::path& dir, const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(120);
  std::vector<char*> argv;
  std::string binary = Binary();
  argv.push_back(binary.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(121);
}

// Starts the program in `dir` with `in`, `out` and `err` as its standard
// handles (-1: closed) and no other descriptor of the test, SIGPIPE at its
// default as a shell leaves it.
inline pid_t Spawn(const fs::path& dir, const std::vector<std::string>& args, int in, int out, int err) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int handles[] = {in, out, err};
  int moved[3];  // out of the way first, so that no dup2 overwrites another's source
  for (int i = 0; i < 3; ++i) moved[i] = handles[i] >= 0 ? fcntl(handles[i], F_DUPFD, 10) : -1;
  for (int i = 0; i < 3; ++i) {
    if (moved[i] >= 0) dup2(moved[i], i);
    else close(i);
  }
  close_range(3, ~0U, 0);
  signal(SIGPIPE, SIG_DFL);
  ExecInChild(dir, args);
}

// Reads the given descriptors into their strings until `done` says so or the
// time is up; a descriptor at end of file is dropped.
inline void Pump(std::vector<std::pair<int, std::string*>> fds, Clock::time_point deadline,
                 const std::function<bool()>& done) {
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
inline int Reap(pid_t pid, Clock::time_point deadline) {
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

// Reads the child's standard output and error (the read ends of their pipes,
// closed here) until it ends, at most a minute.
inline Outcome Collect(pid_t pid, int out, int err) {
  Outcome o;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  Pump({{out, &o.out}, {err, &o.err}}, deadline, [] { return false; });
  close(out);
  close(err);
  o.code = Reap(pid, deadline);
  return o;
}

inline Outcome RunPiped(const fs::path& dir, const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = Spawn(dir, args, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  return Collect(pid, out[0], err[0]);
}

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
      default: break;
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

inline bool SameAttributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program on the slave side of a pty; standard error on a pipe of its own,
// or on the terminal too. As the session leader, or as a shell runs a job: in
// a process group of its own in the foreground, its parent (the "shell") the
// session leader, so that the group is not orphaned and a stop from the
// terminal stops it.
class PtyRun {
 public:
  enum class Group { SessionLeader, ForegroundJob };
  enum class Stderr { Pipe, Terminal };

  PtyRun(const fs::path& dir, const std::vector<std::string>& args, const std::string& typedEarly = "",
         Group group = Group::SessionLeader, Stderr stderrTo = Stderr::Pipe) {
    winsize size{Screen::kRows, Screen::kColumns, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    // Bytes already in the input queue when the program starts.
    if (!typedEarly.empty()) (void)!write(master_, typedEarly.data(), typedEarly.size());
    int err[2], job[2];
    if (pipe(err) != 0 || pipe(job) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      close(err[0]);
      close(job[0]);
      if (login_tty(slave_) != 0) _exit(122);
      if (stderrTo == Stderr::Pipe) dup2(err[1], 2);
      close(err[1]);
      if (group == Group::ForegroundJob) RunAsJob(dir, args, job[1]);
      ExecInChild(dir, args);
    }
    close(err[1]);
    close(job[1]);
    err_ = err[0];
    pid_ = child_;
    if (group == Group::ForegroundJob) {
      pollfd p{job[0], POLLIN, 0};
      pid_t jobPid = -1;
      if (poll(&p, 1, 10000) != 1 || read(job[0], &jobPid, sizeof jobPid) != sizeof jobPid) jobPid = -1;
      pid_ = jobPid;
    }
    close(job[0]);
  }
  ~PtyRun() {
    if (child_ > 0 && !ended_) {
      if (pid_ > 0 && pid_ != child_) kill(pid_, SIGKILL);
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    for (int fd : {master_, slave_, err_})
      if (fd >= 0) close(fd);
  }

  void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  pid_t pid() const { return pid_; }  // the program's

  // Reads whatever comes until `until`, never blocking past it.
  void ReadUntil(Clock::time_point until) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd polls[] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(polls, 2, static_cast<int>(std::clamp<long long>(left, 0, 20))) > 0) {
        for (int i = 0; i < 2; ++i) {
          if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
          char chunk[4096];
          const ssize_t n = read(polls[i].fd, chunk, sizeof chunk);
          if (n > 0) (i == 0 ? out_ : err_text_).append(chunk, static_cast<std::size_t>(n));
          else if (n == 0 && i == 1) err_ = (close(err_), -1);
        }
        continue;
      }
      if (left <= 0) return;
    }
  }
  // The exit code (or -signal) once the program has ended, -1000 before.
  int Ended() {
    if (ended_) return code_;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) != child_) return -1000;
    ended_ = true;
    return code_ = CodeOf(status);
  }

  // Reads until `text` has appeared in the output, at most `seconds`.
  bool WaitFor(const std::string& text, double seconds) {
    Pump({{master_, &out_}, {err_, &err_text_}},
         Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
         [&] { return out_.find(text) != std::string::npos; });
    return out_.find(text) != std::string::npos;
  }
  // Reads for `seconds`, whatever comes.
  void Drain(double seconds) { WaitFor(std::string(1, '\0'), seconds); }

  int WaitExit(double seconds) {
    const auto deadline = Clock::now() +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child_, &status, WNOHANG)) == 0 && Clock::now() < deadline) Drain(0.02);
    if (done != child_) return -1000;
    ended_ = true;
    code_ = CodeOf(status);
    Drain(0.1);  // what was still on its way
    return code_;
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
  // In the session leader: the program as its job, in the foreground of the
  // terminal; the leader tells the test its pid, waits for it to end (not to
  // stop) and ends the same way.
  [[noreturn]] static void RunAsJob(const fs::path& dir, const std::vector<std::string>& args, int tell) {
    const pid_t job = fork();
    if (job == 0) {
      close(tell);
      setpgid(0, 0);
      // A background group may not take the terminal unless SIGTTOU is held.
      sigset_t ttou, before;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      sigprocmask(SIG_BLOCK, &ttou, &before);
      tcsetpgrp(0, getpid());
      sigprocmask(SIG_SETMASK, &before, nullptr);
      ExecInChild(dir, args);
    }
    setpgid(job, job);
    (void)!write(tell, &job, sizeof job);
    close(tell);
    for (int fd : {0, 1, 2}) close(fd);  // the terminal and standard error are the job's
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }

  int master_ = -1, slave_ = -1, err_ = -1;
  pid_t child_ = -1;  // the program, or the session leader whose job it is
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1000;
  termios before_{};
  std::string out_, err_text_;
};

// The box is complete when the cursor is parked below the screen; the key
// buffer is flushed right after that, so a key typed sooner could be lost.
inline bool WaitForBox(PtyRun& run) {
  if (!run.WaitFor("\u255D", 10) || !run.WaitFor("\x1b[26;", 10)) return false;
  run.Drain(0.3);
  return true;
}

}  // namespace harness
