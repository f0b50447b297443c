// The result file of --json=FILE at the end of a whole run, in a forked
// child: written through a new file beside FILE and renamed over it, so a
// failed or stopped write leaves the old FILE as it was and no stray file;
// VELKORIN.DAT is complete and closed before; a failure ends with the
// runtime's error report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/args.h"
#include "driver/context.h"
#include "driver/harness.h"
#include "driver/program.h"
#include "platform/osio.h"

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

using namespace harness;

// How the child's writes to the new result file fail.
enum class Fault { None, WriteError, ShortWrite, CloseError, SignalWhileWriting };

Fault fault = Fault::None;

// The new file beside FILE is the only one named *.tmp-*.
bool IsNewResultFile(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strstr(target, ".tmp-") != nullptr;
}

ssize_t FaultWrite(int fd, const void* buf, std::size_t n) {
  if (IsNewResultFile(fd)) {
    switch (fault) {
      case Fault::WriteError: errno = ENOSPC; return -1;
      case Fault::ShortWrite: return platform::PosixIo().write(fd, buf, n / 2);
      case Fault::SignalWhileWriting: raise(SIGTERM); break;
      default: break;
    }
  }
  return platform::PosixIo().write(fd, buf, n);
}

int FaultClose(int fd) {
  const bool result = IsNewResultFile(fd);
  const int r = platform::PosixIo().close(fd);
  if (result && fault == Fault::CloseError) {
    errno = EIO;
    return -1;
  }
  return r;
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> prepare;
  std::string json;
  Fault fault;
  int code;
  std::vector<std::string> files;  // the directory afterwards
  bool oldKept;                    // r.json still holds what it held before
};

class ResultFile : public WorkDir {
 protected:
  // The whole program in a child, with the given fault; its exit code and
  // standard error.
  Outcome Run(const Case& c) {
    int err[2];
    if (pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      close(err[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err[1], 2);
      if (chdir(dir_.c_str()) != 0) _exit(120);
      fault = c.fault;
      platform::SetIo(platform::OsIo{platform::PosixIo().create, platform::PosixIo().read, FaultWrite, FaultClose});
      const std::string json = "--json=" + c.json;
      const char* const argv[] = {"velkorin", "--trials=0", json.c_str(), nullptr};
      _exit(driver::ProgramMain(3, argv));
    }
    close(err[1]);
    Outcome o;
    Pump({{err[0], &o.err}}, Clock::now() + std::chrono::seconds(60), [] { return false; });
    close(err[0]);
    o.code = Reap(pid, Clock::now() + std::chrono::seconds(60));
    return o;
  }
};

TEST_F(ResultFile, WrittenWholeOrNotAtAll) {
  if (!driver::JsonSupported()) GTEST_SKIP() << "built without JSON support";
  const auto old = [](const fs::path& d) { std::ofstream(d / "r.json") << "old\n"; };
  // clang-format off
  const Case cases[] = {
      {"written", old, "r.json", Fault::None, 0, {"VELKORIN.DAT", "r.json"}, false},
      {"written, nothing there before", [](const fs::path&) {}, "r.json", Fault::None, 0, {"VELKORIN.DAT", "r.json"},
       false},
      {"disk full", old, "r.json", Fault::WriteError, platform::DosErrorFromErrno(ENOSPC, platform::IoOp::Write),
       {"VELKORIN.DAT", "r.json"}, true},
      {"short write", old, "r.json", Fault::ShortWrite, 101, {"VELKORIN.DAT", "r.json"}, true},
      {"failing close", old, "r.json", Fault::CloseError, platform::DosErrorFromErrno(EIO, platform::IoOp::Close),
       {"VELKORIN.DAT", "r.json"}, true},
      {"SIGTERM while written", old, "r.json", Fault::SignalWhileWriting, -SIGTERM, {"VELKORIN.DAT", "r.json"},
       true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : DirEntries(dir_)) fs::remove_all(dir_ / name);
    c.prepare(dir_);
    const Outcome o = Run(c);
    ASSERT_EQ(o.code, c.code) << o.err;
    if (c.code <= 0) {
      EXPECT_EQ(o.err, "");
    } else {
      char report[40];
      std::snprintf(report, sizeof report, "Runtime error %03d at ", c.code);
      EXPECT_EQ(o.err.rfind(report, 0), 0u) << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // The report is complete whatever became of the result file.
    ExpectReportForm(ReadFile(Report()));
    EXPECT_EQ(DirEntries(dir_), c.files);
    if (c.oldKept) {
      EXPECT_EQ(ReadFile(dir_ / "r.json"), "old\n");
    }
    if (fs::is_directory(dir_ / "r.json")) {
      EXPECT_TRUE(fs::is_empty(dir_ / "r.json"));
    }
#ifdef VELKORIN_JSON
    if (c.code == 0) {
      const auto doc = nlohmann::json::parse(ReadFile(dir_ / "r.json"));
      EXPECT_EQ(doc["format"], "velkorin-result");
      EXPECT_EQ(doc["rows"].size(), 28u);
    }
#endif
  }
}

// A result file that cannot be created is found before anything runs: a
// usage error naming the file and the reason, exit 2, no report file, and
// nothing left beside the file.
TEST_F(ResultFile, RefusedBeforeTheRunWhenItCannotBeCreated) {
  if (!driver::JsonSupported()) GTEST_SKIP() << "built without JSON support";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string json;
    const char* reason;
    std::vector<std::string> files;
  } cases[] = {
      {"directory missing", [](const fs::path&) {}, "missing/r.json", "No such file or directory", {}},
      {"directory not writable",
       [](const fs::path& d) {
         fs::create_directory(d / "ro");
         fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "ro/r.json",
       "Permission denied",
       {"ro"}},
      {"a directory in its place",
       [](const fs::path& d) { fs::create_directory(d / "r.json"); },
       "r.json",
       "Is a directory",
       {"r.json"}},
      {"a file in a directory that makes none", [](const fs::path&) {}, "/proc/version", "Operation not supported", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : DirEntries(dir_)) {
      fs::permissions(dir_ / name, fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(dir_ / name);
    }
    c.prepare(dir_);
    // Root writes into any directory: that case says nothing then.
    if (std::string(c.name) == "directory not writable" && access((dir_ / "ro").c_str(), W_OK) == 0) continue;
    const Outcome o = Run({c.name, c.prepare, c.json, Fault::None, 2, {}, false});
    EXPECT_EQ(o.code, 2) << o.err;
    const std::string first = o.err.substr(0, o.err.find('\n'));
    EXPECT_EQ(first, "velkorin: --json: cannot create '" + c.json + "': " + c.reason) << o.err;
    EXPECT_NE(o.err.find("\nTry 'velkorin --help' for more information.\n"), std::string::npos) << o.err;
    EXPECT_EQ(DirEntries(dir_), c.files);
  }
  for (const std::string& name : DirEntries(dir_))
    fs::permissions(dir_ / name, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
