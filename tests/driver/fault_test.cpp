// The whole program, run in a forked child, with one operating-system call
// failed at a time through the runtime's OS-call table.
//
// A first run with the real calls records every create, read, write and close
// the program makes, and how much text the report file and the screen hold at
// each of them. Then every operation that can fail the run (the create of the
// report file, each write of its buffer, its close, each write to standard
// output, each read of standard input) is failed in a run of its own. Each
// such run must stop with the runtime's error report and the DOS error number
// as exit code, leave the report file holding exactly what had been written to
// it before the stop, create nothing else, and, in a pseudo-terminal, give
// the terminal back as it found it.
//
// The child runs on a stepping clock, so every run makes the same calls with
// the same bytes and the report of the recording run is the one every other
// run must be a prefix of. The walk is made of the plain run, and through
// pipes also of a run of passes, which writes its header and rows after the
// last pass.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/harness.h"
#include "driver/program.h"
#include "platform/numfmt.h"
#include "platform/osio.h"
#include "platform/pc.h"
#include "platform/textfile.h"
#include "support/program_child.h"

namespace {

using namespace harness;
using platform::IoOp;

// One call through the table, as the child saw it.
struct Op {
  IoOp kind;
  int fd;
  std::size_t asked;  // bytes asked to write or read
  ssize_t result;
  // Before the call: bytes of the report file and of standard output that
  // reached the OS, and the bytes still in each one's buffer.
  std::size_t reportWritten, reportBuffered;
  std::size_t screenWritten, screenBuffered;
};

constexpr int kMaxOps = 16384;
constexpr int kNoFault = -1;

// Shared with the child: what it did, and which call it must fail.
struct Journal {
  int failIndex = kNoFault;
  int failErrno = 0;  // 0: a short write instead of an error
  int refusing = -1;  // after the short write: the descriptor whose next write fails
  int notifyFd = -1;  // told before every wait for standard input
  int reportFd = -1;
  std::size_t reportWritten = 0, screenWritten = 0;
  int count = 0;
  bool passes = false;  // the run is one of passes, --repeat=2
  Op ops[kMaxOps];
};

// The child's view of the shared journal. Set in the child only, after fork.
Journal* journal = nullptr;

Op& Record(IoOp kind, int fd, std::size_t asked) {
  Journal& j = *journal;
  static Op overflow;
  Op& op = j.count < kMaxOps ? j.ops[j.count] : overflow;
  ++j.count;
  const platform::TextFile& report = driver::ReportFile;
  const bool reportOpen = report.mode == platform::FileMode::Output && report.handle == j.reportFd;
  op = Op{kind,
          fd,
          asked,
          0,
          j.reportWritten,
          reportOpen ? report.pos : 0,
          j.screenWritten,
          platform::Cp437ToUtf8(std::string_view(platform::Output.buffer.data(), platform::Output.pos)).size()};
  return op;
}

bool FailsNow() { return journal->count - 1 == journal->failIndex; }

int JournalCreate(const char* path) {
  Op& op = Record(IoOp::Create, -1, 0);
  if (FailsNow()) {
    errno = journal->failErrno;
    return op.result = -1;
  }
  const int fd = platform::PosixIo().create(path);
  if (fd >= 0 && std::strcmp(path, "VELKORIN.DAT") == 0) journal->reportFd = fd;
  op.fd = fd;
  return static_cast<int>(op.result = fd);
}

ssize_t JournalRead(int fd, void* buf, std::size_t n) {
  Op& op = Record(IoOp::Read, fd, n);
  if (FailsNow()) {
    errno = journal->failErrno;
    return op.result = -1;
  }
  return op.result = platform::PosixIo().read(fd, buf, n);
}

ssize_t JournalWrite(int fd, const void* buf, std::size_t n) {
  Op& op = Record(IoOp::Write, fd, n);
  std::size_t passed = n;
  if (fd == journal->refusing) {
    // The rest of the short write: the OS takes no more.
    journal->refusing = -1;
    errno = ENOSPC;
    return op.result = -1;
  }
  if (FailsNow()) {
    if (journal->failErrno != 0) {
      errno = journal->failErrno;
      return op.result = -1;
    }
    passed = n / 2;  // the OS takes fewer bytes than asked, then no more
    journal->refusing = fd;
  }
  const ssize_t w = passed == 0 ? 0 : platform::PosixIo().write(fd, buf, passed);
  if (w > 0 && fd == journal->reportFd) journal->reportWritten += static_cast<std::size_t>(w);
  if (w > 0 && fd == 1) journal->screenWritten += static_cast<std::size_t>(w);
  return op.result = w;
}

// The runtime waits for input in poll and reads it once it is there: the
// wait is the moment to type.
int JournalPoll(pollfd* fds, nfds_t n, int timeoutMs) {
  if (n > 0 && fds[0].fd == 0 && (fds[0].events & POLLIN) != 0 && journal->notifyFd >= 0)
    (void)!::write(journal->notifyFd, "r", 1);
  return platform::PosixIo().poll(fds, n, timeoutMs);
}

int JournalClose(int fd) {
  Op& op = Record(IoOp::Close, fd, 0);
  // The descriptor is released either way, as Linux does when close fails.
  const int r = platform::PosixIo().close(fd);
  if (FailsNow()) {
    errno = journal->failErrno;
    return static_cast<int>(op.result = -1);
  }
  return static_cast<int>(op.result = r);
}

constexpr const char* kPassesArgv[] = {"velkorin", "--repeat=2", nullptr};

// In the child: the recording table, the machine on its stepping clock, the
// working directory; then the whole program, which ends the process.
[[noreturn]] void RunProgram(Journal* shared, const fs::path& dir) {
  journal = shared;
  if (chdir(dir.c_str()) != 0) _exit(120);
  static support::SteppingClock clock;  // every run times the same intervals
  static platform::Pc pc(clock);
  platform::SetMachine(&pc);
  platform::SetIo(platform::OsIo{JournalCreate, JournalRead, JournalWrite, JournalClose, JournalPoll});
  const char* const argv[] = {"velkorin", nullptr};
  _exit(shared->passes ? driver::ProgramMain(2, kPassesArgv) : driver::ProgramMain(1, argv));
}

struct ChildRun {
  int code = -1;  // exit code, or -signal; -1000 when it did not end in time
  std::string out, err, report;
  bool reportExists = false;
  std::vector<std::string> files;
  bool terminalRestored = true;
};

enum class Terminal { Pipe, Pty };

// Runs the program once with `journal->failIndex` failed (or none). Through
// pipes the input is there from the start; in a pseudo-terminal the key and
// the trial count are typed when the program asks for them, so that the
// keyboard flush before the key wait cannot swallow them.
ChildRun RunOnce(Journal* shared, const fs::path& dir, Terminal terminal) {
  static const std::vector<std::string> kTyped = {"k", "3\r"};
  shared->count = 0;
  shared->refusing = -1;
  shared->reportFd = -1;
  shared->reportWritten = shared->screenWritten = 0;
  ChildRun run;
  int err[2], notify[2] = {-1, -1}, in[2] = {-1, -1}, out[2] = {-1, -1};
  int master = -1, slave = -1;
  termios before{};
  if (pipe(err) != 0) return run;
  if (terminal == Terminal::Pty) {
    winsize size{Screen::kRows, Screen::kColumns, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe(notify) != 0) return run;
    tcgetattr(slave, &before);
  } else {
    if (pipe(in) != 0 || pipe(out) != 0) return run;
    (void)!write(in[1], "k\n3\n", 4);
    close(in[1]);
  }
  shared->notifyFd = notify[1];
  const pid_t pid = fork();
  if (pid == 0) {
    if (terminal == Terminal::Pty) {
      close(master);
      close(notify[0]);
      if (login_tty(slave) != 0) _exit(122);
    } else {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], out[0], out[1]}) close(fd);
    }
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    RunProgram(shared, dir);
  }
  close(err[1]);
  if (terminal == Terminal::Pty) {
    close(notify[1]);
  } else {
    close(in[0]);
    close(out[1]);
  }

  // Standard error reaches end of file when the child has ended.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  int fds[] = {terminal == Terminal::Pty ? master : out[0], err[0], notify[0]};
  std::string* texts[] = {&run.out, &run.err, nullptr};
  std::size_t asked = 0, typed = 0;
  auto readReady = [&](int timeoutMs) {
    pollfd polls[3];
    for (int i = 0; i < 3; ++i) polls[i] = {fds[i], POLLIN, 0};
    if (poll(polls, 3, timeoutMs) <= 0) return false;
    for (int i = 0; i < 3; ++i) {
      if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i], chunk, sizeof chunk);
      if (n > 0 && texts[i] != nullptr) texts[i]->append(chunk, static_cast<std::size_t>(n));
      if (n > 0 && i == 2) asked += static_cast<std::size_t>(n);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) fds[i] = -1;
    }
    return true;
  };
  while (fds[1] >= 0 && Clock::now() < deadline) {
    readReady(20);
    for (; typed < asked && typed < kTyped.size(); ++typed)
      (void)!write(master, kTyped[typed].data(), kTyped[typed].size());
  }
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(500);
  if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    run.code = -1000;
  } else {
    run.code = CodeOf(status);
  }
  while (readReady(0)) {
  }
  if (terminal == Terminal::Pty) {
    termios after{};
    tcgetattr(slave, &after);
    run.terminalRestored = SameAttributes(before, after);
  }
  for (int fd : {err[0], notify[0], out[0], master, slave})
    if (fd >= 0) close(fd);

  run.reportExists = fs::exists(dir / "VELKORIN.DAT");
  run.report = ReadFile(dir / "VELKORIN.DAT");
  run.files = DirEntries(dir);
  return run;
}

// One way to fail an operation: an errno, or 0 for a short write.
struct Fault {
  int err;
  const char* name;
};

constexpr Fault kCreateFaults[] = {{EACCES, "EACCES"}, {EMFILE, "EMFILE"}, {ENOSPC, "ENOSPC"}};
constexpr Fault kFileWriteFaults[] = {{ENOSPC, "ENOSPC"}, {EIO, "EIO"}, {0, "short write"}};
constexpr Fault kCloseFaults[] = {{EIO, "EIO"}, {ENOSPC, "ENOSPC"}};
constexpr Fault kScreenWriteFaults[] = {{EPIPE, "EPIPE"}, {EIO, "EIO"}, {EBADF, "EBADF"}, {0, "short write"}};
constexpr Fault kReadFaults[] = {{EIO, "EIO"}, {EBADF, "EBADF"}};

enum class Target { ReportCreate, ReportWrite, ReportClose, ScreenWrite, KeyboardRead, Other };

Target TargetOf(const Op& op, int reportFd) {
  switch (op.kind) {
    case IoOp::Create: return Target::ReportCreate;
    case IoOp::Write:
      if (op.fd == reportFd) return Target::ReportWrite;
      return op.fd == 1 ? Target::ScreenWrite : Target::Other;
    case IoOp::Close: return op.fd == reportFd ? Target::ReportClose : Target::Other;
    case IoOp::Read: return op.fd == 0 ? Target::KeyboardRead : Target::Other;
  }
  return Target::Other;
}

struct Walk {
  Terminal terminal;
  bool passes;
};

class FaultWalk : public ::testing::TestWithParam<Walk> {
 protected:
  void SetUp() override {
    void* area = mmap(nullptr, sizeof(Journal), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    shared_ = new (area) Journal;
    std::string pattern = ::testing::TempDir() + "velkorin-fault-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    if (shared_ != nullptr) munmap(shared_, sizeof(Journal));
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A fresh, empty working directory for the next run.
  fs::path FreshDir() {
    const fs::path dir = root_ / std::to_string(runs_++);
    fs::create_directory(dir);
    return dir;
  }

  Journal* shared_ = nullptr;
  fs::path root_;
  int runs_ = 0;
};

TEST_P(FaultWalk, EveryFailedOperationStopsTheRunAndKeepsTheReportPrefix) {
  const Terminal terminal = GetParam().terminal;
  const bool pty = terminal == Terminal::Pty;
  shared_->passes = GetParam().passes;

  shared_->failIndex = kNoFault;
  const ChildRun complete = RunOnce(shared_, FreshDir(), terminal);
  ASSERT_EQ(complete.code, 0) << complete.err;
  ASSERT_LE(shared_->count, kMaxOps);
  ExpectReportForm(complete.report);
  const std::vector<Op> ops(shared_->ops, shared_->ops + shared_->count);
  const int reportFd = shared_->reportFd;
  ASSERT_GE(reportFd, 0);

  int createdAt = -1, lineRead = -1;
  for (int k = static_cast<int>(ops.size()) - 1; k >= 0; --k) {
    if (TargetOf(ops[k], reportFd) == Target::ReportCreate) createdAt = k;
    if (TargetOf(ops[k], reportFd) == Target::KeyboardRead && ops[k].asked > 1) lineRead = k;
  }
  ASSERT_GE(createdAt, 0);
  ASSERT_GE(lineRead, 0);
  // On a terminal, painting the screen around the key wait (clear, box,
  // clear) takes thousands of writes of one cursor move or one character; the
  // walk fails every `stride`-th of those (VELKORIN_FAULT_PTY_STRIDE=1: all)
  // and every other write.
  int stride = 1;
  if (pty) {
    const char* env = std::getenv("VELKORIN_FAULT_PTY_STRIDE");
    stride = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 64;
  }

  int failed = 0, screenWrites = 0;
  int perTarget[6] = {};
  for (int k = 0; k < static_cast<int>(ops.size()); ++k) {
    const Op& op = ops[k];
    const Target target = TargetOf(op, reportFd);
    const bool painting = target == Target::ScreenWrite && k < lineRead && op.asked <= 16;
    if (painting && k % stride != 0) continue;
    std::vector<Fault> faults;
    switch (target) {
      case Target::ReportCreate: faults.assign(std::begin(kCreateFaults), std::end(kCreateFaults)); break;
      case Target::ReportWrite: faults.assign(std::begin(kFileWriteFaults), std::end(kFileWriteFaults)); break;
      case Target::ReportClose: faults.assign(std::begin(kCloseFaults), std::end(kCloseFaults)); break;
      case Target::KeyboardRead: faults.assign(std::begin(kReadFaults), std::end(kReadFaults)); break;
      case Target::ScreenWrite:
        // Thousands of them on a terminal: one fault each, taken in turn.
        faults.push_back(kScreenWriteFaults[screenWrites++ % std::size(kScreenWriteFaults)]);
        break;
      case Target::Other: break;
    }
    for (const Fault& fault : faults) {
      char trace[96];
      std::snprintf(trace, sizeof trace, "operation %d of %zu (kind %d, fd %d, %zu bytes): %s", k, ops.size(),
                    static_cast<int>(op.kind), op.fd, op.asked, fault.name);
      SCOPED_TRACE(trace);
      shared_->failIndex = k;
      shared_->failErrno = fault.err;
      const ChildRun run = RunOnce(shared_, FreshDir(), terminal);
      ++failed;
      ++perTarget[static_cast<int>(target)];

      // The run took the same road as the recording up to the failed call.
      ASSERT_GT(shared_->count, k);
      for (int i = 0; i <= k; ++i) {
        ASSERT_EQ(shared_->ops[i].kind, ops[i].kind) << "operation " << i;
        ASSERT_EQ(shared_->ops[i].asked, ops[i].asked) << "operation " << i;
      }

      const int want = fault.err == 0 ? 101 : platform::DosErrorFromErrno(fault.err, op.kind);
      ASSERT_EQ(run.code, want) << run.err;
      char report[40];
      std::snprintf(report, sizeof report, "Runtime error %03d at ", want);
      EXPECT_EQ(run.err.rfind(report, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "more than the error report:\n" << run.err;

      // The report file: the bytes the OS took before the failed write, or
      // everything the run had written to it (the buffer included) when the
      // stop came from elsewhere.
      std::size_t keep = op.reportWritten + op.reportBuffered;
      if (target == Target::ReportWrite) keep = op.reportWritten + (fault.err == 0 ? op.asked / 2 : 0);
      if (k <= createdAt) {
        EXPECT_FALSE(run.reportExists);
        EXPECT_EQ(run.files, std::vector<std::string>{});
      } else {
        EXPECT_EQ(run.files, std::vector<std::string>{"VELKORIN.DAT"});
        EXPECT_EQ(run.report, complete.report.substr(0, keep))
            << "kept " << run.report.size() << " of " << complete.report.size() << " bytes, want " << keep;
      }
      if (pty) {
        EXPECT_TRUE(run.terminalRestored);
      } else {
        // On the way out the runtime hands over what the screen's buffer still
        // holds (on a pipe, read live, only text of a statement not yet ended).
        std::size_t shown = op.screenWritten + op.screenBuffered;
        if (target == Target::ScreenWrite) shown = op.screenWritten + (fault.err == 0 ? op.asked / 2 : 0);
        EXPECT_EQ(run.out, complete.out.substr(0, shown));
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  std::printf(
      "fault walk (%s, painting writes 1 in %d): %zu operations recorded, %d failed and checked: create %d, report writes %d, "
      "report close %d, screen writes %d, keyboard reads %d\n",
      pty ? "pseudo-terminal" : "pipes", stride, ops.size(), failed, perTarget[0], perTarget[1], perTarget[2],
      perTarget[3], perTarget[4]);
  for (const Target t :
       {Target::ReportCreate, Target::ReportWrite, Target::ReportClose, Target::ScreenWrite, Target::KeyboardRead})
    EXPECT_GT(perTarget[static_cast<int>(t)], 0) << "no operation of kind " << static_cast<int>(t) << " was failed";
}

INSTANTIATE_TEST_SUITE_P(Terminals, FaultWalk,
                         ::testing::Values(Walk{Terminal::Pipe, false}, Walk{Terminal::Pty, false},
                                           Walk{Terminal::Pipe, true}),
                         [](const auto& info) {
                           return std::string(info.param.terminal == Terminal::Pty ? "Pty" : "Pipe") +
                                  (info.param.passes ? "Passes" : "");
                         });

}  // namespace
