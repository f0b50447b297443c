// The runtime's text files: the 128-byte buffer, line ends, the console's
// UTF-8, the runtime's mode errors, failed creates, writes and closes through
// an injected OS table, the integer reader on standard input, and the DOS
// error numbers of errno values.
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/osio.h"

namespace platform {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts and optionally fails the OS calls; the real calls do the rest.
struct FakeOs {
  int writes = 0;
  int closes = 0;
  int failWriteNumber = 0;  // 1-based write call that fails; 0 = none
  int failErrno = 0;        // errno of that failure; 0 = a short write instead
  int refusing = -1;        // after a short write: the handle whose next write fails
  int closeErrno = 0;       // close fails with this errno after closing
};
FakeOs fake;

ssize_t FakeWrite(int fd, const void* buf, std::size_t n) {
  ++fake.writes;
  if (fd == fake.refusing) {
    // The rest of a short write: the disk is full.
    fake.refusing = -1;
    errno = ENOSPC;
    return -1;
  }
  if (fake.writes == fake.failWriteNumber) {
    if (fake.failErrno == 0) {
      fake.refusing = fd;
      return PosixIo().write(fd, buf, n / 2);
    }
    errno = fake.failErrno;
    return -1;
  }
  return PosixIo().write(fd, buf, n);
}

int FakeClose(int fd) {
  ++fake.closes;
  const int r = PosixIo().close(fd);
  if (r == 0 && fake.closeErrno != 0) {
    errno = fake.closeErrno;
    return -1;
  }
  return r;
}

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velkorin-textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fake = FakeOs{};
    SetIo(OsIo{PosixIo().create, PosixIo().read, FakeWrite, FakeClose});
    IOResult();
  }
  void TearDown() override {
    SetIo(PosixIo());
    IOResult();
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const char* name) const { return dir_ + "/" + name; }

  // A file opened for writing by Assign and Rewrite.
  void Open(TextFile& f, const char* name = "REPORT.DAT") {
    Assign(f, Path(name).c_str());
    Rewrite(f);
    ASSERT_EQ(IOResult(), 0);
  }

  std::string dir_;
};

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

// The buffer goes to the OS the moment it is full, and the rest at Close.
TEST_F(TextFileTest, BufferIsWrittenWhenFullAndAtClose) {
  const struct {
    std::size_t bytes;
    std::size_t onDiskBeforeClose;
  } cases[] = {{127, 0}, {128, 128}, {129, 128}, {256, 256}, {300, 256}};
  for (const auto& c : cases) {
    TextFile f;
    Open(f);
    const std::string text = Pattern(c.bytes);
    Write(f, text);
    EXPECT_EQ(Slurp(Path("REPORT.DAT")), text.substr(0, c.onDiskBeforeClose)) << c.bytes;
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Slurp(Path("REPORT.DAT")), text) << c.bytes;
    EXPECT_EQ(fake.writes, static_cast<int>((c.bytes + 127) / 128)) << c.bytes;
    fake = FakeOs{};
  }
}

TEST_F(TextFileTest, RewriteReplacesAnExistingFile) {
  { std::ofstream(Path("REPORT.DAT")) << "old contents that must go"; }
  TextFile f;
  Open(f);
  WriteLn(f, "new");
  Close(f);
  EXPECT_EQ(Slurp(Path("REPORT.DAT")), "new\r\n");
}

TEST_F(TextFileTest, ItemsAndLineEnds) {
  TextFile f;
  Open(f);
  WriteLn(f);
  WriteLn(f, "LN:", Char{'x', 3}, Char{'y'}, Fixed{1.5L, 6, 2}, Fixed{-1234.567L, 6, 2});
  Write(f, Char{'z', 0}, Fixed{0.0L / 0.0L, 4, 2});
  Close(f);
  EXPECT_EQ(Slurp(Path("REPORT.DAT")), "\r\nLN:  xy  1.50-1234.57\r\nz NAN");
}

// The console: LF line ends, code page 437 shown as UTF-8, handed to the OS at
// the end of every statement when it is a device.
TEST_F(TextFileTest, ConsoleWritesUtf8WithLineFeeds) {
  TextFile f;
  Open(f, "SCREEN");
  f.console = true;
  f.device = true;
  Write(f, "\xC9\xCD\xBB");
  EXPECT_EQ(Slurp(Path("SCREEN")), "╔═╗");
  WriteLn(f, " ok");
  EXPECT_EQ(Slurp(Path("SCREEN")), "╔═╗ ok\n");
  Close(f);
  EXPECT_EQ(Slurp(Path("SCREEN")), "╔═╗ ok\n");
}

TEST_F(TextFileTest, RedirectedConsoleIsBufferedLikeAFile) {
  TextFile f;
  Open(f, "SCREEN");
  f.console = true;
  WriteLn(f, "Input number of trials: ");
  EXPECT_EQ(Slurp(Path("SCREEN")), "");
  FlushForExit(f);
  EXPECT_EQ(Slurp(Path("SCREEN")), "Input number of trials: \n");
}

// Before a wait for input the redirected screen is handed over whole, its
// held last blank too; the statements after it add only their own text.
TEST_F(TextFileTest, RedirectedConsoleIsShownWholeBeforeInput) {
  TextFile f;
  Open(f, "SCREEN");
  f.console = true;
  f.asLines = true;
  Write(f, "Input number of trials: ");
  EXPECT_EQ(Slurp(Path("SCREEN")), "");
  ShowBeforeInput(f);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(Slurp(Path("SCREEN")), "Input number of trials: ");
  WriteLn(f, "5");
  FlushForExit(f);
  EXPECT_EQ(Slurp(Path("SCREEN")), "Input number of trials: 5\n");
  EXPECT_EQ(fake.writes, 2);
}

// Only a file on disk keeps the standard output's buffering.
TEST_F(TextFileTest, EverythingButARegularFileIsALiveDestination) {
  int ends[2], pair[2], master = -1, slave = -1;
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mkfifo(Path("FIFO").c_str(), 0644), 0);
  const int fifo = open(Path("FIFO").c_str(), O_RDWR);
  const int file = open(Path("FILE").c_str(), O_WRONLY | O_CREAT, 0644);
  const int null = open("/dev/null", O_WRONLY);
  const struct {
    const char* name;
    int fd;
    bool live;
  } cases[] = {{"regular file", file, false}, {"pipe", ends[1], true},   {"FIFO", fifo, true},
               {"socket", pair[0], true},     {"terminal", slave, true}, {"/dev/null", null, true}};
  for (const auto& c : cases) {
    ASSERT_GE(c.fd, 0) << c.name;
    EXPECT_EQ(IsLiveDestination(c.fd), c.live) << c.name;
  }
  for (int fd : {ends[0], ends[1], pair[0], pair[1], master, slave, fifo, file, null}) close(fd);
}

TEST_F(TextFileTest, WrongModesGiveTheRuntimeErrors) {
  TextFile never;
  Rewrite(never);
  EXPECT_EQ(IOResult(), 102);

  TextFile closed;
  Assign(closed, Path("X").c_str());
  WriteItem(closed, "a");
  EXPECT_EQ(IOResult(), 103);

  TextFile input;
  input.mode = FileMode::Input;
  WriteLineEnd(input);
  EXPECT_EQ(IOResult(), 105);

  // A pending error stops every later operation until it is read.
  TextFile f;
  Open(f);
  WriteItem(closed, "a");
  WriteItem(f, "lost");
  Close(f);
  EXPECT_EQ(IOResult(), 103);
  Close(f);
  EXPECT_EQ(Slurp(Path("REPORT.DAT")), "");
}

TEST_F(TextFileTest, CloseOfAClosedFileIsHarmless) {
  TextFile f;
  Open(f);
  WriteItem(f, "abc");
  Close(f);
  Close(f);
  TextFile unopened;
  Close(unopened);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(Slurp(Path("REPORT.DAT")), "abc");
}

TEST_F(TextFileTest, FailedCreateGivesTheDosError) {
  const struct {
    std::string path;
    int want;
  } cases[] = {
      {Path("missing/REPORT.DAT"), 3},  // no such directory
      {dir_, 5},                        // a directory
      {"", 3},                          // a name that does not fit is no name
      {std::string(200, 'N'), 3},
  };
  for (const auto& c : cases) {
    TextFile f;
    Assign(f, c.path.c_str());
    Rewrite(f);
    EXPECT_EQ(IOResult(), c.want) << c.path;
    EXPECT_EQ(f.mode, FileMode::Closed);
  }
}

// A failed flush reports its DOS error, keeps what earlier flushes wrote, and
// never writes the dropped bytes again: not at a later write, not at Close.
TEST_F(TextFileTest, FailedWriteKeepsEarlierFlushesAndNeverRepeats) {
  const struct {
    int err;  // 0: a short write
    int want;
  } cases[] = {{ENOSPC, 101}, {EDQUOT, 101}, {EPIPE, 101}, {EIO, 101}, {EBADF, 6}, {0, 101}};
  for (const auto& c : cases) {
    fake = FakeOs{};
    fake.failWriteNumber = 2;
    fake.failErrno = c.err;
    TextFile f;
    Open(f);
    const std::string first = Pattern(128);
    WriteItem(f, first);
    ASSERT_EQ(IOResult(), 0);
    WriteItem(f, std::string(130, 'x'));
    EXPECT_EQ(IOResult(), c.want) << "errno " << c.err;
    EXPECT_TRUE(f.failed);
    const std::string onDisk = Slurp(Path("REPORT.DAT"));
    if (c.err != 0) {
      EXPECT_EQ(onDisk, first);
    }
    // Later writes are refused without a call to the OS. (A short write's
    // rest is offered once more, and refused.)
    const int writes = c.err == 0 ? 3 : 2;
    WriteItem(f, "more");
    EXPECT_EQ(IOResult(), 101);
    EXPECT_EQ(fake.writes, writes);
    Close(f);
    EXPECT_EQ(IOResult(), 0);
    Close(f);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(fake.writes, writes);
    EXPECT_EQ(fake.closes, 1);
    EXPECT_EQ(Slurp(Path("REPORT.DAT")), onDisk);
  }
}

TEST_F(TextFileTest, FailedCloseIsAWriteError) {
  fake.closeErrno = EIO;
  TextFile f;
  Open(f);
  WriteItem(f, "abc");
  Close(f);
  EXPECT_EQ(IOResult(), 101);
  EXPECT_EQ(f.mode, FileMode::Closed);
  EXPECT_EQ(Slurp(Path("REPORT.DAT")), "abc");
}

TEST_F(TextFileTest, IoCheckEndsTheProgramWithTheError) {
  EXPECT_EXIT(
      {
        TextFile f;
        Assign(f, Path("missing/REPORT.DAT").c_str());
        Rewrite(f);
        IOCheck();
      },
      testing::ExitedWithCode(3), "Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  EXPECT_EXIT(
      {
        TextFile f;
        Write(f, "x");
      },
      testing::ExitedWithCode(103), "Runtime error 103 at ");
}

// The integer reader on standard input, fed through a pipe.
class ReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    savedStdin_ = dup(0);
    ASSERT_GE(savedStdin_, 0);
    IOResult();
  }
  void TearDown() override {
    dup2(savedStdin_, 0);
    close(savedStdin_);
    Input = TextFile{};
    Input.handle = 0;
    Input.mode = FileMode::Input;
    IOResult();
  }

  // Standard input becomes a pipe holding `text`, and the reader starts afresh.
  static void Feed(const std::string& text) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    Input = TextFile{};
    Input.handle = 0;
    Input.mode = FileMode::Input;
  }

  int savedStdin_ = -1;
};

// Each case: the input, the first number, and the number on the line after
// it (ReadLn skips the rest of the first number's line).
TEST_F(ReaderTest, ReadsASignedNumberAndSkipsTheRestOfTheLine) {
  const struct {
    std::string input;
    std::int32_t first, second;
  } cases[] = {
      {"42\n", 42, 0},
      {"   \t 42\n7\n", 42, 7},
      {"\n\n\r\n  -17  trailing junk\n5\n", -17, 5},
      {"7 8\n9\n", 7, 9},
      {"+2147483647\n-2147483648\n", 2147483647, std::numeric_limits<std::int32_t>::min()},
      {"12", 12, 0},  // end of input ends the token
      {"12\r\n13\r\n", 12, 13},
      {"", 0, 0},  // end of input, no number: 0
      {"   \n\n\t", 0, 0},
      {std::string(126, ' ') + "123456\n" + std::string(200, ' ') + "\n99\n", 123456, 99},
  };
  for (const auto& c : cases) {
    Feed(c.input);
    EXPECT_EQ(ReadInt32(Input), c.first) << '"' << c.input << '"';
    ReadLn(Input);
    EXPECT_EQ(ReadInt32(Input), c.second) << '"' << c.input << '"';
  }
}

TEST_F(ReaderTest, NotANumberIsError106) {
  for (const char* input : {"2147483648\n", "-2147483649\n", "abc\n", "12x\n", "-\n", "1.5\n"}) {
    EXPECT_EXIT(
        {
          Feed(input);
          ReadInt32(Input);
        },
        testing::ExitedWithCode(106), "Runtime error 106 at ")
        << input;
  }
}

TEST_F(ReaderTest, ReadingAFileNotOpenForInputIsError104) {
  EXPECT_EXIT(ReadInt32(Output), testing::ExitedWithCode(104), "Runtime error 104 at ");
}

TEST(DosErrorFromErrno, MapsLikeADosProgramWouldSee) {
  const struct {
    int err;
    IoOp op;
    int want;
  } cases[] = {
      {ENOENT, IoOp::Create, 3},  {ENOTDIR, IoOp::Create, 3}, {ENAMETOOLONG, IoOp::Create, 3},
      {ENOENT, IoOp::Read, 2},    {EMFILE, IoOp::Create, 4},  {ENFILE, IoOp::Create, 4},
      {EACCES, IoOp::Create, 5},  {EPERM, IoOp::Create, 5},   {EROFS, IoOp::Create, 5},
      {EISDIR, IoOp::Create, 5},  {ETXTBSY, IoOp::Create, 5}, {ENOSPC, IoOp::Create, 5},
      {EBADF, IoOp::Write, 6},    {EBADF, IoOp::Close, 6},    {ENOMEM, IoOp::Create, 8},
      {ENOSPC, IoOp::Write, 101}, {EDQUOT, IoOp::Write, 101}, {EPIPE, IoOp::Write, 101},
      {EIO, IoOp::Write, 101},    {EFBIG, IoOp::Write, 101},  {EINVAL, IoOp::Write, 101},
      {EIO, IoOp::Read, 100},     {EINVAL, IoOp::Read, 100},  {EIO, IoOp::Close, 101},
      {EINVAL, IoOp::Create, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.want) << "errno " << c.err << " op " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace platform
