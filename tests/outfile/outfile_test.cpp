// The output-file writer in-process: where a path leads (links relative to
// their own directory, loops, a pseudo file system that makes no files), and
// what a failed write leaves. The targets as every program meets them (new,
// existing, links, a FIFO, "-", the errors) are the programs' own table,
// tests/support/output_targets.py.
#include "outfile/outfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Outfile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/outfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(Outfile, ResolvesWhereThePathLeads) {
  fs::create_directory(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "real") << "old\n";
  fs::create_symlink("real", dir_ / "sub" / "near");         // relative to the link's own directory
  fs::create_symlink("sub/near", dir_ / "chain");            // a link to a link
  fs::create_symlink(dir_ / "sub" / "none", dir_ / "gone");  // dangling, absolute
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  fs::create_symlink("/proc/self/fd/1", dir_ / "to-stdout");
  const struct {
    std::string path;
    outfile::Way way;
    std::string file;
    int error;
  } cases[] = {
      {"-", outfile::Way::kStandardOutput, "-", 0},           {At("new"), outfile::Way::kWhole, At("new"), 0},
      {At("chain"), outfile::Way::kWhole, At("sub/real"), 0}, {At("gone"), outfile::Way::kWhole, At("sub/none"), 0},
      {At("loop-a"), outfile::Way::kWhole, "", ELOOP},        {At("sub"), outfile::Way::kWhole, "", EISDIR},
      {At("sub/real/x"), outfile::Way::kWhole, "", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const outfile::Target t = outfile::Resolve(c.path);
    EXPECT_EQ(t.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(t.way, c.way);
    EXPECT_EQ(t.file, c.file);
  }
  // Whatever the test's standard output is, a pipe or a terminal, it is not
  // replaced: only a regular file at the end of the link would be.
  struct stat out {};
  if (fstat(STDOUT_FILENO, &out) == 0 && !S_ISREG(out.st_mode)) {
    EXPECT_EQ(outfile::Resolve(At("to-stdout")).way, outfile::Way::kThrough);
  }
}

// An existing file in a directory that exists but makes no files of its own
// (/proc) is not "No such file or directory".
TEST_F(Outfile, ProcFileIsNotSaidToBeMissing) {
  if (access("/proc/version", F_OK) != 0) GTEST_SKIP() << "no /proc";
  EXPECT_EQ(outfile::Check("/proc/version"), EOPNOTSUPP);
  EXPECT_EQ(outfile::Check(At("missing/x")), ENOENT);
  EXPECT_EQ(outfile::Check(At("x")), 0);
  EXPECT_TRUE(fs::is_empty(dir_)) << "the check leaves nothing behind";
}

// A failing write or close at any step: the stage and errno reported, the
// old file as it was, nothing beside it.
int failWith = 0;
ssize_t FailingWrite(int fd, const void* buf, std::size_t n) {
  if (failWith == -1) return ::write(fd, buf, n / 2);  // short, no errno
  if (failWith > 0) {
    errno = failWith;
    return -1;
  }
  return ::write(fd, buf, n);
}
int FailingClose(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}

TEST_F(Outfile, FailedWriteKeepsTheOldFile) {
  const outfile::Io shortWrite{FailingWrite, ::close};
  const outfile::Io badClose{::write, FailingClose};
  const struct {
    const char* name;
    const outfile::Io* io;
    int fail;
    outfile::Stage stage;
    int error;
  } cases[] = {
      {"disk full", &shortWrite, ENOSPC, outfile::Stage::kWrite, ENOSPC},
      {"short write", &shortWrite, -1, outfile::Stage::kWrite, 0},
      {"failing close", &badClose, 0, outfile::Stage::kClose, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "r") << "old\n";
    failWith = c.fail;
    const outfile::Failure f = outfile::Write(At("r"), "new text\n", {c.io, nullptr});
    EXPECT_TRUE(f);
    EXPECT_EQ(f.stage, c.stage);
    EXPECT_EQ(f.error, c.error);
    EXPECT_EQ(Read(At("r")), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
  failWith = 0;
  EXPECT_EQ(outfile::Reason(0), "short write");
}

// A stop signal that comes while a whole file is written waits until the
// file is in place, so that no new file is left beside it; a program that
// handles the stop itself gets it at once.
volatile sig_atomic_t stopped = 0;
bool stoppedWhileWriting = false;
void Stopped(int) { stopped = 1; }
ssize_t StopWhileWriting(int fd, const void* buf, std::size_t n) {
  raise(SIGTERM);
  stoppedWhileWriting = stopped != 0;
  return ::write(fd, buf, n);
}

TEST_F(Outfile, StopSignalWaitsForTheRename) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = Stopped;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &sa, &old), 0);
  const outfile::Io io{StopWhileWriting, ::close};
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "held" : "not held");
    stopped = 0;
    const outfile::Failure f = outfile::Write(At("r"), "text\n", {&io, nullptr, hold});
    EXPECT_FALSE(f);
    EXPECT_EQ(stoppedWhileWriting, !hold);
    EXPECT_EQ(stopped, 1) << "delivered once the file is in place";
    EXPECT_EQ(Read(At("r")), "text\n");
  }
  sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
