/*
 * Runs code that may raise a hardware signal and turns the way it ended into a value. RunGuarded
 * stays in the process: its handler jumps back through the shared g_escape, so a guarded run must
 * not start another. RunInRuntimeChild forks instead, lets the runtime handle the trap, and works
 * out the outcome from the child's standard error and wait status. ChildReport is the child's half
 * of that exchange, and its "probe: " prefix must match the one the parent looks for.
 */
#include "probe/guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdlib>

#include "platform/runtime.h"
#include "probe/x87.h"

namespace probe {

namespace {

constexpr int kGuarded[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGTRAP};
sigjmp_buf g_escape;

void Escape(int signo) { siglongjmp(g_escape, signo); }

// Long enough for the slowest emulator tried; the child's work is a few
// instructions.
constexpr int kChildSeconds = 30;

}  // namespace

int RunGuarded(void (*fn)(void*), void* context) {
  struct sigaction escape {};
  escape.sa_handler = Escape;
  sigemptyset(&escape.sa_mask);
  escape.sa_flags = SA_NODEFER;
  struct sigaction before[std::size(kGuarded)];
  // The old handlers are saved before sigsetjmp, so before[] still holds them after a jump back.
  for (std::size_t i = 0; i < std::size(kGuarded); ++i) sigaction(kGuarded[i], &escape, &before[i]);
  // sigsetjmp saves the signal mask, so a jump out of the handler unblocks
  // the signal again.
  const int signo = sigsetjmp(g_escape, 1);
  // A jump out of fn skips the destructors in its frames, so fn should own nothing that needs one.
  if (signo == 0) fn(context);
  if (signo != 0) InitCoprocessor();
  for (std::size_t i = 0; i < std::size(kGuarded); ++i) sigaction(kGuarded[i], &before[i], nullptr);
  return signo;
}

void ChildReport(const std::string& text) {
  const std::string line = "probe: " + text + "\n";
  (void)!::write(2, line.data(), line.size());
  _exit(0);
}

std::string RunInRuntimeChild(void (*child)()) {
  int fds[2];
  if (pipe(fds) != 0) return "no child: pipe failed";
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "no child: fork failed";
  }
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(fds[1], 2);
    close(fds[0]);
    // Starts after the redirections, so what the runtime writes to standard error reaches the
    // pipe.
    platform::InitRuntime();
    child();
    _exit(0);
  }
  // While the parent held a write end, read would not see end of file when the child exits.
  close(fds[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) continue;  // EINTR
    if (ready == 0) continue;
    char buffer[256];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // Text past the limit is still read but dropped, so a child that writes a lot does not block
    // on a full pipe.
    if (text.size() < 4096) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return "no end within " + std::to_string(kChildSeconds) + " s";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  const int code = WEXITSTATUS(status);
  const std::string report = "Runtime error ";
  // The prefix is 14 characters long, so substr(14, 3) takes the error number: "Runtime error 207"
  // becomes "runtime error 207".
  if (code != 0 && text.compare(0, report.size(), report) == 0) return "runtime error " + text.substr(14, 3);
  const std::string own = "probe: ";
  if (code == 0 && text.compare(0, own.size(), own) == 0) {
    std::string line = text.substr(own.size());
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    return "no trap, " + line;
  }
  return "exit status " + std::to_string(code);
}

}  // namespace probe
