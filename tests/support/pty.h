// A program on the slave side of a fresh pseudo-terminal of the screen
// model's size, read back through the master: as the session leader or as a
// shell's foreground job, with standard error on a pipe of its own or on the
// terminal; keys typed, the output read with bounded waits, the terminal's
// attributes before and after.
#pragma once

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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/screen.h"

namespace support {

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

  PtyRun(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
         const std::string& typedEarly = "", Group group = Group::SessionLeader, Stderr stderrTo = Stderr::Pipe)
      : program_(program) {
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
      ExecInChild(program_, dir, args);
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

  bool started() const { return child_ > 0; }
  // True when every byte went to the terminal.
  bool Type(const std::string& keys) {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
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

  // The terminal's attributes now, and as they were before the program started.
  termios Attributes() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& initial() const { return before_; }
  bool AttributesRestored() const { return SameAttributes(before_, Attributes()); }
  // A program inside a key read shows echo off; true once it does.
  bool WaitForEchoOff(double seconds) const {
    const auto deadline = Clock::now() +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while ((Attributes().c_lflag & ECHO) != 0) {
      if (Clock::now() >= deadline) return false;
      poll(nullptr, 0, 1);
    }
    return true;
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
  [[noreturn]] void RunAsJob(const fs::path& dir, const std::vector<std::string>& args, int tell) const {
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
      ExecInChild(program_, dir, args);
    }
    setpgid(job, job);
    (void)!write(tell, &job, sizeof job);
    close(tell);
    for (int fd : {0, 1, 2}) close(fd);  // the terminal and standard error are the job's
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }

  std::string program_;
  int master_ = -1, slave_ = -1, err_ = -1;
  pid_t child_ = -1;  // the program, or the session leader whose job it is
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1000;
  termios before_{};
  std::string out_, err_text_;
};

}  // namespace support
