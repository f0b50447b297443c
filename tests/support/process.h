// Running a program from a test and what the test sees of it from outside:
// a child started with standard handles of the test's choosing, its output
// read until it ends (every wait bounded), its state and caught signals in
// /proc, and a pipe that is full before it writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace support {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Outcome {
  int code = -1;  // exit code, or -signal
  std::string out, err;
};

inline int CodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

// The test's own stop signals at their default, whatever it was started
// with: a background job of a non-interactive shell (a CI script) starts
// with SIGINT and SIGQUIT ignored, and every program the tests start would
// inherit that and keep it ignored. A test that wants one ignored sets it
// around its own Spawn.
inline const bool kStopSignalsAtDefault = [] {
  for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(signo, SIG_DFL);
  return true;
}();

// The exit code a program that ended by `signo` raised again leaves: CodeOf's.
inline int EndedBy(int signo) { return -signo; }

// In a forked child: `program` with `args` in `dir`, or exit 120/121.
[[noreturn]] inline void ExecInChild(const std::string& program, const fs::path& dir,
                                     const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(120);
  // Ctrl-\ ends a program with a core dump: none in the test's directories.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::vector<char*> argv;
  std::string binary = program;
  argv.push_back(binary.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(121);
}

// Starts `program` in `dir` with `in`, `out` and `err` as its standard
// handles (-1: closed) and no other descriptor of the test, SIGPIPE at its
// default as a shell leaves it.
inline pid_t Spawn(const std::string& program, const fs::path& dir, const std::vector<std::string>& args, int in,
                   int out, int err) {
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
  ExecInChild(program, dir, args);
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

inline Outcome RunPiped(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                        const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = Spawn(program, dir, args, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  return Collect(pid, out[0], err[0]);
}

// Line `key` of /proc/<pid>/status, or "" when the process is gone.
inline std::string StatusField(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// True once the process catches every one of `signals`.
inline bool Catches(pid_t pid, std::initializer_list<int> signals) {
  const std::string caught = StatusField(pid, "SigCgt");
  if (caught.empty()) return false;
  const std::uint64_t mask = std::strtoull(caught.c_str(), nullptr, 16);
  for (const int signo : signals)
    if ((mask >> (signo - 1) & 1) == 0) return false;
  return true;
}

// Asleep in a call that waits: a read, a write, a wait.
inline bool Sleeping(pid_t pid) { return StatusField(pid, "State").find('S') != std::string::npos; }
// Stopped by a signal (job control).
inline bool Stopped(pid_t pid) { return StatusField(pid, "State").find('T') != std::string::npos; }

// Writes filler into the pipe or FIFO that `end` (either end) belongs to
// until not one more byte fits; false if that failed. The filling goes
// through a description of its own, non-blocking, so the writer's stays as
// it is.
inline bool FillPipe(int end) {
  const std::string path = "/proc/self/fd/" + std::to_string(end);
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  static const std::string filler(4096, 'f');
  // A write of up to a page goes in whole or not at all.
  for (std::size_t size = filler.size(); size > 0;)
    if (write(fd, filler.data(), size) < 0) {
      if (errno != EAGAIN) break;
      size /= 2;
    }
  const bool full = write(fd, "f", 1) < 0 && errno == EAGAIN;
  close(fd);
  return full;
}

// A pipe of one page; Fill() takes every byte of it, so that the next write
// of the writer waits until someone reads.
class FullPipe {
 public:
  static constexpr int kSize = 4096;
  FullPipe() {
    if (pipe(fds_) != 0) return;
    if (fcntl(fds_[1], F_SETPIPE_SZ, kSize) != kSize) Close();
  }
  ~FullPipe() { Close(); }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  bool Fill() const { return FillPipe(fds_[0]); }

 private:
  void Close() {
    for (int& fd : fds_)
      if (fd >= 0) close(fd), fd = -1;
  }
  int fds_[2] = {-1, -1};
};

}  // namespace support
