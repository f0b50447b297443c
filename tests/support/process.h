// What the tests that run a program see of it from outside: its state and
// caught signals in /proc, and a pipe that is full before it writes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

namespace support {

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
